// Byte streams to the broker: a non-blocking TCP socket, optionally wrapped in TLS (OpenSSL).
// A stream is used by one thread at a time (the connection's I/O thread).
#pragma once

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
