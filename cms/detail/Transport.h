// Byte streams to the broker: a non-blocking TCP socket, optionally wrapped in TLS (OpenSSL).
// A stream is used by one thread at a time (the connection's I/O thread), except for
// sharedWrite() where the stream allows it.
#pragma once

#include <sys/uio.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace cms::detail {

struct ConnectionConfig;

class Stream
{
  public:
    enum class Io
    {
        Ok,
        WouldBlock,
        Closed,
        Error
    };

    virtual ~Stream() = default;
    // Non-blocking transfer; n is set when Ok. Error leaves the reason in error().
    virtual Io read(unsigned char* buffer, std::size_t capacity, std::size_t& n) = 0;
    virtual Io write(const unsigned char* data, std::size_t size, std::size_t& n) = 0;
    // Writes from the buffers in order, as one stream of bytes (count > 0); n as for write().
    // After WouldBlock it is called again with the same bytes first, maybe more behind them.
    virtual Io writeSlices(const iovec* slices, int count, std::size_t& n) = 0;
    // Whether a read that filled less than the buffer took everything there was (plain TCP;
    // TLS may hold more decrypted bytes than one read returns).
    virtual bool shortReadDrains() const { return false; }
    // Whether sharedWrite() may be used: plain TCP, where writing on one thread while another
    // reads or polls is safe; TLS keeps one state for both directions.
    virtual bool allowsSharedWrite() const { return false; }
    // A non-blocking write from a thread other than the stream's own, while that one may read
    // or poll; the caller sees to it that no other write runs at the same time. n is set when
    // Ok; any failure (also Io::Error) leaves error() alone, and the stream's own thread meets
    // it again on its next write.
    virtual Io sharedWrite(const unsigned char* data, std::size_t size, std::size_t& n)
    {
        n = 0;
        return Io::WouldBlock;
    }
    // The poll(2) events to wait for, given whether output is waiting.
    virtual short pollEvents(bool haveOutput) const = 0;
    // Best-effort orderly end (TLS close-notify); the socket closes with the object.
    virtual void shutdown() {}
    virtual int fd() const = 0;
    const std::string& error() const { return m_error; }

  protected:
    std::string m_error;
};

// Opens the connection (TCP, then the TLS handshake with certificate and host verification
// for ssl://) before the deadline. Null on failure with the reason in error.
std::unique_ptr<Stream> openStream(const ConnectionConfig& config,
                                   std::chrono::steady_clock::time_point deadline,
                                   std::string& error);

}  // namespace cms::detail
