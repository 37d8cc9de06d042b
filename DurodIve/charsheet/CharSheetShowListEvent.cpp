// The show-list request of sheet list items.
#include "DurodIve/charsheet/CharSheetShowListEvent.h"

#include "DurodIve/charsheet/ttSheetItem.h"
#include "TtGameLib/ttEvents.h"

TT_DEFINE_SHARED_EVENT(EVT_CHARSHEET_SHOW_LIST, CharSheetShowListEvent,
                       ttSharedEvent::ShowRuleSetList);

// The item's window id is stored instead of its pointer, so the event holds nothing that dangles
// if the sheet is destroyed while the event is still queued.
CharSheetShowListEvent::CharSheetShowListEvent(const wxString& listName, const TTID& characterId,
                                               const ttSheetItem* item)
    : wxCommandEvent(EVT_CHARSHEET_SHOW_LIST, 0),
      ListName(listName),
      CharacterId(characterId),
      ItemId(item ? item->GetId() : wxID_NONE)
{
}
