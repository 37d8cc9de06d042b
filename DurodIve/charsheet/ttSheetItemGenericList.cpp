// The generic list item of character sheets.
#include "DurodIve/charsheet/ttSheetItemGenericList.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "DurodIve/charsheet/AppPanelGameSpecific.h"
#include "DurodIve/charsheet/CharSheetShowListEvent.h"
#include "DurodIve/charsheet/DlgGenericListAdd.h"
#include "DurodIve/charsheet/SheetActionHost.h"
#include "DurodIve/charsheet/WndCharSheet.h"
#include "DurodIve/charsheet/ttListCtrl.h"
#include "DurodIve/rules/RuleSet.h"
#include "TtGameLib/ttText.h"

namespace {

// Keeps a list control and the sheet's container variable in step, with the row's key as the link
// between them. RefreshFromData goes from the stored text to the rows; the dialog and the browser
// go the other way, giving a row that is shown through PutRow and also written to the sheet. The
// ruleset list is looked up at each use instead of being held, so its users test it for null.
// Without that list at construction m_list stays null and no handler is bound, which is why the
// handlers use m_list untested.
const char* const kEntryTitle = "Add/Edit Entry";

wxString IdText(const TTID& id)
{
    return ttFromUtf8(id.ToText());
}

}  // namespace

wxArrayString SplitListRowText(const wxString& text)
{
    wxArrayString cells;
    size_t start = 0;
    // A closing bar leaves start at the text's length, which ends the loop without an extra empty
    // cell. Text without a closing bar, such as "a|b", still gives its last cell through the npos
    // branch, and empty text gives no cells.
    while (start < text.length()) {
        const size_t bar = text.find('|', start);
        if (bar == wxString::npos) {
            cells.Add(text.Mid(start));
            break;
        }
        cells.Add(text.Mid(start, bar - start));
        start = bar + 1;
    }
    return cells;
}

// Entries that yield the same key share one row, because PutRow replaces the row it finds under
// that key.
wxString ListElementKey(const RuleSetList& list, const RuleSetEntry& entry)
{
    wxString key = RuleSetList::MakeKey(list.KeySegments, entry);
    if (key.empty())
        key = entry.GetName();
    if (key.empty())
        key = IdText(entry.Id);
    return key;
}

wxString ListRowEntryId(const RuleSetList& list, const wxString& rowText)
{
    const wxArrayString cells = SplitListRowText(rowText);
    const int field = list.DataStore.FindField("id");
    // A negative field means the data store has no "id", and the first cell is used. A row with
    // too few cells gives an empty string instead of a read past its end.
    const size_t cell = field >= 0 ? size_t(field) : 0;
    return cell < cells.GetCount() ? cells[cell] : wxString();
}

ttSheetItemGenericList::ttSheetItemGenericList(WndCharSheet* sheet, wxWindowID id,
                                               const wxString& source, const wxPoint& pos,
                                               const wxSize& size, long style)
    : ttSheetItem(sheet, id, pos, size, style, wxString(), wxString()),
      m_source(source),
      m_popup([](ttSheetItemGenericList& item, wxMenu& menu) { item.PopupMenu(&menu); })
{
    const RuleSetList* list = FindListDefinition();
    if (!list) {
        new wxStaticText(this, wxID_ANY, "!missing\n'" + source + "'\nin ruleset.xml!", pos, size,
                         wxBORDER_NONE, "staticText");
        SetInitialSize(size);
        SetMinSize(size);
        // On this path m_list and m_menu stay null; the destructor, ApplyDefinition, IndexOfKey
        // and RefreshFromData check m_list for that reason.
        return;
    }

    m_list =
        new ttListCtrl(this, wxWindow::NewControlId(), wxPoint(0, 0), wxDefaultSize, wxBORDER_NONE);
    m_list->list->SetDataStore(list->DataStore);
    std::vector<ttHeaderItem> columns;
    for (const ListColumn& column : list->Headers)
        columns.emplace_back(column);
    m_list->SetColumns(columns);
    FitToColumns();

    m_menu = std::make_unique<wxMenu>();
    m_menu->Append(ID_LIST_ADD, "Add New Item");
    m_menu->Append(ID_LIST_EDIT, "Edit Item");
    m_menu->Append(ID_LIST_DELETE, "Delete Item");
    m_menu->AppendSeparator();
    m_menu->Append(ID_LIST_SHOW, "Show List");

    Bind(wxEVT_MENU, &ttSheetItemGenericList::OnAddEdit, this, ID_LIST_ADD);
    Bind(wxEVT_MENU, &ttSheetItemGenericList::OnAddEdit, this, ID_LIST_EDIT);
    Bind(wxEVT_MENU, &ttSheetItemGenericList::OnDelete, this, ID_LIST_DELETE);
    Bind(wxEVT_MENU, &ttSheetItemGenericList::OnShowList, this, ID_LIST_SHOW);
    Bind(ttEVT_LIST_ITEM_RIGHT_CLICK, &ttSheetItemGenericList::OnRightClick, this);
    Bind(ttEVT_LIST_LINK_CLICK, &ttSheetItemGenericList::OnLinkClick, this);
    Bind(ttEVT_LIST_ITEM_ACTIVATED, &ttSheetItemGenericList::OnRowDoubleClick, this);
    Bind(ttEVT_LIST_BOOL_TOGGLE, &ttSheetItemGenericList::OnCheckCell, this);
    Bind(ttEVT_LIST_PICK_CLICK, &ttSheetItemGenericList::OnPickCell, this);
    // The browser's events are caught on the application object, which the list items share, so
    // the window id passed to Bind is what gives each item its own answers only.
    if (wxTheApp) {
        wxTheApp->Bind(EVT_GAME_SPECIFIC_CHOSEN, &ttSheetItemGenericList::OnBrowserShow, this,
                       GetId());
        wxTheApp->Bind(EVT_GAME_SPECIFIC_CHECKED, &ttSheetItemGenericList::OnBrowserEntry, this,
                       GetId());
        wxTheApp->Bind(EVT_GAME_SPECIFIC_SHOWN, &ttSheetItemGenericList::OnBrowserQuery, this,
                       GetId());
    }
}

ttSheetItemGenericList::~ttSheetItemGenericList()
{
    if (!m_list)
        return;
    Unbind(wxEVT_MENU, &ttSheetItemGenericList::OnAddEdit, this, ID_LIST_ADD);
    Unbind(wxEVT_MENU, &ttSheetItemGenericList::OnAddEdit, this, ID_LIST_EDIT);
    Unbind(wxEVT_MENU, &ttSheetItemGenericList::OnDelete, this, ID_LIST_DELETE);
    Unbind(wxEVT_MENU, &ttSheetItemGenericList::OnShowList, this, ID_LIST_SHOW);
    Unbind(ttEVT_LIST_ITEM_RIGHT_CLICK, &ttSheetItemGenericList::OnRightClick, this);
    Unbind(ttEVT_LIST_LINK_CLICK, &ttSheetItemGenericList::OnLinkClick, this);
    Unbind(ttEVT_LIST_ITEM_ACTIVATED, &ttSheetItemGenericList::OnRowDoubleClick, this);
    Unbind(ttEVT_LIST_BOOL_TOGGLE, &ttSheetItemGenericList::OnCheckCell, this);
    Unbind(ttEVT_LIST_PICK_CLICK, &ttSheetItemGenericList::OnPickCell, this);
    // These bindings sit on the application object, not on the item. The arguments have to mirror
    // the Bind calls, id included, or Unbind does not find them.
    if (wxTheApp) {
        wxTheApp->Unbind(EVT_GAME_SPECIFIC_CHOSEN, &ttSheetItemGenericList::OnBrowserShow, this,
                         GetId());
        wxTheApp->Unbind(EVT_GAME_SPECIFIC_CHECKED, &ttSheetItemGenericList::OnBrowserEntry, this,
                         GetId());
        wxTheApp->Unbind(EVT_GAME_SPECIFIC_SHOWN, &ttSheetItemGenericList::OnBrowserQuery, this,
                         GetId());
    }
}

RuleSetBrowserHost* ttSheetItemGenericList::GetHost() const
{
    return FindSheetService<RuleSetBrowserHost>(GetSheet());
}

const RuleSetList* ttSheetItemGenericList::FindListDefinition() const
{
    RuleSetBrowserHost* host = GetHost();
    return host ? host->GetRuleSet().FindList(m_source) : nullptr;
}

const RuleSetEntry* ttSheetItemGenericList::FindRowEntry(const ttListItem& row) const
{
    RuleSetBrowserHost* host = GetHost();
    if (!host || row.Id.empty())
        return nullptr;
    // At most the first 20 characters of the id text are converted, and an id that comes out empty
    // is not looked up.
    const TTID id(row.Id.Left(20));
    return id.IsEmpty() ? nullptr : host->GetRuleSet().FindEntry(id);
}

void ttSheetItemGenericList::FitToColumns()
{
    // The sum starts with the scroll bar's width so that the bar does not cover the last column: a
    // bar of 17 and columns of 120 and 60 give 197, plus kCheckWidth in check mode.
    int width = ttSystemMetric(wxSYS_VSCROLL_X, this, 16);
    for (const ttHeaderItem& column : m_list->GetColumns())
        width += column.Width;
    if (m_list->list->GetCheckMode())
        width += ttList::kCheckWidth;
    const wxSize size(width, 10 * GetTextExtent("^Hy,").y);
    m_list->SetSize(size);
    SetInitialSize(size);
    SetMinSize(size);
}

void ttSheetItemGenericList::ApplyDefinition(const std::vector<ttHeaderItem>& columns, bool choose)
{
    if (!m_list || columns.empty())
        return;
    m_list->SetColumns(columns);
    if (choose)
        m_list->SetCheckMode(true);
    // This has to follow SetCheckMode, because the check column's width is counted only when the
    // mode is already on.
    FitToColumns();
}

ttListItem ttSheetItemGenericList::GetRow(int index) const
{
    return m_list->GetItem(index);
}

// An empty key matches nothing. RefreshFromData relies on this when no row was selected: it passes
// an empty key and gets -1.
int ttSheetItemGenericList::IndexOfKey(const wxString& key) const
{
    if (!m_list || key.empty())
        return -1;
    for (int i = 0; i < m_list->GetRowCount(); ++i)
        if (m_list->GetItem(i).Key == key)
            return i;
    return -1;
}

// Sorting moves rows, so an index taken before this call may name another row afterwards; look it
// up again by key.
void ttSheetItemGenericList::Resort()
{
    m_list->Sort(-1, true);
    m_list->RefreshAll();
}

void ttSheetItemGenericList::PutRow(const ttListItem& row)
{
    const int index = IndexOfKey(row.Key);
    if (index >= 0)
        m_list->ReplaceAt(index, row);
    else
        m_list->Append(row);
    Resort();
}

void ttSheetItemGenericList::OnRightClick(ttListCtrlEvent&)
{
    m_popup(*this, *m_menu);
}

void ttSheetItemGenericList::OnAddEdit(wxCommandEvent& event)
{
    const RuleSetList* list = FindListDefinition();
    if (!list)
        return;
    // Both menu entries share this handler, and the event's id tells them apart.
    const bool edit = event.GetId() == ID_LIST_EDIT;
    ttListItem row;
    if (edit) {
        const int selection = m_list->GetSelection();
        if (selection < 0 || selection >= m_list->GetRowCount())
            return;
        row = m_list->GetItem(selection);
    } else {
        // A new row gets an empty cell for each field or column, whichever are more: five fields
        // and three headers give five cells.
        const size_t cells = std::max(list->DataStore.Count(), list->Headers.size());
        for (size_t i = 0; i < cells; ++i)
            row.Add(wxString());
    }

    DlgGenericListAdd dialog(GetSheet(), *list, row, kEntryTitle);
    if (dialog.ShowModal() != wxID_OK)
        return;
    ttListItem changed = dialog.GetRow();
    const wxString text = changed.ToText();
    if (edit) {
        // The element the row came from takes the new cells.
        SetSheetRecordField(GetVariableName(), changed.Key, text);
        // The row may have left the list while the dialog was open or during the write. PutRow
        // alone would then append it again, so its key is checked first.
        if (IndexOfKey(changed.Key) >= 0)
            PutRow(changed);
        return;
    }
    // A new element is stored under its first cell (the first field when
    // the first cell is not one of the fields).
    wxString key = changed.GetCount() ? changed[0] : wxString();
    // The columns are tried in header order until one gives a filled cell: with the cells "" and
    // "Elvish", and a column that maps to the second, the key is "Elvish". Columns without a cell
    // in the row are passed over.
    for (size_t i = 0; key.empty() && i < list->Headers.size(); ++i) {
        const int cell = DlgGenericListAdd::CellOfColumn(*list, i);
        if (cell >= 0 && size_t(cell) < changed.GetCount())
            key = changed[size_t(cell)];
    }
    // An entry without any usable key is dropped, since RefreshFromData shows no row for an
    // element whose key is empty.
    if (key.empty())
        return;
    SetSheetListItem(GetVariableName(), key, text);
    // The row is split from the text just handed to the sheet, so it has the cells that
    // RefreshFromData would make from that text. If the key exists already, its row is replaced
    // rather than doubled.
    PutRow(ttListItem(SplitListRowText(text), key, key, nullptr));
}

void ttSheetItemGenericList::OnDelete(wxCommandEvent&)
{
    const int selection = m_list->GetSelection();
    if (selection < 0 || selection >= m_list->GetRowCount())
        return;
    // The copy is taken before the removal because its key is still needed to remove the stored
    // element.
    const ttListItem row = m_list->GetItem(selection);
    m_list->RemoveAt(selection);
    Resort();
    RemoveSheetListItem(GetVariableName(), row.Key);
}

void ttSheetItemGenericList::OnShowList(wxCommandEvent&)
{
    // wxQueueEvent takes ownership of the event and delivers it later from the event loop, after
    // this menu handler has returned.
    wxQueueEvent(this, new CharSheetShowListEvent(m_source, GetCharacterId(), this));
}

void ttSheetItemGenericList::OnBrowserEntry(AppPanelGameSpecificEvent& event)
{
    const RuleSetList* list = FindListDefinition();
    if (!list)
        return;
    const RuleSetEntry entry = event.Entry;
    ttListItem row(list->MakeListItem(entry));
    row.Id = IdText(entry.Id);
    // Checking and unchecking derive the key in the same way, so unchecking an entry finds the row
    // that checking it made.
    row.Key = ListElementKey(*list, entry);
    // A nonzero value adds the entry or replaces its row; zero removes it. The removal from the
    // sheet is requested even when the list shows no such row.
    if (event.Value != 0) {
        PutRow(row);
        SetSheetListItem(GetVariableName(), row.Key, row.ToText());
        return;
    }
    const int index = IndexOfKey(row.Key);
    if (index >= 0)
        m_list->RemoveAt(index);
    Resort();
    RemoveSheetListItem(GetVariableName(), row.Key);
}

void ttSheetItemGenericList::OnBrowserQuery(AppPanelGameSpecificEvent& event)
{
    // The cast gives null when the source is not a browser panel, and the query is then ignored.
    auto* browser = dynamic_cast<AppPanelGameSpecific*>(event.Source);
    const RuleSetList* list = FindListDefinition();
    if (!browser || !list)
        return;
    // The ids come from the stored elements, not from the rows. Entries are only ticked here; none
    // is unticked.
    for (const auto& element : GetSheet()->GetList(GetVariableName())) {
        const wxString id = ListRowEntryId(*list, element.second);
        if (!id.empty())
            browser->SetItemChecked(TTID(id.Left(20)), true);
    }
}

void ttSheetItemGenericList::OnBrowserShow(AppPanelGameSpecificEvent& event)
{
    RuleSetBrowserHost* host = GetHost();
    // The event names the list to use, so the pages follow what the browser shows and not
    // necessarily this item's own source.
    const RuleSetList* list = host ? host->GetRuleSet().FindList(event.ListName) : nullptr;
    if (list)
        host->DisplaySpell(list->PageItems, event.Entry);
}

void ttSheetItemGenericList::OnRowDoubleClick(ttListCtrlEvent& event)
{
    const int index = event.GetInt();
    RuleSetBrowserHost* host = GetHost();
    const RuleSetList* list = FindListDefinition();
    if (!host || !list || index < 0 || index >= m_list->GetRowCount())
        return;
    // The stored element of the row, found by its key.
    const WndCharSheet::SheetList elements = GetSheet()->GetList(GetVariableName());
    // The iterator points into the local copy of the container, which has to live until the
    // element's text has been read below.
    const auto element = elements.find(GetRow(index).Key);
    if (element == elements.end())
        return;
    const wxString id = ListRowEntryId(*list, element->second);
    const TTID entryId(id.Left(20));
    const RuleSetEntry* entry = entryId.IsEmpty() ? nullptr : host->GetRuleSet().FindEntry(entryId);
    if (entry)
        host->DisplaySpell(list->PageItems, *entry);
}

void ttSheetItemGenericList::OnLinkClick(ttListCtrlEvent& event)
{
    ActOnLink(event.GetInt(), wxGetKeyState(WXK_SHIFT));
}

void ttSheetItemGenericList::ActOnLink(int row, bool cast)
{
    if (row < 0 || row >= m_list->GetRowCount())
        return;
    const RuleSetEntry* entry = FindRowEntry(GetRow(row));
    if (!entry)
        return;
    if (cast) {
        // When no window offers the casting service, a click with Shift falls through and shows
        // the entry instead.
        if (auto* caster = FindSheetService<SheetActionHost>(GetSheet())) {
            caster->CastSpell(GetCharacterId(), entry->Id, entry->Attributes.GetString("name"));
            return;
        }
    }
    // The host needs no null test here: FindRowEntry returns an entry only when there is a host.
    // The pages are those of the "spell" list whatever the item's source is, while a double click
    // uses the source list's pages.
    RuleSetBrowserHost* host = GetHost();
    const RuleSetList* spells = host->GetRuleSet().FindList("spell");
    if (spells)
        host->DisplaySpell(spells->PageItems, *entry);
}

void ttSheetItemGenericList::OnCheckCell(ttListCtrlEvent& event)
{
    const int index = event.GetInt();
    if (index < 0 || index >= m_list->GetRowCount())
        return;
    // The text of the whole row is stored, so this relies on the control having put the new state
    // into the row before it sends the event.
    const ttListItem row = GetRow(index);
    SetSheetRecordField(GetVariableName(), row.Key, row.ToText());
}

// The event is ignored here. Since the method is virtual, the binding made in the constructor
// reaches an override in a derived class.
void ttSheetItemGenericList::OnPickCell(ttListCtrlEvent&) {}

void ttSheetItemGenericList::RefreshFromData()
{
    if (!m_list)
        return;
    const RuleSetList* list = FindListDefinition();
    const int firstVisible = m_list->GetVisibleBegin();
    const int selection = m_list->GetSelection();
    // The selection is remembered by key because the rebuilt rows can have other indexes; it has
    // to be read before RemoveAll discards the rows.
    const wxString selectedKey =
        selection >= 0 && selection < m_list->GetRowCount() ? GetRow(selection).Key : wxString();
    m_list->RemoveAll();
    // If the ruleset list is gone the rows are still shown, but with empty ids, so FindRowEntry
    // finds nothing for them.
    const int idField = list ? list->DataStore.FindField("id") : -1;
    for (const auto& [key, value] : GetSheet()->GetList(GetVariableName())) {
        if (key.empty())
            continue;  // no row can stand for it (a row's key is never empty)
        const wxArrayString cells = SplitListRowText(value);
        const wxString id = idField >= 0 && size_t(idField) < cells.GetCount()
                                ? cells[size_t(idField)]
                                : wxString();
        m_list->Append(ttListItem(cells, id, key, nullptr));
    }
    Resort();
    // The key is looked up only after the sort, when the indexes are final. If its element is
    // gone, SelectIndex gets -1.
    m_list->SelectIndex(IndexOfKey(selectedKey));
    // The scroll position is kept as an index, so it is restored only while that row exists: with
    // 20 as the first visible row and 12 rows left, nothing is scrolled.
    if (firstVisible >= 0 && firstVisible < m_list->GetRowCount())
        m_list->ScrollToRow(firstVisible);
}
