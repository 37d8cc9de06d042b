// Helpers for the broker client's tests: the test broker's address, condition waits, thread
// counting, and small socket peers (a forwarding proxy, a scripted fake peer) for faults the
// real broker cannot be made to produce. Each helper is used from the test's main thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace cms::test {

// The test broker's address, read from the file named by TT_TEST_BROKER_FILE; empty when
// there is none.
std::string brokerUrl();
// Host and port of brokerUrl().
std::string brokerHost();
int brokerPort();

// Polls the predicate until it holds or the timeout passes; returns its last value.
bool waitFor(const std::function<bool()>& pred,
             std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

// Threads of this process right now.
int threadCount();

// A name no other test (or earlier run) uses.
std::string uniqueName(const std::string& prefix);

// Gate for holding a listener until the test releases it.
class Latch
{
  public:
    void open();
    bool wait(std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
    bool isOpen();

  private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
};

// Forwards one TCP connection from a local port to a target; the test can cut it or silence
// the direction towards the client.
class TcpProxy
{
  public:
    TcpProxy(const std::string& targetHost, int targetPort);
    ~TcpProxy();
    int port() const { return m_port; }
    // Closes both sockets: the client sees the connection drop.
    void cut();
    // Stops passing bytes to the client while keeping the sockets open.
    void silenceToClient() { m_silent = true; }

  private:
    void run();
    std::string m_host;
    int m_targetPort;
    int m_listen = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_silent{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Accepts one connection and plays a script: each step sends bytes, or closes.
class FakePeer
{
  public:
    struct Step
    {
        std::vector<unsigned char> bytes;
        bool close = false;
        bool waitForData = false;  // read something from the client first
    };
    explicit FakePeer(std::vector<Step> script);
    ~FakePeer();
    int port() const { return m_port; }

  private:
    void run();
    std::vector<Step> m_script;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The 32 lowercase hex digits that end a connection id of the form
// "ID:<host: letters, digits, '.', '-', '_'>-<32 hex digits>"; empty for any other text.
std::string connectionIdRandomPart(const std::string& id);

// Bytes from a hex string (spaces allowed).
std::vector<unsigned char> fromHex(const std::string& hex);

}  // namespace cms::test
