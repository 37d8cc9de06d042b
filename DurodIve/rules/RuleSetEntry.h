// RuleSetEntry: one item of a ruleset list (a weapon, a spell, a piece of
// equipment, a monster ...) as a ruleset file declares it: named text
// attributes, an id, an optional area of effect and named lists of texts.
// Nothing is typed; values are converted where they are used. A value type:
// copies are deep. One thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include <wx/string.h>

#include "TtGameLib/AttributeMap.h"
#include "TtGameLib/TTID.h"
#include "TtGameLib/ttAttackListItem.h"
#include "TtGameLib/ttEquipListItem.h"

class wxXmlNode;

class RuleSetEntry
{
  public:
    using ChildLists = std::map<wxString, std::vector<wxString>>;

    // Attribute name -> text; never holds the key "id" (the id has its own
    // field). The first value of a name wins.
    AttributeMap Attributes;
    // 0 none, 1 cone, 2 cube, 3 cylinder, 4 line, 5 sphere; any other number
    // is kept as written.
    int32_t AreaShape = 0;
    int32_t AreaP1 = 0;
    int32_t AreaP2 = 0;
    // Element name of the list the entry belongs to, the list's key in the
    // ruleset database; "unknown" until the database files the entry.
    wxString NodeName;
    // Empty when the element has none.
    TTID Id;
    // Named lists of texts declared inside the entry, items in document order.
    ChildLists Lists;

    RuleSetEntry();

    // Area shape, sizes and node name back to their new values; the
    // attributes, id and child lists stay.
    void Reset();

    // A new entry read from an entry element. Element and attribute names
    // compare case-sensitively and the first value of a name wins:
    //  - "id": the first 20 characters of the attribute;
    //  - area of effect: the first "area_of_effect" element below the entry
    //    (children first, then their descendants): shape from "type" (cone,
    //    cube, cylinder, line, sphere, else the integer read of the text),
    //    sizes from "p1" and "p2";
    //  - every attribute of the element except "id";
    //  - each child "list" with a "name": one item per child node but
    //    comments, its first text or CDATA content trimmed; lists of one name
    //    are joined;
    //  - each other child element (not "area_of_effect"): its text under its
    //    element name when not empty, then each of its attributes under its
    //    own name. The text is the content of the file named by its "file"
    //    attribute (relative names are resolved against rulesDirectory; the
    //    encoding is detected from a byte-order mark, else UTF-8, else
    //    ISO-8859-1; a file that cannot be read gives no text), or else the
    //    child's inner markup trimmed.
    // listNode is accepted for the database's sake; the database sets the
    // node name after reading.
    static RuleSetEntry ReadXml(const wxXmlNode* element, const wxString& listNode,
                                const wxString& rulesDirectory = wxString());

    // The attribute "name"; empty when absent.
    wxString GetName() const;
    // True when a child list of that name exists, also an empty one.
    bool HasList(const wxString& name) const;
    // The child list of that name, or one shared empty list.
    const std::vector<wxString>& GetList(const wxString& name) const;

    // An attack made from the entry, with a new attack id and the entry's id
    // as source.
    ttAttackListItem ToAttack() const;
    // A piece of equipment made from the entry, equipped, with a new item id
    // and the entry's id as source.
    ttEquipListItem ToEquipment() const;
    // A spellbook entry whose spell id is the entry's id.
    ttSpellbookItem ToSpell() const;

    // True when the entry's name contains the search text, ignoring letter
    // case. The empty text matches every entry.
    bool MatchesFilter(const wxString& searchText) const;
};
