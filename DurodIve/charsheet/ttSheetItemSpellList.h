// ttSheetItemSpellList: the generic list item used for a character's spells
// ("spell_list"). It differs in two reactions: a double click on a row does
// nothing, and a click on a row's pick cell copies the spell into the
// character's attacks ("#attack_item"), so that it can be rolled from the
// attack list. GUI thread.
#pragma once

#include "DurodIve/charsheet/ttSheetItemGenericList.h"

class ttSheetItemSpellList : public ttSheetItemGenericList
{
  public:
    using ttSheetItemGenericList::ttSheetItemGenericList;

    void OnRowDoubleClick(ttListCtrlEvent& event) override;
    // Appends the attack of the row's spell; nothing for a row whose id
    // names no ruleset entry (a row typed by hand).
    void OnPickCell(ttListCtrlEvent& event) override;
};
