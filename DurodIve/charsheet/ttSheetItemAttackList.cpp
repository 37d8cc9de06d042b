// The attack list item of character sheets.
#include "DurodIve/charsheet/ttSheetItemAttackList.h"

#include <wx/settings.h>

#include "DurodIve/charsheet/AppPanelGameSpecific.h"
#include "DurodIve/charsheet/CharSheetActionEvent.h"
#include "DurodIve/charsheet/CharSheetShowListEvent.h"
#include "DurodIve/charsheet/DlgAttackItem.h"
#include "DurodIve/charsheet/FormatBonus.h"
#include "DurodIve/charsheet/SheetActionHost.h"
#include "DurodIve/charsheet/WndCharSheet.h"
#include "DurodIve/charsheet/ttSheetListSupport.h"
#include "DurodIve/rules/CharParser.h"
#include "DurodIve/rules/RuleSetEntry.h"
#include "TtGameLib/ttLogger.h"

namespace {

// The list is created with this id and its two event handlers are bound to it, so all of them must
// use the same constant.
constexpr wxWindowID ID_ATTACK_LIST = 1;
constexpr uint32_t LOG_ATTACK_ELEMENT_MISSING = 0xFE0C1030;

}  // namespace

// Builds the cells in the order of the constructor's columns: name, attack bonus, damage with its
// type. The formulas are evaluated now, so a row shows later changes of the character's values
// only once its cells are built again.
wxArrayString AttackRowCells(const ttAttackListItem& attack, CharParser& parser)
{
    wxArrayString cells;
    cells.Add(attack.Name);
    // An attack that hits without a roll shows "--" and its bonus formula is not evaluated.
    // Otherwise the result is cut toward zero before formatting, so 4.9 counts as 4.
    if (attack.NoRollToHit != 0)
        cells.Add("--");
    else
        cells.Add(FormatBonus(ttTruncateToInt(parser.ParseExpression(attack.AttackBonus))));
    // The order of the tests matters: an empty damage leaves the cell blank, without even the
    // type, and only a non-empty text that is no formula shows the error text.
    if (attack.Damage.empty())
        cells.Add(wxString());
    else if (!IsFormulaExpression(attack.Damage))
        cells.Add(wxString(FORMULA_ERROR_NOT_EXPRESSION) + " " + attack.DamageType);
    else
        cells.Add(parser.EvaluateText(attack.Damage) + " " + attack.DamageType);
    return cells;
}

// The base gets an empty variable and expression; the name of the sheet list comes through
// SetVariable and must be set before RefreshFromData or a menu command uses it.
ttSheetItemAttackList::ttSheetItemAttackList(WndCharSheet* sheet, wxWindowID id, const wxPoint& pos,
                                             const wxSize& size, long style)
    : ttSheetItem(sheet, id, pos, size, style, wxString(), wxString()),
      m_frame(wxGetTopLevelParent(sheet))
{
    // Only the height of this sample counts. The list is eight text lines high, so a 15 pixel line
    // gives 120 pixels, header included.
    const wxSize sample = GetTextExtent("..Magic Missle +4;;;;+10;;;;3d6+10+10 Bludgeoning..");
    const int height = int(float(sample.y) * 8.0f);
    std::vector<ttHeaderItem> columns;
    // The width starts with room for the vertical scroll bar and grows by each column below. With
    // a 16 pixel bar and columns of 150, 40 and 130 the list is 336 wide.
    int width = ttSystemMetric(wxSYS_VSCROLL_X, this, 16);
    // Adding the width here relies on MeasuredColumn returning a finished Width. The order of the
    // three calls fixes the column numbers that AttackRowCells and OnListLinkClicked count on.
    const auto column = [&](const char* title, int type, int alignment, const char* guide) {
        columns.push_back(MeasuredColumn(this, title, type, alignment, guide));
        width += columns.back().Width;
    };
    column("Name", TT_COLUMN_LINK, 0, "..Magic Missle, Heavy +4;;");
    column("Atk", TT_COLUMN_TEXT, wxALIGN_CENTER, ";;Atk;");
    column("Damage/Type", TT_COLUMN_LINK, 0, ";;;3d6+10 Bludgeoning");
    // The list is a child window, so the toolkit destroys it with this item and the destructor
    // does not delete it.
    m_list = new List(this, ID_ATTACK_LIST, wxPoint(0, 0), wxSize(width, height), wxBORDER_NONE);
    m_list->SetColumns(columns);

    m_menu.Append(ID_SHEET_LIST_EDIT, "Edit");
    m_menu.Append(ID_SHEET_LIST_DELETE, "Delete");
    m_menu.Append(ID_SHEET_LIST_MOVE_UP, "Move Up");
    m_menu.Append(ID_SHEET_LIST_MOVE_DOWN, "Move Down");
    // Attacks are not reordered: the two entries stay disabled.
    m_menu.Enable(ID_SHEET_LIST_MOVE_UP, false);
    m_menu.Enable(ID_SHEET_LIST_MOVE_DOWN, false);
    m_menu.AppendSeparator();
    m_menu.Append(ID_SHEET_LIST_ADD, "Add New Item");
    m_menu.Append(ID_SHEET_LIST_SHOW_LIST, "Show List");

    Bind(wxEVT_MENU, &ttSheetItemAttackList::OnMenuEdit, this, ID_SHEET_LIST_EDIT);
    Bind(wxEVT_MENU, &ttSheetItemAttackList::OnMenuDelete, this, ID_SHEET_LIST_DELETE);
    Bind(wxEVT_MENU, &ttSheetItemAttackList::OnMenuAdd, this, ID_SHEET_LIST_ADD);
    Bind(wxEVT_MENU, &ttSheetItemAttackList::OnMenuShowList, this, ID_SHEET_LIST_SHOW_LIST);
    Bind(ttEVT_LIST_ITEM_RIGHT_CLICK, &ttSheetItemAttackList::OnListRightClick, this,
         ID_ATTACK_LIST);
    Bind(ttEVT_LIST_LINK_CLICK, &ttSheetItemAttackList::OnListLinkClicked, this, ID_ATTACK_LIST);
    // The choice of a ruleset entry arrives at the top-level window, not here. Binding with this
    // item's id keeps several lists under one frame from each taking the same entry.
    if (m_frame)
        m_frame->Bind(EVT_GAME_SPECIFIC_CHOSEN, &ttSheetItemAttackList::OnGameSpecific, this,
                      GetId());

    const wxSize own = m_list->GetSize();
    SetInitialSize(own);
    SetMinSize(own);
}

ttSheetItemAttackList::~ttSheetItemAttackList()
{
    Unbind(wxEVT_MENU, &ttSheetItemAttackList::OnMenuEdit, this, ID_SHEET_LIST_EDIT);
    Unbind(wxEVT_MENU, &ttSheetItemAttackList::OnMenuDelete, this, ID_SHEET_LIST_DELETE);
    Unbind(wxEVT_MENU, &ttSheetItemAttackList::OnMenuAdd, this, ID_SHEET_LIST_ADD);
    Unbind(wxEVT_MENU, &ttSheetItemAttackList::OnMenuShowList, this, ID_SHEET_LIST_SHOW_LIST);
    Unbind(ttEVT_LIST_ITEM_RIGHT_CLICK, &ttSheetItemAttackList::OnListRightClick, this,
           ID_ATTACK_LIST);
    Unbind(ttEVT_LIST_LINK_CLICK, &ttSheetItemAttackList::OnListLinkClicked, this, ID_ATTACK_LIST);
    // Uses the frame remembered at construction, so the handler is removed from the window it was
    // bound to. The item's id must not have changed in between, or the entry is not found.
    if (m_frame)
        m_frame->Unbind(EVT_GAME_SPECIFIC_CHOSEN, &ttSheetItemAttackList::OnGameSpecific, this,
                        GetId());
}

void ttSheetItemAttackList::SetAttack(const ttAttackListItem& attack, int index,
                                      const wxString& key)
{
    // Changes only the row and its record; callers write the attack to the sheet themselves. A
    // negative index appends.
    PutRow(attack, index, key);
    m_list->RefreshAll();
}

void ttSheetItemAttackList::PutRow(const ttAttackListItem& attack, int index, const wxString& key)
{
    // The row's own id and sort key stay empty because rows are found by index; the sheet's
    // element key is kept in the record beside the row. Nothing is repainted here, so a caller can
    // put many rows and refresh once.
    const ttListItem row(AttackRowCells(attack, GetParser()), wxString(), wxString(), nullptr);
    const Row record{attack, key};
    if (index < 0)
        m_list->AddRow(row, record);
    else
        m_list->SetRow(index, row, record);
}

bool ttSheetItemAttackList::GetSelectedAttack(ttAttackListItem& attack) const
{
    const int selected = m_list->GetSelection();
    // Without a selection the index is -1; the caller's attack is then left as it was.
    if (selected < 0 || selected >= m_list->GetRecordCount())
        return false;
    attack = m_list->GetRecord(selected).Record;
    return true;
}

void ttSheetItemAttackList::RefreshFromData()
{
    const WndCharSheet::SheetList elements = GetSheet()->GetList(GetVariableName());
    // Read before the rows go, since an emptied list has no scroll position left to restore.
    const int firstVisible = m_list->GetVisibleBegin();
    m_list->RemoveAll();
    for (const auto& element : elements)
        PutRow(ttAttackListItem::FromText(element.second), -1, element.first);
    // The scroll range must fit the new rows before scrolling. If row 5 was on top and 8 rows
    // remain, it returns to the top; with only 4 rows left the position is not restored.
    m_list->RefreshAll();
    if (firstVisible > 0 && firstVisible < m_list->GetRecordCount())
        m_list->ScrollToRow(firstVisible);
}

// Translates a row into the element's present position in the sheet's list. The row number itself
// won't do, as the sheet's list can change without this control being rebuilt.
int ttSheetItemAttackList::ElementIndexOf(int row)
{
    Row record = m_list->GetRecord(row);
    const WndCharSheet::SheetList elements = GetSheet()->GetList(GetVariableName());
    wxString key = record.Key;
    // Rows added by this control have no key yet, so their element is found by attack id. An
    // attack without an id is not searched for, because it would match the first element that has
    // none either.
    if (key.empty() && !record.Record.AttackId.IsEmpty())
        key = FindElementKey(elements, [&](const wxString& text) {
            return ttAttackListItem::FromText(text).AttackId == record.Record.AttackId;
        });
    const int index = ArrayElementIndex(elements, key);
    if (index < 0) {
        TT_LOG(wxLOG_Warning, LOG_ATTACK_ELEMENT_MISSING,
               "The attack %s is no longer in %s; nothing changed", record.Record.Name,
               GetVariableName());
        // Callers stop on -1 before they touch the row or the sheet, so both stay as they were.
        return -1;
    }
    // Keeps the key just found, so the next call needs no search by id. The row's cells are put
    // back unchanged.
    if (record.Key != key) {
        record.Key = key;
        m_list->SetRow(row, m_list->GetRow(row), record);
    }
    return index;
}

void ttSheetItemAttackList::OnMenuEdit(wxCommandEvent&)
{
    const int selected = m_list->GetSelection();
    if (selected < 0 || selected >= m_list->GetRecordCount())
        return;
    // The dialog edits this copy, so cancelling leaves the record and the sheet alone.
    ttAttackListItem attack = m_list->GetRecord(selected).Record;
    DlgAttackItem dialog(GetSheet(), &attack, false);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // Looked up only after the dialog has closed, because events handled while it was open may
    // have moved the element.
    const int index = ElementIndexOf(selected);
    if (index < 0)
        return;
    // The key is read from the record again, since ElementIndexOf may just have filled it in. The
    // row is updated here because the sheet skips the item that writes a value when it refreshes
    // dependents.
    SetAttack(attack, selected, m_list->GetRecord(selected).Key);
    SetSheetArrayItem(GetVariableName(), index, attack.ToText());
}

void ttSheetItemAttackList::OnMenuDelete(wxCommandEvent&)
{
    const int selected = m_list->GetSelection();
    if (selected < 0 || selected >= m_list->GetRecordCount())
        return;
    // Must come before the row is removed: afterwards the same row number stands for the next
    // attack, or for none. The element index and the row number are separate values and need not
    // be equal.
    const int index = ElementIndexOf(selected);
    if (index < 0)
        return;
    m_list->RemoveAt(selected);
    m_list->RefreshAll();
    RemoveSheetArrayItem(GetVariableName(), index);
}

void ttSheetItemAttackList::OnMenuAdd(wxCommandEvent&)
{
    ttAttackListItem attack;
    // The new row is added without an element key, so this id is what lets ElementIndexOf find its
    // element later.
    attack.AttackId = TTID::Generate();
    DlgAttackItem dialog(GetSheet(), &attack, false);
    if (dialog.ShowModal() != wxID_OK)
        return;
    SetAttack(attack, -1);
    AppendSheetListItem(GetVariableName(), attack.ToText());
}

void ttSheetItemAttackList::OnMenuShowList(wxCommandEvent&)
{
    // Only asks for the list to be shown; nothing is added here. An entry chosen for this item is
    // added by OnGameSpecific.
    wxQueueEvent(this, new CharSheetShowListEvent("weapon", GetCharacterId(), this));
}

void ttSheetItemAttackList::OnGameSpecific(AppPanelGameSpecificEvent& event)
{
    const RuleSetEntry entry = event.Entry;
    const ttAttackListItem attack = entry.ToAttack();
    // Appended like a new attack from the menu, but without a dialog: first the row, without a
    // key, then the sheet's element.
    SetAttack(attack, -1);
    AppendSheetListItem(GetVariableName(), attack.ToText());
}

void ttSheetItemAttackList::OnListRightClick(ttListCtrlEvent&)
{
    // A right-click event carries no row, so Edit and Delete act on the selected row and do
    // nothing without a selection.
    PopupMenu(&m_menu);
}

void ttSheetItemAttackList::OnListLinkClicked(ttListCtrlEvent& event)
{
    // The event was queued, so the row may have been removed before it arrives.
    const int row = event.GetInt();
    if (row < 0 || row >= m_list->GetRecordCount())
        return;
    const ttAttackListItem attack = m_list->GetRecord(row).Record;
    // The name link makes the attack and the damage link rolls only the damage, which an attack
    // without damage text ignores.
    if (event.Column == 0)
        RaiseAttack(attack, false);
    else if (event.Column == 2 && !attack.Damage.empty())
        RaiseAttack(attack, true);
}

void ttSheetItemAttackList::RaiseAttack(const ttAttackListItem& attack, bool damage)
{
    // The frame aims it at the hovered token, from the token whose turn it is.
    if (auto* host = FindSheetService<SheetActionHost>(GetSheet())) {
        // With a host the action takes this route alone; returning here keeps the same click from
        // also raising the event below.
        host->QueueAttackAction(attack, GetCharacterId(), damage);
        return;
    }
    // A sheet outside a frame: the action goes up the window chain untargeted.
    wxEventType type = EVT_CHARSHEET_DAMAGE;
    // Clicking the name of an attack that needs no roll to hit goes straight to damage, which
    // never looks at advantage. For a real attack roll a variable of 1 picks advantage, -1
    // disadvantage and 0 the plain attack.
    if (!damage && attack.NoRollToHit == 0) {
        const double advantage = GetParser().GetVariable("advantage", 0);
        type = advantage > 0.5    ? EVT_CHARSHEET_ATTACK_ADVANTAGE
               : advantage < -0.5 ? EVT_CHARSHEET_ATTACK_DISADVANTAGE
                                  : EVT_CHARSHEET_ATTACK;
    }
    auto* event = new CharSheetActionEvent(attack, TTID(), TTID(), type);
    event->PlayerId = GetCharacterId();
    wxQueueEvent(this, event);
}
