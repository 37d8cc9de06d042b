// The character sheet of a game between two client programs, in one run:
//   - a value typed into the player's sheet on A (the referee) until B's
//     copy of the sheet shows it, beside the broker's raw one-way hop between
//     two plain connections; both run in turn within every iteration, so
//     their ratio ("shown/hop") holds however the machine's load changes. The
//     value goes through the data dictionary's batched set (sent 250 ms after
//     the first change), the service and the list.
//   - the player's sheet of the shipped ruleset, holding 50 attacks, 200
//     pieces of equipment and 100 spells, opened in the game until shown,
//     beside the same sheet built from a local character file of the same
//     values (the export of the game's sheet) until shown.
//
// A and B are real client programs: children of this program, each a main
// frame that logged on and joined the game, driven by line commands
// (DurodIve/app/tests/support). Times are CLOCK_MONOTONIC, which the
// processes of one machine share. Needs an X display (DISPLAY; scripts/xvfb
// starts one). The broker comes from TT_BENCH_BROKER_URL, or is started for
// the run with scripts/broker.
#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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

namespace {

const char* const kChildCase = "SheetLiveBench.DISABLED_Client";
constexpr int kWaitMs = 20000;
constexpr int kWarmUp = 2;
constexpr int64_t kLeadNs = 5000000;  // how long after B was told to wait A types

TEST(SheetLiveBench, DISABLED_Client)
{
    if (!ServeBenchClient())
        GTEST_SKIP() << "runs only as a child of the benchmark";
}

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

BenchEnvironment& Env()
{
    static BenchEnvironment env("/tmp/tt-bench-sheet-live-");
    return env;
}

struct SheetSession
{
    BenchGame game;
    std::unique_ptr<ClientProcess> a;  // the referee
    std::unique_ptr<ClientProcess> b;  // the player, whose sheet both show
    std::string characterFile;
    std::string error;  // empty when ready

    void Close()
    {
        for (auto* client : {&a, &b}) {
            if (*client)
                (*client)->Quit();
            client->reset();
        }
        game.Close();
    }
};

void MakeSession(SheetSession& s)
{
    if (!std::getenv("DISPLAY")) {
        s.error = "no display: run under an X server (scripts/xvfb)";
        return;
    }
    MakeBenchGame(Env(), "", TT_RULES_DIR, "sheet", s.game);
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
         {Seat{s.a, "A", "sheet_referee", 0}, Seat{s.b, "B", "sheet_player", 640}}) {
        seat.client = std::make_unique<ClientProcess>(seat.role, kChildCase);
        if (!Ask(*seat.client, "logon " + Env().Url() + " " + seat.user + " Secret99", s.error) ||
            !Ask(*seat.client,
                 "join " + s.game.id + " " + s.game.a.id + " " + std::to_string(seat.x) + " 0 " +
                     seat.user,
                 s.error))
            return;
    }
    const std::string player = s.game.b.id;
    s.characterFile = Env().DataDir() + "/sheet-character.xml";
    if (!Ask(*s.b, "bench-sheet-fill " + player + " 50 200 100", s.error) ||
        !Ask(*s.b, "sheet-open " + player, s.error) ||
        !Ask(*s.b, "export " + s.characterFile, s.error) ||
        !Ask(*s.a, "sheet-open " + player, s.error))
        return;
}

SheetSession& TheSession()
{
    static SheetSession session;
    static bool made = false;
    if (!made) {
        made = true;
        MakeSession(session);
    }
    return session;
}

double Mean(const std::vector<double>& values)
{
    double sum = 0;
    for (double v : values)
        sum += v;
    return values.empty() ? 0 : sum / double(values.size());
}

// The warm-up rounds, then one timed round per iteration; the first failure
// ends the run with error.
void RunTimed(benchmark::State& state, const std::function<bool(bool timed)>& once,
              const std::string& error)
{
    for (int i = 0; i < kWarmUp; ++i)
        if (!once(false)) {
            state.SkipWithError(error.c_str());
            return;
        }
    for (auto _ : state)
        if (!once(true)) {
            state.SkipWithError(error.c_str());
            return;
        }
}

void BM_SheetValueTypedUntilShownVsRawHop(benchmark::State& state)
{
    SheetSession& s = TheSession();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    const std::string player = s.game.b.id;
    BenchRawHop hop(*Env().Connection(), *s.game.b.connection, "BENCH.SHEET.HOP." + s.game.id,
                    BenchRawHop::Kind::Topic);

    std::vector<double> shownUs, hopUs;
    long values = 0;
    std::string error;
    auto once = [&](bool timed) {
        const std::string text = "v" + std::to_string(++values);
        std::vector<std::string> typed;
        const std::string watch = "bench-sheet-shown " + player + " origin " + text;
        if (!s.b->Send(watch) ||
            !Ask(*s.a,
                 "bench-sheet-type " + std::to_string(NowNs() + kLeadNs) + " " + player +
                     " origin " + text,
                 typed, error) ||
            typed.empty())
            return false;
        const ClientReply shown = s.b->Answer(watch, kWaitMs);
        long long start = 0, entered = 0, seen = 0;
        if (!shown.ok || std::sscanf(typed[0].c_str(), "%lld", &start) != 1 ||
            std::sscanf(shown.First().c_str(), "%lld %lld", &entered, &seen) != 2) {
            error = "bench-sheet-shown: " + shown.error;
            return false;
        }
        // A data-dictionary update of the value's size.
        const double hopped = hop.Once(160 + text.size(), kWaitMs);
        if (hopped < 0) {
            error = "a raw hop did not arrive";
            return false;
        }
        if (timed) {
            shownUs.push_back(double(seen - start) / 1000);
            hopUs.push_back(hopped);
            state.SetIterationTime(double(seen - start) / 1e9);
        }
        return true;
    };
    RunTimed(state, once, error);
    if (shownUs.empty())
        return;
    const double shown = Mean(shownUs), raw = Mean(hopUs);
    state.counters["shown_us"] = shown;
    state.counters["hop_us"] = raw;
    state.counters["shown/hop"] = raw > 0 ? shown / raw : 0;
    std::printf(
        "%zu values: shown in B's sheet after %.0f us (median %.0f); raw one-way hop %.0f "
        "us (median %.0f); shown/hop %.1f\n",
        shownUs.size(), shown, Median(shownUs), raw, Median(hopUs), raw > 0 ? shown / raw : 0);
}
BENCHMARK(BM_SheetValueTypedUntilShownVsRawHop)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

void BM_SheetOpenedInGameVsLocalFile(benchmark::State& state)
{
    SheetSession& s = TheSession();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    const std::string player = s.game.b.id;
    std::vector<double> gameMs, localMs;
    std::string error;
    auto once = [&](bool timed) {
        std::vector<std::string> game, local;
        if (!Ask(*s.b, "bench-sheet-open " + player, game, error) || game.empty() ||
            !Ask(*s.b, "bench-sheet-local " + player + " " + s.characterFile, local, error) ||
            local.empty())
            return false;
        if (timed) {
            gameMs.push_back(std::stod(game[0]) / 1e6);
            localMs.push_back(std::stod(local[0]) / 1e6);
            state.SetIterationTime(std::stod(game[0]) / 1e9);
        }
        return true;
    };
    RunTimed(state, once, error);
    if (gameMs.empty())
        return;
    const double game = Mean(gameMs), local = Mean(localMs);
    state.counters["game_ms"] = game;
    state.counters["local_ms"] = local;
    state.counters["game/local"] = local > 0 ? game / local : 0;
    std::printf(
        "%zu opens of a sheet with 50 attacks, 200 items and 100 spells: in the game "
        "%.1f ms (median %.1f), from a local file %.1f ms (median %.1f); game/local %.2f\n",
        gameMs.size(), game, Median(gameMs), local, Median(localMs), local > 0 ? game / local : 0);
}
BENCHMARK(BM_SheetOpenedInGameVsLocalFile)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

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
