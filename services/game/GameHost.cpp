// One hosted game: its lists, its queues and who may send to them.
#include "services/game/GameHost.h"

#include <algorithm>
#include <ctime>
#include <set>
#include <stdexcept>

#include "TtGameLib/NetSessionToken.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"
#include "services/ServiceListSend.h"
#include "services/ServiceLog.h"
#include "services/game/GameRequestLog.h"
#include "services/game/GameRows.h"
#include "services/lobby/LobbyRequest.h"

namespace {

// The most bytes of one row.
constexpr uint64_t kMaxRowBytes = 512u << 10;

int64_t Now()
{
    return static_cast<int64_t>(std::time(nullptr));
}

}  // namespace

// This table drives both ways in: Start opens a listener for each row and Handle looks a name up
// in it, so a new queue needs just a row here. The names are suffixes that follow the game id.
// Rows with NotOffered get a listener like the rest. The vector is built on the first call and
// shared by all games.
const std::vector<GameHost::Queue>& GameHost::Queues()
{
    static const std::vector<Queue> queues = {
        {".SERVICE.MEMBER.ACTIVATE", &GameHost::MemberActivate},
        {".SERVICE.MEMBER.UPDATE", &GameHost::MemberUpdate},
        {".SERVICE.MEMBER.ADD_NPC", &GameHost::MemberAddNpc},
        {".SERVICE.DATA_DICTIONARY.SET", &GameHost::DataSet},
        {".SERVICE.DATA_DICTIONARY.DELETE", &GameHost::DataDelete},
        {".SERVICE.DATA_DICTIONARY.ARRAY_ADD", &GameHost::DataArrayAdd},
        {".SERVICE.DATA_DICTIONARY.ARRAY_DELETE", &GameHost::DataArrayDelete},
        {".SERVICE.COMBAT_STATUS", &GameHost::CombatStatus},
        {".SERVICE.CHAT", &GameHost::Chat},
        {".SERVICE.DURODIVE.ADD", &GameHost::DurodIveAdd},
        {".SERVICE.DURODIVE.UPDATE", &GameHost::DurodIveUpdate},
        {".SERVICE.DURODIVE.UPDATE.RECT", &GameHost::NotOffered},
        {".SERVICE.DURODIVE.DELETE", &GameHost::DurodIveDelete},
        {".SERVICE.DURODIVE.PING", &GameHost::DurodIvePing},
        {".SERVICE.DURODIVE.DOODLE", &GameHost::DurodIveDoodle},
        {".SERVICE.NETLIST.START_DYNAMIC", &GameHost::NetListStartDynamic},
        {".SERVICE.NETLIST.DELETE", &GameHost::NetListDelete},
        {".SERVICE.HANDOUT.ADD", &GameHost::HandoutAdd},
        {".SERVICE.HANDOUT.UPDATE", &GameHost::HandoutUpdate},
        {".SERVICE.HANDOUT.DELETE", &GameHost::NotOffered},
        {".SERVICE.CONDITION.ADD", &GameHost::ConditionAdd},
        {".SERVICE.CONDITION.UPDATE", &GameHost::NotOffered},
        {".SERVICE.CONDITION.DELETE", &GameHost::ConditionDelete},
        {".SERVICE.OBJECT.ADD", &GameHost::ObjectAdd},
        {".SERVICE.OBJECT.UPDATE", &GameHost::ObjectUpdate},
        {".SERVICE.OBJECT.DELETE", &GameHost::ObjectDelete},
        {".SERVICE.RESOURCE.ADD", &GameHost::ResourceAdd},
        {".SERVICE.RESOURCE.UPDATE", &GameHost::ResourceUpdate},
        {".SERVICE.RESOURCE.DELETE", &GameHost::ResourceDelete},
        {".SERVICE.RESOURCE.UPLOAD_PIECE", &GameHost::ResourceUploadPiece},
        {".SERVICE.RESOURCE.DOWNLOAD_PIECE", &GameHost::ResourceDownloadPiece},
    };
    return queues;
}

// Loads the game from the store but publishes nothing: lists are filled here and go out in Start,
// and no queue is listened to until then. Through Handle, requests can be run without Start.
GameHost::GameHost(ServiceHost& host, LobbyStore& lobby, GameStore& store, GameRecord game)
    : m_host(host), m_lobby(lobby), m_store(store), m_game(std::move(game))
{
    m_lists.push_back({".LIST.RESOURCES", "RESOURCE_ID", GameTable::Resources, nullptr});
    m_lists.push_back({".LIST.DURODIVES", "DURODIVE_ID", GameTable::Durodives, nullptr});
    m_lists.push_back({".LIST.MEMBERS", "PLAYER_ID", GameTable::Members, nullptr});
    m_lists.push_back({".LIST.DATA_DICTIONARY", "KEY", GameTable::Data, nullptr});
    m_lists.push_back({".LIST.CHAT", "INDEX", GameTable::Chat, nullptr});
    m_lists.push_back({".LIST.HANDOUTS", "HANDOUT_ID", GameTable::Handouts, nullptr});
    for (List& list : m_lists) {
        list.sender = std::make_unique<ServiceListSend>(list.keyField);
        if (!list.table)
            continue;
        // Filled before it starts, so that its first snapshot holds the rows.
        list.sender->BeginBatch();
        for (const NetMsg& row : m_store.Rows(*list.table, m_game.gameId))
            list.sender->AddItem(row);
        list.sender->CommitBatch();
    }
    LoadCharacterOwners();
    for (const std::string& durodiveId : m_store.ObjectLists(m_game.gameId))
        OpenObjectList(durodiveId);
}

// The listeners' callbacks hold a plain pointer to this object, so they have to be stopped before
// its members go.
GameHost::~GameHost()
{
    Stop();
}

// Publishes the lists first and opens the queues last. Handlers that need m_lock wait until all of
// this is done, even if their request arrives while later queues are still being opened.
void GameHost::Start()
{
    cms::MutexLock lock(m_lock);
    for (List& list : m_lists) {
        // For a game "G1" the chat list is "G1.LIST.CHAT" before the host's Name() is applied; the
        // queues below are named in the same way.
        const std::string name = m_host.Name(m_game.gameId + list.name);
        if (!list.sender->Start(m_host.ListSession(), name))
            TT_LOG(wxLOG_Error, SV_LOG_LIST_FAILED, "Cannot publish the list %s", ttFromUtf8(name));
    }
    // From here on OpenObjectList starts new lists itself. The loop below starts those that were
    // opened before hosting.
    m_hosting = true;
    for (auto& entry : m_objectLists)
        StartObjectList(entry.first, *entry.second);
    for (const Queue& queue : Queues()) {
        const Handler handler = queue.handler;
        auto listener =
            m_host.PooledListener(m_host.Name(m_game.gameId + queue.name),
                                  [this, handler](ServiceListener& service, const NetMsg& message) {
                                      Dispatch(handler, service, message);
                                  });
        m_listeners.push_back(std::move(listener));
    }
    TT_LOG(wxLOG_Info, SV_LOG_GAME, "Hosting game %s", ttFromUtf8(m_game.gameId));
}

// The common path of all queues: a scripted answer, then admission, the request log and the
// handler. Exceptions derived from std::exception end here as a log line and a refusal rather than
// in the listener.
void GameHost::Dispatch(Handler handler, ServiceReplier& service, const NetMsg& message)
{
    // Comes before the session check, so a script answers even a request that Admit would refuse.
    if (m_host.Scripts().Intercept(service))
        return;
    LobbyRequest request(service, message);
    try {
        Caller caller;
        // Admit has already sent its refusal when it returns false, so there is nothing left to do
        // then.
        if (Admit(request, caller)) {
            LogGameRequest(service.GetName(), caller.playerId, message);
            (this->*handler)(request, caller);
        }
    } catch (const std::exception& ex) {
        TT_LOG(wxLOG_Error, SV_LOG_GAME_FAILED, "%s failed: %s", ttFromUtf8(service.GetName()),
               ttFromUtf8(ex.what()));
        // The handler may have thrown after it had answered, and a request gets one reply at most.
        if (!request.Replied())
            request.Refuse(kLobbyServiceFailed,
                           "The game could not do this just now. Please try again.");
    }
}

// Runs a request without a listener but through the same Dispatch. The queue is given as its
// suffix, such as ".SERVICE.CHAT", without the game id. On false nothing has been answered, and
// that is left to the caller.
bool GameHost::Handle(const std::string& queue, ServiceReplier& service, const NetMsg& message)
{
    for (const Queue& known : Queues()) {
        if (queue == known.name) {
            Dispatch(known.handler, service, message);
            return true;
        }
    }
    return false;
}

size_t GameHost::QueueCount()
{
    return Queues().size();
}

// Returns null for an index past the end of the table.
const char* GameHost::QueueName(size_t index)
{
    return index < Queues().size() ? Queues()[index].name : nullptr;
}

void GameHost::Stop()
{
    // Listeners first: a request being handled may still change a list.
    for (auto& listener : m_listeners)
        listener->StopListening();
    m_listeners.clear();
    // Taken only now: a handler that is still finishing may be waiting for m_lock, and stopping
    // its listener while holding the lock could leave both stuck.
    cms::MutexLock lock(m_lock);
    for (List& list : m_lists)
        list.sender->Stop();
    for (auto& entry : m_objectLists)
        entry.second->Stop();
    m_hosting = false;
}

bool GameHost::Admit(LobbyRequest& r, Caller& caller)
{
    const std::optional<std::string> player = m_lobby.SessionPlayer(r.SessionToken(), Now());
    if (!player) {
        r.Refuse(kLobbyNotLoggedOn, kNotLoggedOnReason);
        return false;
    }
    // Asked again for each request, so a change of membership counts from the next request on.
    const std::optional<char> status = m_lobby.MemberStatus(m_game.gameId, *player);
    // An empty status compares unequal to both letters, so a player without a membership is
    // refused here as well.
    if (status != 'P' && status != 'R') {
        r.Refuse(kLobbyNotAllowed, "Only members of the game may do this.");
        return false;
    }
    caller.playerId = *player;
    // Decided by the game's own record. A "GAME_MASTER" field in the request has no part in it.
    caller.referee = *player == m_game.refereeId;
    return true;
}

// The reference stays valid because m_lists grows only in the constructor. An unknown table
// throws, which Dispatch turns into a refusal.
GameHost::List& GameHost::ListOf(GameTable table)
{
    for (List& list : m_lists)
        if (list.table == table)
            return list;
    throw std::logic_error("no list of the table");
}

// Checks no sizes itself, so handlers that put rows ask Fits first. Keep m_lock from reading the
// old row through Fits to this call, or the decision may rest on a list that has since changed.
bool GameHost::Apply(GameTable table, const Change& change)
{
    return PublishThenStore(*ListOf(table).sender, change.put, change.removed, [&] {
        m_store.Write(table, m_game.gameId, change.put, change.removed);
    });
}

// Handlers call r.Ok() after this whatever happened, so a failed publication is made known to the
// request here, before the answer goes out.
void GameHost::Apply(LobbyRequest& r, GameTable table, const Change& change)
{
    if (!Apply(table, change))
        r.NotPublished();
}

bool GameHost::Fits(LobbyRequest& r, GameTable table, const Change& change)
{
    return FitsList(r, *ListOf(table).sender, change, kMaxListBytes);
}

// Works out the size after the change without building the list. With 1000 bytes held, replacing a
// row of 200 by one of 300 gives 1000 - 200 + 300 = 1100, which is compared with maxBytes. Sizes
// include the key's text. On false the refusal has been sent.
bool GameHost::FitsList(LobbyRequest& r, NetListSend& list, const Change& change, uint64_t maxBytes)
{
    // The list's running size, less what the change replaces or removes,
    // plus what it puts: the cost of the change, whatever the list holds.
    std::set<std::string> replaced(change.removed.begin(), change.removed.end());
    uint64_t added = 0;
    for (const NetMsg& row : change.put) {
        if (row.length() > kMaxRowBytes) {
            r.Refuse(kLobbyTooLarge, "This is too large for the game: at most " +
                                         std::to_string(kMaxRowBytes >> 10) + " KiB a row.");
            return false;
        }
        std::string key;
        if (NetList::KeyText(row, list.GetKeyField(), key)) {
            added += row.length() + key.size();
            replaced.insert(std::move(key));
        }
    }
    uint64_t bytes = 0;
    {
        std::lock_guard<NetList> held(list);
        bytes = list.HeldBytes();
        for (const std::string& key : replaced) {
            auto it = list.find(key);
            // A key the list does not hold is a new row and frees nothing. The std::min keeps the
            // unsigned total from wrapping below zero.
            if (it != list.end())
                bytes -= std::min<uint64_t>(bytes, it->second.length() + it->first.size());
        }
    }
    if (bytes + added <= maxBytes)
        return true;
    r.Refuse(kLobbyNotAllowed, "The game holds as much of this as it can; remove some first.");
    return false;
}

// Returns a copy taken under the list's lock, so the caller can go on using it after the lock is
// released. A missing row comes back as an empty message; found tells the two apart.
NetMsg GameHost::RowOf(GameTable table, const std::string& key, bool& found)
{
    NetListSend& list = *ListOf(table).sender;
    std::lock_guard<NetList> held(list);
    auto it = list.find(key);
    found = it != list.end();
    return found ? it->second : NetMsg();
}

// Does nothing for a player without a member row. There is no request to answer here, so the
// result of Apply is not passed on.
void GameHost::SetActive(const std::string& playerId, bool active)
{
    cms::MutexLock lock(m_lock);
    bool found = false;
    const NetMsg old = RowOf(GameTable::Members, playerId, found);
    if (!found)
        return;
    NetMsg row;
    // The row is rebuilt without its old "ACTIVE", so the new one is the only one. Fields without
    // a name are kept, and hasName() is asked before getName() is made into a string.
    for (uint32_t i = 0; i < old.getFieldCount(); ++i)
        if (!old.fieldAt(i).hasName() || std::string(old.fieldAt(i).getName()) != "ACTIVE")
            row.addField(old.fieldAt(i));
    row.addBool("ACTIVE", active);
    Apply(GameTable::Members, {{row}, {}});
}
