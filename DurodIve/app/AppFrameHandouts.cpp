// AppFrame: the game's handouts, the pictures the referee shares. The frame
// follows the handout list with one "&Handouts" entry and one page (a
// durodive page of the handout kind, the picture only) per active handout.
#include <wx/aui/auibook.h>
#include <wx/menu.h>

#include "DurodIve/app/AppFrame.h"
#include "DurodIve/session/DurodIveRow.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/ttText.h"

// Turns a handout event into one step by comparing the row's active flag and label with those
// before the change, then adds, drops or renames the menu entry and page together. m_handoutMenu
// ties menu ids to handouts, which lets OnMenuHandout find the one to display.
void AppFrame::OnListHandoutUpdate(NetListEvent& event)
{
    event.Skip();
    const int kind = event.GetKind();
    if (kind != NetListEventAdded && kind != NetListEventChanged && kind != NetListEventDeleted)
        return;
    const NetMsg* item = kind == NetListEventDeleted ? event.GetOldItem() : event.GetNewItem();
    const std::optional<HandoutRow> row = item ? ReadHandoutRow(*item) : std::nullopt;
    if (!row)
        return;
    const wxString id = ttFromUtf8(row->id.str());
    ListChange change = ListChange::Added;
    // These starting values also serve a change whose old row is missing or unreadable: it is
    // judged as if the handout had been inactive with a default label.
    bool oldActive = false;
    wxString oldLabel = HandoutRow().label;
    if (kind == NetListEventAdded) {
        wxLogGeneric(wxLOG_Trace, "New Handout: %s/%s %s", id, row->label,
                     row->active ? "[ ACTIVE ]" : "[INACTIVE]");
    } else if (kind == NetListEventDeleted) {
        change = ListChange::Deleted;
        wxLogGeneric(wxLOG_Trace, "Delete Handout: %s/%s", id, row->label);
    } else {
        change = ListChange::Changed;
        if (const NetMsg* old = event.GetOldItem())
            if (const std::optional<HandoutRow> before = ReadHandoutRow(*old)) {
                oldActive = before->active;
                oldLabel = before->label;
            }
    }

    switch (HandoutRowStepOf(change, oldActive, row->active, row->label != oldLabel)) {
        case HandoutRowStep::Ignore:
            return;
        case HandoutRowStep::Show:
            // The entry is made before the page is displayed, and stays usable if no page can be
            // opened.
            AddPageEntry(m_handoutMenu, m_menuHandouts, row->id, row->label);
            DisplayHandout(row->id);
            return;
        case HandoutRowStep::Remove:
            if (DropPage(m_handoutMenu, m_menuHandouts, row->id))
                wxLogGeneric(wxLOG_Trace, "Handout Deleted: %s", id);
            return;
        case HandoutRowStep::Retitle:
            RetitlePage(m_handoutMenu, m_menuHandouts, row->id, row->label);
            return;
    }
}

// A handout with a tab is just selected. Otherwise the page is opened from the list's current row,
// not from the event's, and nothing happens if the list no longer has that row.
void AppFrame::DisplayHandout(const TTID& id)
{
    const int index = GetPageIndex(id);
    if (index != wxNOT_FOUND)
        m_notebook->SetSelection(size_t(index));
    else if (const std::optional<NetMsg> row = ReplicaRow(m_durodiveLinks.handouts, id))
        OpenDurodIve(id, *row, true);
}

void AppFrame::OnMenuHandout(wxCommandEvent& event)
{
    // A menu id without a handout is ignored.
    if (const std::optional<TTID> id = m_handoutMenu.PageOf(event.GetId()))
        DisplayHandout(*id);
}
