// NetBrokerCall: the guard that the endpoints put around their broker calls,
// its failure log lines, the lost-connection state that keeps those lines
// down to one error once the broker is gone, and the quiet stop-and-close of
// consumers and sessions.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include <cms/CMSException.h>

// The log code of failed sends.
constexpr uint32_t NET_LOG_SEND_FAILED = 0xC020C;
// The log code of the line that reports a lost broker connection.
constexpr uint32_t NET_LOG_BROKER_LOST = 0xDD0C1007;

// Whether the broker connection of one endpoint manager is known to be lost.
// Once it is, every broker call on it fails, several a second; so the loss is
// logged once, "Broker connection lost: <text>" at error level, and each call
// that fails for it only at debug level, until the manager is given a
// connection again (Reset). Shared by the manager, its endpoints and their
// completions, which may outlive both; any thread.
class NetBrokerLoss
{
  public:
    // True when ex reports the loss of the connection (the socket failed or
    // the broker closed it); the first such failure since the last Reset
    // logs the loss line.
    bool NoteFailure(const cms::CMSException& ex);
    // A new connection: its loss is logged again.
    void Reset() { m_reported.store(false); }
    bool IsLost() const { return m_reported.load(); }

  private:
    std::atomic<bool> m_reported{false};
};

// Logs "!!! Exception received for <name>: <text of ex>": at error level with
// code, or at debug level (code's category made debug) when ex is the loss of
// the connection that loss (may be null) has already reported.
void NetLogBrokerException(NetBrokerLoss* loss, uint32_t code, const std::string& name,
                           const cms::CMSException& ex);
// The same for a failure that no exception object describes: always error.
void NetLogBrokerException(uint32_t code, const std::string& name, const std::string& text);
// Logs "!!! Unexpected exception received for <name>: <text>" at error level
// with NET_LOG_SEND_FAILED.
void NetLogUnexpectedException(const std::string& name, const std::string& text);
// The code of the debug-level twin of an error line: category 3 in place of
// the code's own.
constexpr uint32_t NetDebugCode(uint32_t code)
{
    return (code & ~0x000F0000u) | 0x00030000u;
}

// Runs action, a call that talks to the broker about the destination name.
// A cms::CMSException or another std::exception is handed to failed (with the
// exception's text) and then logged as a failed send of name (the exception
// line for a broker exception, through loss when given; the
// unexpected-exception line for another); any other exception is swallowed.
// True when action returned normally.
template <class Action, class Failed>
bool NetBrokerCall(const std::string& name, NetBrokerLoss* loss, Action&& action, Failed&& failed)
{
    try {
        action();
        return true;
    } catch (const cms::CMSException& ex) {
        failed(ex.getMessage());
        NetLogBrokerException(loss, NET_LOG_SEND_FAILED, name, ex);
    } catch (const std::exception& ex) {
        const std::string text = ex.what();
        failed(text);
        NetLogUnexpectedException(name, text);
    } catch (...) {
    }
    return false;
}

// The same with nothing to do on a failure beyond its log line.
template <class Action>
bool NetBrokerCall(const std::string& name, NetBrokerLoss* loss, Action&& action)
{
    return NetBrokerCall(name, loss, std::forward<Action>(action), [](const std::string&) {});
}

// Stops a consumer or session (a broker exception there is passed over: a
// connection that is gone cannot stop anything), closes it and releases it.
// Null does nothing.
template <class Endpoint>
void NetStopAndClose(std::unique_ptr<Endpoint>& endpoint)
{
    if (!endpoint)
        return;
    try {
        endpoint->stop();
    } catch (const cms::CMSException&) {
    }
    endpoint->close();
    endpoint.reset();
}
