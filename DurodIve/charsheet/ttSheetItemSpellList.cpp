// The spell list item of character sheets.
#include "DurodIve/charsheet/ttSheetItemSpellList.h"

#include "DurodIve/charsheet/ttListCtrl.h"
#include "DurodIve/rules/RuleSetEntry.h"

// Ignores double clicks on rows, and turns a pick-cell click into a new attack: the row index
// leads to a ruleset entry, whose attack text is appended to the list.
void ttSheetItemSpellList::OnRowDoubleClick(ttListCtrlEvent&) {}

void ttSheetItemSpellList::OnPickCell(ttListCtrlEvent& event)
{
    const int index = event.GetInt();
    if (!GetList() || index < 0 || index >= GetList()->GetRowCount())
        return;
    const RuleSetEntry* entry = FindRowEntry(GetRow(index));
    if (entry)
        AppendSheetListItem("#attack_item", entry->ToAttack().ToText());
}
