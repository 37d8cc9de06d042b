// Several client programs in one test: the test program starts copies of
// itself as children, each with a role ("referee", "A", "B" ...), and drives
// them by commands over a pair of pipes.
//
// The parent makes a ClientProcess per child. The child is the same binary
// running one gtest case of its own (childCase, usually a DISABLED_ case that
// ctest never runs by itself) with TT_CLIENT_ROLE set to the role and
// TT_CLIENT_PIPES naming the two pipe ends ("<read fd>,<write fd>"); standard
// output and error stay the parent's, so the child's test output shows in
// the parent's log. Each child under GuiTestMain has a home and settings
// folder of its own and opens the same X display.
//
// The protocol is line-based: the parent writes one command line ("verb
// rest of the line"); the child answers "ok" or "error <reason>", then its
// result lines, then a line with a single ".". ClientChannel is the child's
// side: it serves the commands while the event loop keeps running, so the
// child's windows, timers and network events go on between commands.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// One answer of a child.
struct ClientReply
{
    bool ok = false;
    std::string error;               // the reason of "error", or why no answer came
    std::vector<std::string> lines;  // the result lines
    // The first line, or "" without one.
    std::string First() const { return lines.empty() ? std::string() : lines.front(); }
};

// The parent's side of one child. Not copyable; the child is asked to quit
// when the object goes (and killed when it has not ended after 10 s), and
// the running test fails when the child did not end with status 0.
class ClientProcess
{
  public:
    ClientProcess(const std::string& role, const std::string& childCase);
    ~ClientProcess();
    ClientProcess(const ClientProcess&) = delete;
    ClientProcess& operator=(const ClientProcess&) = delete;

    const std::string& Role() const { return m_role; }
    // Sends command (one line, no line break) and waits for the answer; an
    // answer that is not "ok" when timeoutMs passed or the child ended.
    ClientReply Ask(const std::string& command, int timeoutMs = 30000);
    // Ask in two halves, so that the parent can drive another child while
    // this one works: Send writes the command (false when the child is
    // gone), Answer waits for its answer as Ask does.
    bool Send(const std::string& command);
    ClientReply Answer(const std::string& command, int timeoutMs = 30000);
    // Asks the child to quit and waits for its exit status (-1: killed).
    int Quit();

  private:
    bool ReadLine(std::string& line, int timeoutMs);
    std::string m_role;
    pid_t m_pid = -1;
    int m_toChild = -1;
    int m_fromChild = -1;
    std::string m_buffer;
};

// The child's side: serves the commands of handlers by verb until "quit".
class ClientChannel
{
  public:
    // What a handler answers: its result lines; throwing std::runtime_error
    // answers "error" with its text.
    using Handler = std::function<std::vector<std::string>(const std::string& rest)>;

    // The channel of this process when it is a child; nothing otherwise.
    static std::optional<ClientChannel> FromEnvironment();
    const std::string& Role() const { return m_role; }
    // Runs the event loop, answering each command as it comes, until "quit"
    // or the parent's end of the pipe closes.
    void Serve(const std::map<std::string, Handler>& handlers);

  private:
    ClientChannel(std::string role, int in, int out) : m_role(std::move(role)), m_in(in), m_out(out)
    {
    }
    void Write(const std::string& text);
    std::string m_role;
    int m_in = -1;
    int m_out = -1;
};

// The words of text split at spaces ("a b  c" gives a, b, c).
std::vector<std::string> SplitWords(const std::string& text);
// The words of a command's rest, at least count of them; otherwise
// std::runtime_error (which a handler answers as "error").
std::vector<std::string> CommandWords(const std::string& rest, size_t count);
// The words from the first-th on, joined by single spaces.
std::string WordsFrom(const std::vector<std::string>& words, size_t first);
// std::runtime_error with what unless condition holds.
void CommandCheck(bool condition, const std::string& what);
