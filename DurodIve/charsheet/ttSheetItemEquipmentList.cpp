// The equipment list item of character sheets.
#include "DurodIve/charsheet/ttSheetItemEquipmentList.h"

#include <wx/settings.h>

#include "DurodIve/charsheet/AppPanelGameSpecific.h"
#include "DurodIve/charsheet/CharSheetShowListEvent.h"
#include "DurodIve/charsheet/DlgEquipItem.h"
#include "DurodIve/charsheet/WndCharSheet.h"
#include "DurodIve/charsheet/ttSheetListSupport.h"
#include "DurodIve/rules/RuleSetEntry.h"

namespace {

// Shows a character's gear as rows and writes changes back to the sheet's list variable element by
// element. Rows built by a refresh, the dialog or the ruleset browser all pass through SetPiece,
// which pairs the visible cells with a record and the key of its element. Later edits, ticks and
// deletions use that key to find the element. The total weight is summed from the list's records
// and not from the sheet, so the list must be changed before UpdateEncumbrance runs.
constexpr wxWindowID ID_EQUIPMENT_LIST = 1;

// The item's id as text. It becomes the element key of a newly added piece.
wxString KeyOf(const ttEquipListItem& item)
{
    return wxString::FromUTF8(item.ItemId.ToText());
}

}  // namespace

// The order of the cells must match the columns set up in the constructor: tick, name, quantity,
// weight. The tick is the text "1" or "0", and a weight of 2.5 becomes " 2.50", padded to five
// characters.
wxArrayString EquipmentRowCells(const ttEquipListItem& item)
{
    wxArrayString cells;
    cells.Add(wxString::Format("%d", item.Equipped ? 1 : 0));
    cells.Add(item.Name);
    cells.Add(wxString::Format("%d", item.Quantity));
    cells.Add(wxString::Format("%5.2f", double(item.Weight)));
    return cells;
}

ttSheetItemEquipmentList::ttSheetItemEquipmentList(WndCharSheet* sheet, wxWindowID id,
                                                   const wxPoint& pos, const wxSize& size,
                                                   long style)
    : ttSheetItem(sheet, id, pos, size, style, wxString(), wxString()),
      m_frame(wxGetTopLevelParent(sheet))
{
    std::vector<ttHeaderItem> columns;
    // Starts with the scroll bar's width; the lambda below adds each column as it is made, so the
    // list is wide enough for both.
    int width = ttSystemMetric(wxSYS_VSCROLL_X, this, 16);
    const auto column = [&](const char* title, int type, int alignment, const char* guide) {
        columns.push_back(MeasuredColumn(this, title, type, alignment, guide));
        width += columns.back().Width;
    };
    column(" ", TT_COLUMN_BOOL, 0, ";MM");
    column("Name", TT_COLUMN_TEXT, 0, "Bracers of Magical Defence, AC12;;");
    column("Qty", TT_COLUMN_INT, wxALIGN_CENTER, ";999;;");
    column("Weight", TT_COLUMN_REAL, wxALIGN_RIGHT, ";1000.0");
    const int height = ttSystemMetric(wxSYS_HSCROLL_Y, this, 16) + 10 * GetTextExtent("^Hy,").y;
    m_list = new List(this, ID_EQUIPMENT_LIST, wxPoint(0, 0), wxSize(width, height), wxBORDER_NONE);
    m_list->SetColumns(columns);

    m_menu.Append(ID_SHEET_LIST_EDIT, "Edit");
    m_menu.Append(ID_SHEET_LIST_DELETE, "Delete");
    m_menu.AppendSeparator();
    m_menu.Append(ID_SHEET_LIST_ADD, "Add New Item");
    m_menu.Append(ID_SHEET_LIST_SHOW_LIST, "Show Equipment List");
    m_menu.Append(ID_SHEET_LIST_SHOW_ARMOUR, "Show Armour List");

    // Edit and Add share one handler, which tells them apart by the event's id.
    Bind(wxEVT_MENU, &ttSheetItemEquipmentList::OnMenuAddEdit, this, ID_SHEET_LIST_EDIT);
    Bind(wxEVT_MENU, &ttSheetItemEquipmentList::OnMenuDelete, this, ID_SHEET_LIST_DELETE);
    Bind(wxEVT_MENU, &ttSheetItemEquipmentList::OnMenuAddEdit, this, ID_SHEET_LIST_ADD);
    Bind(wxEVT_MENU, &ttSheetItemEquipmentList::OnMenuShowEquipmentList, this,
         ID_SHEET_LIST_SHOW_LIST);
    Bind(wxEVT_MENU, &ttSheetItemEquipmentList::OnMenuShowArmourList, this,
         ID_SHEET_LIST_SHOW_ARMOUR);
    Bind(ttEVT_LIST_ITEM_RIGHT_CLICK, &ttSheetItemEquipmentList::OnListRightClick, this,
         ID_EQUIPMENT_LIST);
    Bind(ttEVT_LIST_BOOL_TOGGLE, &ttSheetItemEquipmentList::OnListCheckToggled, this);
    // The browser's choice arrives at the top-level window and not here. Binding with the item's
    // own id picks out the choices meant for this list.
    if (m_frame)
        m_frame->Bind(EVT_GAME_SPECIFIC_CHOSEN, &ttSheetItemEquipmentList::OnGameSpecific, this,
                      GetId());

    const wxSize own = m_list->GetSize();
    SetInitialSize(own);
    SetMinSize(own);
}

ttSheetItemEquipmentList::~ttSheetItemEquipmentList()
{
    Unbind(wxEVT_MENU, &ttSheetItemEquipmentList::OnMenuAddEdit, this, ID_SHEET_LIST_EDIT);
    Unbind(wxEVT_MENU, &ttSheetItemEquipmentList::OnMenuDelete, this, ID_SHEET_LIST_DELETE);
    Unbind(wxEVT_MENU, &ttSheetItemEquipmentList::OnMenuAddEdit, this, ID_SHEET_LIST_ADD);
    Unbind(wxEVT_MENU, &ttSheetItemEquipmentList::OnMenuShowEquipmentList, this,
           ID_SHEET_LIST_SHOW_LIST);
    Unbind(wxEVT_MENU, &ttSheetItemEquipmentList::OnMenuShowArmourList, this,
           ID_SHEET_LIST_SHOW_ARMOUR);
    Unbind(ttEVT_LIST_ITEM_RIGHT_CLICK, &ttSheetItemEquipmentList::OnListRightClick, this,
           ID_EQUIPMENT_LIST);
    Unbind(ttEVT_LIST_BOOL_TOGGLE, &ttSheetItemEquipmentList::OnListCheckToggled, this);
    // The top-level window outlives this child, so its binding is taken back too, under the same
    // id.
    if (m_frame)
        m_frame->Unbind(EVT_GAME_SPECIFIC_CHOSEN, &ttSheetItemEquipmentList::OnGameSpecific, this,
                        GetId());
}

// Replaces or appends without repainting; callers run RefreshAll once they are done, so a refresh
// of many rows repaints at the end. The key is stored beside the item because an element read from
// the sheet keeps the key it has there, whatever the item's id is.
void ttSheetItemEquipmentList::SetPiece(const ttEquipListItem& item, int index, const wxString& key)
{
    const ttListItem row(EquipmentRowCells(item), KeyOf(item), wxString(), nullptr);
    const Row record{item, key};
    if (index < 0)
        m_list->AddRow(row, record);
    else
        m_list->SetRow(index, row, record);
}

// Shared by the dialog and the browser. The row and the sheet element get the same key, so the new
// piece can be edited or deleted at once without a refresh.
void ttSheetItemEquipmentList::AddPiece(const ttEquipListItem& item)
{
    SetPiece(item, -1, KeyOf(item));
    m_list->RefreshAll();
    SetSheetListItem(GetVariableName(), KeyOf(item), item.ToText());
    UpdateEncumbrance();
}

bool ttSheetItemEquipmentList::GetSelectedItem(ttEquipListItem& item) const
{
    const int selected = m_list->GetSelection();
    // With no valid selection the caller's item is left untouched.
    if (selected < 0 || selected >= m_list->GetRecordCount())
        return false;
    item = m_list->GetRecord(selected).Record;
    return true;
}

void ttSheetItemEquipmentList::UpdateEncumbrance()
{
    if (EncumbranceVariable.empty())
        return;
    float sum = 0.0f;
    for (int i = 0; i < m_list->GetRecordCount(); ++i) {
        const ttEquipListItem item = m_list->GetRecord(i).Record;
        // Two equipped pieces of 1.5 and one unequipped piece of 10 give 3, stored as "3.0". An
        // empty list stores "0.0".
        if (item.Equipped)
            sum += float(item.Quantity) * item.Weight;
    }
    SetSheetVariable(EncumbranceVariable, wxString::Format("%.1f", double(sum)), TREAT_AS_REAL);
}

void ttSheetItemEquipmentList::RefreshFromData()
{
    const WndCharSheet::SheetList elements = GetSheet()->GetList(GetVariableName());
    const int firstVisible = m_list->GetVisibleBegin();
    const int selected = m_list->GetSelection();
    // The selection is remembered by key because row numbers can shift: if the first of three
    // elements has gone, the piece that was in row 1 is now in row 0.
    const wxString selectedKey = selected >= 0 && selected < m_list->GetRecordCount()
                                     ? m_list->GetRecord(selected).Key
                                     : wxString();
    m_list->RemoveAll();
    int reselect = -1;
    for (const auto& element : elements) {
        // The count before the row is appended is the index that row will get. If the key no
        // longer turns up, reselect stays -1.
        if (!selectedKey.empty() && element.first == selectedKey)
            reselect = m_list->GetRecordCount();
        SetPiece(ttEquipListItem::FromText(element.second), -1, element.first);
    }
    m_list->RefreshAll();
    m_list->SelectIndex(reselect);
    // The old scroll position is restored only if that row still exists in the possibly shorter
    // list.
    if (firstVisible > 0 && firstVisible < m_list->GetRecordCount())
        m_list->ScrollToRow(firstVisible);
    // A refresh therefore also writes the encumbrance variable when one is set.
    UpdateEncumbrance();
}

void ttSheetItemEquipmentList::OnMenuAddEdit(wxCommandEvent& event)
{
    const bool edit = event.GetId() == ID_SHEET_LIST_EDIT;
    const int selected = m_list->GetSelection();
    ttEquipListItem item;
    if (edit) {
        if (selected < 0 || selected >= m_list->GetRecordCount())
            return;
        item = m_list->GetRecord(selected).Record;
    } else {
        // A new piece needs its id before AddPiece, which derives the element key from it.
        item.ItemId = TTID::Generate();
    }
    // The cast gives null when the top-level window is missing or is no browser host; the dialog
    // then gets no ruleset.
    auto* host = dynamic_cast<RuleSetBrowserHost*>(m_frame);
    // The dialog works on the local copy, so cancelling changes neither the list nor the sheet.
    DlgEquipItem dialog(GetSheet(), &item, "mundane_item", host ? &host->GetRuleSet() : nullptr);
    if (dialog.ShowModal() != wxID_OK)
        return;
    if (!edit) {
        AddPiece(item);
        return;
    }
    const wxString key = m_list->GetRecord(selected).Key;
    SetPiece(item, selected, key);
    m_list->RefreshAll();
    // An edit writes to the existing element under its stored key, where AddPiece goes through
    // SetSheetListItem.
    SetSheetRecordField(GetVariableName(), key, item.ToText());
    UpdateEncumbrance();
}

void ttSheetItemEquipmentList::OnMenuDelete(wxCommandEvent&)
{
    const int selected = m_list->GetSelection();
    if (selected < 0 || selected >= m_list->GetRecordCount())
        return;
    // The key has to be read before RemoveAt, which takes the record away with the row.
    const wxString key = m_list->GetRecord(selected).Key;
    m_list->RemoveAt(selected);
    m_list->RefreshAll();
    RemoveSheetListItem(GetVariableName(), key);
    UpdateEncumbrance();
}

void ttSheetItemEquipmentList::OnListCheckToggled(ttListCtrlEvent& event)
{
    const int row = event.GetInt();
    if (row < 0 || row >= m_list->GetRecordCount())
        return;
    Row record = m_list->GetRecord(row);
    // The flag is inverted in a copy of the record, which is put back together with the cells the
    // list holds at that moment. The new state then goes to the sheet under the row's key.
    record.Record.Equipped = !record.Record.Equipped;
    m_list->SetRow(row, m_list->GetRow(row), record);
    SetSheetRecordField(GetVariableName(), record.Key, record.Record.ToText());
    UpdateEncumbrance();
}

void ttSheetItemEquipmentList::OnMenuShowEquipmentList(wxCommandEvent&)
{
    // The queue takes ownership of the event and delivers it after this handler has returned. A
    // choice made in the browser comes back through OnGameSpecific.
    wxQueueEvent(this, new CharSheetShowListEvent("mundane_item", GetCharacterId(), this));
}

void ttSheetItemEquipmentList::OnMenuShowArmourList(wxCommandEvent&)
{
    // Armour chosen from this list ends up in the same rows, since OnGameSpecific treats both
    // kinds alike.
    wxQueueEvent(this, new CharSheetShowListEvent("armour", GetCharacterId(), this));
}

void ttSheetItemEquipmentList::OnGameSpecific(AppPanelGameSpecificEvent& event)
{
    const RuleSetEntry entry = event.Entry;
    AddPiece(entry.ToEquipment());
}

void ttSheetItemEquipmentList::OnListRightClick(ttListCtrlEvent&)
{
    // The menu's handlers go by the list's selection, not by the row in this event.
    PopupMenu(&m_menu);
}
