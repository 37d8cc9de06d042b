// Feeds arbitrary requests to the game service's request handlers: the
// first byte picks the queue, the second whether the request carries the
// session token of the game's referee, the rest is the request's body. The
// game is hosted on a database of its own and not published (its lists keep
// their rows without a broker), so the handlers run as a listener runs them
// and every change they accept stays within the game's bounds; each request
// is answered once, and whatever the handlers throw is turned into a reply.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <wx/init.h>
#include <wx/log.h>

#include "FuzzSupport.h"
#include "TtGameLib/NetMsg.h"
#include "services/ServiceHost.h"
#include "services/game/GameHost.h"
#include "services/game/GameStore.h"
#include "services/lobby/LobbyStore.h"

namespace {

using fuzz::check;

// Keeps the replies' count.
class CountingReplier : public ServiceReplier
{
  public:
    const std::string& GetName() const override { return m_name; }
    std::string GetReplyToName() const override { return "ID:fuzz:1"; }
    const std::string& GetSenderConnection() const override { return m_sender; }
    int Reply(int, const char*, const NetMsg* body) override { return Count(body); }
    int ReplySuccess(int, const char*, const NetMsg* body) override { return Count(body); }
    int ReplyFailure(int, const char*, const NetMsg* body) override { return Count(body); }

    std::string m_name;
    std::string m_sender = "ID:fuzz";
    int replies = 0;

  private:
    int Count(const NetMsg* body)
    {
        ++replies;
        // What the services send stays well inside the broker's frames.
        check(!body || body->length() <= kMaxOutgoingBytes);
        return 0;
    }
};

struct Game
{
    std::unique_ptr<LobbyStore> lobby;
    std::unique_ptr<GameStore> store;
    std::unique_ptr<ServiceHost> host;
    std::unique_ptr<GameHost> game;
    std::string token;
};

Game& TheGame()
{
    static Game g = [] {
        Game made;
        char dir[] = "/tmp/fuzz-game-XXXXXX";
        check(mkdtemp(dir) != nullptr);
        const std::string database = std::string(dir) + "/game.db";
        made.lobby = std::make_unique<LobbyStore>(database);
        made.store = std::make_unique<GameStore>(database);
        made.host = std::make_unique<ServiceHost>("tcp://127.0.0.1:1", "");
        NewAccount account;
        account.userName = "fuzz_referee";
        account.email = "fuzz@example.org";
        account.password = PasswordHash::Make("Fuzz-Passw0rd", kMinimumHashIterations);
        std::string playerId;
        check(made.lobby->AddPlayer(account, 1000, playerId) == LobbyStore::AddResult::Added);
        made.token = made.lobby->CreateSession(playerId, std::time(nullptr));
        GameRecord record;
        record.gameId = "FuzzGame000000000001";
        record.refereeId = playerId;
        record.label = "Fuzz";
        record.ruleSystemId = "Sample";
        check(made.lobby->CreateGame(record, 0xC0, "Referee", 1000));
        made.game = std::make_unique<GameHost>(*made.host, *made.lobby, *made.store, record);
        return made;
    }();
    return g;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static wxInitializer initializer;
    wxSetAssertHandler(fuzz::ignoreAsserts);
    delete wxLog::SetActiveTarget(new fuzz::DiscardLog);
    TheGame();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6)
        return 0;
    Game& g = TheGame();
    const char* queue = GameHost::QueueName(data[0] % GameHost::QueueCount());
    NetMsg request;
    if (request.readMsg(data + 2, static_cast<uint32_t>(size - 2)) != NETMSG_OK)
        return 0;
    if (data[1] & 1)
        request.addString("SESSION_TOKEN", g.token);
    CountingReplier replier;
    replier.m_name = g.game->GameId() + queue;
    check(g.game->Handle(queue, replier, request));
    check(replier.replies == 1);
    return 0;
}
