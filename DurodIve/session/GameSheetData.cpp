// GameSheetData: the sheets' data interface over the session's data
// dictionary.
#include "DurodIve/session/GameSheetData.h"

#include "DurodIve/session/DataDictionary.h"
#include "DurodIve/session/GameIdentity.h"

// Read from the identity at each call, so a changed player id shows at once.
TTID GameSheetData::GetUpdateSourceId() const
{
    return m_identity.player;
}

// The source is passed on as given; it is not replaced by the own player. A sheet that acts for
// the player passes what GetUpdateSourceId returned.
void GameSheetData::DataDictSet(const TTID& owner, const wxString& name, const wxString& value,
                                int32_t treatAs, const TTID& source)
{
    m_dataDict.Set(owner, name, value, treatAs, source);
}

// The index is text and goes through unchanged, unlike the numeric element of DataDictArraySet.
void GameSheetData::DataDictSetIndexed(const TTID& owner, const wxString& name,
                                       const wxString& index, const wxString& value,
                                       const TTID& source)
{
    m_dataDict.SetIndexed(owner, name, index, value, source);
}

// The element number is handed on without any shift or range check here; whatever numbering the
// dictionary uses is the one the sheets must use.
void GameSheetData::DataDictArraySet(const TTID& owner, const wxString& name, int32_t element,
                                     const wxString& value, const TTID& source)
{
    m_dataDict.ArraySet(owner, name, element, value, source);
}

// No element number is passed in and none comes back, so the caller does not learn from this call
// where the value went.
void GameSheetData::DataDictArrayAdd(const TTID& owner, const wxString& name, const wxString& value,
                                     const TTID& source)
{
    m_dataDict.ArrayAdd(owner, name, value, source);
}

void GameSheetData::DataDictArrayDelete(const TTID& owner, const wxString& name, int32_t element,
                                        const TTID& source)
{
    m_dataDict.ArrayDelete(owner, name, element, source);
}

// Ends in DoDelete, the dictionary's deletion by name and text index, while DataDictArrayDelete
// goes to ArrayDelete with a number.
void GameSheetData::DataDictDeleteIndexed(const TTID& owner, const wxString& name,
                                          const wxString& index, const TTID& source)
{
    m_dataDict.DoDelete(owner, name, index, source);
}

// The return value and both output arguments are the dictionary's own; nothing is preset here, so
// a caller should check the result before using value or treatAs.
bool GameSheetData::DataDictGetValue(const TTID& owner, const wxString& name, wxString& value,
                                     int32_t& treatAs)
{
    return m_dataDict.GetValue(owner, name, value, treatAs);
}

wxString GameSheetData::DataDictGetString(const TTID& owner, const wxString& name,
                                          const wxString& def)
{
    return m_dataDict.GetString(owner, name, def);
}

// The map sorts its keys as text, so a key "10" comes before "2". A caller that needs numeric
// order has to sort by number itself.
std::map<wxString, wxString> GameSheetData::DataDictGetArray(const TTID& owner,
                                                             const wxString& name, bool renumber)
{
    return m_dataDict.GetArray(owner, name, renumber);
}

// Returns a vector by value, so a sheet can go through the rows without holding a reference into
// the dictionary's container.
std::vector<NetMsg> GameSheetData::DataDictCharacterRows(const TTID& owner)
{
    return m_dataDict.CharacterRows(owner);
}
