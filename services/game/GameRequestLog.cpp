// The debug line of an admitted game request.
#include "services/game/GameRequestLog.h"

#include "TtGameLib/NetMsg.h"
#include "TtGameLib/NetSessionToken.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"
#include "services/ServiceLog.h"

namespace {

// The most bytes of one value in the line; longer ones end in "...".
constexpr size_t kValueBytes = 40;

}  // namespace

std::string GameRequestFields(const NetMsg& request)
{
    std::string line;
    for (uint32_t i = 0; i < request.getFieldCount(); ++i) {
        const NetMsgField& f = request.fieldAt(i);
        const std::string name = f.hasName() ? f.getName() : "";
        if (name == NET_SESSION_TOKEN_FIELD)
            continue;
        if (!line.empty())
            line += ' ';
        line += name + "=";
        if (f.getType() == NETMSG_MSG) {
            line += "{" + (f.msgValue() ? GameRequestFields(*f.msgValue()) : std::string()) + "}";
            continue;
        }
        std::string value = request.getValueText(name.c_str(), "");
        if (value.size() > kValueBytes) {
            // Never cut inside a character of the UTF-8 text.
            size_t cut = kValueBytes;
            while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80)
                --cut;
            value = value.substr(0, cut) + "...";
        }
        line += value;
    }
    return line;
}

void LogGameRequest(const std::string& queue, const std::string& player, const NetMsg& request)
{
    if (!wxLog::IsLevelEnabled(wxLOG_Debug, wxLOG_COMPONENT))
        return;
    TT_LOG(wxLOG_Debug, SV_LOG_GAME_REQUEST, "Game request %s from %s: %s", ttFromUtf8(queue),
           ttFromUtf8(player), ttFromUtf8(GameRequestFields(request)));
}
