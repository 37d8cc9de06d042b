// ttEquipListItem (one piece of equipment, kept in the "#equipment" list
// variable) and ttSpellbookItem (one spell of a spellbook, for "@spellbook"):
// value records with "|" text forms. No locks.
#pragma once

#include <cstdint>

#include <wx/string.h>

#include "TtGameLib/TTID.h"

class ttEquipListItem
{
  public:
    TTID ItemId;
    TTID SourceId;  // the ruleset entry it was made from
    bool Equipped = false;
    wxString Name;
    int32_t Quantity = 0;
    float Weight = 0.0f;
    wxString EquipAction;
    wxString UnequipAction;
    wxString Notes;

    ttEquipListItem() = default;

    // A record from its text form: nine fields, each followed by "|"; fields
    // the text lacks keep their defaults.
    static ttEquipListItem FromText(const wxString& text);
    // The text form; the weight as "%6.2f". A "|" inside a text field is
    // written as "/", so that the fields after it stay in place.
    wxString ToText() const;
};

class ttSpellbookItem
{
  public:
    TTID SpellId;  // the spell's ruleset entry
    int32_t Level = 0;
    bool Flag = false;
    int32_t Value = -1;  // -1 when unset
    wxString Name;
    wxString Notes;

    ttSpellbookItem() = default;

    // A record from its text form: six fields, each followed by "|"; fields
    // the text lacks keep their defaults.
    static ttSpellbookItem FromText(const wxString& text);
    // The text form; "|" inside a text field is written as "/".
    wxString ToText() const;
};
