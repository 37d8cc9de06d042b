// What the benchmarks that talk through the broker share: a child process
// with its output on a pipe, the broker (TT_BENCH_BROKER_URL, or one started
// for the run with scripts/broker), the stand-in services as a process and a
// started connection; and the main that runs benchmarks inside the toolkit's
// console application.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <cms/cms.h>

#include "TtGameLib/NetMsg.h"

// A child process with its standard output on a pipe; ended with SIGTERM
// when it goes, unless End came first.
class BenchChild
{
  public:
    // Starts args[0] with the arguments that follow; Started() tells.
    explicit BenchChild(std::vector<std::string> args);
    ~BenchChild();
    BenchChild(const BenchChild&) = delete;
    BenchChild& operator=(const BenchChild&) = delete;

    bool Started() const { return m_pid > 0; }
    // Reads until the text appears (empty: until the output ends) and
    // returns what was read.
    std::string ReadUntil(const std::string& text);
    // Sends the signal (0: none) and waits for the process to end.
    void End(int signal);

  private:
    pid_t m_pid = -1;
    int m_out = -1;
};

// The broker, the stand-in and one started connection for a whole run.
class BenchEnvironment
{
  public:
    // Makes a private data folder from the pattern's prefix (the stand-in's
    // log and database go there, and the run's own broker).
    explicit BenchEnvironment(const char* dataDirPrefix);
    ~BenchEnvironment() { Stop(); }
    BenchEnvironment(const BenchEnvironment&) = delete;
    BenchEnvironment& operator=(const BenchEnvironment&) = delete;

    // The first call starts everything: the stand-in runs with
    // "--broker URL --log-dir DATA --prefix PREFIX" and then extraArgs, and
    // counts as started once it prints "ready". An empty prefix serves a
    // deployment's names, as the client programs use them: the stand-in then
    // logs in as the service account (of the run's own broker, else as
    // TAVRINEL_SERVICES_PASSWORD_FILE says). Later calls return the first
    // call's outcome. On failure Error() says what failed.
    bool Start(const std::string& prefix, const std::vector<std::string>& extraArgs);
    // Closes the connection and ends the stand-in and the run's own broker;
    // removes the data folder.
    void Stop();

    const std::string& DataDir() const { return m_dataDir; }
    const std::string& Url() const { return m_url; }
    const std::string& Error() const { return m_error; }
    cms::Connection* Connection() const { return m_connection.get(); }

  private:
    bool StartOnce(const std::string& prefix, const std::vector<std::string>& extraArgs);

    std::string m_dataDir;
    std::string m_brokerDir;  // set when the run started its own broker
    std::string m_url;
    std::string m_error;
    std::unique_ptr<BenchChild> m_standIn;
    std::unique_ptr<cms::Connection> m_connection;
    bool m_tried = false;
    bool m_started = false;
};

// Runs the benchmarks chosen on the command line inside a console
// application of the toolkit (warnings and errors logged); afterRun runs
// once they are done, before the toolkit goes. Returns the exit status.
int RunToolkitBenchmarks(int argc, char** argv, const std::function<void()>& afterRun);
// Inside RunToolkitBenchmarks: runs the application's event loop (timers,
// queued events) until done() holds or timeoutMs passed; returns done().
bool BenchRunLoopUntil(const std::function<bool()>& done, int timeoutMs);

// The far end of raw broker messages: counts what a consumer delivered.
class BenchMessageCounter : public cms::MessageListener
{
  public:
    void onMessage(const cms::Message*) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_count;
        m_arrived.notify_all();
    }
    // Waits until count messages have arrived in all; false after timeoutMs.
    bool WaitFor(long count, int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return m_count >= count; });
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    long m_count = 0;
};

// Raw one-way hops between two connections, on a destination of the
// benchmarks' own: a topic, as a list's change reaches a client, or a queue,
// as a request reaches the services. The anchor of a road through the broker.
class BenchRawHop
{
  public:
    enum class Kind
    {
        Topic,
        Queue
    };
    BenchRawHop(cms::Connection& from, cms::Connection& to, const std::string& name, Kind kind);
    ~BenchRawHop();
    BenchRawHop(const BenchRawHop&) = delete;
    BenchRawHop& operator=(const BenchRawHop&) = delete;

    // Sends a message of size bytes and waits until the far end's listener
    // has counted it: the microseconds from the send, or a negative value
    // when it did not arrive within timeoutMs.
    double Once(std::size_t bytes, int timeoutMs);

  private:
    BenchMessageCounter m_counter;
    std::unique_ptr<cms::Session> m_in;
    std::unique_ptr<cms::Session> m_out;
    std::unique_ptr<cms::Destination> m_destination;
    std::unique_ptr<cms::MessageConsumer> m_consumer;
    std::unique_ptr<cms::MessageProducer> m_producer;
    long m_sent = 0;
};

// A road's time against its raw hops (sums or means alike): one topic hop,
// two, and a queue's and a topic's, the hops of a request and the list
// change it makes; 0 without hops.
struct BenchHopRatios
{
    double perHop = 0;
    double per2Hops = 0;
    double perTaken = 0;
};
BenchHopRatios RatiosToHops(double road, double hop, double queueHop);

// A message of text fields, in the order given.
NetMsg BenchTexts(std::initializer_list<std::pair<const char*, std::string>> texts);
// The confirmation code the stand-in mailed to the player, from the outbox
// of its lobby database; empty when there is none.
std::string BenchMailedCode(const std::string& database, const std::string& playerId);
