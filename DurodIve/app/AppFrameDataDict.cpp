// AppFrame: setting and reading the game's data-dictionary variables. Sets go
// to the game service (batched, or on their own road for two names); reads
// come from the local replica of the data-dictionary list.
#include <mutex>
#include <optional>
#include <string>

#include <wx/log.h>

#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/AppFrameTypes.h"
#include "DurodIve/session/DataDictReplica.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/NetSender.h"
#include "TtGameLib/NetTimeouts.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttScan.h"
#include "TtGameLib/ttText.h"

namespace {

constexpr int kFlushDelayMs = 250;
constexpr int32_t kTreatAsInteger = 1;
constexpr int32_t kTreatAsString = 2;
constexpr int32_t kTreatAsReal = 3;
constexpr uint32_t kDataDictLogCode = 0xFE061034;
constexpr uint32_t kCombatLogCode = 0xFE061022;

// Sends one single request; nothing without a sender (no game).
void SendRequest(NetSenderEvt* sender, const NetMsg& message)
{
    if (sender)
        sender->Send(message, kRequestTimeoutMs);
}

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
    if (!source.IsEmpty())
        message.addString("UPDATE_SOURCE_ID", source.str());
}

}  // namespace

void AppFrame::DataDictSetInt(const TTID& owner, const wxString& name, int32_t value,
                              const TTID& source)
{
    DataDictSet(owner, name, wxString::Format("%d", value), kTreatAsInteger, source);
}

void AppFrame::DataDictSet(const TTID& owner, const wxString& name, const wxString& value,
                           int32_t treatAs, const TTID& source)
{
    if (name == "character_name") {
        NetMsg message;
        message.addString("PLAYER_ID", owner.str());
        message.addString("CHARACTER_NAME", ttToUtf8(value));
        SendMemberUpdate(message);
    } else if (name == "initiative") {
        NetSenderEvt* sender = m_gameLinks.combatStatus;
        if (!sender) {
            TT_LOG(wxLOG_Info, kDataDictLogCode, "No game to send the initiative of %s to",
                   ttFromUtf8(owner.ToText()));
            return;
        }
        NetMsg message;
        message.addString("PLAYER_ID", owner.str());
        message.addI32("INITIATIVE", ttScanInt(value));
        sender->Send(message, kRequestTimeoutMs);
        return;
    }
    DoDataDictSet(owner, name, wxString(), value, treatAs, source);
}

void AppFrame::DoDataDictSet(const TTID& owner, const wxString& name, const wxString& index,
                             const wxString& value, int32_t treatAs, const TTID& source)
{
    std::optional<std::string> token;
    if (NetList* members = m_gameLinks.members) {
        std::lock_guard<NetList> lock(*members);
        auto row = members->find(owner.ToText());
        const char* text = nullptr;
        if (row != members->end() && row->second.getString("TOKEN_ID", text) == NETMSG_OK)
            token = text;
    }
    m_dataDict.Add(owner, name, index, value, treatAs, source, token);
    if (!m_dataDictTimer->IsRunning())
        m_dataDictTimer->StartOnce(kFlushDelayMs);
}

void AppFrame::OnDataDictTimer(wxTimerEvent&)
{
    if (m_dataDict.Count() == 0)
        return;
    const NetMsg batch = m_dataDict.Take();
    if (NetSenderEvt* sender = m_gameLinks.dataDictionarySet)
        sender->Send(batch, kRequestTimeoutMs);
    else
        TT_LOG(wxLOG_Info, kDataDictLogCode, "No game to send %u data dictionary change(s) to",
               batch.getFieldCount());
}

void AppFrame::DataDictSetFloat(const TTID& owner, const wxString& name, double value,
                                const TTID& source)
{
    DataDictSet(owner, name, ttFromUtf8(DataDictFloatText(value)), kTreatAsReal, source);
}

void AppFrame::DataDictArraySet(const TTID& owner, const wxString& name, int32_t element,
                                const wxString& value, const TTID& source)
{
    DoDataDictSet(owner, name, ttFromUtf8(DataDictElementIndex(element)), value, kTreatAsString,
                  source);
}

void AppFrame::DataDictSetIndexed(const TTID& owner, const wxString& name, const wxString& index,
                                  const wxString& value, const TTID& source)
{
    DoDataDictSet(owner, name, index, value, kTreatAsString, source);
}

void AppFrame::DataDictSetListItem(const TTID& owner, const wxString& name, const wxString& index,
                                   const wxString& value, const TTID& source)
{
    DoDataDictSet(owner, name, index, value, kTreatAsString, source);
}

void AppFrame::DataDictArrayAdd(const TTID& owner, const wxString& name, const wxString& value,
                                const TTID& source)
{
    NetMsg message = Request(owner, name);
    message.addString("VALUE", ttToUtf8(value));
    message.addI32("TREAT_AS", kTreatAsString);
    AddSource(message, source);
    SendRequest(m_gameLinks.dataDictionaryArrayAdd, message);
}

void AppFrame::DataDictArrayDelete(const TTID& owner, const wxString& name, int32_t element,
                                   const TTID& source)
{
    NetMsg message = Request(owner, name);
    message.addString("INDEX", DataDictElementIndex(element));
    AddSource(message, source);
    SendRequest(m_gameLinks.dataDictionaryArrayDelete, message);
}

void AppFrame::DataDictDeleteIndexed(const TTID& owner, const wxString& name, const wxString& index,
                                     const TTID& source)
{
    DoDataDictDelete(owner, name, index, source);
}

void AppFrame::DataDictDelete(const TTID& owner, const wxString& name, const TTID& source)
{
    DoDataDictDelete(owner, name, wxString(), source);
}

void AppFrame::DoDataDictDelete(const TTID& owner, const wxString& name, const wxString& index,
                                const TTID& source)
{
    NetMsg message = Request(owner, name);
    if (!index.empty())
        message.addString("INDEX", ttToUtf8(index));
    AddSource(message, source);
    SendRequest(m_gameLinks.dataDictionaryDelete, message);
}

bool AppFrame::DataDictGetValue(const TTID& owner, const wxString& name, wxString& value,
                                int32_t& treatAs)
{
    NetList* list = m_gameLinks.dataDictionary;
    if (!list)
        return false;
    const std::optional<DataDictValue> row = DataDictFind(*list, owner, ttToUtf8(name));
    if (!row)
        return false;
    if (row->value)
        value = ttFromUtf8(*row->value);
    if (row->treatAs)
        treatAs = *row->treatAs;
    return true;
}

bool AppFrame::DataDictHas(const TTID& owner, const wxString& name)
{
    NetList* list = m_gameLinks.dataDictionary;
    return list && DataDictFind(*list, owner, ttToUtf8(name)).has_value();
}

std::optional<std::string> AppFrame::DataDictRowValue(const TTID& owner, const wxString& name)
{
    NetList* list = m_gameLinks.dataDictionary;
    if (!list)
        return std::nullopt;
    const std::optional<DataDictValue> row = DataDictFind(*list, owner, ttToUtf8(name));
    if (!row)
        return std::nullopt;
    // A row without a value reads as the empty text, not as the default.
    return row->value.value_or(std::string());
}

int32_t AppFrame::DataDictGetInt(const TTID& owner, const wxString& name, int32_t def)
{
    const std::optional<std::string> value = DataDictRowValue(owner, name);
    return value ? DataDictInt(*value) : def;
}

double AppFrame::DataDictGetFloat(const TTID& owner, const wxString& name, double def)
{
    const std::optional<std::string> value = DataDictRowValue(owner, name);
    return value ? DataDictFloat(*value) : def;
}

wxString AppFrame::DataDictGetString(const TTID& owner, const wxString& name, const wxString& def)
{
    const std::optional<std::string> value = DataDictRowValue(owner, name);
    return value ? ttFromUtf8(*value) : def;
}

std::map<wxString, wxString> AppFrame::DataDictGetArray(const TTID& owner, const wxString& name,
                                                        bool renumber)
{
    std::map<wxString, wxString> elements;
    NetList* list = m_gameLinks.dataDictionary;
    if (!list)
        return elements;
    for (const auto& [index, value] : DataDictElements(*list, owner, ttToUtf8(name), renumber))
        elements.emplace(ttFromUtf8(index), ttFromUtf8(value));
    return elements;
}

std::vector<wxString> AppFrame::DataDictGetList(const TTID& owner, const wxString& name)
{
    std::vector<wxString> values;
    NetList* list = m_gameLinks.dataDictionary;
    if (!list)
        return values;
    // In the byte order of the index texts, as the replica sorts them.
    for (const auto& [index, value] : DataDictElements(*list, owner, ttToUtf8(name), false))
        values.push_back(ttFromUtf8(value));
    return values;
}

double AppFrame::GetInitiativeMarker()
{
    return DataDictGetFloat(TTID_GAME, "initiative_marker", 0);
}

int32_t AppFrame::GetInitiativePhase()
{
    return DataDictGetInt(TTID_GAME, "initiative_phase", 0);
}

wxString AppFrame::GetInitiativeSecondary()
{
    return DataDictGetString(TTID_GAME, "initiative_secondary", wxString());
}

void AppFrame::OnListDataDictionaryUpdate(NetListEvent& event)
{
    event.Skip();
    const int kind = event.GetKind();
    const NetMsg* row = kind == NetListEventDeleted ? event.GetOldItem() : event.GetNewItem();
    if (!row || kind == NetListEventDeleted)
        return;
    int32_t treatAs = 0;
    (void)row->getI32("TREAT_AS", treatAs);
    const char* player = nullptr;
    const char* variable = "Unknown";
    const char* value = "Unknown";
    (void)row->getString("PLAYER_ID", player);
    (void)row->getString("VARIABLE", variable);
    (void)row->getString("VALUE", value);
    if (player && TTID(player) == TTID_GAME)
        QueueEvent(new GameSettingEvent(treatAs, ttFromUtf8(variable), ttFromUtf8(value), kind));

    if (m_isReferee && kind == NetListEventChanged && std::string(variable) == "initiative_phase" &&
        ttScanInt(value) == 2) {
        const char* oldValue = "-1";
        if (const NetMsg* old = event.GetOldItem())
            (void)old->getString("VALUE", oldValue);
        if (ttScanInt(oldValue) == 1) {
            TT_LOG(wxLOG_Info, kCombatLogCode,
                   "Starting Combat by automatically advancing current player");
            QueueEvent(new wxCommandEvent(wxEVT_MENU, ID_NEXT_PLAYER));
        }
    }
}

void AppFrame::OnGameSettingChange(GameSettingEvent& event)
{
    TT_LOG(wxLOG_Info, kDataDictLogCode, "Variable Updated: %s->%s %d", event.GetName(),
           event.GetValue(), event.GetChangeKind());
}
