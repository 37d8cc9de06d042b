// DataDictionary: the game's shared variables as this client sets and reads
// them. Sets go to the game service: the plain and indexed sets join one
// pending batch that the flush timer sends 250 ms after its first set, the
// deletes and array requests go at once, and two names take another road
// ("character_name" is also the member's "CHARACTER_NAME", "initiative" goes
// to the combat status only). Sets never change the replica: every read is of
// the data-dictionary list's replica, so a value becomes readable when the
// list delivers the service's change. An empty source adds no
// "UPDATE_SOURCE_ID". GUI thread; the replicas are read under their locks.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <wx/string.h>

#include "DurodIve/session/AppDataDictBatch.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/TTID.h"

class GameSenders;
class NetList;
class SessionTimer;

// What an item event of the data-dictionary list asks of the frame.
struct DataDictListChange
{
    // A game-scope row added or changed: its kind, name, value and the
    // change (0 added, 1 changed).
    struct Setting
    {
        int32_t treatAs = 0;
        wxString name;
        wxString value;
        int changeKind = 0;
    };
    std::optional<Setting> setting;
    // A member's row added or changed: the member, the name and the value
    // (the players panel takes "initiative").
    struct MemberValue
    {
        TTID playerId;
        wxString name;
        wxString value;
    };
    std::optional<MemberValue> member;
    // The referee's "initiative_phase" went from 1 to 2: "Next Player".
    bool nextPlayer = false;
};

class DataDictionary
{
  public:
    static constexpr int kFlushDelayMs = 250;
    static constexpr int32_t kTreatAsInteger = 1;
    static constexpr int32_t kTreatAsString = 2;
    static constexpr int32_t kTreatAsReal = 3;

    // senders, flushTimer: not owned; outlive this.
    DataDictionary(GameSenders& senders, SessionTimer& flushTimer);

    // The replicas of the data-dictionary and members lists, not owned; null
    // while there is no game (every read gives its default then).
    void SetLists(NetList* dataDictionary, NetList* members);

    // Plain sets: the two special names, else one batched set with an empty
    // index. SetInt and SetFloat format the value ("%d", kind 1; "%f",
    // kind 3, C numerics).
    void Set(const TTID& owner, const wxString& name, const wxString& value, int32_t treatAs,
             const TTID& source);
    void SetInt(const TTID& owner, const wxString& name, int32_t value, const TTID& source);
    void SetFloat(const TTID& owner, const wxString& name, double value, const TTID& source);
    // Indexed sets (kind 2) join the batch directly: ArraySet under "%08d" of
    // the element number, SetIndexed under the index text.
    void ArraySet(const TTID& owner, const wxString& name, int32_t element, const wxString& value,
                  const TTID& source);
    void SetIndexed(const TTID& owner, const wxString& name, const wxString& index,
                    const wxString& value, const TTID& source);
    // Adds one set to the pending batch, with the owner's "TOKEN_ID" when its
    // member row names one; starts the flush timer when it is not running.
    void DoSet(const TTID& owner, const wxString& name, const wxString& index,
               const wxString& value, int32_t treatAs, const TTID& source);
    // The flush timer's tick: the pending batch goes (when it holds a set)
    // and the next set starts a new one.
    void Flush();
    const AppDataDictBatch& Pending() const { return m_batch; }

    // Single requests, sent at once: an array append (kind 2, the service
    // places it), an element removal, and the delete of one element (with
    // "INDEX") or of the whole variable (an empty index).
    void ArrayAdd(const TTID& owner, const wxString& name, const wxString& value,
                  const TTID& source);
    void ArrayDelete(const TTID& owner, const wxString& name, int32_t element, const TTID& source);
    void DoDelete(const TTID& owner, const wxString& name, const wxString& index,
                  const TTID& source);

    // Reads of the replica. GetValue: true when the row exists, then value
    // and treatAs are copied when the row has them (else left as they are).
    // The typed getters convert a row's value (no value reads as 0 or empty)
    // and give the default only when there is no row.
    bool GetValue(const TTID& owner, const wxString& name, wxString& value, int32_t& treatAs) const;
    bool Has(const TTID& owner, const wxString& name) const;
    int32_t GetInt(const TTID& owner, const wxString& name, int32_t def) const;
    double GetFloat(const TTID& owner, const wxString& name, double def) const;
    wxString GetString(const TTID& owner, const wxString& name, const wxString& def) const;
    // The elements of an indexed variable (index text, or "%08d" of its
    // number with renumber, to value); the values in index order.
    std::map<wxString, wxString> GetArray(const TTID& owner, const wxString& name,
                                          bool renumber) const;
    std::vector<wxString> GetList(const TTID& owner, const wxString& name) const;
    // Copies of all the owner's rows, in key order (none without a game).
    std::vector<NetMsg> CharacterRows(const TTID& owner) const;

    // An item event of the data-dictionary list (the old row of a deleted
    // item, the new row otherwise): what the frame is to queue.
    static DataDictListChange ReadListChange(int kind, const NetMsg* newRow, const NetMsg* oldRow,
                                             bool isReferee);

  private:
    // The value text of the owner's variable (empty for a row without one);
    // none without such a row or without a game.
    std::optional<std::string> RowValue(const TTID& owner, const wxString& name) const;
    std::optional<std::string> MemberToken(const TTID& owner) const;

    GameSenders& m_senders;
    SessionTimer& m_flushTimer;
    NetList* m_replica = nullptr;
    NetList* m_members = nullptr;
    AppDataDictBatch m_batch;
};
