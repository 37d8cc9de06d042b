// AppFrame: setting and reading the game's data-dictionary variables. Sets go
// to the game service (batched, or on their own road for two names); reads
// come from the local replica of the data-dictionary list.
#include <mutex>
#include <optional>
#include <string>

#include <wx/log.h>

#include "DurodIve/app/AppFrame.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/NetSender.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttScan.h"
#include "TtGameLib/ttText.h"

namespace {

constexpr int kRequestTimeoutMs = 7000;
constexpr int kFlushDelayMs = 250;
constexpr int32_t kTreatAsInteger = 1;
constexpr uint32_t kDataDictLogCode = 0xFE061034;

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
        if (NetSenderEvt* sender = m_gameLinks.memberUpdate) {
            NetMsg message;
            message.addString("PLAYER_ID", owner.str());
            message.addString("CHARACTER_NAME", ttToUtf8(value));
            sender->Send(message, kRequestTimeoutMs);
        }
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

int32_t AppFrame::DataDictGetInt(const TTID& owner, const wxString& name, int32_t def)
{
    NetList* list = m_gameLinks.dataDictionary;
    if (!list)
        return def;
    std::lock_guard<NetList> lock(*list);
    auto row = list->find(owner.str() + ttToUtf8(name));
    if (row == list->end())
        return def;
    const char* value = nullptr;
    row->second.getString("VALUE", value);
    return value ? ttScanInt(value) : 0;
}
