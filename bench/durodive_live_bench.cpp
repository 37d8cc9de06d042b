// A token moved on client A's durodive page until client B's window holds it
// at its new place and has drawn it there, beside the broker's raw one-way
// hops between two plain connections carrying a message of the object's size,
// on a topic and on a queue;
// and a combat turn passed on A until B has drawn the ring of the new turn.
// Both run in turn within every iteration, so their ratio ("drawn/hop")
// holds however the machine's load changes during the run.
//
// A (the referee) and B (a player) are real client programs: children of this
// program, each a main frame that logged on and joined the game, driven by
// line commands (DurodIve/app/tests/support). A's child moves the token
// through its page's live work queue, as the end of a drag does, and tells
// when it began; B's child tells when its window first held the token at the
// new place and when the first paint that drew it there ended. The times are
// CLOCK_MONOTONIC, which the processes of one machine share, so each is taken
// where it happens. The iteration's time is A's start until B's paint; on
// the way, A tells when it had handed the update to the messaging library
// ("sent_us"), a plain replica of the object list on this program's
// connection when the stand-in's part was done ("listed_us"), and B's window
// when it held the token ("held_us").
//
// Needs an X display (DISPLAY; scripts/xvfb starts one). The broker comes
// from TT_BENCH_BROKER_URL, or is started for the run with scripts/broker;
// the stand-in serves a deployment's names there, as the clients use them.
#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <cms/cms.h>
#include <wx/log.h>

#include "BenchClients.h"
#include "BenchEnvironment.h"
#include "BenchGame.h"
#include "DurodIve/app/tests/GuiTestSupport.h"
#include "DurodIve/app/tests/support/ClientProcess.h"
#include "DurodIve/app/tests/support/GameClient.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/TTID.h"

namespace {

const char* const kChildCase = "DurodIveLiveBench.DISABLED_Client";
constexpr int kWaitMs = 20000;
// The map: 8 x 6 cells of 70 pixels, all revealed, centred in the frames'
// pages, which show at least its inner cells, where the token goes.
constexpr int kCell = 70;
constexpr int kColumns = 8;
constexpr int kRows = 6;
constexpr int kWarmUp = 5;
constexpr int64_t kLeadNs = 5000000;  // how long after B was told to wait A moves

// A child's side: serves the benchmark's commands until told to quit.
TEST(DurodIveLiveBench, DISABLED_Client)
{
    if (!ServeBenchClient())
        GTEST_SKIP() << "runs only as a child of the benchmark";
}

int64_t MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

BenchEnvironment& Env()
{
    static BenchEnvironment env("/tmp/tt-bench-durodive-live-");
    return env;
}

// A plain replica of the durodive's object list on this program's
// connection: when the token's row first named the watched place, the
// stand-in's part of the way done.
class ListedWatch : public NetListReceive
{
  public:
    ListedWatch() : NetListReceive("OBJECT_ID") {}
    std::string GetName() const override { return "bench object list"; }
    void OnItemAdded(const NetMsg& item) override { Seen(item); }
    void OnItemChanged(const NetMsg& item, const NetMsg&) override { Seen(item); }
    void Watch(const std::string& token, int x, int y)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_token = token;
        m_x = x;
        m_y = y;
        m_listed = 0;
    }
    // When the row named the place; 0 when it did not in time.
    int64_t WaitListed()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return m_listed != 0; });
        return m_listed;
    }

  private:
    void Seen(const NetMsg& item)
    {
        const int64_t now = MonotonicNs();
        int32_t x = 0;
        int32_t y = 0;
        (void)item.getI32("LOCATION_X", x);
        (void)item.getI32("LOCATION_Y", y);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_listed != 0 || item.getValueText("OBJECT_ID", "") != m_token || x != m_x || y != m_y)
            return;
        m_listed = now;
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_token;
    int m_x = 0;
    int m_y = 0;
    int64_t m_listed = 0;
};

// The game with its durodive, and the two client programs in it.
struct LiveSession
{
    BenchGame game;
    std::string durodive;
    std::string token;
    std::string playerToken;  // B's, once the combat began
    std::unique_ptr<ClientProcess> a;
    std::unique_ptr<ClientProcess> b;
    std::string error;  // empty when ready

    void Close()
    {
        if (a)
            a->Quit();
        if (b)
            b->Quit();
        a.reset();
        b.reset();
        game.Close();
    }
};

// The referee's durodive of kColumns x kRows cells, every half cell
// revealed, with its object list started.
bool AddDurodIve(LiveSession& s, const std::string& image)
{
    BenchPlayer& referee = s.game.a;
    NetMsg add = BenchTexts({{"GAME_ID", s.game.id},
                             {"DURODIVE_ID", s.durodive},
                             {"IMAGE_ID", image},
                             {"LABEL", "Bench map"}});
    add.addBool("GAME_MASTER", true);
    add.addBool("HAS_MASK", true);
    add.addBool("IS_HEXAGONAL", false);
    for (const char* field : {"GRID_OFFSET_X", "GRID_OFFSET_Y", "IMAGE_ORIGIN_X", "IMAGE_ORIGIN_Y"})
        add.addI32(field, 0);
    add.addI32("GRID_SIZE_X", kCell);
    add.addI32("GRID_SIZE_Y", kCell);
    add.addI32("MAP_SIZE_X", kColumns);
    add.addI32("MAP_SIZE_Y", kRows);
    add.addBool("ACTIVE", true);
    const std::vector<uint8_t> revealed(size_t(2 * kRows * ((2 * kColumns + 7) / 8)), 0xFF);
    add.addOpaque("MASK_DATA", revealed.data(), uint32_t(revealed.size()));
    NetMsg added;
    if (referee.manager.SendWait(s.game.id + ".SERVICE.DURODIVE.ADD", add, added, kWaitMs) != 0)
        return false;
    // Its reply has no body, as it should.
    wxLogNull quiet;
    NetMsg started;
    return referee.manager.SendWait(
               s.game.id + ".SERVICE.NETLIST.START_DYNAMIC",
               BenchTexts(
                   {{"TABLE_NAME", added.getValueText("TABLE_NAME", "")}, {"GAME_ID", s.game.id}}),
               started, kWaitMs) == 0;
}

void MakeSession(LiveSession& s)
{
    if (!std::getenv("DISPLAY")) {
        s.error = "no display: run under an X server (scripts/xvfb)";
        return;
    }
    MakeBenchGame(Env(), "", TT_RULES_DIR, "live", s.game);
    if (!s.game.error.empty()) {
        s.error = s.game.error;
        return;
    }
    s.durodive = TTID::Generate().str();
    s.token = TTID::Generate().str();
    const std::string image = TTID::Generate().str();
    if (!AddDurodIve(s, image)) {
        s.error = "the durodive was not added";
        return;
    }
    // Each child logs on and joins; the frames lie side by side, and each
    // shows the durodive's page over the map picture of its store.
    const std::string page = s.durodive + " " + image + " " + std::to_string(kColumns * kCell) +
                             " " + std::to_string(kRows * kCell);
    struct Seat
    {
        std::unique_ptr<ClientProcess>& client;
        const char* role;
        const char* user;
        int x;
    };
    for (const Seat& seat :
         {Seat{s.a, "A", "live_referee", 0}, Seat{s.b, "B", "live_player", 640}}) {
        seat.client = std::make_unique<ClientProcess>(seat.role, kChildCase);
        if (!Ask(*seat.client, "logon " + Env().Url() + " " + seat.user + " Secret99", s.error) ||
            !Ask(*seat.client,
                 "join " + s.game.id + " " + s.game.a.id + " " + std::to_string(seat.x) + " 0 " +
                     seat.user,
                 s.error) ||
            !Ask(*seat.client, "bench-image " + page, s.error))
            return;
    }
    const std::string first =
        s.durodive + " " + s.token + " " + std::to_string(kCell) + " " + std::to_string(kCell);
    if (!Ask(*s.a, "bench-place " + first, s.error) || !Ask(*s.a, "bench-holds " + first, s.error))
        return;
    Ask(*s.b, "bench-holds " + first, s.error);
}

LiveSession& TheSession()
{
    static LiveSession session;
    static bool made = false;
    if (!made) {
        made = true;
        MakeSession(session);
    }
    return session;
}

// The n-th place of the token's round: along the rows of the inner cells,
// never the place before.
std::pair<int, int> Place(long n)
{
    const int columns = kColumns - 2;
    const long cell = 1 + n % (columns * (kRows - 2));
    return {int(kCell * (1 + cell % columns)), int(kCell * (1 + cell / columns % (kRows - 2)))};
}

void BM_MoveUntilDrawnVsRawHop(benchmark::State& state)
{
    LiveSession& s = TheSession();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    // The raw hops: from this program's connection to B's parent-side one,
    // on destinations of the benchmarks' own names. The move takes one of
    // each kind: A's request to the stand-in's queue, the object list's
    // topic to B.
    cms::Connection* other = s.game.b.connection.get();
    BenchRawHop hop(*Env().Connection(), *other, "BENCH.DURODIVE.HOP." + s.game.id,
                    BenchRawHop::Kind::Topic);
    BenchRawHop queueHop(*Env().Connection(), *other, "BENCH.DURODIVE.QHOP." + s.game.id,
                         BenchRawHop::Kind::Queue);
    ListedWatch listed;
    if (!listed.Start(Env().Connection(), s.game.id + ".LIST." + s.durodive + ".OBJECTS")) {
        state.SkipWithError("the object list's replica did not start");
        return;
    }

    std::vector<double> sentUs;
    std::vector<double> listedUs;
    std::vector<double> heldUs;
    std::vector<double> drawnUs;
    std::vector<double> hopUs;
    std::vector<double> queueHopUs;
    long moves = 0;
    long late = 0;  // B entered its wait only after A's move began
    std::string error;
    auto once = [&](bool timed) {
        const auto [x, y] = Place(++moves);
        const std::string to =
            s.durodive + " " + s.token + " " + std::to_string(x) + " " + std::to_string(y);
        listed.Watch(s.token, x, y);
        // B waits in its own event loop before A moves: A begins a few
        // milliseconds after B was told to wait (B reads its commands
        // every 2 ms).
        std::vector<std::string> moved;
        if (!Ask(*s.b, "bench-watch " + to, error) || !s.b->Send("bench-drawn") ||
            !Ask(*s.a, "bench-move " + to + " " + std::to_string(MonotonicNs() + kLeadNs), moved,
                 error) ||
            moved.empty())
            return false;
        const ClientReply drawn = s.b->Answer("bench-drawn", kWaitMs);
        long long start = 0;
        long long handed = 0;
        long long bytes = 0;
        long long entered = 0;
        long long held = 0;
        long long painted = 0;
        if (!drawn.ok ||
            std::sscanf(moved[0].c_str(), "%lld %lld %lld", &start, &handed, &bytes) != 3 ||
            std::sscanf(drawn.First().c_str(), "%lld %lld %lld", &entered, &held, &painted) != 3) {
            error = "bench-drawn: " + drawn.error;
            return false;
        }
        const int64_t inList = listed.WaitListed();
        if (inList == 0) {
            error = "the object list did not change";
            return false;
        }
        const double hopped = hop.Once(size_t(bytes), kWaitMs);
        const double queueHopped = queueHop.Once(size_t(bytes), kWaitMs);
        if (hopped < 0 || queueHopped < 0) {
            error = "a raw hop did not arrive";
            return false;
        }
        if (timed) {
            sentUs.push_back(double(handed - start) / 1000);
            listedUs.push_back(double(inList - start) / 1000);
            heldUs.push_back(double(held - start) / 1000);
            drawnUs.push_back(double(painted - start) / 1000);
            hopUs.push_back(hopped);
            queueHopUs.push_back(queueHopped);
            late += entered > start ? 1 : 0;
            state.SetIterationTime(double(painted - start) / 1e9);
        }
        return true;
    };
    for (int i = 0; i < kWarmUp; ++i)
        if (!once(false)) {
            state.SkipWithError(error.c_str());
            return;
        }
    for (auto _ : state)
        if (!once(true)) {
            state.SkipWithError(error.c_str());
            break;
        }
    listed.Stop();
    if (drawnUs.empty())
        return;

    const double n = double(drawnUs.size());
    double sentSum = 0, listedSum = 0, heldSum = 0, drawnSum = 0, hopSum = 0, queueHopSum = 0;
    for (size_t i = 0; i < drawnUs.size(); ++i) {
        sentSum += sentUs[i];
        listedSum += listedUs[i];
        heldSum += heldUs[i];
        drawnSum += drawnUs[i];
        hopSum += hopUs[i];
        queueHopSum += queueHopUs[i];
    }
    state.counters["sent_us"] = sentSum / n;
    state.counters["listed_us"] = listedSum / n;
    state.counters["held_us"] = heldSum / n;
    state.counters["drawn_us"] = drawnSum / n;
    state.counters["hop_us"] = hopSum / n;
    state.counters["qhop_us"] = queueHopSum / n;
    const double drawnPerHop = RatiosToHops(drawnSum, hopSum, queueHopSum).perHop;
    // The move takes two raw hops: A to the stand-in, the stand-in's list to B.
    // Against two topic hops, and against the hops it takes: a queue's and a
    // topic's.
    const BenchHopRatios heldRatios = RatiosToHops(heldSum, hopSum, queueHopSum);
    state.counters["drawn/hop"] = drawnPerHop;
    state.counters["held/hop"] = heldRatios.perHop;
    state.counters["held/2hops"] = heldRatios.per2Hops;
    state.counters["held/qhop+hop"] = heldRatios.perTaken;
    // The same by pairs: each move against the raw hops taken right after
    // it, the median of those ratios (a slow hop or move weighs no more
    // than any other).
    std::vector<double> pairs;
    std::vector<double> takenPairs;
    for (size_t i = 0; i < heldUs.size(); ++i)
        if (hopUs[i] > 0) {
            pairs.push_back(heldUs[i] / (2 * hopUs[i]));
            takenPairs.push_back(heldUs[i] / (queueHopUs[i] + hopUs[i]));
        }
    const double pairMedian = pairs.empty() ? 0 : Median(pairs);
    const double takenMedian = takenPairs.empty() ? 0 : Median(takenPairs);
    state.counters["held/2hops_median"] = pairMedian;
    state.counters["held/qhop+hop_median"] = takenMedian;
    state.counters["late"] = double(late);
    std::printf(
        "%zu moves: sent by A after %.0f us (median %.0f), in the object list after %.0f us "
        "(median %.0f), held by B after %.0f us "
        "(median %.0f), drawn after %.0f us (median %.0f, max %.0f); raw one-way hop %.0f us "
        "(median %.0f), on a queue %.0f us (median %.0f); drawn/hop %.1f, held/hop %.1f, "
        "held/2hops %.2f (median by pairs %.2f), held/qhop+hop %.2f (median by pairs %.2f); "
        "%ld moves came before B waited\n",
        drawnUs.size(), sentSum / n, Median(sentUs), listedSum / n, Median(listedUs), heldSum / n,
        Median(heldUs), drawnSum / n, Median(drawnUs),
        *std::max_element(drawnUs.begin(), drawnUs.end()), hopSum / n, Median(hopUs),
        queueHopSum / n, Median(queueHopUs), drawnPerHop, heldRatios.perHop, heldRatios.per2Hops,
        pairMedian, heldRatios.perTaken, takenMedian, late);
}
BENCHMARK(BM_MoveUntilDrawnVsRawHop)->Unit(benchmark::kMillisecond)->UseManualTime();

// The combat on the same table: A (the referee) with initiative 15 and B with
// 10, each with a token on the map. An iteration is one Next Player given on
// A until B's window has drawn the ring of the token whose turn it now is,
// A's and B's in turn; the data dictionary's 250 ms batch is part of the way.
bool BeginCombat(LiveSession& s, std::string& error)
{
    const std::string mine = TTID::Generate().str();
    const std::string place =
        s.durodive + " " + mine + " " + std::to_string(3 * kCell) + " " + std::to_string(2 * kCell);
    if (!Ask(*s.b, "bench-place " + place, error) || !Ask(*s.a, "bench-holds " + place, error))
        return false;
    s.playerToken = mine;
    const std::string status = s.game.id + ".SERVICE.COMBAT_STATUS";
    // Its replies have no body, as they should.
    wxLogNull quiet;
    for (BenchPlayer* player : {&s.game.a, &s.game.b}) {
        NetMsg initiative = BenchTexts({{"PLAYER_ID", player->id}});
        initiative.addI32("INITIATIVE", player == &s.game.a ? 15 : 10);
        NetMsg reply;
        if (player->manager.SendWait(status, initiative, reply, kWaitMs) != 0) {
            error = "an initiative was refused";
            return false;
        }
    }
    NetMsg begin = BenchTexts({{"PLAYER_ID", s.game.a.id}});
    begin.addBool("BEGIN", true);
    NetMsg reply;
    if (s.game.a.manager.SendWait(status, begin, reply, kWaitMs) != 0) {
        error = "the combat did not begin";
        return false;
    }
    return true;
}

void BM_NextTurnUntilRingDrawn(benchmark::State& state)
{
    LiveSession& s = TheSession();
    std::string error = s.error;
    if (error.empty() && s.playerToken.empty())
        BeginCombat(s, error);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<double> heldUs;
    std::vector<double> drawnUs;
    long turns = 0;
    auto once = [&](bool timed) {
        // The first Next gives A the turn, each later one the other.
        const std::string& ringed = turns++ % 2 == 0 ? s.token : s.playerToken;
        std::vector<std::string> next;
        if (!Ask(*s.b, "bench-ring-watch " + s.durodive + " " + ringed, error) ||
            !s.b->Send("bench-drawn") ||
            !Ask(*s.a, "bench-next " + std::to_string(MonotonicNs() + kLeadNs), next, error) ||
            next.empty())
            return false;
        const ClientReply drawn = s.b->Answer("bench-drawn", kWaitMs);
        long long start = 0;
        long long entered = 0;
        long long held = 0;
        long long painted = 0;
        if (!drawn.ok || std::sscanf(next[0].c_str(), "%lld", &start) != 1 ||
            std::sscanf(drawn.First().c_str(), "%lld %lld %lld", &entered, &held, &painted) != 3) {
            error = "bench-drawn: " + drawn.error;
            return false;
        }
        if (timed) {
            heldUs.push_back(double(held - start) / 1000);
            drawnUs.push_back(double(painted - start) / 1000);
            state.SetIterationTime(double(painted - start) / 1e9);
        }
        return true;
    };
    for (int i = 0; i < 2; ++i)
        if (!once(false)) {
            state.SkipWithError(error.c_str());
            return;
        }
    for (auto _ : state)
        if (!once(true)) {
            state.SkipWithError(error.c_str());
            break;
        }
    if (drawnUs.empty())
        return;
    state.counters["ringed_us"] = Median(heldUs);
    state.counters["drawn_us"] = Median(drawnUs);
    std::printf(
        "%zu turns: ringed on B after %.0f us (median), drawn after %.0f us (median, max "
        "%.0f)\n",
        drawnUs.size(), Median(heldUs), Median(drawnUs),
        *std::max_element(drawnUs.begin(), drawnUs.end()));
}
BENCHMARK(BM_NextTurnUntilRingDrawn)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv)
{
    // The children are this program too: each runs the client case.
    if (ClientChannel::FromEnvironment())
        return guitest::RunGuiTests(argc, argv);
    return RunToolkitBenchmarks(argc, argv, [] {
        TheSession().Close();
        Env().Stop();
    });
}
