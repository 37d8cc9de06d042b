// The lobby's services: listening, identity, and what the requests share.
#include "services/lobby/LobbyService.h"

#include <ctime>

#include "TtGameLib/NetMsg.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"
#include "services/ServiceHost.h"
#include "services/ServiceLog.h"
#include "services/lobby/LobbyRequest.h"

namespace {

// Progress messages wait this long on their queue for the creating client.
constexpr int kProgressTtlMs = 60000;

}  // namespace

LobbyService::LobbyService(ServiceHost& host, const LobbyOptions& options)
    : m_host(host),
      m_options(options),
      m_store(options.databasePath),
      m_rules(options.rulesFolder),
      m_lists(m_store, [&host](const std::string& name) { return host.Name(name); }),
      m_games(host, m_store, options.databasePath)
{
    if (!options.voiceSubscribersPath.empty())
        m_voice = std::make_unique<VoiceSubscribers>(options.voiceSubscribersPath);
}

LobbyService::~LobbyService() = default;

int64_t LobbyService::Now()
{
    return static_cast<int64_t>(std::time(nullptr));
}

void LobbyService::Start()
{
    TT_LOG(wxLOG_Info, SV_LOG_LOBBY, "Lobby database %s, %d rule systems from %s",
           ttFromUtf8(m_options.databasePath), static_cast<int>(m_rules.All().size()),
           ttFromUtf8(m_options.rulesFolder));
    // The lists go once every listener has stopped, before the connection,
    // and come back on the next connection with the store's rows.
    m_host.AddStopStep([this] {
        m_lists.PauseAll();
        m_games.PauseAll();
    });
    m_host.OnReconnected([this] { Reconnected(); });
    m_lists.SetConnection(m_host.GetConnection());
    // Players still logged on from before a restart keep their lists.
    const int64_t now = Now();
    for (const std::string& playerId : m_store.PlayersWithSessions(now))
        m_lists.Open(playerId, now);
    // Games with members are hosted again.
    m_games.StartStored();

    // Hashing passwords takes a while: those queues get several threads. The
    // log-on has three times as many as there are hashing slots, so that in
    // a flood the threads that do not hash refuse it at once (LogonGate) and
    // reach the log-ons that go first.
    Serve("LOBBY.SERVICE.PLAYER.LOGON", &LobbyService::Logon, 3 * kHashSlots);
    Serve("LOBBY.SERVICE.PLAYER.LOGOFF", &LobbyService::Logoff);
    Serve("LOBBY.SERVICE.PLAYER.PING", &LobbyService::Ping);
    Serve("LOBBY.SERVICE.PLAYER.PASSWORD", &LobbyService::Password);
    Serve("LOBBY.SERVICE.PLAYER.RESET_PASSWORD", &LobbyService::ResetPassword, 2);
    Serve("LOBBY.SERVICE.PLAYER.ADD", &LobbyService::AddPlayer, 4);
    Serve("LOBBY.SERVICE.PLAYER.CHECK_USER_NAME", &LobbyService::CheckUserName);
    Serve("LOBBY.SERVICE.PLAYER.CONFIRM", &LobbyService::Confirm);
    Serve("LOBBY.SERVICE.GAME.DIRECTORY", &LobbyService::Directory, 2);
    Serve("LOBBY.SERVICE.GAME.JOIN", &LobbyService::Join);
    Serve("LOBBY.SERVICE.GAME.ACTIVATE", &LobbyService::Activate);
    Serve("LOBBY.SERVICE.GAME.LEAVE", &LobbyService::Leave);
    Serve("LOBBY.SERVICE.GAME.REDEEM_INVITE", &LobbyService::RedeemInvite);
    Serve("LOBBY.SERVICE.GAME.FETCH_RULE_SYSTEMS", &LobbyService::FetchRuleSystems);
    Serve("LOBBY.SERVICE.GAME.NEW", &LobbyService::NewGame);
    Serve("LOBBY.SERVICE.GAME.UPDATE", &LobbyService::UpdateGame);
    Serve("LOBBY.SERVICE.GAME.DELETE", &LobbyService::DeleteGame);
    Serve("LOBBY.SERVICE.GAME.INVITE", &LobbyService::Invite);
    Serve("LOBBY.SERVICE.FRIENDS.ADD", &LobbyService::AddFriend);
    Serve("LOBBY.SERVICE.FRIENDS.ADD_RESPOND", &LobbyService::RespondFriend);
    Serve("LOBBY.SERVICE.FRIENDS.DELETE", &LobbyService::DeleteFriend);
    Serve("LOBBY.SERVICE.FRIENDS.UNBLOCK", &LobbyService::UnblockFriend);
}

void LobbyService::Reconnected()
{
    m_lists.RestartAll(m_host.GetConnection(), Now());
    m_games.RestartAll();
}

void LobbyService::Serve(const char* queue, Handler handler, int listeners)
{
    // A queue with several listeners has slow requests: each listener takes
    // one at a time, so that none waits behind another's work while another
    // listener is free.
    const int prefetch = listeners > 1 ? 1 : 0;
    for (int i = 0; i < listeners; ++i) {
        m_host.AddService(
            queue,
            [this, handler](ServiceListener& service, const NetMsg& message) {
                LobbyRequest request(service, message);
                try {
                    (this->*handler)(request);
                } catch (const std::exception& ex) {
                    TT_LOG(wxLOG_Error, SV_LOG_LOBBY_FAILED, "%s failed: %s",
                           ttFromUtf8(service.GetName()), ttFromUtf8(ex.what()));
                    if (!request.Replied())
                        request.Refuse(kLobbyServiceFailed,
                                       "The lobby could not do this just now. Please try again.");
                }
            },
            prefetch);
    }
}

bool LobbyService::Authenticate(LobbyRequest& request, std::string& playerId)
{
    const std::optional<std::string> player = m_store.SessionPlayer(request.SessionToken(), Now());
    if (!player) {
        request.Refuse(kLobbyNotLoggedOn, kNotLoggedOnReason);
        return false;
    }
    playerId = *player;
    return true;
}

bool LobbyService::RequestedGame(LobbyRequest& request, bool referee, std::string& playerId,
                                 GameRecord& game)
{
    std::string gameId;
    if (!Authenticate(request, playerId) || !request.Id("GAME_ID", "The game id", gameId))
        return false;
    std::optional<GameRecord> found = m_store.Game(gameId);
    if (!found) {
        request.Refuse(kLobbyNotFound, "There is no such game.");
        return false;
    }
    if (referee && found->refereeId != playerId) {
        request.Refuse(kLobbyNotAllowed, "Only the referee of the game may do this.");
        return false;
    }
    game = std::move(*found);
    return true;
}

void LobbyService::Progress(const std::string& gameId, int32_t percent, const std::string& text,
                            bool complete, bool failure)
{
    NetMsg message;
    message.addI32("PERCENT", percent);
    message.addString("UPDATE_MESSAGE", text);
    if (complete)
        message.addBool("COMPLETE", true);
    if (failure)
        message.addBool("FAILURE", true);
    m_host.GetManager().SendOnly(m_host.Name("LOBBY.SERVICE.GAME.NEW.PROGRESS." + gameId), message,
                                 kProgressTtlMs);
}

std::string LobbyService::GameBrokerUrl() const
{
    // Options of the services' own connection (after "?") are not the
    // clients' business.
    const std::string& url = m_host.GetBrokerUrl();
    return url.substr(0, url.find('?'));
}

std::string LobbyService::DbConnect(const std::string& gameId)
{
    // An opaque name of the game's data, never a credential; clients hand it
    // back and the services ignore it.
    return "game:" + gameId;
}

void LobbyService::RefreshPair(const std::string& a, const std::string& b)
{
    const int64_t now = Now();
    m_lists.Refresh(a, {b}, now);
    m_lists.Refresh(b, {a}, now);
}
