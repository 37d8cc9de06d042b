// cms::CMSException: the one error type of the broker client's public interface.
// A value type; any thread.
#pragma once

#include <exception>
#include <string>

namespace cms {

// Thrown by every public operation that fails, and passed to ExceptionListener and
// AsyncCallback. getMessage() is a readable sentence; errors the broker reports carry the
// broker's exception class and text ("java.lang.SecurityException: User name ...").
class CMSException : public std::exception
{
  public:
    explicit CMSException(std::string message) : m_message(std::move(message)) {}

    const std::string& getMessage() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_message.c_str(); }

  private:
    std::string m_message;
};

}  // namespace cms
