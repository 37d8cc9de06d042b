// The services' cost of a change to a durodive's object list as the list
// grows, and the publishing of a big list's snapshot, in the services' own
// process (a hosted game on the run's broker, its requests handed to the
// game as its listeners hand them):
// - BM_ObjectChangesByListSize: an object add, update and delete of the
//   referee in three games whose object lists hold 100, 10,000 and 100,000
//   objects, one after the other within every iteration, so that the ratios
//   ("add 100000/100" and so on) hold however the machine's load changes;
// - BM_SnapshotPublishVsEncode: the snapshot of the 100,000-object list
//   published on the list topic, beside encoding every row into the bytes
//   the snapshot carries ("publish/encode"), and beside sending as many
//   bytes in messages of the snapshot's pieces' size, made before, on a
//   topic of the same session: what the broker's link alone costs
//   ("publish/send");
// - BM_ThreadsOf40Games: the process's threads before and with 40 hosted
//   games, each with an object list.
//
// The broker comes from TT_BENCH_BROKER_URL, or is started for the run with
// scripts/broker (a stand-in process runs beside, unused).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <cms/cms.h>

#include "BenchEnvironment.h"
#include "TtGameLib/NetListSend.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/NetSessionToken.h"
#include "services/RequestGuard.h"
#include "services/ServiceHost.h"
#include "services/ServiceListener.h"
#include "services/game/GameHost.h"
#include "services/game/GameStore.h"
#include "services/lobby/LobbyStore.h"
#include "services/lobby/PasswordHash.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const kDurodive = "Durodive000000000001";
const int kSizes[] = {100, 10000, 100000};

BenchEnvironment& Env()
{
    static BenchEnvironment env("/tmp/tt-bench-game-lists-");
    return env;
}

int64_t Now()
{
    return static_cast<int64_t>(std::time(nullptr));
}

// A 20-character id: the prefix and the number.
std::string Id(const char* prefix, long n)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s%0*ld", prefix, int(20 - std::strlen(prefix)), n);
    return buffer;
}

// A token as a client adds it.
NetMsg Token(const std::string& id, int32_t x)
{
    NetMsg m;
    m.addString("LABEL", "Orc");
    m.addString("RESOURCE_ID", "Image000000000000002");
    m.addString("PARENT_ASSET_ID", "");
    for (const char* field : {"ARMOUR_CLASS", "HITPOINTS_CURRENT", "HITPOINTS_MAXIMUM"})
        m.addI32(field, 12);
    m.addI32("MOVE", 6);
    m.addI32("TYPE", 1);
    m.addI32("FLAGS", 0);
    m.addString("OBJECT_ID", id);
    m.addString("DURODIVE_ID", kDurodive);
    m.addI32("LOCATION_X", x);
    m.addI32("LOCATION_Y", 100);
    m.addI32("SIZE_X", 50);
    m.addI32("SIZE_Y", 50);
    return m;
}

// Takes the answer of a request handed to the game.
class Answer : public ServiceReplier
{
  public:
    explicit Answer(std::string queue) : m_queue(std::move(queue)) {}
    const std::string& GetName() const override { return m_queue; }
    std::string GetReplyToName() const override { return "bench"; }
    const std::string& GetSenderConnection() const override { return m_connection; }
    int Reply(int code, const char*, const NetMsg*) override { return Note(code); }
    int ReplySuccess(int code, const char*, const NetMsg*) override { return Note(code); }
    int ReplyFailure(int code, const char*, const NetMsg*) override { return Note(code); }
    int code = -1;

  private:
    int Note(int c)
    {
        code = c;
        return 0;
    }
    std::string m_queue;
    std::string m_connection = "ID:bench";
};

// One hosted game whose durodive holds objects objects, in a database of
// its own, published on the run's broker.
class HostedGame
{
  public:
    explicit HostedGame(int objects)
        : m_dir(Env().DataDir() + "/game" + std::to_string(objects)),
          m_lobby(Prepare(m_dir) + "/lobby.db"),
          m_store(m_dir + "/lobby.db"),
          m_host(Env().Url(),
                 "BENCH.LISTS." + std::to_string(getpid()) + "." + std::to_string(objects) + ".")
    {
        NewAccount account{"referee", "referee@example.invalid", "Referee", "",
                           PasswordHash::Make("bench", 1000)};
        std::string referee;
        m_lobby.AddPlayer(account, Now(), referee);
        m_token = m_lobby.CreateSession(referee, Now());
        GameRecord game;
        game.gameId = Id("Game", objects);
        game.refereeId = referee;
        game.label = "Bench";
        m_lobby.CreateGame(game, 0, "Referee", Now());
        NetMsg durodive;
        durodive.addString("DURODIVE_ID", kDurodive);
        durodive.addString("LABEL", "Field");
        m_store.Write(GameTable::Durodives, game.gameId, {durodive}, {});
        m_store.AddObjectList(game.gameId, kDurodive);
        std::vector<NetMsg> rows;
        for (int i = 0; i < objects; ++i)
            rows.push_back(Token(Id("Held", i), i % 1000));
        m_store.WriteObjects(game.gameId, kDurodive, rows, {});
        if (m_host.Connect() != ServiceHost::Outcome::Connected)
            return;
        m_game = std::make_unique<GameHost>(m_host, m_lobby, m_store, *m_lobby.Game(game.gameId));
        m_game->Start();
    }
    ~HostedGame()
    {
        if (m_game)
            m_game->Stop();
        m_game.reset();
        m_host.Stop();
    }
    bool Ready() const { return m_game != nullptr; }

    // Hands the request to the game's queue; its answer's code.
    int Request(const char* queue, NetMsg request)
    {
        request.addString(NET_SESSION_TOKEN_FIELD, m_token);
        Answer answer(queue);
        m_game->Handle(queue, answer, request);
        return answer.code;
    }

  private:
    static const std::string& Prepare(const std::string& dir)
    {
        std::system(("mkdir -p '" + dir + "'").c_str());
        return dir;
    }

    std::string m_dir;
    LobbyStore m_lobby;
    GameStore m_store;
    ServiceHost m_host;
    std::string m_token;
    std::unique_ptr<GameHost> m_game;
};

bool StartEnvironment(benchmark::State& state)
{
    if (!Env().Start("BENCH.LISTS.STANDIN.", {})) {
        state.SkipWithError(Env().Error().c_str());
        return false;
    }
    return true;
}

std::vector<std::unique_ptr<HostedGame>>& Games()
{
    static std::vector<std::unique_ptr<HostedGame>> games;
    if (games.empty())
        for (int size : kSizes)
            games.push_back(std::make_unique<HostedGame>(size));
    return games;
}

double Micros(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

void BM_ObjectChangesByListSize(benchmark::State& state)
{
    if (!StartEnvironment(state))
        return;
    auto& games = Games();
    for (auto& game : games)
        if (!game->Ready()) {
            state.SkipWithError("a game could not be hosted");
            return;
        }
    constexpr size_t kGames = sizeof kSizes / sizeof kSizes[0];
    double addUs[kGames] = {}, updateUs[kGames] = {}, deleteUs[kGames] = {};
    long n = 0;
    bool failed = false;
    for (auto _ : state) {
        ++n;
        for (size_t g = 0; g < kGames; ++g) {
            HostedGame& game = *games[g];
            const std::string id = Id("New", n);
            const Clock::time_point t0 = Clock::now();
            failed |= game.Request(".SERVICE.OBJECT.ADD", Token(id, 10)) != 0;
            const Clock::time_point t1 = Clock::now();
            NetMsg move;
            move.addString("OBJECT_ID", id);
            move.addI32("LOCATION_X", 60);
            failed |= game.Request(".SERVICE.OBJECT.UPDATE", move) != 0;
            const Clock::time_point t2 = Clock::now();
            NetMsg gone;
            gone.addString("OBJECT_ID", id);
            failed |= game.Request(".SERVICE.OBJECT.DELETE", gone) != 0;
            const Clock::time_point t3 = Clock::now();
            addUs[g] += Micros(t1 - t0);
            updateUs[g] += Micros(t2 - t1);
            deleteUs[g] += Micros(t3 - t2);
        }
    }
    if (failed)
        state.SkipWithError("a request was refused");
    const double iterations = static_cast<double>(state.iterations());
    for (size_t g = 0; g < kGames; ++g) {
        const std::string size = std::to_string(kSizes[g]);
        state.counters["add_us_" + size] = addUs[g] / iterations;
        state.counters["update_us_" + size] = updateUs[g] / iterations;
        state.counters["delete_us_" + size] = deleteUs[g] / iterations;
    }
    for (size_t g = 1; g < kGames; ++g) {
        std::printf(
            "At %d objects against %d: add %.2fx, update %.2fx, delete %.2fx "
            "(%.0f / %.0f / %.0f us)\n",
            kSizes[g], kSizes[0], addUs[g] / addUs[0], updateUs[g] / updateUs[0],
            deleteUs[g] / deleteUs[0], addUs[g] / iterations, updateUs[g] / iterations,
            deleteUs[g] / iterations);
        const std::string ratio = std::to_string(kSizes[g]) + "/" + std::to_string(kSizes[0]);
        state.counters["add " + ratio] = addUs[g] / addUs[0];
        state.counters["update " + ratio] = updateUs[g] / updateUs[0];
        state.counters["delete " + ratio] = deleteUs[g] / deleteUs[0];
    }
}
BENCHMARK(BM_ObjectChangesByListSize)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Iterations(300);

// What encoding the snapshot costs: every row's bytes, each in a buffer of
// its own as the snapshot's entries hold them.
size_t EncodeAll(const NetList& list)
{
    size_t total = 0;
    for (const auto& entry : list) {
        std::vector<uint8_t> bytes(entry.second.length());
        uint32_t written = 0;
        (void)entry.second.writeMsg(bytes.data(), static_cast<uint32_t>(bytes.size()), &written);
        bytes.resize(written);
        total += bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    return total;
}

// A started list of the 100,000 rows of the largest game's durodive, on a
// shared session of the host's as the games' lists are.
void BM_SnapshotPublishVsEncode(benchmark::State& state)
{
    if (!StartEnvironment(state))
        return;
    ServiceHost host(Env().Url(), "BENCH.SNAPSHOT." + std::to_string(getpid()) + ".");
    if (host.Connect() != ServiceHost::Outcome::Connected) {
        state.SkipWithError("no connection");
        return;
    }
    NetListSend* list = host.AddList("OBJECTS", "OBJECT_ID");
    if (!list) {
        state.SkipWithError("the list did not start");
        return;
    }
    constexpr int kItems = 100000;
    list->BeginBatch();
    for (int i = 0; i < kItems; ++i)
        list->AddItem(Token(Id("Held", i), i % 1000));
    list->BeginBatch();  // drops the batch: the snapshot is what is measured
    double publishUs = 0;
    double encodeUs = 0;
    double sendUs = 0;
    bool failed = false;
    size_t bytes = 0;
    std::unique_ptr<cms::Topic> rawTopic(
        host.ListSession().createTopic("BENCH.SNAPSHOT." + std::to_string(getpid()) + ".RAW"));
    std::unique_ptr<cms::MessageProducer> raw(host.ListSession().createProducer(rawTopic.get()));
    raw->setDeliveryMode(cms::DeliveryMode::NON_PERSISTENT);
    std::vector<std::unique_ptr<cms::BytesMessage>> pieces;
    // Returns once the broker has taken every frame sent before (it answers a new consumer
    // after them), so that neither send waits for the other's last bytes.
    auto settle = [&] { host.ListSession().createConsumer(rawTopic.get())->close(); };
    for (auto _ : state) {
        std::lock_guard<NetList> lock(*list);
        settle();
        const Clock::time_point t0 = Clock::now();
        bytes = EncodeAll(*list);
        const Clock::time_point t1 = Clock::now();
        failed |= !list->SendSnapshot();
        const Clock::time_point t2 = Clock::now();
        if (pieces.empty()) {
            constexpr size_t kPiece = kMaxOutgoingBytes - (64u << 10);
            for (size_t at = 0; at < bytes; at += kPiece)
                pieces.push_back(std::make_unique<cms::BytesMessage>(
                    std::vector<unsigned char>(std::min(kPiece, bytes - at), 1).data(),
                    std::min(kPiece, bytes - at)));
        }
        settle();
        const Clock::time_point t3 = Clock::now();
        for (const auto& piece : pieces)
            raw->send(piece.get());
        const Clock::time_point t4 = Clock::now();
        encodeUs += Micros(t1 - t0);
        publishUs += Micros(t2 - t1);
        sendUs += Micros(t4 - t3);
    }
    raw->close();
    if (failed)
        state.SkipWithError("a snapshot did not go out");
    const double iterations = static_cast<double>(state.iterations());
    state.counters["encode_ms"] = encodeUs / iterations / 1000;
    state.counters["publish_ms"] = publishUs / iterations / 1000;
    state.counters["send_ms"] = sendUs / iterations / 1000;
    state.counters["publish/encode"] = encodeUs > 0 ? publishUs / encodeUs : 0;
    state.counters["publish/send"] = sendUs > 0 ? publishUs / sendUs : 0;
    state.counters["MiB"] = static_cast<double>(bytes) / (1 << 20);
    std::printf(
        "Snapshot of %d objects (%.1f MiB): published in %.1f ms, encoded in %.1f ms; "
        "ratio %.2f; the same bytes sent in %zu messages made before: %.1f ms\n",
        kItems, static_cast<double>(bytes) / (1 << 20), publishUs / iterations / 1000,
        encodeUs / iterations / 1000, encodeUs > 0 ? publishUs / encodeUs : 0, pieces.size(),
        sendUs / iterations / 1000);
    host.Stop();
}
BENCHMARK(BM_SnapshotPublishVsEncode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// The threads of the process, from /proc.
int Threads()
{
    int n = 0;
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "Threads: %d", &n) == 1)
                break;
        std::fclose(status);
    }
    return n;
}

// The threads 40 hosted games add to the services' process, each with a
// started object list: one host, one database, as the stand-in has them.
void BM_ThreadsOf40Games(benchmark::State& state)
{
    if (!StartEnvironment(state))
        return;
    const std::string dir = Env().DataDir() + "/threads";
    std::system(("mkdir -p '" + dir + "'").c_str());
    LobbyStore lobby(dir + "/lobby.db");
    GameStore store(dir + "/lobby.db");
    ServiceHost host(Env().Url(), "BENCH.THREADS." + std::to_string(getpid()) + ".");
    if (host.Connect() != ServiceHost::Outcome::Connected) {
        state.SkipWithError("no connection");
        return;
    }
    NewAccount account{"referee", "referee@example.invalid", "Referee", "",
                       PasswordHash::Make("bench", 1000)};
    std::string referee;
    lobby.AddPlayer(account, Now(), referee);
    constexpr int kGames = 40;
    std::vector<std::unique_ptr<GameHost>> games;
    const int before = Threads();
    for (auto _ : state) {
        for (int i = 0; i < kGames; ++i) {
            GameRecord game;
            game.gameId = Id("Game", i);
            game.refereeId = referee;
            game.label = "Bench";
            lobby.CreateGame(game, 0, "Referee", Now());
            store.AddObjectList(game.gameId, kDurodive);
            games.push_back(
                std::make_unique<GameHost>(host, lobby, store, *lobby.Game(game.gameId)));
            games.back()->Start();
        }
    }
    const int after = Threads();
    state.counters["threads_before"] = before;
    state.counters["threads_40_games"] = after;
    std::printf("Threads: %d before hosting, %d with %d games\n", before, after, kGames);
    for (auto& game : games)
        game->Stop();
    games.clear();
    host.Stop();
}
BENCHMARK(BM_ThreadsOf40Games)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    return RunToolkitBenchmarks(argc, argv, [] {
        Games().clear();
        Env().Stop();
    });
}
