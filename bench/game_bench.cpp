// A data-dictionary value set by one client of a game until the other
// client's replica of the list holds it (the request, the stand-in's checks,
// store and list batch, the list topic), beside the broker's raw one-way hop
// between two connections of this machine carrying a message of the same
// size, on a topic and on a queue. They run in turn within every iteration,
// so their ratio ("set/hop") holds however the machine's load changes during
// the run. The set takes two hops (A to the stand-in's queue, the stand-in's
// list to B): "set/2hops" is its ratio to two topic hops and "set/qhop+hop"
// to a queue's and a topic's, whose goal is at most 2.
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
#include "BenchGame.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/NetSender.h"
#include "TtGameLib/NetServer.h"
#include "TtGameLib/NetTimeouts.h"
#include "TtGameLib/TTID.h"

namespace {

const char* const kPrefix = "BENCH.GAME.";
constexpr int kWaitMs = kRequestTimeoutMs;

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

BenchGame& TheGame()
{
    static BenchGame game;
    static bool made = false;
    if (!made) {
        made = true;
        MakeBenchGame(Env(), kPrefix, TT_RULES_DIR, "bench", game);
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
    BenchGame& game = TheGame();
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    // B's own connection, as another client on this machine has.
    cms::Connection* other = game.b.connection.get();
    WatchedList replica(game.a.id + "bench_value");
    if (!replica.Start(other, Queue(game.id + ".LIST.DATA_DICTIONARY"))) {
        state.SkipWithError("the replica could not start");
        return;
    }
    // A's set sender; its replies are queued to a handler that drops them.
    wxEvtHandler replies;
    NetSenderEvt* set = game.a.manager.CreateSenderEvt(
        &replies, Queue(game.id + ".SERVICE.DATA_DICTIONARY.SET"), false);

    // The raw hops: a topic and a queue of the tests' own names, a message
    // of the set request's size. The set takes one of each: the request to
    // the stand-in's queue, the list's topic to B.
    BenchRawHop hop(*Env().Connection(), *other, Queue("HOP." + game.id), BenchRawHop::Kind::Topic);
    BenchRawHop queueHop(*Env().Connection(), *other, Queue("QHOP." + game.id),
                         BenchRawHop::Kind::Queue);
    const size_t hopBytes = SetRequest(game.a.id, 1000000).length();

    int value = 0;
    double setUs = 0;
    double hopUs = 0;
    double queueHopUs = 0;
    bool failed = false;
    auto once = [&](bool timed) {
        ++value;
        const Clock::time_point start = Clock::now();
        if (set->Send(SetRequest(game.a.id, value), kWaitMs) != 0 ||
            !replica.WaitFor(std::to_string(value)))
            failed = true;
        const Clock::time_point readable = Clock::now();
        const double hopped = hop.Once(hopBytes, kWaitMs);
        const double queueHopped = queueHop.Once(hopBytes, kWaitMs);
        if (hopped < 0 || queueHopped < 0)
            failed = true;
        if (timed) {
            setUs += Micros(readable - start);
            hopUs += hopped;
            queueHopUs += queueHopped;
        }
    };
    for (int i = 0; i < 20; ++i)
        once(false);
    for (auto _ : state) {
        once(true);
        state.PauseTiming();
        // The delivery thread may be queueing a reply meanwhile: processing
        // takes the handler's lock, which dropping the pending list does not.
        replies.ProcessPendingEvents();
        state.ResumeTiming();
    }
    if (failed)
        state.SkipWithError("a set or a hop did not arrive in time");
    const double n = static_cast<double>(state.iterations());
    state.counters["set_us"] = setUs / n;
    state.counters["hop_us"] = hopUs / n;
    state.counters["qhop_us"] = queueHopUs / n;
    const BenchHopRatios ratios = RatiosToHops(setUs, hopUs, queueHopUs);
    state.counters["set/hop"] = ratios.perHop;
    state.counters["set/2hops"] = ratios.per2Hops;
    state.counters["set/qhop+hop"] = ratios.perTaken;
    std::printf(
        "Set until readable in the other replica: %.0f us; raw one-way hop: %.0f us, on a "
        "queue %.0f us; ratio %.1f, to two hops %.2f, to a queue's and a topic's %.2f\n",
        setUs / n, hopUs / n, queueHopUs / n, ratios.perHop, ratios.per2Hops, ratios.perTaken);

    replica.Stop();
    game.a.manager.DeleteAll();
    replies.ProcessPendingEvents();
}
BENCHMARK(BM_SetUntilReadableVsRawHop)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Iterations(500);

}  // namespace

int main(int argc, char** argv)
{
    return RunToolkitBenchmarks(argc, argv, [] {
        TheGame().Close();
        Env().Stop();
    });
}
