// The lobby services of the stand-in under load: the game directory of a
// player in 50 games, asked by 10 clients at once, beside the version
// request in the same run (the request/reply envelope alone, the floor of
// every lobby request). Each reports requests per second and the 99th
// percentile latency; the run ends with the ratio of the two.
//
// The broker comes from TT_BENCH_BROKER_URL, or is started for the run with
// scripts/broker; the stand-in runs as a process with its own database.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <cms/cms.h>
#include <wx/log.h>

#include "BenchEnvironment.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/NetServer.h"
#include "TtGameLib/NetTimeouts.h"
#include "TtGameLib/TTID.h"

namespace {

// An iteration sends kClients * kRequestsPerClient = 1000 requests. With the 10 iterations both
// benchmarks ask for, each percentile is taken from 10000 samples.
constexpr int kClients = 10;
constexpr int kGames = 50;
constexpr int kRequestsPerClient = 100;  // per benchmark iteration
const char* const kPrefix = "BENCH.LOBBY.";

// The run's broker, stand-in and connection, and the player in 50 games.
BenchEnvironment& Env()
{
    // Built on the first call and then shared by both benchmarks, the setup and the final report,
    // so they all use one connection and one data directory.
    static BenchEnvironment env("/tmp/tt-bench-lobby-");
    return env;
}
std::string g_token;  // the session of the player in 50 games
std::string g_playerId;
std::string g_setupError;

std::string Queue(const char* name)
{
    return std::string(kPrefix) + name;
}

std::string MailedCode(const std::string& playerId)
{
    // The path must stay the same as the --database argument in StartEnvironment, since the code
    // is looked up in the database the running process writes.
    return BenchMailedCode(Env().DataDir() + "/lobby.db", playerId);
}

// The player, confirmed and logged on, referee of 50 games.
bool MakePlayer()
{
    // Replies without a body (CONFIRM, NEW) are what they should be here.
    wxLogNull quiet;
    // The steps depend on each other: ADD yields the id, the id finds the mailed code, CONFIRM
    // needs both, and LOGON yields the token. The results of SendWait are not looked at; the token
    // and the final game count decide whether the setup worked.
    NetServer setup;
    setup.SetConnection(Env().Connection());
    NetMsg added;
    setup.SendWait(Queue("LOBBY.SERVICE.PLAYER.ADD"),
                   BenchTexts({{"USERNAME", "bench_player"},
                               {"PASSWORD", "Secret99"},
                               {"EMAIL_ADDRESS", "bench@example.org"},
                               {"PLAYER_NAME", "Bench Player"},
                               {"LOCATION", "Loop"}}),
                   added, kRequestTimeoutMs);
    g_playerId = added.getValueText("PLAYER_ID", "");
    NetMsg ignored;
    setup.SendWait(
        Queue("LOBBY.SERVICE.PLAYER.CONFIRM"),
        BenchTexts({{"PLAYER_ID", g_playerId}, {"VERIFICATION_CODE", MailedCode(g_playerId)}}),
        ignored, kRequestTimeoutMs);
    NetMsg logon;
    setup.SendWait(Queue("LOBBY.SERVICE.PLAYER.LOGON"),
                   BenchTexts({{"USERNAME", "bench_player"}, {"PASSWORD", "Secret99"}}), logon,
                   kRequestTimeoutMs);
    g_token = logon.getValueText("SESSION_TOKEN", "");
    if (g_token.empty())
        return false;
    // Set before the games are made, so that the requests below go out with the player's session.
    setup.SetSessionToken(g_token);
    for (int i = 0; i < kGames; ++i) {
        const std::string label = "Campaign number " + std::to_string(i + 1);
        NetMsg game = BenchTexts({{"GAME_ID", TTID::Generate().str()},
                                  {"REFEREE_ID", g_playerId},
                                  {"LABEL", label},
                                  {"GAME_DESCRIPTION", "The long road through " + label + "."},
                                  {"RULE_SYSTEM_ID", "Sample"},
                                  {"IMAGE_ID", "icon-sword"}});
        NetMsg reply;
        setup.SendWait(Queue("LOBBY.SERVICE.GAME.NEW"), game, reply, kRequestTimeoutMs);
    }
    NetMsg directory;
    setup.SendWait(Queue("LOBBY.SERVICE.GAME.DIRECTORY"), BenchTexts({{"PLAYER_ID", g_playerId}}),
                   directory, kRequestTimeoutMs);
    // Stays 0 if the reply has no COUNT, which then fails the comparison with kGames.
    int32_t count = 0;
    (void)directory.getI32("COUNT", count);
    setup.DeleteAll();
    // An exact match, so a directory with 49 or 51 games is refused and the measured reply has the
    // intended size.
    return count == kGames;
}

bool StartEnvironment()
{
    // Both benchmarks come through here, and the directory one does so twice, but the player is
    // made once. A failed attempt leaves g_setupError set, which keeps later calls from trying
    // again.
    static bool madePlayer = false;
    if (!Env().Start(kPrefix, {"--database", Env().DataDir() + "/lobby.db", "--rules", TT_RULES_DIR,
                               "--hash-iterations", "1000", "--log-level", "4"}))
        return false;
    if (!madePlayer && g_setupError.empty()) {
        if (MakePlayer())
            madePlayer = true;
        else
            g_setupError = "the player and the games could not be made";
    }
    return madePlayer;
}

const char* EnvironmentError()
{
    // An error of the environment goes first; the setup error is used when the environment reports
    // none.
    return Env().Error().empty() ? g_setupError.c_str() : Env().Error().c_str();
}

// Requests per second and the 99th percentile, by benchmark name.
struct Result
{
    double perSecond = 0;
    double p99Ms = 0;
};
// Filled by RunClients only for a run without failures, and read by main for the ratio.
std::map<std::string, Result> g_results;

// kClients threads, each with its own endpoint manager (holding the token)
// and session, send kRequestsPerClient requests one after the other.
void RunClients(benchmark::State& state, const char* key, const char* queue, const NetMsg& request)
{
    if (!StartEnvironment()) {
        state.SkipWithError(EnvironmentError());
        return;
    }
    std::vector<std::unique_ptr<NetServer>> managers;
    // A CMS session is meant for one thread at a time, so each client gets its own while the
    // connection is shared.
    std::vector<std::unique_ptr<cms::Session>> sessions;
    for (int c = 0; c < kClients; ++c) {
        managers.push_back(std::make_unique<NetServer>());
        managers.back()->SetConnection(Env().Connection());
        managers.back()->SetSessionToken(g_token);
        sessions.push_back(Env().Connection()->createSession(cms::Session::DUPS_OK_ACKNOWLEDGE));
    }
    const std::string name = Queue(queue);
    std::vector<double> latencies;
    double seconds = 0;
    int64_t requests = 0;
    // Atomic because all client threads count into it. The latencies need no lock, as each thread
    // appends only to its own vector in perClient.
    std::atomic<int> failures{0};
    for (auto _ : state) {
        std::vector<std::vector<double>> perClient(kClients);
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> threads;
        for (int c = 0; c < kClients; ++c) {
            // The index is captured by value because the loop changes it while threads run. The
            // rest is captured by reference and outlives the threads, which are joined within the
            // same iteration.
            threads.emplace_back([&, c] {
                for (int i = 0; i < kRequestsPerClient; ++i) {
                    const auto sent = std::chrono::steady_clock::now();
                    NetMsg reply;
                    // A reply without fields counts as a failure too, otherwise an empty answer
                    // would pass as a fast success.
                    if (managers[c]->SendWait(name, request, reply, kRequestTimeoutMs,
                                              sessions[c].get()) != 0 ||
                        reply.getFieldCount() == 0)
                        ++failures;
                    perClient[c].push_back(std::chrono::duration<double, std::milli>(
                                               std::chrono::steady_clock::now() - sent)
                                               .count());
                }
            });
        }
        for (std::thread& t : threads)
            t.join();
        // Wall time from before the first thread starts until the last one is joined, so the
        // slowest client sets it. Merging the latencies comes afterwards and is not counted.
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Needed by UseManualTime, which takes the iteration's time from here.
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        for (const auto& l : perClient)
            latencies.insert(latencies.end(), l.begin(), l.end());
        requests += kClients * kRequestsPerClient;
    }
    for (auto& s : sessions)
        s->close();
    for (auto& m : managers)
        m->DeleteAll();
    // A single failure voids the whole run: no result is stored and main leaves out the ratio.
    if (failures.load() > 0) {
        state.SkipWithError("requests failed");
        return;
    }
    std::sort(latencies.begin(), latencies.end());
    Result result;
    result.perSecond = seconds > 0 ? static_cast<double>(requests) / seconds : 0;
    // The list is sorted, so with 10000 samples this is index 9900, with 99 samples after it. The
    // integer division keeps the index below the size for any list that is not empty.
    result.p99Ms = latencies.empty() ? 0 : latencies[latencies.size() * 99 / 100];
    g_results[key] = result;
    state.counters["req_per_s"] = result.perSecond;
    state.counters["p99_ms"] = result.p99Ms;
    state.counters["p50_ms"] = latencies.empty() ? 0 : latencies[latencies.size() / 2];
    state.SetItemsProcessed(requests);
}

void BM_VersionRequest10Clients(benchmark::State& state)
{
    NetMsg request;
    request.addI16("DUMMY", 0);
    RunClients(state, "version", "LOBBY.SERVICE.FETCH_VERSION_INFO", request);
}
BENCHMARK(BM_VersionRequest10Clients)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

void BM_Directory50Games10Clients(benchmark::State& state)
{
    // Called here although RunClients does it again: the request is built before RunClients is
    // entered, and g_playerId would still be empty if this benchmark ran alone.
    if (!StartEnvironment()) {
        state.SkipWithError(EnvironmentError());
        return;
    }
    RunClients(state, "directory", "LOBBY.SERVICE.GAME.DIRECTORY",
               BenchTexts({{"PLAYER_ID", g_playerId}}));
}
BENCHMARK(BM_Directory50Games10Clients)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunToolkitBenchmarks(argc, argv, [] {
        // Either entry is missing when its benchmark was filtered out or failed. For example, 500
        // against 2000 requests per second prints 0.25, and a p99 of 20 ms against 5 ms prints
        // 4.00.
        const auto version = g_results.find("version");
        const auto directory = g_results.find("directory");
        if (version != g_results.end() && directory != g_results.end() &&
            version->second.perSecond > 0)
            std::printf(
                "DIRECTORY / version: %.2f of the requests per second, %.2f times the p99\n",
                directory->second.perSecond / version->second.perSecond,
                version->second.p99Ms > 0 ? directory->second.p99Ms / version->second.p99Ms : 0.0);
        // Outside the condition, so the environment is stopped even when no ratio is printed.
        Env().Stop();
    });
}
