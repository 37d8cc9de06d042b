// The stand-in services as a child process of a test (see the header).
#include "services/tests/support/StandIn.h"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "TtGameLib/tests/support/FileTestSupport.h"
#include "TtGameLib/tests/support/NetTestSupport.h"

extern char** environ;

StandIn::StandIn(const std::vector<std::string>& args, End end) : m_end(end)
{
    int fds[2];
    // Without a pipe both m_pid and m_stdout stay -1, so later reads and waits fail at once and
    // the destructor does nothing.
    if (pipe(fds) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in this order in the child: the write end becomes its stdout first, then
    // both original descriptors are closed.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<std::string> all;
    all.push_back(TAVRINEL_SERVICES);
    all.insert(all.end(), args.begin(), args.end());
    // The pointers refer to the strings in all, which must not change until the spawn. The list
    // ends with a null pointer, as exec requires.
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The pid is unspecified after a failed spawn, so it is set back to -1, which the other
    // methods take as no process.
    if (posix_spawn(&m_pid, TAVRINEL_SERVICES, &actions, nullptr, argv.data(), environ) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end, or read would not report the end of the output after
    // the child exits.
    close(fds[1]);
    m_stdout = fds[0];
}

StandIn::~StandIn()
{
    if (m_pid > 0 && !m_done && m_end == End::Terminate) {
        kill(m_pid, SIGTERM);
        Wait(5000);  // reaps the process when it ends in time
    }
    // Still true when Wait ran out of time above. SIGKILL cannot be caught, so the blocking
    // waitpid ends and leaves no zombie.
    if (m_pid > 0 && !m_done) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &m_status, 0);
    }
    if (m_stdout >= 0)
        close(m_stdout);
}

// True means that bytes were added to m_output. A time of zero or less is refused because poll
// would take a negative one as no limit.
bool StandIn::ReadSome(int timeoutMs, bool& eof)
{
    eof = false;
    if (m_stdout < 0 || timeoutMs <= 0)
        return false;
    pollfd p = {m_stdout, POLLIN, 0};
    // A timeout and a poll error both end here, with eof still false.
    if (poll(&p, 1, timeoutMs) <= 0)
        return false;
    char buffer[256];
    const ssize_t n = read(m_stdout, buffer, sizeof buffer);
    if (n <= 0) {
        eof = true;  // the process ended
        return false;
    }
    m_output.append(buffer, static_cast<size_t>(n));
    return true;
}

namespace {

// Zero or negative once the deadline has passed, which ReadSome answers with false.
int MsLeft(std::chrono::steady_clock::time_point deadline)
{
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                deadline - std::chrono::steady_clock::now())
                                .count());
}

}  // namespace

bool StandIn::WaitReady(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool eof = false;
    // The whole output is searched on each pass, since the line may arrive split over two reads. A
    // line read earlier succeeds without waiting.
    while (m_output.find("tavrinel-services ready\n") == std::string::npos) {
        if (!ReadSome(MsLeft(deadline), eof))
            return false;
    }
    return true;
}

bool StandIn::ReadToEnd(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool eof = false;
    while (ReadSome(MsLeft(deadline), eof)) {
    }
    return eof;
}

void StandIn::Signal(int signal)
{
    // After the process has been reaped its pid may belong to another one, so no signal is sent
    // then.
    if (m_pid > 0 && !m_done)
        kill(m_pid, signal);
}

int StandIn::Wait(int timeoutMs)
{
    if (m_pid <= 0)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Checks every 10 ms, and at least once even with a timeout of 0. Once reaped, the status is
    // kept, so later calls give the same answer.
    while (!m_done) {
        const pid_t r = waitpid(m_pid, &m_status, WNOHANG);
        if (r == m_pid) {
            m_done = true;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (WIFEXITED(m_status))
        return WEXITSTATUS(m_status);
    // A process ended by SIGTERM (15) gives 143.
    if (WIFSIGNALED(m_status))
        return 128 + WTERMSIG(m_status);
    return -1;
}

std::string TestPrefix()
{
    // There is a current test only while one runs, so this must be called from a test or its
    // fixture.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string("T.") + info->name() + ".";
}

std::vector<std::string> StandInArgs(const std::string& logDir, bool testServices,
                                     std::vector<std::string> more)
{
    std::vector<std::string> args = {"--broker",  TestBrokerUrl(), "--prefix",    TestPrefix(),
                                     "--log-dir", logDir,          "--log-level", "7"};
    if (testServices)
        args.push_back("--test-services");
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

std::string StandInLogText(const std::string& logDir)
{
    std::string all;
    for (const std::string& name : ListFiles(logDir))
        all += ReadTextFile(logDir + "/" + name);
    return all;
}

std::vector<std::string> OutboxLines(const std::string& database)
{
    StandIn printer({"--print-outbox", "--database", database});
    // The output is read to its end before the wait, since a child blocked on a full pipe would
    // not exit.
    EXPECT_TRUE(printer.ReadToEnd(10000));
    EXPECT_EQ(0, printer.Wait(10000));
    std::vector<std::string> lines;
    std::istringstream in(printer.Output());
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string MailedCode(const std::string& database, const std::string& playerId,
                       const std::string& what)
{
    std::string code;
    // There is no early exit: a later match replaces an earlier one, so the last mail wins.
    for (const std::string& line : OutboxLines(database)) {
        // id, time, player id, address, subject, text
        std::vector<std::string> fields;
        std::istringstream in(line);
        for (std::string f; std::getline(in, f, '\t');)
            fields.push_back(f);
        if (fields.size() != 6 || fields[2] != playerId ||
            fields[4].find(what) == std::string::npos)
            continue;
        // The code lies between "code is " (8 characters) and the next full stop. In "Your code is
        // 1234." at is 5 and the stop is at 17, so 17 - 5 - 8 = 4 characters are taken.
        const size_t at = fields[5].find("code is ");
        if (at == std::string::npos)
            continue;
        code = fields[5].substr(at + 8, fields[5].find('.', at) - at - 8);
    }
    return code;
}
