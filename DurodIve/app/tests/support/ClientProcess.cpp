// ClientProcess and ClientChannel: a test program's children and their
// command pipes.
#include "DurodIve/app/tests/support/ClientProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/utils.h>

// Starts copies of the running test program and exchanges command lines with them over two pipes
// apiece. The constructor hands the child its role and pipe numbers in the environment, where
// FromEnvironment picks them up; Serve then reads commands and writes the answers that Answer
// collects. Both sides cut the byte stream into lines with TakeLine, keeping a partial line for
// the next read, and pass text through OneLine so that a line break or a lone "." cannot upset the
// framing. Quit ends the exchange and reaps the child, and the destructor turns a bad exit status
// into a test failure.
extern char** environ;

namespace {

constexpr char kRoleVariable[] = "TT_CLIENT_ROLE";
constexpr char kPipesVariable[] = "TT_CLIENT_PIPES";

using Clock = std::chrono::steady_clock;

// A pipe may take fewer bytes than offered, so the loop goes on from done until the whole text is
// out. Empty text succeeds without a write.
bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // A signal that came before any byte was written is no failure; the same write is tried
        // again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Moves the first complete line of buffer into line.
bool TakeLine(std::string& buffer, std::string& line)
{
    // Without a line break the buffer stays whole until more bytes come: "ok\nab" gives "ok" and
    // keeps "ab".
    const size_t end = buffer.find('\n');
    if (end == std::string::npos)
        return false;
    line = buffer.substr(0, end);
    buffer.erase(0, end + 1);
    return true;
}

// A result line never ends the answer early or spans two lines.
std::string OneLine(std::string text)
{
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    // A result that is just "." would read as the end of the answer, so it travels with a space
    // after it.
    return text == "." ? ". " : text;
}

}  // namespace

ClientProcess::ClientProcess(const std::string& role, const std::string& childCase) : m_role(role)
{
    // The child inherits down[0] and up[1] under the same numbers. The parent's own ends are
    // marked close-on-exec below; a copy of down[1] left open in a child would keep end of file
    // from being seen when the parent goes.
    int down[2];  // parent writes, child reads
    int up[2];    // child writes, parent reads
    if (::pipe(down) != 0)
        throw std::runtime_error("pipe failed");
    if (::pipe(up) != 0) {
        ::close(down[0]);
        ::close(down[1]);
        throw std::runtime_error("pipe failed");
    }
    ::fcntl(down[1], F_SETFD, FD_CLOEXEC);
    ::fcntl(up[0], F_SETFD, FD_CLOEXEC);

    // Everything the child needs is made before the fork.
    char self[4096];
    // readlink writes no terminator, so one byte of the array is held back for it.
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        throw std::runtime_error("cannot find the test program");
    self[length] = '\0';
    std::vector<std::string> args = {self, "--gtest_filter=" + childCase,
                                     "--gtest_also_run_disabled_tests"};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // Inherited entries of both variables are left out, so the child finds just the values
        // added below. The "=" in the prefix keeps other variables whose names merely begin the
        // same way.
        if (entry.rfind(std::string(kRoleVariable) + "=", 0) != 0 &&
            entry.rfind(std::string(kPipesVariable) + "=", 0) != 0)
            env.push_back(entry);
    }
    env.push_back(std::string(kRoleVariable) + "=" + role);
    // The read end comes first: with down[0] at 5 and up[1] at 8 the value is "5,8", the order
    // FromEnvironment expects.
    env.push_back(std::string(kPipesVariable) + "=" + std::to_string(down[0]) + "," +
                  std::to_string(up[1]));
    // argv and envp point into the strings of args and env, which must stay unchanged until
    // execve. Both lists need the closing null pointer.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);

    // Taken before the fork so that the child can compare. If the parent died before the death
    // signal was set up, no signal would come, but getppid differs and the child exits.
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    // The child makes nothing but system calls here, since another thread may have held the
    // allocator's lock at the fork. _exit leaves out the exit handlers and the buffered output
    // copied from the parent.
    if (m_pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(down[0]);
    ::close(up[1]);
    if (m_pid < 0) {
        ::close(down[1]);
        ::close(up[0]);
        throw std::runtime_error("fork failed");
    }
    // The child's ends are closed by now. Were up[1] still open in the parent, ReadLine would not
    // see end of file when the child exits.
    m_toChild = down[1];
    m_fromChild = up[0];
}

ClientProcess::~ClientProcess()
{
    // A child whose own case failed (a failed check, or a message of the
    // toolkit that fails every window case) fails the test that started it.
    const bool running = m_pid >= 0;
    const int status = Quit();
    if (running && status != 0)
        ADD_FAILURE() << m_role << " ended with status " << status
                      << ": its case failed (its output is above)";
}

// One deadline covers the whole line, so bytes that trickle in do not extend the wait. A line
// already in m_buffer is returned whatever the timeout.
bool ClientProcess::ReadLine(std::string& line, int timeoutMs)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!TakeLine(m_buffer, line)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || m_fromChild < 0)
            return false;
        pollfd p{m_fromChild, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char chunk[4096];
        const ssize_t n = ::read(m_fromChild, chunk, sizeof chunk);
        // Zero bytes is end of file: the child has closed its end.
        if (n <= 0)
            return false;
        m_buffer.append(chunk, static_cast<size_t>(n));
    }
    return true;
}

ClientReply ClientProcess::Ask(const std::string& command, int timeoutMs)
{
    if (!Send(command)) {
        ClientReply reply;
        reply.error = m_role + " is gone";
        return reply;
    }
    return Answer(command, timeoutMs);
}

bool ClientProcess::Send(const std::string& command)
{
    // A line break inside command becomes a space, so one Send makes one command and gets one
    // answer.
    return m_toChild >= 0 && WriteAll(m_toChild, OneLine(command) + "\n");
}

// Reads the status line, then result lines up to the ".". timeoutMs applies to each line anew, so
// a long answer may take longer in total. The command serves only for the error text.
ClientReply ClientProcess::Answer(const std::string& command, int timeoutMs)
{
    ClientReply reply;
    std::string status;
    if (!ReadLine(status, timeoutMs)) {
        reply.error = m_role + " did not answer \"" + command + "\"";
        return reply;
    }
    std::string line;
    while (ReadLine(line, timeoutMs) && line != ".")
        reply.lines.push_back(line);
    reply.ok = status == "ok";
    // "error " has 6 characters, so "error no game" gives the reason "no game"; a status of any
    // other form is passed on whole.
    if (!reply.ok)
        reply.error = m_role + ": " + (status.rfind("error ", 0) == 0 ? status.substr(6) : status);
    return reply;
}

// Safe to call again: once m_pid is reset it returns -1 at once.
int ClientProcess::Quit()
{
    if (m_pid < 0)
        return -1;
    if (m_toChild >= 0) {
        // The result of the write is not needed, as closing the pipe tells the child the same by
        // end of file.
        WriteAll(m_toChild, "quit\n");
        ::close(m_toChild);
        m_toChild = -1;
    }
    int status = 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    pid_t done = 0;
    // With WNOHANG waitpid gives 0 while the child runs, its pid once it has ended and -1 on an
    // error; the last two end the loop.
    while ((done = ::waitpid(m_pid, &status, WNOHANG)) == 0 && Clock::now() < deadline) {
        // Drains what the child still writes, so it never blocks on a full pipe.
        std::string line;
        if (!ReadLine(line, 20))
            continue;
    }
    // done stays 0 after the kill, so the return below gives -1. The second waitpid waits for the
    // killed child, so that no zombie is left.
    if (done == 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &status, 0);
    }
    if (m_fromChild >= 0)
        ::close(m_fromChild);
    m_fromChild = -1;
    m_pid = -1;
    // An exit with status 3 gives 3; a child ended by a signal has no exit status and gives -1.
    return done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::optional<ClientChannel> ClientChannel::FromEnvironment()
{
    const char* role = std::getenv(kRoleVariable);
    const char* pipes = std::getenv(kPipesVariable);
    if (!role || !pipes)
        return std::nullopt;
    const std::string fds = pipes;
    const size_t comma = fds.find(',');
    if (comma == std::string::npos)
        return std::nullopt;
    // "5,8" gives in 5 and out 8. Both are then marked close-on-exec, so that programs started by
    // the child do not hold the pipes open.
    const int in = std::atoi(fds.substr(0, comma).c_str());
    const int out = std::atoi(fds.substr(comma + 1).c_str());
    ::fcntl(in, F_SETFD, FD_CLOEXEC);
    ::fcntl(out, F_SETFD, FD_CLOEXEC);
    return ClientChannel(role, in, out);
}

void ClientChannel::Write(const std::string& text)
{
    WriteAll(m_out, text);
}

// Commands and the event loop share one thread: complete lines already read are served first, then
// the pipe is checked, and events run when it has nothing.
void ClientChannel::Serve(const std::map<std::string, Handler>& handlers)
{
    std::string buffer;
    for (;;) {
        std::string line;
        if (!TakeLine(buffer, line)) {
            pollfd p{m_in, POLLIN, 0};
            // A timeout of 0 makes poll return at once, so waiting for a command does not hold up
            // the windows and timers.
            if (::poll(&p, 1, 0) > 0) {
                char chunk[4096];
                const ssize_t n = ::read(m_in, chunk, sizeof chunk);
                if (n <= 0)
                    return;  // the parent has gone
                buffer.append(chunk, static_cast<size_t>(n));
                continue;
            }
            // With true, a Yield inside another one is quietly skipped. The short sleep after it
            // keeps an idle child from spinning.
            wxTheApp->Yield(true);
            wxMilliSleep(2);
            continue;
        }
        // "whisper P2 hi" gives the verb "whisper" and the rest "P2 hi". Without a space the whole
        // line is the verb and the rest is empty.
        const size_t space = line.find(' ');
        const std::string verb = line.substr(0, space);
        const std::string rest =
            space == std::string::npos ? std::string() : line.substr(space + 1);
        // Quit gets no answer; the parent waits for the exit status instead.
        if (verb == "quit")
            return;
        std::string answer;
        const auto handler = handlers.find(verb);
        // Result lines gather in body first, so a handler that throws leaves no half-written "ok".
        // Catching std::exception also covers what std::stoi throws on a bad number.
        try {
            if (handler == handlers.end())
                throw std::runtime_error("no command " + verb);
            std::string body;
            for (const std::string& result : handler->second(rest))
                body += OneLine(result) + "\n";
            answer = "ok\n" + body;
        } catch (const std::exception& ex) {
            answer = "error " + OneLine(ex.what()) + "\n";
        }
        // Both kinds of answer end with the same ".", so Answer stops alike for each.
        Write(answer + ".\n");
    }
}

std::vector<std::string> SplitWords(const std::string& text)
{
    std::vector<std::string> words;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find(' ', at);
        const size_t stop = end == std::string::npos ? text.size() : end;
        // The second of two spaces gives stop equal to at, an empty word that is skipped.
        if (stop > at)
            words.push_back(text.substr(at, stop - at));
        at = stop + 1;
    }
    return words;
}

void CommandCheck(bool condition, const std::string& what)
{
    if (!condition)
        throw std::runtime_error(what);
}

std::vector<std::string> CommandWords(const std::string& rest, size_t count)
{
    std::vector<std::string> words = SplitWords(rest);
    // The count is a minimum; further words are kept and returned too.
    CommandCheck(words.size() >= count, "expected " + std::to_string(count) + " words: " + rest);
    return words;
}

// Words a, b, c with first 1 give "b c"; a first at or past the end gives an empty text.
std::string WordsFrom(const std::vector<std::string>& words, size_t first)
{
    std::string text;
    for (size_t i = first; i < words.size(); ++i)
        text += (i > first ? " " : "") + words[i];
    return text;
}
