// The child process, the broker and stand-in environment, and the toolkit
// benchmark main.
#include "BenchEnvironment.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/timer.h>

// POSIX leaves this declaration to the program; passing environ on gives the child the parent's
// variables.
extern char** environ;

// The arguments are taken by value because posix_spawn wants writable char pointers; those in argv
// point into args and hold until the constructor returns.
BenchChild::BenchChild(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    // Returning here leaves m_pid and m_out at -1, for which Started() is false, ReadUntil returns
    // an empty text and End does nothing.
    if (args.empty() || pipe(fds) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These run in the child in the order added: the pipe's write end becomes its standard output
    // first, and only then are the two original descriptors closed.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    // posix_spawn does not search PATH, so args[0] must be a path to the program. It returns an
    // error number, and m_pid has no dependable value after a failure, hence the reset.
    if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // While the parent kept its own copy of the write end, read would not report the end of the
    // output and ReadUntil("") would wait for good.
    close(fds[1]);
    m_out = fds[0];
}

BenchChild::~BenchChild()
{
    End(SIGTERM);
}

std::string BenchChild::ReadUntil(const std::string& text)
{
    std::string output;
    char buffer[512];
    ssize_t n;
    // The search covers all output so far, so a text split between two reads is still found. The
    // result may run past the text, or lack it when the output ended first. There is no time
    // limit: read blocks until the child writes or closes its output.
    while (m_out >= 0 && (text.empty() || output.find(text) == std::string::npos) &&
           (n = read(m_out, buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<size_t>(n));
    return output;
}

void BenchChild::End(int signal)
{
    if (m_pid > 0) {
        // With 0 the child must finish by itself. Read its output to the end before that, as a
        // child blocked on a full pipe would not exit and waitpid would not return.
        if (signal != 0)
            kill(m_pid, signal);
        int status = 0;
        waitpid(m_pid, &status, 0);
        // Makes a second End harmless, as when the destructor follows an explicit call.
        m_pid = -1;
    }
    if (m_out >= 0)
        close(m_out);
    m_out = -1;
}

BenchEnvironment::BenchEnvironment(const char* dataDirPrefix)
{
    std::string pattern = std::string(dataDirPrefix) + "XXXXXX";
    // mkdtemp replaces the six X's in place and creates the folder for this user alone. If it
    // fails, m_dataDir stays empty and StartOnce reports it.
    if (mkdtemp(pattern.data()))
        m_dataDir = pattern;
}

bool BenchEnvironment::Start(const std::string& prefix, const std::vector<std::string>& extraArgs)
{
    if (!m_tried) {
        // Set before the attempt, so a failed start is not repeated for each benchmark. Arguments
        // of later calls have no effect.
        m_tried = true;
        m_started = StartOnce(prefix, extraArgs);
    }
    return m_started;
}

bool BenchEnvironment::StartOnce(const std::string& prefix,
                                 const std::vector<std::string>& extraArgs)
{
    if (m_dataDir.empty()) {
        m_error = "no temporary directory";
        return false;
    }
    // With a broker given from outside m_brokerDir stays empty, and by that Stop knows to leave it
    // running.
    if (const char* url = std::getenv("TT_BENCH_BROKER_URL"); url && *url) {
        m_url = url;
    } else {
        // Recorded before the script runs, so that Stop also runs the stop script after a start
        // that failed half-way.
        m_brokerDir = m_dataDir + "/broker";
        const std::string command =
            std::string(TT_SOURCE_DIR) + "/scripts/broker start " + m_brokerDir + " > /dev/null";
        if (std::system(command.c_str()) != 0) {
            m_error = "the broker did not start";
            return false;
        }
        std::ifstream file(m_brokerDir + "/url");
        std::getline(file, m_url);
        while (!m_url.empty() && (m_url.back() == '\n' || m_url.back() == '\r'))
            m_url.pop_back();
    }
    std::vector<std::string> args = {TAVRINEL_SERVICES, "--broker", m_url, "--log-dir", m_dataDir};
    if (!prefix.empty()) {
        args.insert(args.end(), {"--prefix", prefix});
    } else if (!m_brokerDir.empty()) {
        // A deployment's names are the service account's alone.
        args.insert(args.end(), {"--password-file", m_brokerDir + "/services.password"});
    }
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    m_standIn = std::make_unique<BenchChild>(std::move(args));
    // Started() only says that the process was spawned. ReadUntil also returns when the output
    // ends, so its result is searched again to tell "ready" from an early exit.
    if (!m_standIn->Started() || m_standIn->ReadUntil("ready").find("ready") == std::string::npos) {
        m_error = "the stand-in did not get ready";
        return false;
    }
    try {
        cms::ConnectionFactory factory(m_url);
        factory.setAlwaysSessionAsync(true);
        factory.setUseAsyncSend(true);
        factory.setDispatchAsync(true);
        m_connection = factory.createConnection();
        m_connection->start();
    } catch (const cms::CMSException& ex) {
        m_error = ex.getMessage();
        m_connection.reset();
        return false;
    }
    return true;
}

void BenchEnvironment::Stop()
{
    if (m_connection)
        m_connection->close();
    m_connection.reset();
    if (m_standIn)
        m_standIn->End(SIGTERM);
    m_standIn.reset();
    if (!m_brokerDir.empty()) {
        const std::string command =
            std::string(TT_SOURCE_DIR) + "/scripts/broker stop " + m_brokerDir;
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "the run's broker in %s did not stop\n", m_brokerDir.c_str());
        m_brokerDir.clear();
    }
    if (!m_dataDir.empty()) {
        // The overload with an error code is used because this also runs in the destructor, where
        // an exception would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(m_dataDir, ignored);
        m_dataDir.clear();
    }
}

namespace {

// The run's one event loop: broker threads wake the active loop up when they
// queue an event, so it lives until the toolkit goes.
wxEventLoopBase* g_loop = nullptr;

}  // namespace

bool BenchRunLoopUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    if (!g_loop)
        return done();
    // A one-shot tick armed again after each look, so a slow look cannot
    // keep the timer due and starve the loop's exit.
    wxTimer tick;
    bool result = false;
    tick.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        // The condition is looked at before the clock, so one that holds by the last look counts
        // even after the deadline.
        if (done()) {
            result = true;
            g_loop->ScheduleExit();
        } else if (std::chrono::steady_clock::now() >= deadline) {
            g_loop->ScheduleExit();
        } else {
            tick.StartOnce(2);
        }
    });
    // Events queued before the call may already fulfil the condition; then the loop need not run
    // at all.
    wxAppConsole::GetInstance()->ProcessPendingEvents();
    if (done())
        return true;
    tick.StartOnce(2);
    g_loop->Run();
    tick.Stop();
    wxAppConsole::GetInstance()->ProcessPendingEvents();
    // result keeps a success seen in the loop, even if done() no longer holds. After a timeout,
    // done() gets one more chance, as the events just processed may have fulfilled it.
    return result || done();
}

int RunToolkitBenchmarks(int argc, char** argv, const std::function<void()>& afterRun)
{
    // Installed before wxEntryStart, which then uses this application object; wxEntryCleanup
    // deletes it.
    wxAppConsole::SetInstance(new wxAppConsole);
    // The toolkit sees only the program's name, so the benchmark options are left for
    // benchmark::Initialize.
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv))
        return 1;
    std::unique_ptr<wxEventLoopBase> loop(
        wxAppConsole::GetInstance()->GetTraits()->CreateEventLoop());
    g_loop = loop.get();
    wxLog::SetLogLevel(wxLOG_Warning);
    // Removes the options it knows from argc and argv; what remains is reported as unrecognized
    // below.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        g_loop = nullptr;
        loop.reset();
        wxEntryCleanup();
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    if (afterRun)
        afterRun();
    benchmark::Shutdown();
    // Delivers what was queued up to the end of afterRun while the application still exists. Then
    // g_loop is cleared before the loop it points to is destroyed, and the loop goes before the
    // toolkit.
    wxAppConsole::GetInstance()->ProcessPendingEvents();
    g_loop = nullptr;
    loop.reset();
    wxEntryCleanup();
    return 0;
}

BenchRawHop::BenchRawHop(cms::Connection& from, cms::Connection& to, const std::string& name,
                         Kind kind)
    : m_in(to.createSession()), m_out(from.createSession())
{
    if (kind == Kind::Topic)
        m_destination = m_out->createTopic(name);
    else
        m_destination = m_out->createQueue(name);
    // The receiving side is ready before a producer exists: a topic passes a message only to those
    // already subscribed, so an early one would be lost and Once would time out.
    m_consumer = m_in->createConsumer(m_destination.get());
    m_consumer->setMessageListener(&m_counter);
    m_producer = m_out->createProducer(m_destination.get());
    // Keeps the broker from having to store each message, which would add disk time to the hop.
    m_producer->setDeliveryMode(cms::DeliveryMode::NON_PERSISTENT);
}

BenchRawHop::~BenchRawHop()
{
    // Closed first, so that no delivery reaches m_counter while the rest is taken down.
    m_consumer->close();
    m_in->close();
    m_out->close();
}

double BenchRawHop::Once(std::size_t bytes, int timeoutMs)
{
    // Payload and message are built before the clock starts, so only sending and delivery are
    // timed.
    const std::vector<unsigned char> payload(bytes, 'x');
    const std::unique_ptr<cms::BytesMessage> message =
        m_out->createBytesMessage(payload.data(), payload.size());
    const auto sent = std::chrono::steady_clock::now();
    m_producer->send(message.get());
    // The counter runs over the hop's whole life, so the wait is for the total. If the third
    // message times out and arrives late, it brings the count to 3, and the next call still waits
    // for 4.
    if (!m_counter.WaitFor(++m_sent, timeoutMs))
        return -1;
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - sent)
        .count();
}

BenchHopRatios RatiosToHops(double road, double hop, double queueHop)
{
    if (hop <= 0)
        return {};
    // A road of 900 with hops of 200 and 250 gives 900 / 200 = 4.5, 900 / 400 = 2.25 and 900 / 450
    // = 2.
    return {road / hop, road / (2 * hop), road / (queueHop + hop)};
}

NetMsg BenchTexts(std::initializer_list<std::pair<const char*, std::string>> texts)
{
    NetMsg m;
    for (const auto& [name, value] : texts)
        m.addString(name, value);
    return m;
}

std::string BenchMailedCode(const std::string& database, const std::string& playerId)
{
    BenchChild printer({TAVRINEL_SERVICES, "--print-outbox", "--database", database});
    // Reading to the end of the output means the printer has nothing left to write, so End(0) can
    // wait for it without a signal.
    const std::string outbox = printer.ReadUntil("");
    printer.End(0);
    // The last mention of the player counts, so of several mails the one printed last is used.
    const size_t line = outbox.rfind(playerId);
    const size_t at = line == std::string::npos ? line : outbox.find("code is ", line);
    // Skips the 8 characters of "code is " and takes the 8 after them.
    return at == std::string::npos ? std::string() : outbox.substr(at + 8, 8);
}
