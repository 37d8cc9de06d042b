// A data-dictionary value set by one client of a game until the other
// client's replica of the list holds it (the request, the stand-in's checks,
// store and list batch, the list topic), beside the broker's raw one-way hop
// between two connections of this machine carrying a message of the same
// size. Both run in turn within every iteration, so their ratio
// ("set/hop") holds however the machine's load changes during the run.
//
// The broker comes from TT_BENCH_BROKER_URL, or is started for the run with
// scripts/broker; the stand-in runs as a process with its own database.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <cms/cms.h>
#include <wx/event.h>
#include <wx/log.h>

#include "BenchEnvironment.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/NetSender.h"
#include "TtGameLib/NetServer.h"
#include "TtGameLib/TTID.h"

namespace {

const char* const kPrefix = "BENCH.GAME.";
constexpr int kWaitMs = 7000;

using Clock = std::chrono::steady_clock;

BenchEnvironment& Env()
{
    static BenchEnvironment env("/tmp/tt-bench-game-");
    return env;
}

std::string Queue(const std::string& name)
{
    return kPrefix + name;
}

std::string MailedCode(const std::string& playerId)
{
    return BenchMailedCode(Env().DataDir() + "/lobby.db", playerId);
}

// A logged-on player with the session token in its endpoint manager.
struct Player
{
    std::string id;
    NetServer manager;
};

bool LogOn(Player& p, const std::string& name)
{
    p.manager.SetConnection(Env().Connection());
    NetMsg added;
    NetMsg add = BenchTexts({{"USERNAME", name},
                             {"PASSWORD", "Secret99"},
                             {"EMAIL_ADDRESS", name + "@example.org"},
                             {"PLAYER_NAME", name},
                             {"LOCATION", "Loop"}});
    add.addDt("LAST_PING", NetMsgDt());
    p.manager.SendWait(Queue("LOBBY.SERVICE.PLAYER.ADD"), add, added, kWaitMs);
    p.id = added.getValueText("PLAYER_ID", "");
    NetMsg ignored;
    p.manager.SendWait(Queue("LOBBY.SERVICE.PLAYER.CONFIRM"),
                       BenchTexts({{"PLAYER_ID", p.id}, {"VERIFICATION_CODE", MailedCode(p.id)}}),
                       ignored, kWaitMs);
    NetMsg logon;
    p.manager.SendWait(Queue("LOBBY.SERVICE.PLAYER.LOGON"),
                       BenchTexts({{"USERNAME", name}, {"PASSWORD", "Secret99"}}), logon, kWaitMs);
    const std::string token = logon.getValueText("SESSION_TOKEN", "");
    p.manager.SetSessionToken(token);
    return !p.id.empty() && !token.empty();
}

NetMsg MemberFields(const std::string& gameId, const Player& p)
{
    NetMsg m = BenchTexts({{"GAME_ID", gameId},
                           {"PLAYER_ID", p.id},
                           {"LOCATION", "Loop"},
                           {"CHARACTER_NAME", ""},
                           {"PLAYER_NAME", p.id},
                           {"DB_CONNECT", ""}});
    m.addBool("NPC_FLAG", false);
    return m;
}

// The referee A and the player B in one game that the services host.
struct Game
{
    std::string id;
    Player a;
    Player b;
    std::string error;
};

Game& TheGame()
{
    static Game game;
    static bool made = false;
    if (made)
        return game;
    made = true;
    if (!Env().Start(kPrefix, {"--database", Env().DataDir() + "/lobby.db", "--rules", TT_RULES_DIR,
                               "--hash-iterations", "1000", "--log-level", "4"})) {
        game.error = Env().Error();
        return game;
    }
    // Replies without a body (CONFIRM, NEW) are what they should be here.
    wxLogNull quiet;
    if (!LogOn(game.a, "bench_referee") || !LogOn(game.b, "bench_player")) {
        game.error = "the players could not log on";
        return game;
    }
    game.id = TTID::Generate().str();
    NetMsg request = BenchTexts({{"GAME_ID", game.id},
                                 {"REFEREE_ID", game.a.id},
                                 {"LABEL", "Bench table"},
                                 {"GAME_DESCRIPTION", "Sets and replicas"},
                                 {"RULE_SYSTEM_ID", "Sample"},
                                 {"IMAGE_ID", "icon-sword"}});
    NetMsg reply;
    game.a.manager.SendWait(Queue("LOBBY.SERVICE.GAME.NEW"), request, reply, kWaitMs);
    NetMsg directory;
    game.a.manager.SendWait(Queue("LOBBY.SERVICE.GAME.DIRECTORY"),
                            BenchTexts({{"PLAYER_ID", game.a.id}}), directory, kWaitMs);
    std::string code;
    for (uint32_t i = 0; i < directory.getFieldCount(); ++i)
        if (const NetMsg* row = directory.fieldAt(i).msgValue())
            if (row->getValueText("GAME_ID", "") == game.id)
                code = row->getValueText("INVITE_CODE", "");
    game.b.manager.SendWait(Queue("LOBBY.SERVICE.GAME.REDEEM_INVITE"),
                            BenchTexts({{"PLAYER_ID", game.b.id}, {"INVITE_CODE", code}}), reply,
                            kWaitMs);
    game.b.manager.SendWait(Queue("LOBBY.SERVICE.GAME.JOIN"),
                            BenchTexts({{"GAME_ID", game.id},
                                        {"PLAYER_ID", game.b.id},
                                        {"CHARACTER_NAME", "Not Set"},
                                        {"LOCATION", "Loop"},
                                        {"PLAYER_NAME", "bench_player"}}),
                            reply, kWaitMs);
    for (Player* p : {&game.a, &game.b}) {
        NetMsg activated;
        if (p->manager.SendWait(Queue("LOBBY.SERVICE.GAME.ACTIVATE"), MemberFields(game.id, *p),
                                activated, kWaitMs) != 0) {
            game.error = "the game could not be activated";
            return game;
        }
    }
    return game;
}

// B's replica of the data dictionary, which tells when the row of the key
// it watches holds a value.
class WatchedList : public NetListReceive
{
  public:
    explicit WatchedList(std::string key) : NetListReceive("KEY"), m_key(std::move(key)) {}
    std::string GetName() const override { return "bench data dictionary"; }
    void OnItemAdded(const NetMsg& item) override { Seen(item); }
    void OnItemChanged(const NetMsg& item, const NetMsg&) override { Seen(item); }
    // Waits until the watched row holds value; false after the time-out.
    bool WaitFor(const std::string& value)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(kWaitMs),
                                  [&] { return m_value == value; });
    }

  private:
    void Seen(const NetMsg& item)
    {
        if (item.getValueText("KEY", "") != m_key)
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_value = item.getValueText("VALUE", "");
        m_changed.notify_all();
    }

    const std::string m_key;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_value;
};

// The far end of the raw hop.
class HopListener : public cms::MessageListener
{
  public:
    void onMessage(const cms::Message*) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_count;
        m_arrived.notify_all();
    }
    bool WaitFor(long count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_arrived.wait_for(lock, std::chrono::milliseconds(kWaitMs),
                                  [&] { return m_count >= count; });
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    long m_count = 0;
};

// The set request A's client sends for one value (one nested set, as a
// flush of a single set sends it).
NetMsg SetRequest(const std::string& owner, int value)
{
    NetMsg update = BenchTexts({{"PLAYER_ID", owner},
                                {"VARIABLE", "bench_value"},
                                {"INDEX", ""},
                                {"VALUE", std::to_string(value)}});
    update.addI32("TREAT_AS", 1);
    update.addString("UPDATE_SOURCE_ID", owner);
    NetMsg request;
    request.addMsg("UPDATE00000", update);
    return request;
}

double Micros(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

void BM_SetUntilReadableVsRawHop(benchmark::State& state)
{
    Game& game = TheGame();
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    // B's own connection, as another client on this machine has.
    std::unique_ptr<cms::Connection> other;
    try {
        other = cms::ConnectionFactory(Env().Url()).createConnection();
        other->start();
    } catch (const cms::CMSException& e) {
        state.SkipWithError(e.what());
        return;
    }
    WatchedList replica(game.a.id + "bench_value");
    if (!replica.Start(other.get(), Queue(game.id + ".LIST.DATA_DICTIONARY"))) {
        state.SkipWithError("the replica could not start");
        return;
    }
    // A's set sender; its replies are queued to a handler that drops them.
    wxEvtHandler replies;
    NetSenderEvt* set = game.a.manager.CreateSenderEvt(
        &replies, Queue(game.id + ".SERVICE.DATA_DICTIONARY.SET"), false);

    // The raw hop: a topic of the tests' own names, a message of the set
    // request's size.
    HopListener hop;
    std::unique_ptr<cms::Session> hopIn = other->createSession();
    std::unique_ptr<cms::Session> hopOut = Env().Connection()->createSession();
    std::unique_ptr<cms::Topic> hopTopic = hopOut->createTopic(Queue("HOP." + game.id));
    std::unique_ptr<cms::MessageConsumer> hopConsumer = hopIn->createConsumer(hopTopic.get());
    hopConsumer->setMessageListener(&hop);
    std::unique_ptr<cms::MessageProducer> hopProducer = hopOut->createProducer(hopTopic.get());
    hopProducer->setDeliveryMode(cms::DeliveryMode::NON_PERSISTENT);
    const NetMsg sample = SetRequest(game.a.id, 1000000);
    std::vector<unsigned char> payload(sample.length(), 'x');
    std::unique_ptr<cms::BytesMessage> hopMessage =
        hopOut->createBytesMessage(payload.data(), payload.size());

    int value = 0;
    long hops = 0;
    double setUs = 0;
    double hopUs = 0;
    bool failed = false;
    auto once = [&](bool timed) {
        ++value;
        const Clock::time_point start = Clock::now();
        if (set->Send(SetRequest(game.a.id, value), kWaitMs) != 0 ||
            !replica.WaitFor(std::to_string(value)))
            failed = true;
        const Clock::time_point readable = Clock::now();
        hopProducer->send(hopMessage.get());
        if (!hop.WaitFor(++hops))
            failed = true;
        const Clock::time_point hopped = Clock::now();
        if (timed) {
            setUs += Micros(readable - start);
            hopUs += Micros(hopped - readable);
        }
    };
    for (int i = 0; i < 20; ++i)
        once(false);
    for (auto _ : state) {
        once(true);
        state.PauseTiming();
        replies.DeletePendingEvents();
        state.ResumeTiming();
    }
    if (failed)
        state.SkipWithError("a set or a hop did not arrive in time");
    const double n = static_cast<double>(state.iterations());
    state.counters["set_us"] = setUs / n;
    state.counters["hop_us"] = hopUs / n;
    state.counters["set/hop"] = hopUs > 0 ? setUs / hopUs : 0;
    std::printf(
        "Set until readable in the other replica: %.0f us; raw one-way hop: %.0f us; "
        "ratio %.1f\n",
        setUs / n, hopUs / n, hopUs > 0 ? setUs / hopUs : 0);

    hopConsumer->close();
    hopIn->close();
    hopOut->close();
    replica.Stop();
    game.a.manager.DeleteAll();
    replies.DeletePendingEvents();
    other->close();
}
BENCHMARK(BM_SetUntilReadableVsRawHop)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Iterations(500);

}  // namespace

int main(int argc, char** argv)
{
    return RunToolkitBenchmarks(argc, argv, [] {
        TheGame().a.manager.DeleteAll();
        TheGame().b.manager.DeleteAll();
        Env().Stop();
    });
}
