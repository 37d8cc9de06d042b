// The ruleset browser and the ruleset page panel.
#include "DurodIve/charsheet/AppPanelGameSpecific.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/sizer.h>
#include <wx/srchctrl.h>
#include <wx/stattext.h>

#include "DurodIve/charsheet/ttHtmlView.h"
#include "DurodIve/charsheet/ttListCtrl.h"
#include "DurodIve/rules/RuleSet.h"
#include "TtGameLib/ttEvents.h"

// Shows one named list of a ruleset as a table with an optional filter, and in a second panel
// shows ruleset pages as HTML. The browser fills its rows with pointers to ruleset entries, and
// the row handlers read those pointers back to report what the user did. Reports are queued as
// events carrying a target window id; with no live target, activating a row asks the host to
// display the entry instead. The page panel resolves each link against the folder of the current
// page and gives the host those that do not resolve.
wxDEFINE_EVENT(EVT_GAME_SPECIFIC_CHOSEN, AppPanelGameSpecificEvent);
wxDEFINE_EVENT(EVT_GAME_SPECIFIC_CHECKED, AppPanelGameSpecificEvent);
wxDEFINE_EVENT(EVT_GAME_SPECIFIC_LINK, AppPanelGameSpecificEvent);
wxDEFINE_EVENT(EVT_GAME_SPECIFIC_SHOWN, AppPanelGameSpecificEvent);
TT_DEFINE_SHARED_EVENT(EVT_CHARSHEET_LIST, wxCommandEvent, ttSharedEvent::RuleBrowserPanel);

namespace {

// Must stay the first choice, because FilterValue recognises "no filter" by index 0 and not by
// this text.
const char* const kNoFilter = "- None -";

}  // namespace

// Value is 1 or 0 for a check event and 0 for the other kinds sent from here.
AppPanelGameSpecificEvent::AppPanelGameSpecificEvent(wxEventType type, wxWindowID targetId,
                                                     const wxString& listName,
                                                     const RuleSetEntry& entry, int value)
    : wxCommandEvent(type, targetId), ListName(listName), Entry(entry), Value(value)
{
}

// ---- browser --------------------------------------------------------------

AppPanelGameSpecific::AppPanelGameSpecific(wxWindow* parent, RuleSetBrowserHost& host,
                                           const wxString& listName, wxWindowID target,
                                           wxWindowID id, const wxPoint& pos, const wxSize& size,
                                           long style, const wxString& name)
    : AppPanel(parent, APP_PANEL_GAME_PANEL, nullptr, id, pos, size, style, name),
      m_host(host),
      m_frame(parent),
      m_listName(listName),
      m_target(target)
{
    // Null when the ruleset has no list of this name; the panel is then built without filter or
    // columns and stays empty.
    const RuleSetList* list = FindList();
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    if (list && !list->Filters.empty()) {
        const RuleSetFilter& filter = list->Filters.begin()->second;
        // Only the first filter in the container's order is offered; its key is kept so that
        // ShowList can look the filter up again.
        m_filterNode = list->Filters.begin()->first;
        m_filterLabel = new wxStaticText(this, wxID_ANY, filter.Label, wxDefaultPosition,
                                         wxDefaultSize, wxALIGN_RIGHT);
        wxArrayString values;
        values.Add(kNoFilter);
        for (const wxString& value : filter.Values)
            values.Add(value);
        m_filterChoice = new wxChoice(this, ID_GAME_SPECIFIC_FILTER, wxDefaultPosition,
                                      wxSize(250, wxDefaultCoord), values);
        // Setting the selection from code sends no wxEVT_CHOICE, so the first fill comes from the
        // ShowList call below.
        m_filterChoice->SetSelection(0);
        row->Add(m_filterLabel, 0, wxEXPAND | wxALL, 10);
        row->Add(m_filterChoice, 1, wxEXPAND | wxALL, 10);
    }
    m_search = new wxSearchCtrl(this, ID_GAME_SPECIFIC_SEARCH, wxString(), wxDefaultPosition,
                                wxSize(250, wxDefaultCoord));
    auto* back = new wxButton(this, wxID_BACKWARD);
    auto* forward = new wxButton(this, wxID_FORWARD);
    // The browser keeps no history and does not search.
    m_search->Disable();
    back->Disable();
    forward->Disable();
    row->Add(m_search, 1, wxEXPAND | wxALL, 10);
    row->Add(back, 0, wxEXPAND | wxTOP | wxBOTTOM, 10);
    row->Add(forward, 0, wxEXPAND | wxTOP | wxBOTTOM | wxRIGHT, 10);

    m_list = new ttListCtrl(this, ID_GAME_SPECIFIC_LIST, wxDefaultPosition, wxDefaultSize,
                            wxBORDER_NONE);
    if (list) {
        std::vector<ttHeaderItem> columns;
        for (const ListColumn& column : list->Headers)
            columns.emplace_back(column);
        m_list->SetColumns(columns);
        m_list->SetCheckMode(list->ChoosingEnabled);
    }

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(row, 0, wxEXPAND);
    top->Add(m_list, 1, wxEXPAND);
    SetSizerAndFit(top);
    // Needs m_list and its columns in place. With a live target this already queues the first
    // EVT_GAME_SPECIFIC_SHOWN, which is handled only after the constructor has returned to the
    // event loop.
    ShowList(wxString());

    Bind(wxEVT_CHOICE, &AppPanelGameSpecific::OnFilterChoice, this, ID_GAME_SPECIFIC_FILTER);
    Bind(ttEVT_LIST_ITEM_ACTIVATED, &AppPanelGameSpecific::OnRowActivated, this);
    Bind(ttEVT_LIST_ITEM_CHECK, &AppPanelGameSpecific::OnRowChecked, this);
    Bind(ttEVT_LIST_LINK_CLICK, &AppPanelGameSpecific::OnLinkClicked, this);
    Bind(ttEVT_LIST_COL_CLICK, &AppPanelGameSpecific::OnHeaderClicked, this);
    // This one is bound on the parent, where the shared event is received, so the destructor has
    // to take it off an object other than the panel itself.
    m_frame->Bind(EVT_CHARSHEET_LIST, &AppPanelGameSpecific::OnCharSheetList, this);
}

// Each Unbind repeats the arguments of its Bind, since wxWidgets finds the binding by comparing
// them; change both together.
AppPanelGameSpecific::~AppPanelGameSpecific()
{
    Unbind(wxEVT_CHOICE, &AppPanelGameSpecific::OnFilterChoice, this, ID_GAME_SPECIFIC_FILTER);
    Unbind(ttEVT_LIST_ITEM_ACTIVATED, &AppPanelGameSpecific::OnRowActivated, this);
    Unbind(ttEVT_LIST_ITEM_CHECK, &AppPanelGameSpecific::OnRowChecked, this);
    Unbind(ttEVT_LIST_LINK_CLICK, &AppPanelGameSpecific::OnLinkClicked, this);
    Unbind(ttEVT_LIST_COL_CLICK, &AppPanelGameSpecific::OnHeaderClicked, this);
    m_frame->Unbind(EVT_CHARSHEET_LIST, &AppPanelGameSpecific::OnCharSheetList, this);
}

// Looks the list up by name on every call instead of keeping a pointer, so callers must check for
// null each time.
const RuleSetList* AppPanelGameSpecific::FindList() const
{
    return m_host.GetRuleSet().FindList(m_listName);
}

// The window is searched for at each use, so a target that has been closed counts as no target
// from then on.
wxWindow* AppPanelGameSpecific::LiveTarget() const
{
    if (m_target == wxID_NONE || m_target == wxID_ANY)
        return nullptr;
    return wxWindow::FindWindowById(m_target);
}

void AppPanelGameSpecific::Send(wxEventType type, const RuleSetEntry& entry, int value,
                                const wxString& text)
{
    // Allocated on the heap because QueueEvent takes ownership and deletes the event after
    // delivering it later.
    auto* event = new AppPanelGameSpecificEvent(type, m_target, m_listName, entry, value);
    event->SetEventObject(this);
    event->SetString(text);
    if (type == EVT_GAME_SPECIFIC_SHOWN)
        event->Source = this;
    // The event is queued on this panel and not on the target window; the target travels as the
    // event's id, and as a command event it can propagate up to the parents.
    GetEventHandler()->QueueEvent(event);
}

// Gives null for a row outside the table; otherwise the pointer that ShowList stored in the row.
const RuleSetEntry* AppPanelGameSpecific::EntryOfRow(int row) const
{
    if (row < 0 || row >= m_list->GetRowCount())
        return nullptr;
    return static_cast<const RuleSetEntry*>(m_list->GetItem(row).Data);
}

// Rebuilds all rows; an empty filterValue means the whole list. Rows point at entries owned
// elsewhere, so those entries must stay alive as long as the rows are shown.
void AppPanelGameSpecific::ShowList(const wxString& filterValue)
{
    m_list->RemoveAll();
    m_list->RefreshAll();
    const RuleSetList* list = FindList();
    if (!list)
        return;
    const RuleSetList::Entries* entries = &list->EntriesByKey;
    RuleSetFilter::Entries none;
    if (!filterValue.empty()) {
        // Starting from the empty set means that an unknown filter or a value without an index
        // entry shows no rows, not the full list.
        entries = &none;
        const auto filter = list->Filters.find(m_filterNode);
        if (filter != list->Filters.end()) {
            const auto value = filter->second.Index.find(filterValue);
            if (value != filter->second.Index.end())
                entries = &value->second;
        }
    }
    for (const auto& [key, entry] : *entries) {
        wxArrayString cells;
        // Cells follow the order of Headers, the same order the constructor used for the columns,
        // so each value lands under its heading.
        for (const ListColumn& column : list->Headers)
            cells.Add(entry->Attributes.GetString(column.Node));
        // SetItemChecked builds the same text form to find the row, so the two conversions must
        // match. An entry without an id gets an empty row id.
        const wxString id =
            entry->Id.IsEmpty() ? wxString() : wxString::FromUTF8(entry->Id.ToText(true));
        // The cast only fits the type of the row's data pointer; the code here reads it back as
        // const.
        m_list->Append(ttListItem(cells, id, key, const_cast<RuleSetEntry*>(entry)));
    }
    m_list->RefreshAll();
    // Tells the target that the rows are new. No single entry is concerned, hence the empty one;
    // Send adds this panel as Source.
    if (LiveTarget())
        Send(EVT_GAME_SPECIFIC_SHOWN, RuleSetEntry(), 0, wxString());
}

wxString AppPanelGameSpecific::FilterValue() const
{
    const int selection = m_filterChoice ? m_filterChoice->GetSelection() : wxNOT_FOUND;
    // Index 0 is kNoFilter and wxNOT_FOUND is negative, so both give an empty string. Index 2
    // gives the second filter value, as the values start at 1.
    return selection > 0 ? m_filterChoice->GetString(unsigned(selection)) : wxString();
}

void AppPanelGameSpecific::SetTarget(wxWindowID target)
{
    if (target == m_target)
        return;
    m_target = target;
    // Refilling with the current filter is how the new target gets its EVT_GAME_SPECIFIC_SHOWN; an
    // unchanged target returns above and keeps the rows as they are.
    ShowList(FilterValue());
}

void AppPanelGameSpecific::OnFilterChoice(wxCommandEvent&)
{
    ShowList(FilterValue());
}

void AppPanelGameSpecific::OnRowActivated(ttListCtrlEvent& event)
{
    const RuleSetEntry* entry = EntryOfRow(event.GetInt());
    const RuleSetList* list = FindList();
    if (!entry || !list)
        return;
    // A live target decides what choosing means; without one the host shows the entry, using the
    // list's PageItems.
    if (LiveTarget())
        Send(EVT_GAME_SPECIFIC_CHOSEN, *entry, 0, wxString());
    else
        m_host.DisplaySpell(list->PageItems, *entry);
}

void AppPanelGameSpecific::OnRowChecked(ttListCtrlEvent& event)
{
    const RuleSetEntry* entry = EntryOfRow(event.GetInt());
    // Without a live target there is nobody to tell, so the check is not reported.
    if (entry && LiveTarget())
        Send(EVT_GAME_SPECIFIC_CHECKED, *entry, event.Flag ? 1 : 0, wxString());
}

void AppPanelGameSpecific::OnLinkClicked(ttListCtrlEvent& event)
{
    const RuleSetEntry* entry = EntryOfRow(event.GetInt());
    if (entry && LiveTarget())
        Send(EVT_GAME_SPECIFIC_LINK, *entry, 0, event.GetString());
}

void AppPanelGameSpecific::OnHeaderClicked(ttListCtrlEvent& event)
{
    event.Skip();
    m_list->Sort(event.Column, event.Flag);
    m_list->RefreshAll();
}

void AppPanelGameSpecific::OnCharSheetList(wxCommandEvent& event)
{
    // Skipping lets other handlers bound on the same parent, such as another browser panel's, see
    // the event too.
    event.Skip();
    // The first 20 characters of the string are taken as the id, and the event can only clear a
    // check, not set one.
    SetItemChecked(TTID(event.GetString().Left(20)), false);
}

// Does nothing for an empty id or one that is not among the current rows, for example because the
// filter hides it. It sends no event from here.
void AppPanelGameSpecific::SetItemChecked(const TTID& id, bool checked)
{
    if (id.IsEmpty())
        return;
    const wxString idText = wxString::FromUTF8(id.ToText(true));
    const ttListItem* row = m_list->FindById(idText);
    if (!row)
        return;
    const auto* entry = static_cast<const RuleSetEntry*>(row->Data);
    // The row was found by text, so the entry's own id is compared as well before the row is
    // changed.
    if (!entry || !(entry->Id == id))
        return;
    // FindById gives read access only, so a copy is changed and put back under the same id.
    ttListItem changed = *row;
    changed.Checked = checked;
    m_list->ReplaceById(idText, changed);
    m_list->RefreshAll();
}

void AppPanelGameSpecific::SetFocus()
{
    m_list->list->SetFocus();
}

bool AppPanelGameSpecific::HasFocus() const
{
    return m_list->list->HasFocus();
}

// ---- page -----------------------------------------------------------------

AppPanelGameSpecificBlurb::AppPanelGameSpecificBlurb(wxWindow* parent, RuleSetBrowserHost& host,
                                                     wxWindowID id, const wxPoint& pos,
                                                     const wxSize& size, long style,
                                                     const wxString& name)
    : AppPanel(parent, APP_PANEL_GAME_BLURB, nullptr, id, pos, size, style, name),
      m_host(host),
      m_html(new ttHtmlView(this, wxID_ANY, wxDefaultPosition, GetClientSize(), wxHW_SCROLLBAR_AUTO,
                            "htmlWindow"))
{
    // The handler captures this panel; the HTML view is its child.
    m_html->SetLinkHandler([this](const wxString& href) { OnLink(href); });
}

void AppPanelGameSpecificBlurb::SetRuleSetFolder(const wxString& folder)
{
    m_html->SetAllowedFolder(folder);
}

// Returns false and keeps the current page and folder when the path does not resolve.
bool AppPanelGameSpecificBlurb::LoadPage(const wxString& path)
{
    wxString checked;
    if (!m_html->ResolveInFolder(path, m_pageFolder, checked))
        return false;
    // Becomes the base for relative links on the new page, so it is taken from the resolved path
    // and not from the one passed in.
    m_pageFolder = wxFileName(checked).GetPath();
    return m_html->LoadFile(wxFileName(checked));
}

void AppPanelGameSpecificBlurb::OnLink(const wxString& href)
{
    wxString target;
    // A link that resolves is loaded in place, and LoadPage then moves the page folder; any other
    // goes to the host unchanged.
    if (m_html->ResolveInFolder(href, m_pageFolder, target))
        LoadPage(target);
    else
        m_host.OpenRuleSetLink(href);
}

void AppPanelGameSpecificBlurb::OnSize(wxSizeEvent& event)
{
    m_html->SetSize(GetClientSize());
    event.Skip();
}
