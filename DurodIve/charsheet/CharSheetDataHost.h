// CharSheetDataHost: the game's data dictionary as a character sheet in a
// game reaches it. Writes go to the game's data-dictionary service (the plain
// and indexed sets batched, the array and delete requests at once); reads are
// of this client's replica of the data-dictionary list, so a write becomes
// readable when the list brings the service's change back. Every call names
// the character (the owner) and the player the change comes from (the
// source). GUI thread.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include <wx/string.h>

#include "TtGameLib/NetMsg.h"
#include "TtGameLib/TTID.h"

class CharSheetDataHost
{
  public:
    virtual ~CharSheetDataHost() = default;

    // The own player: the source of every change a sheet makes.
    virtual TTID GetUpdateSourceId() const = 0;

    // A plain variable (batched; "character_name" and "initiative" take the
    // roads the data dictionary gives them).
    virtual void DataDictSet(const TTID& owner, const wxString& name, const wxString& value,
                             int32_t treatAs, const TTID& source) = 0;
    // One element under its key text (batched, kind 2).
    virtual void DataDictSetIndexed(const TTID& owner, const wxString& name, const wxString& index,
                                    const wxString& value, const TTID& source) = 0;
    // One element under "%08d" of its number (batched, kind 2).
    virtual void DataDictArraySet(const TTID& owner, const wxString& name, int32_t element,
                                  const wxString& value, const TTID& source) = 0;
    // An element appended; the service numbers it.
    virtual void DataDictArrayAdd(const TTID& owner, const wxString& name, const wxString& value,
                                  const TTID& source) = 0;
    // The element under "%08d" of its number removed; the service closes the
    // gap.
    virtual void DataDictArrayDelete(const TTID& owner, const wxString& name, int32_t element,
                                     const TTID& source) = 0;
    // The element under the key removed, or, with an empty key, the whole
    // variable.
    virtual void DataDictDeleteIndexed(const TTID& owner, const wxString& name,
                                       const wxString& index, const TTID& source) = 0;

    // The row of a plain variable: true when the replica holds it, then the
    // value and the kind it carries.
    virtual bool DataDictGetValue(const TTID& owner, const wxString& name, wxString& value,
                                  int32_t& treatAs) = 0;
    virtual wxString DataDictGetString(const TTID& owner, const wxString& name,
                                       const wxString& def) = 0;
    // The elements of a container, key text to value; with renumber each
    // key is "%08d" of its leading number, so that the map runs in numeric
    // order.
    virtual std::map<wxString, wxString> DataDictGetArray(const TTID& owner, const wxString& name,
                                                          bool renumber) = 0;
    // Copies of every row the replica holds for the owner (whatever its
    // variable's first character), in the byte order of their keys.
    virtual std::vector<NetMsg> DataDictCharacterRows(const TTID& owner) = 0;
};
