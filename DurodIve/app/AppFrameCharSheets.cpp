// AppFrame: the character sheets of a game: the own sheet set up when the
// game becomes ready, the members' sheet pages of "&Players", their titles
// and their values following the data dictionary, and the character export.
#include <wx/aui/auibook.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "DurodIve/app/AppFrame.h"
#include "DurodIve/charsheet/AppPanelCharSheet.h"
#include "DurodIve/charsheet/WndCharSheetDataDict.h"
#include "DurodIve/panels/AppPanelPlayers.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"

namespace {

// Sets up, opens and feeds character sheets, with pages found in the notebook by member id. A flag
// in the member's data dictionary tells whether the sheet's starting values were written:
// InitialiseOwnSheet and OpenSheetPage test it before LoadSheet and set it afterwards. From then
// on SheetsFollowDataDict passes dictionary rows to the owner's page, if that is open. The export
// commands work on whichever sheet page is current and take the character's name from the player's
// row.
constexpr uint32_t kSheetLogCode = 0xFE061036;
// Its mere presence counts, whatever its value. Renaming it would make existing characters look
// new, and their starting values would be written again.
const char* const kInitialisedVariable = "charsheet_initialized";

std::optional<wxString> RowText(const NetMsg& row, const char* field)
{
    // Gives no value for a field that is missing or is not text, while an empty text comes back as
    // an empty string; SheetsFollowDataDict relies on the difference.
    const char* text = nullptr;
    if (row.getString(field, text) != NETMSG_OK || !text)
        return std::nullopt;
    return ttFromUtf8(text);
}

}  // namespace

AppPanelCharSheet* AppFrame::FindSheetPage(const TTID& member) const
{
    // A page of another kind with the same id gives null through the cast, as does no page at all.
    return dynamic_cast<AppPanelCharSheet*>(IsPageOpen(member));
}

void AppFrame::InitialiseOwnSheet()
{
    const TTID& own = GetPlayerId();
    // Once the flag is there the character is left alone, so repeated calls do not overwrite what
    // the player has changed.
    if (DataDictHas(own, kInitialisedVariable))
        return;
    CharParser* parser = GetCharParser(own);
    if (!parser)
        return;
    // Without the ruleset's sheet nothing is set up, and a later opening of
    // the sheet does it.
    const wxString sheet = GetDefaultCharSheet(own);
    if (!wxFileName::FileExists(sheet)) {
        TT_LOG(wxLOG_Info, kSheetLogCode, "No character sheet %s: the own character waits", sheet);
        return;
    }
    {
        // Never shown: its items write what the character starts with.
        AppPanelCharSheet panel(this, *parser, m_rules.PickLists(), m_sheetData, wxID_ANY,
                                wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
        panel.Hide();
        panel.LoadSheet(sheet, true);
    }
    // Set last, after the block has destroyed the hidden panel; the early returns above leave it
    // unset, so a later attempt can still do the work.
    DataDictSetInt(own, kInitialisedVariable, 1, own);
}

void AppFrame::OnMenuPlayerSheet(wxCommandEvent& event)
{
    const std::optional<TTID> member = m_session.Members().MemberOfEntry(event.GetId());
    if (!member)
        return;
    OpenSheetPage(*member, m_menuPlayers->GetLabel(event.GetId()));
}

AppPanelCharSheet* AppFrame::OpenSheetPage(const TTID& member, const wxString& title)
{
    // A member has at most one page, so a second request selects the open one. The title passed in
    // is then ignored.
    const int open = GetPageIndex(member);
    if (open != wxNOT_FOUND) {
        m_notebook->SetSelection(size_t(open));
        return FindSheetPage(member);
    }
    CharParser* parser = GetCharParser(member);
    if (!parser) {
        TT_LOG(wxLOG_Warning, kSheetLogCode, "No character of %s to show",
               ttFromUtf8(member.ToText()));
        return nullptr;
    }
    auto* page = new AppPanelCharSheet(m_notebook, *parser, m_rules.PickLists(), m_sheetData,
                                       wxWindow::NewControlId(), wxDefaultPosition,
                                       m_notebook->GetClientSize(), wxTAB_TRAVERSAL, "panel");
    // The export commands read this id back to find the player whose sheet is shown.
    page->SetObjectId(member);
    m_notebook->AddPage(page, title, true);
    // Read before loading, because the second argument of LoadSheet asks for the starting values
    // to be written, which must not happen to a character already in play.
    const bool initialised = DataDictHas(member, kInitialisedVariable);
    if (!page->LoadSheet(GetDefaultCharSheet(member), !initialised))
        TT_LOG(wxLOG_Error, kSheetLogCode, "The character sheet %s could not be read",
               GetDefaultCharSheet(member));
    if (!initialised)
        DataDictSetInt(member, kInitialisedVariable, 1, GetPlayerId());
    return page;
}

void AppFrame::RetitleSheetPage(const TTID& member, const wxString& label)
{
    // RetitlePage goes by id alone, so the check keeps pages of other kinds from being renamed.
    if (FindSheetPage(member))
        RetitlePage(member, label);
}

void AppFrame::SheetsFollowDataDict(int kind, const NetMsg* newRow, const NetMsg* oldRow)
{
    // A deletion describes the lost row in oldRow; additions and changes are read from newRow.
    const NetMsg* row = kind == NetListEventDeleted ? oldRow : newRow;
    if (!row ||
        (kind != NetListEventAdded && kind != NetListEventChanged && kind != NetListEventDeleted))
        return;
    const std::optional<wxString> owner = RowText(*row, "PLAYER_ID");
    const std::optional<wxString> variable = RowText(*row, "VARIABLE");
    if (!owner || !variable)
        return;
    AppPanelCharSheet* page = FindSheetPage(TTID(*owner));
    if (!page)
        return;
    wxString value;
    // A deleted variable reaches the sheet as an empty value with TREAT_AS_INVALID. An added or
    // changed row without a TREAT_AS field keeps that type too, but brings its value.
    TreatAs treatAs = TREAT_AS_INVALID;
    if (kind != NetListEventDeleted) {
        value = RowText(*row, "VALUE").value_or(wxString());
        if (const NetMsgField* field = row->findField("TREAT_AS"))
            treatAs = static_cast<TreatAs>(field->signedValue());
        // An element is shown by the item of its container; it is no
        // formula of the evaluator.
        const std::optional<wxString> index = RowText(*row, "INDEX");
        if (index && !index->empty())
            treatAs = TREAT_AS_STRING;
    }
    // Tells the sheet whether the change came from this player. A row that names no source counts
    // as somebody else's.
    const std::optional<wxString> source = RowText(*row, "UPDATE_SOURCE_ID");
    const bool own = source && TTID(*source) == GetPlayerId();
    page->GetSheet().OnDataChanged(*variable, value, treatAs, own);
}

void AppFrame::CloseSheetPages()
{
    if (!m_notebook)
        return;
    // Runs from the last page to the first, since deleting a page moves the later ones down. With
    // three pages i takes 2, 1 and 0, and the test before the decrement stops the unsigned counter
    // in time.
    for (size_t i = m_notebook->GetPageCount(); i-- > 0;)
        if (dynamic_cast<AppPanelCharSheet*>(m_notebook->GetPage(i)))
            m_notebook->DeletePage(i);
}

AppPanelCharSheet* AppFrame::CurrentSheetPage()
{
    return dynamic_cast<AppPanelCharSheet*>(GetAppPanel(APP_PANEL_CHAR_SHEET));
}

void AppFrame::LabelExportCharacter()
{
    AppPanelCharSheet* page = CurrentSheetPage();
    if (!page)
        return;
    // If the player has no row, the menu entry keeps its previous label.
    if (const std::optional<PlayerEntry> player = FindPlayerRow(page->GetObjectId()))
        m_menuFile->SetLabel(ID_EXPORT_CHARACTER, "Export \"" + player->characterName + "\"");
}

void AppFrame::OnMenuExportCharacter(wxCommandEvent&)
{
    AppPanelCharSheet* page = CurrentSheetPage();
    if (!page)
        return;
    const std::optional<PlayerEntry> player = FindPlayerRow(page->GetObjectId());
    if (!player)
        return;
    const wxString& name = player->characterName;
    // A chooser set on the frame takes the place of the file dialog. An empty path from either one
    // means that nothing is written.
    const wxString path = m_characterFileChooser
                              ? m_characterFileChooser(this, name)
                              : wxSaveFileSelector(name, "xml", name + ".xml", this);
    if (path.empty())
        return;
    if (!page->SaveCharacter(path))
        TT_LOG(wxLOG_Error, kSheetLogCode, "The character could not be written to %s", path);
}
