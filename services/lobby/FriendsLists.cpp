// The live friends lists of the players who are logged on.
#include "services/lobby/FriendsLists.h"

#include <set>

#include "TtGameLib/NetListSend.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"
#include "services/ServiceListSend.h"
#include "services/ServiceLog.h"

namespace {

// Publishes one replicated friends list for each open player, with rows read from the lobby store.
// Open fills a list through Rebuild before starting it, Refresh renews single rows, and
// RefreshEverywhere does that in each list that shows a given player. m_lock guards the map and
// the connection and stays held while rows are read and sent, so an older row cannot overtake a
// newer one. PauseAll and RestartAll carry the lists over a change of connection, while Close and
// StopAll drop them.
const char* const kKeyField = "FRIEND_ID";

std::string ListName(const std::string& playerId)
{
    return "LOBBY.LIST." + playerId + ".FRIENDS";
}

NetMsgDt Date(int64_t seconds)
{
    return NetMsgDt(seconds, 0);
}

}  // namespace

NetMsg FriendRowMessage(const FriendRow& row)
{
    const PlayerRecord& other = row.other;
    // For any status but 'F', LAST_PING_DATE is built from -1, ACTIVE_GAME_ID is empty and ONLINE
    // is false. The fields are still added, so receivers find the same names in each row.
    const bool friends = row.status == 'F';
    NetMsg m;
    m.addString("FRIEND_ID", other.playerId);
    m.addString("STATUS", std::string(1, row.status));
    m.addString("PLAYER_NAME", other.playerName);
    m.addString("LOCATION", other.location);
    m.addString("USERNAME", other.userName);
    m.addI32("USERNAME_CODE", other.userNameCode);
    m.addString("GAMER_TAG", other.GamerTag());
    // Whether and when someone is about, and where they play, only friends see.
    m.addDt("LAST_PING_DATE", Date(friends ? other.lastPing : -1));
    m.addDt("LINK_DATE", Date(row.linkDate));
    m.addString("NOTE", row.note);
    m.addString("ACTIVE_GAME_ID", friends ? other.activeGameId : std::string());
    m.addBool("ONLINE", friends && row.online);
    NetMsg games;
    for (size_t i = 0; i < row.games.size(); ++i) {
        const Membership& g = row.games[i];
        NetMsg game;
        game.addString("GAME_ID", g.gameId);
        game.addString("STATUS_CODE", std::string(1, g.status));
        // A membership without a last session has no LAST_SESSION field, rather than a special
        // date.
        if (g.lastSession)
            game.addDt("LAST_SESSION", Date(*g.lastSession));
        char name[16];
        // Index 3 becomes "GAME00003", which gives each nested message its own name. Even a
        // ten-digit index fits: 4 letters, 10 digits and the terminator take 15 of the 16 bytes.
        std::snprintf(name, sizeof name, "GAME%05u", static_cast<unsigned>(i));
        games.addMsg(name, game);
    }
    m.addMsg("GAME_LIST", games);
    return m;
}

FriendsLists::FriendsLists(LobbyStore& store, std::function<std::string(const std::string&)> name)
    : m_store(store), m_name(std::move(name))
{
}

FriendsLists::~FriendsLists()
{
    StopAll();
}

void FriendsLists::SetConnection(cms::Connection* connection)
{
    cms::MutexLock lock(m_lock);
    // Lists that are already open are not touched; RestartAll is what moves them to another
    // connection.
    m_connection = connection;
}

bool FriendsLists::Open(const std::string& playerId, int64_t now)
{
    cms::MutexLock lock(m_lock);
    if (m_lists.count(playerId))
        return true;
    auto list = std::make_unique<ServiceListSend>(kKeyField);
    // Filled before it starts, so that its first snapshot holds the rows.
    Rebuild(*list, playerId, now);
    const std::string name = m_name(ListName(playerId));
    // A refused list never enters the map and is destroyed on return, so a later Open builds a new
    // one.
    if (!list->Start(m_connection, name)) {
        TT_LOG(wxLOG_Error, SV_LOG_LIST_FAILED, "Cannot publish the list %s", ttFromUtf8(name));
        return false;
    }
    TT_LOG(wxLOG_Debug, SV_LOG_LIST, "Publishing the list %s", ttFromUtf8(name));
    m_lists.emplace(playerId, std::move(list));
    return true;
}

void FriendsLists::Close(const std::string& playerId)
{
    // Declared outside the block: the list is stopped under m_lock, but destroyed only after the
    // lock is released.
    std::unique_ptr<NetListSend> list;
    {
        cms::MutexLock lock(m_lock);
        auto it = m_lists.find(playerId);
        if (it == m_lists.end())
            return;
        list = std::move(it->second);
        m_lists.erase(it);
        list->Stop();
    }
}

bool FriendsLists::IsOpen(const std::string& playerId)
{
    cms::MutexLock lock(m_lock);
    return m_lists.count(playerId) != 0;
}

void FriendsLists::Refresh(const std::string& ownerId, const std::vector<std::string>& others,
                           int64_t now)
{
    cms::MutexLock lock(m_lock);
    auto it = m_lists.find(ownerId);
    if (it == m_lists.end())
        return;
    NetListSend& list = *it->second;
    list.BeginBatch();
    for (const std::string& other : others) {
        // For others {A, B} where the store has a row only for A, A is published and B is deleted,
        // all in one batch.
        if (const std::optional<FriendRow> row = m_store.FriendRowOf(ownerId, other, now))
            list.AddItem(FriendRowMessage(*row));
        else
            list.DeleteKey(other);
    }
    list.CommitBatch();
}

void FriendsLists::RefreshEverywhere(const std::string& playerId, int64_t now)
{
    // m_lock is not held across the loop; Refresh takes it for each owner, so other calls may run
    // between two owners. An owner whose list is not open is passed over there.
    for (const std::string& owner : m_store.ListsShowing(playerId))
        Refresh(owner, {playerId}, now);
}

// Both callers hold m_lock. With A and B held and B and C in the store, B and C are added and A is
// deleted.
void FriendsLists::Rebuild(NetListSend& list, const std::string& ownerId, int64_t now)
{
    const std::vector<FriendRow> rows = m_store.FriendRows(ownerId, now);
    std::set<std::string> keep;
    for (const FriendRow& row : rows)
        keep.insert(row.other.playerId);
    // Keys are collected first because deleting inside the loop would change the list being
    // iterated. They are by construction not among the store's rows, so no key is both added and
    // deleted in the batch below.
    std::vector<std::string> gone;
    {
        std::lock_guard<NetList> held(list);
        for (const auto& entry : list)
            if (!keep.count(entry.first))
                gone.push_back(entry.first);
    }
    list.BeginBatch();
    for (const FriendRow& row : rows)
        list.AddItem(FriendRowMessage(row));
    for (const std::string& key : gone)
        list.DeleteKey(key);
    list.CommitBatch();
}

void FriendsLists::RestartAll(cms::Connection* connection, int64_t now)
{
    cms::MutexLock lock(m_lock);
    m_connection = connection;
    for (auto& [playerId, list] : m_lists) {
        // Started with the rows held, then brought up to the store's in a
        // batch, so that receivers also learn of rows deleted meanwhile.
        const std::string name = m_name(ListName(playerId));
        // A list that cannot start is skipped but stays in the map with its rows, so the next
        // RestartAll tries it again.
        if (!list->Start(m_connection, name)) {
            TT_LOG(wxLOG_Error, SV_LOG_LIST_FAILED, "Cannot publish the list %s", ttFromUtf8(name));
            continue;
        }
        Rebuild(*list, playerId, now);
    }
}

void FriendsLists::PauseAll()
{
    cms::MutexLock lock(m_lock);
    for (auto& entry : m_lists)
        entry.second->Stop();
    // The connection is not owned and is about to go, so its pointer must not be kept for a later
    // Open.
    m_connection = nullptr;
}

void FriendsLists::StopAll()
{
    cms::MutexLock lock(m_lock);
    for (auto& entry : m_lists)
        entry.second->Stop();
    // Clearing destroys the lists, so RestartAll has nothing to bring back afterwards.
    // m_connection is kept, and Open can still use it.
    m_lists.clear();
}
