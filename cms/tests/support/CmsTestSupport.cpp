// Test helpers of the broker client.
#include "CmsTestSupport.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace cms::test {

// The broker functions parse one address line read from a file, and the wait helpers let a test
// follow work done on other threads. TcpProxy and FakePeer share a pattern: the constructor opens
// a loopback listener and starts a thread, and that thread serves a single connection. Their
// destructors raise m_stop and join the thread before closing the listener, because the thread
// uses that descriptor until it ends. The accept loop polls in short slices so that it notices the
// flag.
std::string brokerUrl()
{
    const char* file = std::getenv("TT_TEST_BROKER_FILE");
    if (!file) {
        return std::string();
    }
    std::ifstream in(file);
    std::string url;
    std::getline(in, url);
    // getline removes the newline but leaves the carriage return of a CRLF file, which would
    // otherwise end up in the address.
    while (!url.empty() && (url.back() == '\r' || url.back() == ' ' || url.back() == '\n')) {
        url.pop_back();
    }
    return url;
}

std::string brokerHost()
{
    std::string url = brokerUrl();
    std::size_t start = url.find("://");
    std::size_t colon = url.rfind(':');
    if (start == std::string::npos || colon == std::string::npos || colon < start + 3) {
        return std::string();
    }
    return url.substr(start + 3, colon - start - 3);
}

int brokerPort()
{
    std::string url = brokerUrl();
    std::size_t colon = url.rfind(':');
    // atoi stops at the first character that is not a digit, so an address without a port, where
    // "//host" follows the colon, gives 0.
    return colon == std::string::npos ? 0 : std::atoi(url.c_str() + colon + 1);
}

bool waitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout)
{
    // The steady clock keeps the deadline unaffected by changes to the system time.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) {
            // One last check catches a condition that became true after the loop's previous test,
            // for example while this thread was not scheduled.
            return pred();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

int threadCount()
{
    // Sanitizer runtimes (ThreadSanitizer) start a helper thread of their own when the process
    // creates its first thread; have it started before counting, so that it is never counted as
    // one that the client left behind.
    static const bool helperStarted = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)helperStarted;
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (dirent* e = ::readdir(d)) {
            // Skips "." and ".."; the other entries are one directory per thread. If the directory
            // cannot be opened, the result stays 0.
            if (e->d_name[0] != '.') {
                ++n;
            }
        }
        ::closedir(d);
    }
    return n;
}

std::string uniqueName(const std::string& prefix)
{
    std::random_device rd;
    std::ostringstream out;
    out << prefix << "." << ::getpid() << "." << std::hex << rd() << rd();
    return out.str();
}

void Latch::open()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex, so a waiter cannot miss the change between testing the flag and
        // going to sleep. Nothing resets it: once open, the latch stays open.
        m_open = true;
    }
    m_cv.notify_all();
}

bool Latch::wait(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate absorbs spurious wakeups and returns at once if the latch is already open. The
    // result is false when the timeout passes with the latch still closed.
    return m_cv.wait_for(lock, timeout, [&] { return m_open; });
}

bool Latch::isOpen()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_open;
}

namespace {

int listenLoopback(int& port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname reads back below, so parallel
    // runs do not collide. The caller owns the returned descriptor.
    addr.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd, 4);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

// The host has to be a dotted IPv4 address, since inet_pton resolves no names.
int connectLoopback(const std::string& host, int port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    ::inet_pton(AF_INET, host.c_str(), &addr.sin_addr);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Accepts with a poll so that a stop request is noticed.
int acceptOne(int listenFd, const std::atomic<bool>& stop, int wakeFd = -1)
{
    while (!stop) {
        pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        // The wake descriptor only cuts the poll short; a connection is accepted only when the
        // listener itself is readable. The 50 ms limit bounds how long a stop goes unnoticed.
        if (::poll(fds, wakeFd >= 0 ? 2 : 1, 50) > 0 && (fds[0].revents & POLLIN)) {
            return ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        }
    }
    return -1;
}

}  // namespace

TcpProxy::TcpProxy(const std::string& targetHost, int targetPort)
    : m_host(targetHost), m_targetPort(targetPort)
{
    m_listen = listenLoopback(m_port);
    if (::pipe(m_wake) != 0) {
        m_wake[0] = m_wake[1] = -1;
    }
    // Started last, so m_port and the pipe are set before run uses them and port() is valid once
    // the constructor returns.
    m_thread = std::thread(&TcpProxy::run, this);
}

TcpProxy::~TcpProxy()
{
    // The flag goes up before the wake, so a thread still waiting for a client sees it when it
    // rechecks the loop condition.
    m_stop = true;
    cut();
    m_thread.join();
    ::close(m_listen);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

// Only signals the proxy thread, which closes the sockets itself, so the drop follows shortly
// after the return. The byte is never read from the pipe, so a cut made before a client arrives
// still ends that connection once it is set up.
void TcpProxy::cut()
{
    char c = 1;
    ssize_t ignored = ::write(m_wake[1], &c, 1);
    (void)ignored;
}

void TcpProxy::run()
{
    int client = acceptOne(m_listen, m_stop, m_wake[0]);
    if (client < 0) {
        return;
    }
    int server = connectLoopback(m_host, m_targetPort);
    if (server < 0) {
        ::close(client);
        return;
    }
    char buf[65536];
    for (;;) {
        pollfd fds[3] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 3, 100) < 0) {
            break;
        }
        // Tested ahead of the data, so a cut wins over bytes waiting to be forwarded.
        if (fds[2].revents & POLLIN) {
            break;
        }
        // Hang-up and error also lead to the read, whose result then ends the loop.
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t n = ::read(client, buf, sizeof buf);
            // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a
            // SIGPIPE that would kill the test process. A short send ends the proxying as well.
            if (n <= 0 || ::send(server, buf, static_cast<size_t>(n), MSG_NOSIGNAL) != n) {
                break;
            }
        }
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t n = ::read(server, buf, sizeof buf);
            if (n <= 0) {
                break;
            }
            // In silent mode the bytes are still read and then dropped, so the server does not
            // stall on a full socket buffer.
            if (!m_silent && ::send(client, buf, static_cast<size_t>(n), MSG_NOSIGNAL) != n) {
                break;
            }
        }
    }
    ::shutdown(client, SHUT_RDWR);
    ::close(client);
    ::close(server);
}

FakePeer::FakePeer(std::vector<Step> script) : m_script(std::move(script))
{
    m_listen = listenLoopback(m_port);
    m_thread = std::thread(&FakePeer::run, this);
}

FakePeer::~FakePeer()
{
    m_stop = true;
    m_thread.join();
    ::close(m_listen);
}

void FakePeer::run()
{
    int fd = acceptOne(m_listen, m_stop);
    if (fd < 0) {
        return;
    }
    char buf[65536];
    for (const Step& step : m_script) {
        if (step.waitForData) {
            pollfd p{fd, POLLIN, 0};
            while (!m_stop && ::poll(&p, 1, 50) == 0) {
            }
            // One read of whatever has arrived satisfies the step; its content and message
            // boundaries are not examined.
            if (::read(fd, buf, sizeof buf) <= 0) {
                break;
            }
        }
        if (!step.bytes.empty()) {
            ::send(fd, step.bytes.data(), step.bytes.size(), MSG_NOSIGNAL);
        }
        // A closing step ends the script, so steps after it are not played.
        if (step.close) {
            ::close(fd);
            return;
        }
    }
    // Keep the connection open (reading and dropping) until the test ends.
    while (!m_stop) {
        pollfd p{fd, POLLIN, 0};
        // The read runs only after the poll reports something, so it does not block and the stop
        // flag is rechecked about every 50 ms.
        if (::poll(&p, 1, 50) > 0 && ::read(fd, buf, sizeof buf) <= 0) {
            break;
        }
    }
    ::close(fd);
}

std::string connectionIdRandomPart(const std::string& id)
{
    const std::size_t kDigits = 32;
    std::size_t dash = id.rfind('-');
    // rfind from position 0 is a prefix test. The last dash splits the id, so the host may contain
    // dashes itself, and a dash at position 3 means an empty host, which is refused.
    if (id.rfind("ID:", 0) != 0 || dash == std::string::npos || dash <= 3 ||
        id.size() - dash - 1 != kDigits) {
        return std::string();
    }
    for (std::size_t k = 3; k < dash; ++k) {
        char c = id[k];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '-' || c == '_';
        if (!ok) {
            return std::string();
        }
    }
    std::string digits = id.substr(dash + 1);
    for (char c : digits) {
        // Uppercase hex digits are refused here, although the host part allows uppercase letters.
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return std::string();
        }
    }
    return digits;
}

std::vector<unsigned char> fromHex(const std::string& hex)
{
    std::vector<unsigned char> out;
    // Holds the first digit of a pair, or -1 when none is pending. For "0a ff" the pairs give 0 *
    // 16 + 10 = 10 and 15 * 16 + 15 = 255.
    int high = -1;
    for (char c : hex) {
        int v;
        if (c >= '0' && c <= '9') {
            v = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            v = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            v = c - 'A' + 10;
        } else {
            // Skipping a character keeps a pending digit, so "4 1" still gives the single byte
            // 0x41.
            continue;
        }
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<unsigned char>(high * 16 + v));
            high = -1;
        }
    }
    return out;
}

}  // namespace cms::test
