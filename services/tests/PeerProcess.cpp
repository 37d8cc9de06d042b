// PeerProcess: a test's second participant in a child process.
#include "services/tests/PeerProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

// Runs a second copy of the test program for one test case and talks to it in lines over two
// pipes. The parent's PeerProcess writes commands to the child's standard input and reads reports
// from descriptor 3, keeping the newest line per first word. The child's PeerChannel polls for
// commands and writes the reports. Closing the command pipe is the signal to finish, which the
// child sees as the command "quit".
extern char** environ;

namespace {

const char* const kRole = "TT_PEER_ROLE";
constexpr int kReportFd = 3;

void NonBlocking(int fd)
{
    // Reads the flags first, so that only O_NONBLOCK is added and the others are kept.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Moves the complete lines of pending into lines.
void SplitLines(std::string& pending, std::vector<std::string>& lines)
{
    // With "state x\nsta" in pending, "state x" is moved out and "sta" stays until the rest of its
    // line arrives.
    size_t start = 0;
    for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(pending.substr(start, end - start));
    pending.erase(0, start);
}

// Appends what can be read now; false at the end of the input.
bool ReadAvailable(int fd, std::string& pending)
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0)
            pending.append(buffer, size_t(n));
        else if (n == 0)
            return false;
        else
            return errno == EAGAIN || errno == EINTR;
    }
}

}  // namespace

PeerProcess::PeerProcess(const std::vector<std::pair<std::string, std::string>>& environment)
{
    int commands[2];
    int reports[2];
    // Returning early leaves m_pid at -1, so Started() is false and the destructor has nothing to
    // wait for.
    if (pipe(commands) != 0)
        return;
    if (pipe(reports) != 0) {
        close(commands[0]);
        close(commands[1]);
        return;
    }
    // Is null outside a running test, so a PeerProcess must be made inside a test case.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter =
        std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    std::vector<std::string> texts;
    for (char** e = environ; *e; ++e)
        texts.emplace_back(*e);
    texts.push_back(std::string(kRole) + "=peer");
    for (const auto& [name, value] : environment)
        texts.push_back(name + "=" + value);
    // The pointers are taken only once texts is complete, as a later push_back could move the
    // strings they point into.
    std::vector<char*> env;
    for (std::string& t : texts)
        env.push_back(t.data());
    env.push_back(nullptr);

    char self[4096];
    // One byte is held back because readlink does not terminate the path; the zero is set below.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        self[length] = 0;
        std::string program(self);
        std::string filterArg(filter);
        char* argv[] = {program.data(), filterArg.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, commands[0], 0);
        posix_spawn_file_actions_adddup2(&actions, reports[1], kReportFd);
        // If the child kept this copy of the write end, its standard input would never reach its
        // end when the parent closes the pipe.
        posix_spawn_file_actions_addclose(&actions, commands[1]);
        posix_spawn_file_actions_addclose(&actions, reports[0]);
        // The pid is unspecified after a failed spawn, so it is set back to the value that
        // Started() takes as failure.
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, env.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    close(commands[0]);
    close(reports[1]);
    m_commands = commands[1];
    m_reports = reports[0];
    // Keeps these ends out of programs started later; another peer holding the write end would
    // keep this child from seeing its input closed.
    fcntl(m_commands, F_SETFD, FD_CLOEXEC);
    fcntl(m_reports, F_SETFD, FD_CLOEXEC);
    NonBlocking(m_reports);
}

PeerProcess::~PeerProcess()
{
    if (m_commands >= 0)
        close(m_commands);
    if (m_pid > 0 && Wait(5000) < 0) {
        // The second Wait collects the killed child, so that no zombie is left.
        kill(m_pid, SIGKILL);
        Wait(5000);
    }
    if (m_reports >= 0)
        close(m_reports);
}

bool PeerProcess::Send(const std::string& line)
{
    const std::string text = line + "\n";
    return write(m_commands, text.data(), text.size()) == ssize_t(text.size());
}

std::string PeerProcess::Latest(const std::string& word)
{
    ReadAvailable(m_reports, m_pending);
    std::vector<std::string> lines;
    SplitLines(m_pending, lines);
    // A later line replaces an earlier one with the same first word: after "state x" and "state y"
    // only "state y" is left under "state". A line without a space is its own key.
    for (std::string& line : lines)
        m_latest[line.substr(0, line.find(' '))] = std::move(line);
    const auto it = m_latest.find(word);
    return it == m_latest.end() ? std::string() : it->second;
}

std::string PeerProcess::Take(const std::string& word)
{
    std::string line = Latest(word);
    m_latest.erase(word);
    return line;
}

int PeerProcess::Wait(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // A child can be collected only once, so m_done and m_status keep the result, and later calls
    // return it at once.
    while (!m_done) {
        const pid_t done = waitpid(m_pid, &m_status, WNOHANG);
        if (done == m_pid) {
            m_done = true;
            break;
        }
        // A failing waitpid gives -1 as well, not only the timeout.
        if (done < 0 || std::chrono::steady_clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A death by signal is told apart from an exit code as in a shell: SIGKILL, 9, gives 137.
    return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : 128 + WTERMSIG(m_status);
}

bool PeerChannel::InRole()
{
    return !Value(kRole).empty();
}

std::string PeerChannel::Value(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

PeerChannel::PeerChannel()
{
    NonBlocking(0);
}

bool PeerChannel::Next(std::string& line)
{
    // Lines that arrived before the input closed are still handed out, one per call, before
    // "quit".
    if (!m_closed)
        m_closed = !ReadAvailable(0, m_pending);
    const size_t end = m_pending.find('\n');
    if (end != std::string::npos) {
        line = m_pending.substr(0, end);
        m_pending.erase(0, end + 1);
        return true;
    }
    // Each further call gives "quit" again and returns true, so a loop over Next must leave on
    // that command.
    if (m_closed) {
        line = "quit";
        return true;
    }
    return false;
}

void PeerChannel::Report(const std::string& line)
{
    const std::string text = line + "\n";
    if (write(kReportFd, text.data(), text.size()) != ssize_t(text.size()))
        ADD_FAILURE() << "cannot report " << line;
}
