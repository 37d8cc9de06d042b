// AppFrame's commands on the current durodive: undo and redo of its work
// queue, unloading it, and putting a ready-made durodive into play.
#include <wx/aui/auibook.h>

#include "DurodIve/app/AppFrame.h"
#include "DurodIve/campaign/AppPanelCampaign.h"
#include "DurodIve/durodive/AppPanelDurodIve.h"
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

bool AppFrame::PlayInstantDurodIve(const DurodIveFile& record)
{
    AppAssetPtr image, durodive;
    if (!m_assetStore.AddDurodIveAssets(record, image, durodive, true) || !durodive)
        return false;
    return Send_DurodIveAdd(durodive->id);
}
