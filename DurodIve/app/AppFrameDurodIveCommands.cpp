// AppFrame's commands on the current durodive: undo and redo of its work
// queue, unloading it, and putting a ready-made durodive into play.
#include <wx/aui/auibook.h>

#include "DurodIve/app/AppConfig.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/campaign/AppPanelCampaign.h"
#include "DurodIve/durodive/AppPanelDurodIve.h"
#include "DurodIve/durodive/DlgInstantDurodIve.h"
#include "DurodIve/durodive/DlgLayoutArea.h"
#include "DurodIve/durodive/DlgNewDurodIve.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "DurodIve/durodive/WorkQueue.h"
#include "TtGameLib/DurodIveFile.h"

WndDurodIve* AppFrame::GetCurrentDurodIve(bool includeCampaign)
{
    if (!m_notebook || m_notebook->GetSelection() == wxNOT_FOUND)
        return nullptr;
    wxWindow* current = m_notebook->GetPage(m_notebook->GetSelection());
    if (auto* campaign = dynamic_cast<AppPanelCampaign*>(current))
        return includeCampaign ? campaign->GetSelectedDurodIve() : nullptr;
    auto* page = dynamic_cast<AppPanelDurodIve*>(current);
    return page && page->GetKind() == APP_PANEL_DURODIVE ? page->GetWindow() : nullptr;
}

void AppFrame::OnUndo(wxCommandEvent&)
{
    WndDurodIve* window = GetCurrentDurodIve(true);
    if (window && window->Queue && window->Queue->Undo())
        UpdateEditMenu();
}

void AppFrame::OnRedo(wxCommandEvent&)
{
    WndDurodIve* window = GetCurrentDurodIve(true);
    if (window && window->Queue && window->Queue->Redo())
        UpdateEditMenu();
}

void AppFrame::OnMenuUnloadDurodIve(wxCommandEvent&)
{
    if (!IsReferee())
        return;
    if (auto* page = dynamic_cast<AppPanelDurodIve*>(GetAppPanel(APP_PANEL_DURODIVE)))
        DoUnloadDurodIve(page->GetDurodIveId());
}

void AppFrame::OnMenuInstantDurodIve(wxCommandEvent&)
{
    if (!IsReferee() || !m_instantDurodIveChooser)
        return;
    DurodIveFile record;
    if (m_instantDurodIveChooser(this, "Choose Battle Map", record))
        PlayInstantDurodIve(record);
}

bool AppFrame::ShowLayoutArea(const TTID& durodiveId, const TTID& areaId)
{
    if (!m_dlgLayoutArea || !m_dlgLayoutArea->LoadArea(durodiveId, areaId))
        return false;
    m_dlgLayoutArea->Show();
    m_dlgLayoutArea->Raise();
    return true;
}

bool AppFrame::LoadLayoutArea(const TTID& durodiveId, const TTID& areaId)
{
    if (!m_dlgLayoutArea)
        return false;
    // What is typed in the open dialog is kept, as a move to another area
    // of the dialog keeps it.
    if (m_dlgLayoutArea->IsShown())
        m_dlgLayoutArea->CheckSave(false);
    return m_dlgLayoutArea->LoadArea(durodiveId, areaId);
}

WorkQueue* AppFrame::GetCurrentLayoutQueue()
{
    WndDurodIve* window = GetCurrentDurodIve(true);
    return window ? window->Queue : nullptr;
}

void AppFrame::SendNarration(const wxString& html)
{
    SendChatText(html, GetPlayerId(), {}, TTID(), TTID());
}

bool AppFrame::ChooseInstantDurodIve(wxWindow* parent, const wxString& title, DurodIveFile& chosen)
{
    DlgInstantDurodIve::Folders folders;
    folders.ruleset = m_config.Directories().rules;
    folders.campaign = m_config.GetCampaignDirectory(GetGameId());
    if (m_imageImageLoading)
        folders.fallback = *m_imageImageLoading;
    DlgInstantDurodIve dialog(parent, title, wxString(), folders);
    if (dialog.ShowModal() != wxID_OK || !dialog.GetChosen())
        return false;
    chosen = *dialog.GetChosen();
    return true;
}

bool AppFrame::MeasureDurodIve(wxWindow* parent, const wxString& picture,
                               DurodIveParameters& record)
{
    DlgNewDurodIve dialog(parent, picture, false, "Import Table Top", &m_config);
    if (dialog.ShowModal() != DlgNewDurodIve::ID_SAVE)
        return false;
    record = dialog.GetParameters();
    return true;
}

bool AppFrame::PlayInstantDurodIve(const DurodIveFile& record)
{
    AppAssetPtr image, durodive;
    if (!m_assetStore.AddDurodIveAssets(record, image, durodive, false) || !durodive)
        return false;
    // The fog mask the add request carries: every half cell revealed unless
    // the map starts fogged.
    durodive->attributes.SetString("fog", record.StartFogged ? "FALSE" : "TRUE");
    m_assetStore.AddAsset(image);
    m_assetStore.AddAsset(durodive);
    // The map picture is shared from here, as for a durodive file; the
    // layout areas stay in the game's record of the durodive.
    UploadResource(record.ImageId, false);
    m_session.DurodIves().KeepRecord(record);
    return Send_DurodIveAdd(durodive->id);
}
