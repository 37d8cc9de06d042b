// The chat of a hosted game: a line sent to the chat queue becomes the next
// row of the chat list. The sender is stamped from the session token, never
// taken from the line; announcements (content code 4) are the referee's.
#include "TtGameLib/NetSessionToken.h"
#include "services/game/GameHost.h"
#include "services/lobby/LobbyRequest.h"

#include <ctime>

namespace {

constexpr size_t kMessageBytes = 65536;
constexpr size_t kIdBytes = 20;
constexpr int64_t kAnnouncement = 4;

std::string UtcNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
    return text;
}

}  // namespace

void GameHost::Chat(LobbyRequest& r, const Caller& caller)
{
    // Clients read an absent content code as 0.
    const int64_t content = r.Integer("CONTENT_CODE").value_or(0);
    std::string message, to;
    if (!r.Text("MESSAGE", kMessageBytes, "The chat line", message) ||
        !r.Text("TO_ID", kIdBytes, "The addressee", to))
        return;
    if (content == kAnnouncement && !caller.referee) {
        r.Refuse(kLobbyNotAllowed, "Only the referee may make announcements.");
        return;
    }
    // A line without a sender shows without a name: only the referee's, or a
    // line to the sender alone, may go out so.
    const NetMsg& line = r.Message();
    const bool named = line.hasField("FROM_ID") || !(caller.referee || to == caller.playerId);

    NetMsg row;
    if (named)
        row.addString("FROM_ID", caller.playerId);
    for (uint32_t i = 0; i < line.getFieldCount(); ++i) {
        const NetMsgField& f = line.fieldAt(i);
        if (!f.hasName())
            continue;
        const std::string name = f.getName();
        if (name == "FROM_ID" || name == "INDEX" || name == "TIMESTAMP" ||
            name == NET_SESSION_TOKEN_FIELD)
            continue;
        row.addField(f);
    }
    cms::MutexLock lock(m_lock);
    int32_t index = 0;
    {
        NetListSend& list = *ListOf(GameTable::Chat).sender;
        std::lock_guard<NetList> held(list);
        index = static_cast<int32_t>(list.size());
    }
    row.addI32("INDEX", index);
    row.addString("TIMESTAMP", UtcNow());
    const Change change{{row}, {}};
    if (!Fits(r, GameTable::Chat, change))
        return;
    Apply(GameTable::Chat, change);
    r.Ok();
}
