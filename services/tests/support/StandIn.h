// The stand-in services (the tavrinel-services program) as a child process of
// a test, the arguments that put it on the test broker for one test, and the
// mail in its lobby database's outbox.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class StandIn
{
  public:
    // How a process that still runs is ended when the object goes.
    enum class End
    {
        Kill,       // SIGKILL at once
        Terminate,  // SIGTERM, then SIGKILL when it still runs after 5 s
    };

    // Starts the program with args (after the program name); stdout is read
    // by WaitReady, stderr goes to the test's own.
    explicit StandIn(const std::vector<std::string>& args, End end = End::Kill);
    // Ends a process that is still running, as the constructor was told.
    ~StandIn();
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    // Waits for the ready line; false when the process ended or timeoutMs passed.
    bool WaitReady(int timeoutMs);
    // Reads standard output until the process closes it; false when
    // timeoutMs passed first.
    bool ReadToEnd(int timeoutMs);
    // What was read of standard output so far.
    const std::string& Output() const { return m_output; }
    void Signal(int signal);
    // The exit code, 128 + the signal for a killed process, or -1 when it is
    // still running after timeoutMs.
    int Wait(int timeoutMs);
    pid_t Pid() const { return m_pid; }

  private:
    // Reads what arrives before the deadline; false at its end or on a
    // timeout (eof tells which).
    bool ReadSome(int timeoutMs, bool& eof);

    End m_end;
    pid_t m_pid = -1;
    int m_stdout = -1;
    bool m_done = false;
    int m_status = 0;
    std::string m_output;
};

// A destination prefix of the running test alone, so stand-ins of other tests
// on the same broker never take its requests.
std::string TestPrefix();
// Arguments for a stand-in on the test broker with TestPrefix(), logging at
// trace level into logDir, with the test services when asked, then more.
std::vector<std::string> StandInArgs(const std::string& logDir, bool testServices = true,
                                     std::vector<std::string> more = {});
// The text of the log files in logDir, one after the other.
std::string StandInLogText(const std::string& logDir);

// The lines of the outbox of a stand-in's database as --print-outbox prints
// them (one mail a line: id, UTC time, player id, address, subject, text,
// separated by tabs).
std::vector<std::string> OutboxLines(const std::string& database);
// The code of the last mail of the outbox for the player whose subject
// contains what ("confirmation", "reset"); empty when there is none.
std::string MailedCode(const std::string& database, const std::string& playerId,
                       const std::string& what);
