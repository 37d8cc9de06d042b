// SheetActionHost: what a sheet's attack and spell rows ask of the frame that
// shows the sheet (the main frame), when the user rolls an attack or casts a
// spell from the sheet: the roll or the announcement in the game's chat.
// FindSheetService finds it from the sheet up. GUI thread.
#pragma once

#include <wx/string.h>
#include <wx/window.h>

#include "TtGameLib/TTID.h"

class ttAttackListItem;

class SheetActionHost
{
  public:
    virtual ~SheetActionHost() = default;
    // Rolls the character's attack (or, damageOnly, its damage) against the
    // hovered token into the game's chat.
    virtual void QueueAttackAction(const ttAttackListItem& attack, const TTID& playerId,
                                   bool damageOnly) = 0;
    // Tells the game that the character casts the ruleset's spell.
    virtual void CastSpell(const TTID& playerId, const TTID& spellId, const wxString& name) = 0;
};

// The first window from the sheet up that offers the service: the main
// frame, also when the sheet's pane floats in a frame of its own.
template <class Service>
Service* FindSheetService(wxWindow* window)
{
    for (; window; window = window->GetParent())
        if (auto* service = dynamic_cast<Service*>(window))
            return service;
    return nullptr;
}
