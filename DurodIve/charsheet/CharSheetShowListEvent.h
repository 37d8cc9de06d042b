// CharSheetShowListEvent: the command event by which a sheet's list item
// asks the main frame to show one of the ruleset's lists in the ruleset
// browser, so that the user picks an entry for that item. It carries the
// list's name, the character and the requesting item's window id, which the
// frame and the browser look up again whenever they address the item (the
// sheet may be gone by then). Its type is allocated among the shared event
// types, so that the frame binds it without this header. Raisers queue it
// on the item; it climbs the window chain to the frame. GUI thread.
#pragma once

#include <wx/event.h>
#include <wx/string.h>

#include "TtGameLib/TTID.h"

class ttSheetItem;

class CharSheetShowListEvent : public wxCommandEvent
{
  public:
    // Window id 0; item may be null (no requesting item).
    CharSheetShowListEvent(const wxString& listName, const TTID& characterId,
                           const ttSheetItem* item);
    wxEvent* Clone() const override { return new CharSheetShowListEvent(*this); }

    wxString ListName;  // the ruleset list's node name ("weapon", "armour" ...)
    TTID CharacterId;
    wxWindowID ItemId;  // the requesting item's window id; wxID_NONE when none
};

wxDECLARE_EVENT(EVT_CHARSHEET_SHOW_LIST, CharSheetShowListEvent);
