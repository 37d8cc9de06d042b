// DataDictionary: the sets, requests and reads of the game's variables.
#include "DurodIve/session/DataDictionary.h"

#include <mutex>

#include <wx/log.h>

#include "DurodIve/session/DataDictReplica.h"
#include "DurodIve/session/GameSenders.h"
#include "DurodIve/session/SessionTimer.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttScan.h"
#include "TtGameLib/ttText.h"

namespace {

// Turns sets of game variables into messages for the game service and answers reads from the local
// replica. Sets pass through DoSet into one pending batch, which Flush sends when the timer fires;
// deletes and array requests build their own message and go at once. Reads go through the
// DataDictReplica functions and see what the list has delivered, so a value just set is not
// readable until it comes back as a row. ReadListChange works without the object's state and sorts
// a list event into what the frame has to do.
constexpr uint32_t kDataDictLogCode = 0xFE061034;
constexpr uint32_t kCombatLogCode = 0xFE061022;

// The common head of the single requests.
NetMsg Request(const TTID& owner, const wxString& name)
{
    NetMsg message;
    message.addString("PLAYER_ID", owner.str());
    message.addString("VARIABLE", ttToUtf8(name));
    return message;
}

void AddSource(NetMsg& message, const TTID& source)
{
    // The field is left out for an empty source, rather than sent with an empty text.
    if (!source.IsEmpty())
        message.addString("UPDATE_SOURCE_ID", source.str());
}

}  // namespace

DataDictionary::DataDictionary(GameSenders& senders, SessionTimer& flushTimer)
    : m_senders(senders), m_flushTimer(flushTimer)
{
}

void DataDictionary::SetLists(NetList* dataDictionary, NetList* members)
{
    m_replica = dataDictionary;
    m_members = members;
}

void DataDictionary::SetInt(const TTID& owner, const wxString& name, int32_t value,
                            const TTID& source)
{
    // Goes through Set and not straight to DoSet, so that the two special names are also caught
    // when they are set as numbers.
    Set(owner, name, ttFromUtf8(DataDictIntText(value)), kTreatAsInteger, source);
}

void DataDictionary::SetFloat(const TTID& owner, const wxString& name, double value,
                              const TTID& source)
{
    // The text has six decimals, so 12.7 becomes "12.700000". Under the name "initiative" Set
    // reads back its leading integer, 12.
    Set(owner, name, ttFromUtf8(DataDictFloatText(value)), kTreatAsReal, source);
}

void DataDictionary::Set(const TTID& owner, const wxString& name, const wxString& value,
                         int32_t treatAs, const TTID& source)
{
    // This branch does not return: the name goes to the member at once and also joins the batch
    // below as an ordinary variable. The initiative branch returns, so it never reaches the batch.
    if (name == "character_name") {
        NetMsg message;
        message.addString("PLAYER_ID", owner.str());
        message.addString("CHARACTER_NAME", ttToUtf8(value));
        m_senders.Send(GameQueue::MemberUpdate, message);
    } else if (name == "initiative") {
        NetMsg message;
        message.addString("PLAYER_ID", owner.str());
        message.addI32("INITIATIVE", ttScanInt(value));
        if (!m_senders.Send(GameQueue::CombatStatus, message))
            TT_LOG(wxLOG_Info, kDataDictLogCode, "No game to send the initiative of %s to",
                   ttFromUtf8(owner.ToText()));
        return;
    }
    DoSet(owner, name, wxString(), value, treatAs, source);
}

void DataDictionary::ArraySet(const TTID& owner, const wxString& name, int32_t element,
                              const wxString& value, const TTID& source)
{
    // Calls DoSet directly, so the special names of Set have no effect here. Element 3 is stored
    // under index "00000003", the same text that ArrayDelete sends for 3.
    DoSet(owner, name, ttFromUtf8(DataDictElementIndex(element)), value, kTreatAsString, source);
}

void DataDictionary::SetIndexed(const TTID& owner, const wxString& name, const wxString& index,
                                const wxString& value, const TTID& source)
{
    DoSet(owner, name, index, value, kTreatAsString, source);
}

std::optional<std::string> DataDictionary::MemberToken(const TTID& owner) const
{
    if (!m_members)
        return std::nullopt;
    // The lock is held until the token has been copied into a std::string; the pointer from
    // getString is not used after that.
    std::lock_guard<NetList> lock(*m_members);
    const auto row = m_members->find(owner.ToText());
    const char* text = nullptr;
    if (row != m_members->end() && row->second.getString("TOKEN_ID", text) == NETMSG_OK && text)
        return std::string(text);
    return std::nullopt;
}

void DataDictionary::DoSet(const TTID& owner, const wxString& name, const wxString& index,
                           const wxString& value, int32_t treatAs, const TTID& source)
{
    // The token is looked up when the set is made, not when the batch is sent, so a later change
    // of the member's row does not alter sets already waiting.
    m_batch.Add(owner, name, index, value, treatAs, source, MemberToken(owner));
    // A running timer is left alone. With sets at 0, 100 and 200 ms, all three go at 250 ms;
    // restarting it each time would let a steady stream of sets put off the flush without end.
    if (!m_flushTimer.IsRunning())
        m_flushTimer.StartOnce(kFlushDelayMs);
}

void DataDictionary::Flush()
{
    if (m_batch.Count() == 0)
        return;
    // The batch is taken before the send. When there is no game to send to, the changes are logged
    // and not put back for a later flush.
    const NetMsg batch = m_batch.Take();
    if (!m_senders.Send(GameQueue::DataDictSet, batch))
        TT_LOG(wxLOG_Info, kDataDictLogCode, "No game to send %u data dictionary change(s) to",
               batch.getFieldCount());
}

void DataDictionary::ArrayAdd(const TTID& owner, const wxString& name, const wxString& value,
                              const TTID& source)
{
    NetMsg message = Request(owner, name);
    message.addString("VALUE", ttToUtf8(value));
    message.addI32("TREAT_AS", kTreatAsString);
    AddSource(message, source);
    m_senders.Send(GameQueue::DataDictArrayAdd, message);
}

void DataDictionary::ArrayDelete(const TTID& owner, const wxString& name, int32_t element,
                                 const TTID& source)
{
    NetMsg message = Request(owner, name);
    message.addString("INDEX", DataDictElementIndex(element));
    AddSource(message, source);
    m_senders.Send(GameQueue::DataDictArrayDelete, message);
}

void DataDictionary::DoDelete(const TTID& owner, const wxString& name, const wxString& index,
                              const TTID& source)
{
    NetMsg message = Request(owner, name);
    // Leaving "INDEX" out is what makes this a delete of the whole variable, so a caller that
    // means one element must pass a non-empty index.
    if (!index.empty())
        message.addString("INDEX", ttToUtf8(index));
    AddSource(message, source);
    m_senders.Send(GameQueue::DataDictDelete, message);
}

bool DataDictionary::GetValue(const TTID& owner, const wxString& name, wxString& value,
                              int32_t& treatAs) const
{
    if (!m_replica)
        return false;
    const std::optional<DataDictValue> row = DataDictFind(*m_replica, owner, ttToUtf8(name));
    if (!row)
        return false;
    // A row without a value or kind still gives true and leaves that argument untouched, so
    // callers should initialise both before the call.
    if (row->value)
        value = ttFromUtf8(*row->value);
    if (row->treatAs)
        treatAs = *row->treatAs;
    return true;
}

bool DataDictionary::Has(const TTID& owner, const wxString& name) const
{
    return m_replica && DataDictFind(*m_replica, owner, ttToUtf8(name)).has_value();
}

std::optional<std::string> DataDictionary::RowValue(const TTID& owner, const wxString& name) const
{
    if (!m_replica)
        return std::nullopt;
    const std::optional<DataDictValue> row = DataDictFind(*m_replica, owner, ttToUtf8(name));
    if (!row)
        return std::nullopt;
    // A row without a value reads as the empty text, not as the default.
    return row->value.value_or(std::string());
}

int32_t DataDictionary::GetInt(const TTID& owner, const wxString& name, int32_t def) const
{
    const std::optional<std::string> value = RowValue(owner, name);
    // The default stands in for a missing row only. A row holding "abc" gives 0 even when def is
    // 5, because the text has no leading integer.
    return value ? DataDictInt(*value) : def;
}

double DataDictionary::GetFloat(const TTID& owner, const wxString& name, double def) const
{
    const std::optional<std::string> value = RowValue(owner, name);
    return value ? DataDictFloat(*value) : def;
}

wxString DataDictionary::GetString(const TTID& owner, const wxString& name,
                                   const wxString& def) const
{
    const std::optional<std::string> value = RowValue(owner, name);
    return value ? ttFromUtf8(*value) : def;
}

std::map<wxString, wxString> DataDictionary::GetArray(const TTID& owner, const wxString& name,
                                                      bool renumber) const
{
    // DataDictElements returns its own map after releasing the lock, so the conversion to wxString
    // below runs without blocking the list.
    std::map<wxString, wxString> elements;
    if (!m_replica)
        return elements;
    for (const auto& [index, value] : DataDictElements(*m_replica, owner, ttToUtf8(name), renumber))
        elements.emplace(ttFromUtf8(index), ttFromUtf8(value));
    return elements;
}

std::vector<NetMsg> DataDictionary::CharacterRows(const TTID& owner) const
{
    return m_replica ? DataDictOwnerRows(*m_replica, owner) : std::vector<NetMsg>();
}

// Indexes are compared as text and not renumbered: "10" comes before "9", and "2" and "00000002"
// count as two elements. Indexes written by ArraySet are padded and so come in number order.
std::vector<wxString> DataDictionary::GetList(const TTID& owner, const wxString& name) const
{
    std::vector<wxString> values;
    if (!m_replica)
        return values;
    // In the byte order of the index texts, as the replica sorts them.
    for (const auto& [index, value] : DataDictElements(*m_replica, owner, ttToUtf8(name), false))
        values.push_back(ttFromUtf8(value));
    return values;
}

DataDictListChange DataDictionary::ReadListChange(int kind, const NetMsg* newRow,
                                                  const NetMsg* oldRow, bool isReferee)
{
    DataDictListChange change;
    const NetMsg* row = kind == NetListEventDeleted ? oldRow : newRow;
    // A deletion asks nothing of the frame, so it gives the empty change, as does an event without
    // its row.
    if (!row || kind == NetListEventDeleted)
        return change;
    int32_t treatAs = 0;
    (void)row->getI32("TREAT_AS", treatAs);
    const char* player = nullptr;
    // These texts stand when the row lacks the field, so the frame still gets a setting or member
    // value with a readable placeholder. A missing "PLAYER_ID" leaves player null, and then
    // neither is filled.
    const char* variable = "Unknown";
    const char* value = "Unknown";
    (void)row->getString("PLAYER_ID", player);
    (void)row->getString("VARIABLE", variable);
    (void)row->getString("VALUE", value);
    if (player && TTID(player) == TTID_GAME)
        change.setting =
            DataDictListChange::Setting{treatAs, ttFromUtf8(variable), ttFromUtf8(value), kind};
    else if (player)
        change.member =
            DataDictListChange::MemberValue{TTID(player), ttFromUtf8(variable), ttFromUtf8(value)};

    // Evaluated in addition to the setting or member above, so one event can carry both. Requiring
    // the referee keeps the other players' clients from asking for the next player too.
    if (isReferee && kind == NetListEventChanged && std::string(variable) == "initiative_phase" &&
        ttScanInt(value) == 2) {
        // With "-1" as the fallback, a missing old row or value cannot pass for phase 1. Only the
        // step from 1 to 2 advances: 0 to 2, or 2 written again, does not.
        const char* oldValue = "-1";
        if (oldRow)
            (void)oldRow->getString("VALUE", oldValue);
        if (ttScanInt(oldValue) == 1) {
            TT_LOG(wxLOG_Info, kCombatLogCode,
                   "Starting Combat by automatically advancing current player");
            change.nextPlayer = true;
        }
    }
    return change;
}
