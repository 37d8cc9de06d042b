// The chat of a hosted game: a line sent to the chat queue becomes the next
// row of the chat list. The sender is stamped from the session token, never
// taken from the line; announcements (content code 4) and rows that name
// another roller than their sender are the referee's.
#include "TtGameLib/NetSessionToken.h"
#include "services/game/GameHost.h"
#include "services/lobby/LobbyRequest.h"

#include <ctime>
#include <map>

namespace {

constexpr size_t kMessageBytes = 65536;
constexpr size_t kIdBytes = 20;
constexpr int64_t kAnnouncement = 4;
// Every other field of a line (EXTRA and the like) at most this many bytes.
constexpr uint32_t kFieldBytes = 16384;
// The chat list keeps the newest lines: at most this many, in at most this
// many bytes; older lines go as new ones come.
constexpr size_t kChatWindow = 500;
constexpr uint64_t kChatBytes = 2u << 20;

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
    // The round's announcement of the player whose turn ends the round.
    bool roundAnnouncement = false;
    if (content == kAnnouncement && !caller.referee) {
        {
            cms::MutexLock lock(m_lock);
            roundAnnouncement = MayAnnounceRound(caller, message);
        }
        if (!roundAnnouncement) {
            r.Refuse(kLobbyNotAllowed, "Only the referee may make announcements.");
            return;
        }
    }
    // The roller a row names ("PLAYER_ID") is who may follow it up with its
    // damage: a player rolls for their own characters only.
    const NetMsg& claimed = r.Message();
    if (!caller.referee && claimed.hasField("PLAYER_ID") &&
        claimed.getValueText("PLAYER_ID", "") != caller.playerId) {
        r.Refuse(kLobbyNotAllowed, "A player rolls for their own characters only.");
        return;
    }
    // A line without a sender shows without a name: only the referee's, a
    // line to the sender alone, or the round's announcement may go out so.
    const NetMsg& line = r.Message();
    const bool named =
        line.hasField("FROM_ID") || !(caller.referee || to == caller.playerId || roundAnnouncement);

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
        if (name != "MESSAGE") {
            NetMsg alone;
            alone.addField(f);
            if (alone.length() > kFieldBytes) {
                r.Refuse(kLobbyBadRequest, "The chat line's " + name + " is larger than " +
                                               std::to_string(kFieldBytes) + " bytes.");
                return;
            }
        }
        row.addField(f);
    }
    cms::MutexLock lock(m_lock);
    // The lines by index, oldest first, with their sizes.
    std::map<int32_t, std::pair<std::string, uint64_t>> lines;
    uint64_t bytes = 0;
    {
        NetListSend& list = *ListOf(GameTable::Chat).sender;
        std::lock_guard<NetList> held(list);
        for (const auto& [key, line] : list) {
            int32_t held = 0;
            if (line.getI32("INDEX", held) != NETMSG_OK)
                continue;
            lines[held] = {key, line.length() + key.size()};
            bytes += line.length() + key.size();
        }
    }
    const int32_t index = lines.empty() ? 0 : lines.rbegin()->first + 1;
    row.addI32("INDEX", index);
    row.addString("TIMESTAMP", UtcNow());
    Change change{{row}, {}};
    bytes += row.length();
    for (auto it = lines.begin();
         it != lines.end() &&
         (lines.size() - change.removed.size() >= kChatWindow || bytes > kChatBytes);
         ++it) {
        change.removed.push_back(it->second.first);
        bytes -= it->second.second;
    }
    if (!Fits(r, GameTable::Chat, change))
        return;
    Apply(r, GameTable::Chat, change);
    r.Ok();
}
