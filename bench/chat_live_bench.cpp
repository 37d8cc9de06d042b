// A chat line typed into client A's chat panel, and an attack rolled by A's
// sheet, until client B's chat list has drawn it, beside the broker's raw
// one-way hop between two plain connections carrying a message of the row's
// size. Both run in turn within every iteration, so their ratio
// ("drawn/hop") holds however the machine's load changes during the run.
//
// A (the referee) and B (a player) are real client programs: children of this
// program, each a main frame that logged on and joined the game, driven by
// line commands (DurodIve/app/tests/support). A's child types the line into
// its chat entry and presses Enter, and tells when it began; B's child tells
// when the first paint of its chat list with the line in its last row ended.
// The times are CLOCK_MONOTONIC, which the processes of one machine share,
// so each is taken where it happens. The line goes through the chat service
// and the game's chat list, and shows after the chat panel's paced refresh.
//
// Needs an X display (DISPLAY; scripts/xvfb starts one). The broker comes
// from TT_BENCH_BROKER_URL, or is started for the run with scripts/broker;
// the stand-in serves a deployment's names there, as the clients use them.
#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <cms/cms.h>

#include "BenchClients.h"
#include "BenchEnvironment.h"
#include "BenchGame.h"
#include "DurodIve/app/tests/GuiTestSupport.h"
#include "DurodIve/app/tests/support/ClientProcess.h"
#include "DurodIve/app/tests/support/GameClient.h"
#include "TtGameLib/TTID.h"

namespace {

const char* const kChildCase = "ChatLiveBench.DISABLED_Client";
constexpr int kWaitMs = 20000;
constexpr int kWarmUp = 5;
constexpr int64_t kLeadNs = 5000000;  // how long after B was told to wait A types

// A child's side: serves the benchmark's commands until told to quit.
TEST(ChatLiveBench, DISABLED_Client)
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
    static BenchEnvironment env("/tmp/tt-bench-chat-live-");
    return env;
}

// The game and the two client programs in it.
struct ChatSession
{
    BenchGame game;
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

void MakeSession(ChatSession& s)
{
    if (!std::getenv("DISPLAY")) {
        s.error = "no display: run under an X server (scripts/xvfb)";
        return;
    }
    MakeBenchGame(Env(), "", TT_RULES_DIR, "chat", s.game);
    if (!s.game.error.empty()) {
        s.error = s.game.error;
        return;
    }
    struct Seat
    {
        std::unique_ptr<ClientProcess>& client;
        const char* role;
        const char* user;
        int x;
    };
    for (const Seat& seat :
         {Seat{s.a, "A", "chat_referee", 0}, Seat{s.b, "B", "chat_player", 640}}) {
        seat.client = std::make_unique<ClientProcess>(seat.role, kChildCase);
        if (!Ask(*seat.client, "logon " + Env().Url() + " " + seat.user + " Secret99", s.error) ||
            !Ask(*seat.client,
                 "join " + s.game.id + " " + s.game.a.id + " " + std::to_string(seat.x) + " 0 " +
                     seat.user,
                 s.error))
            return;
    }
}

ChatSession& TheSession()
{
    static ChatSession session;
    static bool made = false;
    if (!made) {
        made = true;
        MakeSession(session);
    }
    return session;
}

// One round: the text B's chat list is watched for, and the command that
// makes A send it, not before the given time.
struct Round
{
    std::string watched;
    std::string command;
};
using RoundMaker = std::function<Round(long n, int64_t notBefore)>;

// Rounds of what makeRound asks of A until B's chat list has drawn it, each
// beside a raw hop on its own topic; what names the rows in the summary.
void UntilDrawnVsRawHop(benchmark::State& state, const RoundMaker& makeRound, const char* what)
{
    ChatSession& s = TheSession();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    BenchRawHop hop(*Env().Connection(), *s.game.b.connection,
                    "BENCH.CHAT.HOP." + std::string(what) + "." + s.game.id,
                    BenchRawHop::Kind::Topic);

    std::vector<double> drawnUs;
    std::vector<double> hopUs;
    long lines = 0;
    long late = 0;  // B entered its wait only after A began typing
    std::string error;
    auto once = [&](bool timed) {
        const Round round = makeRound(++lines, MonotonicNs() + kLeadNs);
        std::vector<std::string> typed;
        if (!Ask(*s.b, "bench-chat-watch " + round.watched, error) ||
            !s.b->Send("bench-chat-drawn") || !Ask(*s.a, round.command, typed, error) ||
            typed.empty())
            return false;
        const ClientReply drawn = s.b->Answer("bench-chat-drawn", kWaitMs);
        long long start = 0, bytes = 0, entered = 0, painted = 0;
        if (!drawn.ok || std::sscanf(typed[0].c_str(), "%lld %lld", &start, &bytes) != 2 ||
            std::sscanf(drawn.First().c_str(), "%lld %lld", &entered, &painted) != 2) {
            error = "bench-chat-drawn: " + drawn.error;
            return false;
        }
        const double hopped = hop.Once(size_t(bytes), kWaitMs);
        if (hopped < 0) {
            error = "a raw hop did not arrive";
            return false;
        }
        if (timed) {
            drawnUs.push_back(double(painted - start) / 1000);
            hopUs.push_back(hopped);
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
    if (drawnUs.empty())
        return;
    double drawnSum = 0, hopSum = 0;
    for (size_t i = 0; i < drawnUs.size(); ++i) {
        drawnSum += drawnUs[i];
        hopSum += hopUs[i];
    }
    const double n = double(drawnUs.size());
    state.counters["drawn_us"] = drawnSum / n;
    state.counters["hop_us"] = hopSum / n;
    state.counters["drawn/hop"] = hopSum > 0 ? drawnSum / hopSum : 0;
    state.counters["late"] = double(late);
    std::printf(
        "%zu %s: drawn in B's chat after %.0f us (median %.0f, max %.0f); raw one-way hop "
        "%.0f us (median %.0f); drawn/hop %.1f; %ld came before B waited\n",
        drawnUs.size(), what, drawnSum / n, Median(drawnUs),
        *std::max_element(drawnUs.begin(), drawnUs.end()), hopSum / n, Median(hopUs),
        hopSum > 0 ? drawnSum / hopSum : 0, late);
}

void BM_ChatLineUntilDrawnVsRawHop(benchmark::State& state)
{
    UntilDrawnVsRawHop(
        state,
        [](long n, int64_t notBefore) {
            const std::string text = "bench line " + std::to_string(n);
            return Round{text, "bench-chat-type " + std::to_string(notBefore) + " " + text};
        },
        "lines");
}
BENCHMARK(BM_ChatLineUntilDrawnVsRawHop)->Unit(benchmark::kMillisecond)->UseManualTime();

// An attack that A's sheet rolls: evaluated, posted as an attack row, and
// drawn in B's chat with its die.
void BM_AttackUntilDrawnVsRawHop(benchmark::State& state)
{
    UntilDrawnVsRawHop(
        state,
        [](long n, int64_t notBefore) {
            const std::string name = "Blade" + std::to_string(n);
            return Round{name + " attack",
                         "bench-attack-roll " + std::to_string(notBefore) + " " + name};
        },
        "attacks");
}
BENCHMARK(BM_AttackUntilDrawnVsRawHop)->Unit(benchmark::kMillisecond)->UseManualTime();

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
