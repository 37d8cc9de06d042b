// The lobby services of the stand-in under load: the game directory of a
// player in 50 games, asked by 10 clients at once, beside the version
// request in the same run (the request/reply envelope alone, the floor of
// every lobby request). Each reports requests per second and the 99th
// percentile latency; the run ends with the ratio of the two.
//
// The broker comes from TT_BENCH_BROKER_URL, or is started for the run with
// scripts/broker; the stand-in runs as a process with its own database.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <cms/cms.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include "TtGameLib/NetMsg.h"
#include "TtGameLib/NetServer.h"
#include "TtGameLib/TTID.h"

extern char** environ;

namespace {

constexpr int kClients = 10;
constexpr int kGames = 50;
constexpr int kRequestsPerClient = 100;  // per benchmark iteration
const char* const kPrefix = "BENCH.LOBBY.";

// A child process with its standard output on a pipe.
struct Child
{
    pid_t pid = -1;
    int out = -1;

    explicit Child(std::vector<std::string> args)
    {
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int fds[2];
        if (pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        out = fds[0];
    }
    // Reads until the text appears or the output ends.
    std::string ReadUntil(const std::string& text)
    {
        std::string output;
        char buffer[512];
        ssize_t n;
        while ((text.empty() || output.find(text) == std::string::npos) &&
               (n = read(out, buffer, sizeof buffer)) > 0)
            output.append(buffer, static_cast<size_t>(n));
        return output;
    }
    void End(int signal)
    {
        if (pid > 0) {
            kill(pid, signal);
            int status = 0;
            waitpid(pid, &status, 0);
            pid = -1;
        }
        if (out >= 0)
            close(out);
        out = -1;
    }
};

struct Environment
{
    std::string brokerDir;  // set when the run started its own broker
    std::string dataDir;    // the stand-in's log and database
    std::string url;
    std::unique_ptr<Child> standIn;
    std::unique_ptr<cms::Connection> connection;
    std::string token;  // the session of the player in 50 games
    std::string playerId;
    std::string error;
};

Environment g_env;

std::string Queue(const char* name)
{
    return std::string(kPrefix) + name;
}

NetMsg Texts(std::initializer_list<std::pair<const char*, std::string>> texts)
{
    NetMsg m;
    for (const auto& [name, value] : texts)
        m.addString(name, value);
    return m;
}

// The confirmation code mailed to the player, from the printed outbox.
std::string MailedCode(const std::string& playerId)
{
    Child printer({TAVRINEL_SERVICES, "--print-outbox", "--database", g_env.dataDir + "/lobby.db"});
    const std::string outbox = printer.ReadUntil("");
    printer.End(0);
    const size_t line = outbox.rfind(playerId);
    const size_t at = line == std::string::npos ? line : outbox.find("code is ", line);
    return at == std::string::npos ? std::string() : outbox.substr(at + 8, 8);
}

// The player, confirmed and logged on, referee of 50 games.
bool MakePlayer()
{
    // Replies without a body (CONFIRM, NEW) are what they should be here.
    wxLogNull quiet;
    NetServer setup;
    setup.SetConnection(g_env.connection.get());
    NetMsg added;
    setup.SendWait(Queue("LOBBY.SERVICE.PLAYER.ADD"),
                   Texts({{"USERNAME", "bench_player"},
                          {"PASSWORD", "Secret99"},
                          {"EMAIL_ADDRESS", "bench@example.org"},
                          {"PLAYER_NAME", "Bench Player"},
                          {"LOCATION", "Loop"}}),
                   added, 7000);
    g_env.playerId = added.getValueText("PLAYER_ID", "");
    NetMsg ignored;
    setup.SendWait(
        Queue("LOBBY.SERVICE.PLAYER.CONFIRM"),
        Texts({{"PLAYER_ID", g_env.playerId}, {"VERIFICATION_CODE", MailedCode(g_env.playerId)}}),
        ignored, 7000);
    NetMsg logon;
    setup.SendWait(Queue("LOBBY.SERVICE.PLAYER.LOGON"),
                   Texts({{"USERNAME", "bench_player"}, {"PASSWORD", "Secret99"}}), logon, 7000);
    g_env.token = logon.getValueText("SESSION_TOKEN", "");
    if (g_env.token.empty())
        return false;
    setup.SetSessionToken(g_env.token);
    for (int i = 0; i < kGames; ++i) {
        const std::string label = "Campaign number " + std::to_string(i + 1);
        NetMsg game = Texts({{"GAME_ID", TTID::Generate().str()},
                             {"REFEREE_ID", g_env.playerId},
                             {"LABEL", label},
                             {"GAME_DESCRIPTION", "The long road through " + label + "."},
                             {"RULE_SYSTEM_ID", "Sample"},
                             {"IMAGE_ID", "icon-sword"}});
        NetMsg reply;
        setup.SendWait(Queue("LOBBY.SERVICE.GAME.NEW"), game, reply, 7000);
    }
    NetMsg directory;
    setup.SendWait(Queue("LOBBY.SERVICE.GAME.DIRECTORY"), Texts({{"PLAYER_ID", g_env.playerId}}),
                   directory, 7000);
    int32_t count = 0;
    directory.getI32("COUNT", count);
    setup.DeleteAll();
    return count == kGames;
}

bool StartEnvironment()
{
    static bool tried = false;
    if (tried)
        return static_cast<bool>(g_env.connection) && g_env.error.empty();
    tried = true;
    char dataDir[] = "/tmp/tt-bench-lobby-XXXXXX";
    if (!mkdtemp(dataDir)) {
        g_env.error = "no temporary directory";
        return false;
    }
    g_env.dataDir = dataDir;
    if (const char* url = std::getenv("TT_BENCH_BROKER_URL"); url && *url) {
        g_env.url = url;
    } else {
        g_env.brokerDir = g_env.dataDir + "/broker";
        const std::string command = std::string(TT_SOURCE_DIR) + "/scripts/broker start " +
                                    g_env.brokerDir + " > /dev/null";
        if (std::system(command.c_str()) != 0) {
            g_env.error = "the broker did not start";
            return false;
        }
        std::ifstream file(g_env.brokerDir + "/url");
        std::getline(file, g_env.url);
        while (!g_env.url.empty() && (g_env.url.back() == '\n' || g_env.url.back() == '\r'))
            g_env.url.pop_back();
    }
    g_env.standIn = std::make_unique<Child>(std::vector<std::string>{
        TAVRINEL_SERVICES, "--broker", g_env.url, "--prefix", kPrefix, "--log-dir", g_env.dataDir,
        "--database", g_env.dataDir + "/lobby.db", "--rules", TT_RULES_DIR, "--hash-iterations",
        "1000", "--log-level", "4"});
    if (g_env.standIn->ReadUntil("ready").find("ready") == std::string::npos) {
        g_env.error = "the stand-in did not get ready";
        return false;
    }
    try {
        cms::ConnectionFactory factory(g_env.url);
        factory.setAlwaysSessionAsync(true);
        factory.setUseAsyncSend(true);
        factory.setDispatchAsync(true);
        g_env.connection = factory.createConnection();
        g_env.connection->start();
    } catch (const cms::CMSException& ex) {
        g_env.error = ex.getMessage();
        return false;
    }
    if (!MakePlayer()) {
        g_env.error = "the player and the games could not be made";
        return false;
    }
    return true;
}

void StopEnvironment()
{
    if (g_env.connection)
        g_env.connection->close();
    g_env.connection.reset();
    if (g_env.standIn)
        g_env.standIn->End(SIGTERM);
    if (!g_env.brokerDir.empty()) {
        const std::string command =
            std::string(TT_SOURCE_DIR) + "/scripts/broker stop " + g_env.brokerDir;
        std::system(command.c_str());
    }
    if (!g_env.dataDir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(g_env.dataDir, ignored);
    }
}

// Requests per second and the 99th percentile, by benchmark name.
struct Result
{
    double perSecond = 0;
    double p99Ms = 0;
};
std::map<std::string, Result> g_results;

// kClients threads, each with its own endpoint manager (holding the token)
// and session, send kRequestsPerClient requests one after the other.
void RunClients(benchmark::State& state, const char* key, const char* queue, const NetMsg& request)
{
    if (!StartEnvironment()) {
        state.SkipWithError(g_env.error.c_str());
        return;
    }
    std::vector<std::unique_ptr<NetServer>> managers;
    std::vector<std::unique_ptr<cms::Session>> sessions;
    for (int c = 0; c < kClients; ++c) {
        managers.push_back(std::make_unique<NetServer>());
        managers.back()->SetConnection(g_env.connection.get());
        managers.back()->SetSessionToken(g_env.token);
        sessions.push_back(g_env.connection->createSession(cms::Session::DUPS_OK_ACKNOWLEDGE));
    }
    const std::string name = Queue(queue);
    std::vector<double> latencies;
    double seconds = 0;
    int64_t requests = 0;
    std::atomic<int> failures{0};
    for (auto _ : state) {
        std::vector<std::vector<double>> perClient(kClients);
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> threads;
        for (int c = 0; c < kClients; ++c) {
            threads.emplace_back([&, c] {
                for (int i = 0; i < kRequestsPerClient; ++i) {
                    const auto sent = std::chrono::steady_clock::now();
                    NetMsg reply;
                    if (managers[c]->SendWait(name, request, reply, 7000, sessions[c].get()) != 0 ||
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
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
    if (failures.load() > 0) {
        state.SkipWithError("requests failed");
        return;
    }
    std::sort(latencies.begin(), latencies.end());
    Result result;
    result.perSecond = seconds > 0 ? static_cast<double>(requests) / seconds : 0;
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
    if (!StartEnvironment()) {
        state.SkipWithError(g_env.error.c_str());
        return;
    }
    RunClients(state, "directory", "LOBBY.SERVICE.GAME.DIRECTORY",
               Texts({{"PLAYER_ID", g_env.playerId}}));
}
BENCHMARK(BM_Directory50Games10Clients)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    wxAppConsole::SetInstance(new wxAppConsole);
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv))
        return 1;
    wxLog::SetLogLevel(wxLOG_Warning);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    const auto version = g_results.find("version");
    const auto directory = g_results.find("directory");
    if (version != g_results.end() && directory != g_results.end() && version->second.perSecond > 0)
        std::printf(
            "DIRECTORY / version: %.2f of the requests per second, %.2f times the p99\n",
            directory->second.perSecond / version->second.perSecond,
            version->second.p99Ms > 0 ? directory->second.p99Ms / version->second.p99Ms : 0.0);
    StopEnvironment();
    benchmark::Shutdown();
    wxEntryCleanup();
    return 0;
}
