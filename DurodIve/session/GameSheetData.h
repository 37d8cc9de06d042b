// GameSheetData: the game session's data dictionary as the character sheets
// of a game reach it (CharSheetDataHost), the own player being the source of
// their changes. GUI thread.
#pragma once

#include "DurodIve/charsheet/CharSheetDataHost.h"

// Forward declarations are enough because the class only keeps references to these two; the source
// file includes the full types, so a change to them does not rebuild every user of this header.
class DataDictionary;
struct GameIdentity;

// A pure forwarder with no state of its own: each override makes one call on the dictionary or
// reads the identity, so rules about values and sending belong in DataDictionary.
class GameSheetData : public CharSheetDataHost
{
  public:
    // Not owned; both outlive this.
    GameSheetData(DataDictionary& dataDict, const GameIdentity& identity)
        : m_dataDict(dataDict), m_identity(identity)
    {
    }

    TTID GetUpdateSourceId() const override;
    void DataDictSet(const TTID& owner, const wxString& name, const wxString& value,
                     int32_t treatAs, const TTID& source) override;
    // Addresses an entry by a text index, whereas the Array calls below take an int32_t element.
    // The two are not interchangeable.
    void DataDictSetIndexed(const TTID& owner, const wxString& name, const wxString& index,
                            const wxString& value, const TTID& source) override;
    void DataDictArraySet(const TTID& owner, const wxString& name, int32_t element,
                          const wxString& value, const TTID& source) override;
    void DataDictArrayAdd(const TTID& owner, const wxString& name, const wxString& value,
                          const TTID& source) override;
    void DataDictArrayDelete(const TTID& owner, const wxString& name, int32_t element,
                             const TTID& source) override;
    void DataDictDeleteIndexed(const TTID& owner, const wxString& name, const wxString& index,
                               const TTID& source) override;
    // Not const, like the other readers here, and it answers through value and treatAs as well as
    // through the returned bool.
    bool DataDictGetValue(const TTID& owner, const wxString& name, wxString& value,
                          int32_t& treatAs) override;
    wxString DataDictGetString(const TTID& owner, const wxString& name,
                               const wxString& def) override;
    // The keys are text even for array elements; renumber is passed on to the dictionary.
    std::map<wxString, wxString> DataDictGetArray(const TTID& owner, const wxString& name,
                                                  bool renumber) override;
    std::vector<NetMsg> DataDictCharacterRows(const TTID& owner) override;

  private:
    // Held by reference, so this object always works on the session's one dictionary and cannot be
    // assigned to another.
    DataDictionary& m_dataDict;
    // Const because the sheets only read who the player is; changes made elsewhere to the identity
    // are seen through it.
    const GameIdentity& m_identity;
};
