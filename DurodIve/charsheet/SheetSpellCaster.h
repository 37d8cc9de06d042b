// SheetSpellCaster: what a sheet's spell rows ask of the frame that shows the
// sheet (the main frame), when the user casts a spell from the sheet:
// the announcement in the game's chat. GUI thread.
#pragma once

#include <wx/string.h>

#include "TtGameLib/TTID.h"

class SheetSpellCaster
{
  public:
    virtual ~SheetSpellCaster() = default;
    // Tells the game that the character casts the ruleset's spell.
    virtual void CastSpell(const TTID& playerId, const TTID& spellId, const wxString& name) = 0;
};
