// cms::CMSException: the one error type of the broker client's public interface, with the
// ErrorCode that says what kind of failure it reports. A value type; any thread.
#pragma once

#include <exception>
#include <string>

namespace cms {

// What kind of failure an exception reports, for code that must tell failures apart (the
// message is for people and may change).
enum class ErrorCode
{
    // Anything not listed below: bad arguments, objects used wrongly, exceptions made by the
    // application itself.
    Unspecified,
    // The connection could not be opened or was lost: socket or TLS error, silence beyond the
    // inactivity limit, a protocol error, the broker shutting the connection down.
    ConnectionFailed,
    // The broker ended the stream without saying why (a special case of ConnectionFailed).
    BrokerClosedConnection,
    // The connection, session, consumer or producer was closed by this side.
    Closed,
    // The broker answered a command with an error, or reported one without closing.
    BrokerRefused,
    // No answer from the broker within the request or connect time-out.
    Timeout,
    // A received message could not be decoded (it was acknowledged and dropped).
    UndecodableMessage,
    // A listener or callback of the application threw; the client went on.
    CallbackFailed,
    // A thread of the client itself failed unexpectedly (for instance out of memory).
    InternalError,
};

// Thrown by every public operation that fails, and passed to ExceptionListener and
// AsyncCallback. getMessage() is a readable sentence; errors the broker reports carry the
// broker's exception class and text ("java.lang.SecurityException: User name ...").
class CMSException : public std::exception
{
  public:
    explicit CMSException(std::string message) : m_message(std::move(message)) {}
    CMSException(ErrorCode code, std::string message) : m_code(code), m_message(std::move(message))
    {
    }

    ErrorCode getErrorCode() const noexcept { return m_code; }
    const std::string& getMessage() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_message.c_str(); }

  private:
    ErrorCode m_code = ErrorCode::Unspecified;
    std::string m_message;
};

}  // namespace cms
