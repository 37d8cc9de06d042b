// PeerProcess: a second participant of a test in a child process. The test
// program starts itself again running only the current test case, with the
// role and its parameters in the environment; the child reads command lines
// on its standard input and writes report lines to descriptor 3, while its
// own standard output and error go to the test's. Both sides read without
// blocking, so that each keeps its event loop running while it waits.
//
//   Parent:                                   Child (the same test case):
//     PeerProcess b({{"TT_PEER_CACHE", c}});    if (PeerChannel::InRole()) {
//     b.Send("watch Pic1");                       PeerChannel channel;
//     RunLoopUntil([&] {                           std::string command;
//         return b.Latest("state") == "x"; }, ms); while (channel.Next(command)) ...
//     b.Send("quit"); b.Wait(5000);                channel.Report("state x");
//                                               }
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

class PeerProcess
{
  public:
    // Starts the child with the environment variables given (besides the
    // role) running the current test case; false from Started() when the
    // start failed.
    explicit PeerProcess(const std::vector<std::pair<std::string, std::string>>& environment);
    // Closes the child's input, waits up to 5 s, then kills it.
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    // Sends one command line.
    bool Send(const std::string& line);
    // The latest report line whose first word is word (reading what has
    // arrived first); empty when none came since the last Take of it.
    std::string Latest(const std::string& word);
    // Latest, and forgets that line.
    std::string Take(const std::string& word);
    // The exit code, or -1 when the child still runs after timeoutMs.
    int Wait(int timeoutMs);

  private:
    pid_t m_pid = -1;
    int m_commands = -1;  // write end
    int m_reports = -1;   // read end
    std::string m_pending;
    std::map<std::string, std::string> m_latest;  // by first word
    bool m_done = false;
    int m_status = 0;
};

// The child's side.
class PeerChannel
{
  public:
    // Whether this process was started as a peer.
    static bool InRole();
    // The value of a variable the parent gave; empty when absent.
    static std::string Value(const char* name);

    PeerChannel();
    // The next command line when one has arrived (without waiting); false
    // otherwise. A closed input gives the command "quit".
    bool Next(std::string& line);
    void Report(const std::string& line);

  private:
    std::string m_pending;
    bool m_closed = false;
};
