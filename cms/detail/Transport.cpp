// TCP and TLS streams for the broker connection.
#include "cms/detail/Transport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "cms/detail/Config.h"

namespace cms::detail {

namespace {

using Clock = std::chrono::steady_clock;

// A past deadline gives 0, which makes poll() check once and return; a negative timeout would make
// it wait forever. Fractions of a millisecond are cut off, so 1.9 ms left becomes 1.
int remainingMs(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

std::string errnoText(int err)
{
    return std::strerror(err);
}

// Owns a descriptor until it goes out of scope, so that early returns and continue statements
// close it; -1 means it holds nothing. Copying is deleted because two holders would close the same
// number twice.
class FdHolder
{
  public:
    explicit FdHolder(int fd = -1) : m_fd(fd) {}
    ~FdHolder()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FdHolder(const FdHolder&) = delete;
    FdHolder& operator=(const FdHolder&) = delete;
    int get() const { return m_fd; }
    // Hands the descriptor to the caller, who must close it from then on; the destructor then
    // finds -1 and does nothing.
    int release()
    {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd)
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = fd;
    }

  private:
    int m_fd;
};

// Plain TCP over a non-blocking socket, which the stream owns and closes. The operations set n
// only when they return Io::Ok.
class TcpStream : public Stream
{
  public:
    explicit TcpStream(int fd) : m_fd(fd) {}
    ~TcpStream() override { ::close(m_fd); }

    // The capacity must not be 0: recv() would then return 0, which is taken here for the end of
    // the stream.
    Io read(unsigned char* buffer, std::size_t capacity, std::size_t& n) override
    {
        ssize_t got = ::recv(m_fd, buffer, capacity, 0);
        if (got > 0) {
            n = static_cast<std::size_t>(got);
            return Io::Ok;
        }
        if (got == 0) {
            return Io::Closed;
        }
        // An interrupted call moved no data, so it is reported like an empty socket and the caller
        // simply tries again later.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
            return Io::WouldBlock;
        }
        m_error = errnoText(errno);
        return Io::Error;
    }

    Io write(const unsigned char* data, std::size_t size, std::size_t& n) override
    {
        Io result = sharedWrite(data, size, n);
        // sharedWrite() leaves m_error alone, so the text is made here, while errno still holds
        // the result of send().
        if (result == Io::Error) {
            m_error = errnoText(errno);
        }
        return result;
    }

    Io writeSlices(const iovec* slices, int count, std::size_t& n) override
    {
        msghdr message{};
        // The field of msghdr is not const, but sendmsg() only reads the slices.
        message.msg_iov = const_cast<iovec*>(slices);
        message.msg_iovlen = static_cast<std::size_t>(count);
        // MSG_NOSIGNAL turns a write to a broken connection into an EPIPE error instead of a
        // SIGPIPE, which would end the process by default. The kernel may take less than all
        // slices; n then counts bytes across them, not slices.
        ssize_t put = ::sendmsg(m_fd, &message, MSG_NOSIGNAL);
        if (put >= 0) {
            n = static_cast<std::size_t>(put);
            return Io::Ok;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
            return Io::WouldBlock;
        }
        m_error = errnoText(errno);
        return Io::Error;
    }

    // When recv() returns less than was asked for, it has emptied the socket's buffer for the
    // moment. TlsStream does not claim this, since SSL_read() can stop at the end of a record with
    // more data behind it.
    bool shortReadDrains() const override { return true; }
    bool allowsSharedWrite() const override { return true; }

    // Uses m_fd alone and changes no member, so it does not touch state that a concurrent read()
    // may be writing, such as m_error.
    Io sharedWrite(const unsigned char* data, std::size_t size, std::size_t& n) override
    {
        ssize_t put = ::send(m_fd, data, size, MSG_NOSIGNAL);
        if (put >= 0) {
            n = static_cast<std::size_t>(put);
            return Io::Ok;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
            return Io::WouldBlock;
        }
        return Io::Error;
    }

    short pollEvents(bool haveOutput) const override
    {
        return static_cast<short>(POLLIN | (haveOutput ? POLLOUT : 0));
    }
    int fd() const override { return m_fd; }

  private:
    int m_fd;
};

// Empties the calling thread's OpenSSL error queue and joins the reasons with "; ". A reason whose
// text already occurs in the result is left out.
std::string sslErrorText()
{
    std::string out;
    unsigned long e;
    while ((e = ERR_get_error()) != 0) {
        const char* reason = ERR_reason_error_string(e);
        std::string text = reason ? reason : "error " + std::to_string(ERR_GET_REASON(e));
        if (out.find(text) == std::string::npos) {
            out += (out.empty() ? "" : "; ") + text;
        }
    }
    return out.empty() ? "unknown TLS error" : out;
}

// TLS over a non-blocking socket; owns the descriptor, the context and the SSL object. A TLS read
// may have to wait until the socket is writable and a write until it is readable, so the two flags
// remember this from the last call of each kind for pollEvents().
class TlsStream : public Stream
{
  public:
    TlsStream(int fd, SSL_CTX* ctx, SSL* ssl) : m_fd(fd), m_ctx(ctx), m_ssl(ssl) {}
    ~TlsStream() override
    {
        SSL_free(m_ssl);
        SSL_CTX_free(m_ctx);
        ::close(m_fd);
    }

    Io read(unsigned char* buffer, std::size_t capacity, std::size_t& n) override
    {
        m_readWantsWrite = false;
        // SSL_get_error() also looks at the thread's error queue, so an old entry left there could
        // make this call's result look like a failure.
        ERR_clear_error();
        // The length parameter is an int, so larger sizes are cut to 1 << 30 to keep the
        // conversion in range; the caller learns the real count from n.
        int got =
            SSL_read(m_ssl, buffer, static_cast<int>(capacity > 1 << 30 ? 1 << 30 : capacity));
        if (got > 0) {
            n = static_cast<std::size_t>(got);
            return Io::Ok;
        }
        return classify(got, m_readWantsWrite, true);
    }

    Io write(const unsigned char* data, std::size_t size, std::size_t& n) override
    {
        m_writeWantsRead = false;
        ERR_clear_error();
        int put = SSL_write(m_ssl, data, static_cast<int>(size > 1 << 30 ? 1 << 30 : size));
        if (put > 0) {
            n = static_cast<std::size_t>(put);
            return Io::Ok;
        }
        return classify(put, m_writeWantsRead, false);
    }

    // Small frames are gathered into one record of at most kRecord bytes; a retry after
    // WouldBlock gathers the same bytes first, so it repeats the write it retries (or a
    // longer one, which the library accepts).
    Io writeSlices(const iovec* slices, int count, std::size_t& n) override
    {
        // Reads slices[0] at once, so count must be at least 1. A first slice that fills a record
        // by itself is written without copying.
        if (slices[0].iov_len >= kRecord || count == 1) {
            return write(static_cast<const unsigned char*>(slices[0].iov_base), slices[0].iov_len,
                         n);
        }
        m_gathered.clear();
        for (int k = 0; k < count && m_gathered.size() < kRecord; ++k) {
            auto* p = static_cast<const unsigned char*>(slices[k].iov_base);
            // With slices of 100 and 20000 bytes, the first gives 100 and the second 16284, which
            // makes 16384; the rest of the second is left for a later call, as n tells the caller.
            std::size_t take = std::min(slices[k].iov_len, kRecord - m_gathered.size());
            m_gathered.insert(m_gathered.end(), p, p + take);
        }
        return write(m_gathered.data(), m_gathered.size(), n);
    }

    short pollEvents(bool haveOutput) const override
    {
        short ev = POLLIN;
        // While a write waits for incoming data, POLLOUT is left out: the socket would usually be
        // writable, and poll() would return again and again without progress. A read that waits to
        // send asks for POLLOUT even when there is no output.
        if ((haveOutput && !m_writeWantsRead) || m_readWantsWrite) {
            ev = static_cast<short>(ev | POLLOUT);
        }
        return ev;
    }

    void shutdown() override
    {
        ERR_clear_error();
        // A single call tries to send the closing alert and does not wait for the peer's. The
        // result is ignored; the socket stays open until the destructor.
        SSL_shutdown(m_ssl);
    }

    int fd() const override { return m_fd; }

  private:
    // Maps an SSL result; `other` is set when the operation waits for the opposite direction.
    Io classify(int rc, bool& other, bool reading)
    {
        int err = SSL_get_error(m_ssl, rc);
        switch (err) {
            case SSL_ERROR_WANT_READ:
                // For a read, waiting for input is the normal direction and the flag stays false;
                // for a write it becomes true. The next case mirrors this.
                other = !reading;
                return Io::WouldBlock;
            case SSL_ERROR_WANT_WRITE:
                other = reading;
                return Io::WouldBlock;
            case SSL_ERROR_ZERO_RETURN:
                return Io::Closed;
            case SSL_ERROR_SYSCALL:
                if (errno == EAGAIN || errno == EINTR) {
                    return Io::WouldBlock;
                }
                // There is no system error to report here, so it counts as the end of the
                // connection.
                if (errno == 0 || rc == 0) {
                    return Io::Closed;
                }
                m_error = errnoText(errno);
                return Io::Error;
            default:
                m_error = sslErrorText();
                return Io::Error;
        }
    }

    static constexpr std::size_t kRecord = 16384;
    int m_fd;
    SSL_CTX* m_ctx;
    SSL* m_ssl;
    bool m_readWantsWrite = false;
    bool m_writeWantsRead = false;
    std::vector<unsigned char> m_gathered;
};

// Tries the resolved addresses in order and returns the first connected socket, still
// non-blocking, or -1 with the last address's failure in error. One deadline covers all attempts
// together.
int connectTcp(const ConnectionConfig& c, Clock::time_point deadline, std::string& error)
{
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);  // any address family
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    int rc = ::getaddrinfo(c.host.c_str(), c.port.c_str(), &hints, &list);
    if (rc != 0) {
        error = "cannot resolve " + c.host + ": " + gai_strerror(rc);
        return -1;
    }
    std::string lastError = "no address";
    int result = -1;
    for (addrinfo* ai = list; ai && result < 0; ai = ai->ai_next) {
        FdHolder fd(::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                             ai->ai_protocol));
        if (fd.get() < 0) {
            lastError = errnoText(errno);
            continue;
        }
        if (::connect(fd.get(), ai->ai_addr, ai->ai_addrlen) != 0) {
            if (errno != EINPROGRESS) {
                lastError = errnoText(errno);
                continue;
            }
            pollfd p{fd.get(), POLLOUT, 0};
            int ready;
            do {
                // The time left is worked out anew after each interruption, so signals cannot
                // stretch the deadline.
                ready = ::poll(&p, 1, remainingMs(deadline));
            } while (ready < 0 && errno == EINTR);
            if (ready <= 0) {
                lastError = ready == 0 ? "timed out" : errnoText(errno);
                continue;
            }
            // Writable only means that the attempt has ended, which is also true of a refused
            // connection; SO_ERROR tells which it was.
            int soError = 0;
            socklen_t len = sizeof soError;
            ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &soError, &len);
            if (soError != 0) {
                lastError = errnoText(soError);
                continue;
            }
        }
        // TCP_NODELAY sends small frames without waiting for earlier ones to be acknowledged;
        // SO_KEEPALIVE lets the system notice a dead peer on an idle connection.
        int one = 1;
        ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ::setsockopt(fd.get(), SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
        result = fd.release();
    }
    ::freeaddrinfo(list);
    if (result < 0) {
        error = lastError;
    }
    return result;
}

// Takes ownership of fd at once, so it is closed on every failure. Returns null with the reason in
// error, or a stream whose handshake is complete.
std::unique_ptr<Stream> startTls(const ConnectionConfig& c, int fd, Clock::time_point deadline,
                                 std::string& error)
{
    FdHolder holder(fd);
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (!ctx) {
        error = "TLS set-up failed: " + sslErrorText();
        return nullptr;
    }
    // For failures before the SSL object exists; after that failSsl must be used, which frees that
    // object as well.
    auto fail = [&](const std::string& why) -> std::unique_ptr<Stream> {
        error = why;
        SSL_CTX_free(ctx);
        return nullptr;
    };
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    // With this mode a client's handshake fails when the certificate chain or the name set below
    // does not match.
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    // Partial writes let SSL_write() report the records already sent instead of insisting on the
    // whole buffer. The moving buffer mode permits a retry from another address, which happens
    // when m_gathered is refilled and reallocated.
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (!c.caFile.empty()) {
        if (SSL_CTX_load_verify_locations(ctx, c.caFile.c_str(), nullptr) != 1) {
            return fail("cannot load trusted CA file " + c.caFile + ": " + sslErrorText());
        }
    } else if (SSL_CTX_set_default_verify_paths(ctx) != 1) {
        return fail("cannot load the system's trusted CAs: " + sslErrorText());
    }
    SSL* ssl = SSL_new(ctx);
    if (!ssl) {
        return fail("TLS set-up failed: " + sslErrorText());
    }
    auto failSsl = [&](const std::string& why) -> std::unique_ptr<Stream> {
        SSL_free(ssl);
        return fail(why);
    };
    in6_addr addr6;
    in_addr addr4;
    bool isIp = inet_pton(AF_INET, c.host.c_str(), &addr4) == 1 ||
                inet_pton(AF_INET6, c.host.c_str(), &addr6) == 1;
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    // An address is checked against the IP entries of the certificate, and no server name is sent,
    // since that extension carries only DNS names. A host name is both checked and sent, so that a
    // server with several certificates can choose.
    if (isIp) {
        if (X509_VERIFY_PARAM_set1_ip_asc(param, c.host.c_str()) != 1) {
            return failSsl("TLS set-up failed for address " + c.host);
        }
    } else {
        // A wildcard must stand for a whole label: "*" is accepted there, "b*" is not.
        SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        if (SSL_set1_host(ssl, c.host.c_str()) != 1 ||
            SSL_set_tlsext_host_name(ssl, c.host.c_str()) != 1) {
            return failSsl("TLS set-up failed for host " + c.host);
        }
    }
    // SSL_free() will not close a descriptor set this way, so the holder, and later the stream,
    // remains its owner.
    SSL_set_fd(ssl, holder.get());
    for (;;) {
        ERR_clear_error();
        int rc = SSL_connect(ssl);
        if (rc == 1) {
            break;
        }
        int err = SSL_get_error(ssl, rc);
        short events = 0;
        if (err == SSL_ERROR_WANT_READ) {
            events = POLLIN;
        } else if (err == SSL_ERROR_WANT_WRITE) {
            events = POLLOUT;
        } else {
            std::string why;
            long verify = SSL_get_verify_result(ssl);
            // A rejected certificate is looked for first, because its verification result says
            // more than the general handshake error.
            if (verify != X509_V_OK) {
                why = std::string("the broker's certificate was not accepted: ") +
                      X509_verify_cert_error_string(verify);
            } else if (err == SSL_ERROR_SYSCALL && ERR_peek_error() == 0) {
                why = errno != 0 ? errnoText(errno) : "the broker closed the connection";
            } else {
                why = sslErrorText();
            }
            return failSsl("TLS handshake failed: " + why);
        }
        pollfd p{holder.get(), events, 0};
        int ready;
        do {
            ready = ::poll(&p, 1, remainingMs(deadline));
        } while (ready < 0 && errno == EINTR);
        if (ready <= 0) {
            return failSsl("TLS handshake timed out");
        }
    }
    return std::make_unique<TlsStream>(holder.release(), ctx, ssl);
}

}  // namespace

// Connects, then runs the TLS handshake if configured, both within the same deadline. On failure
// returns null with error set and no descriptor left open; startTls closes fd itself, so nothing
// is to be closed here.
std::unique_ptr<Stream> openStream(const ConnectionConfig& config, Clock::time_point deadline,
                                   std::string& error)
{
    int fd = connectTcp(config, deadline, error);
    if (fd < 0) {
        return nullptr;
    }
    if (config.tls) {
        return startTls(config, fd, deadline, error);
    }
    return std::make_unique<TcpStream>(fd);
}

}  // namespace cms::detail
