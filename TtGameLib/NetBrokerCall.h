// NetBrokerCall: the guard that the endpoints put around their broker calls,
// its failure log lines, and the quiet stop-and-close of consumers and
// sessions.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include <cms/CMSException.h>

// The log code of failed sends.
constexpr uint32_t NET_LOG_SEND_FAILED = 0xC020C;

// Logs "!!! Exception received for <name>: <text>" at error level with code.
void NetLogBrokerException(uint32_t code, const std::string& name, const std::string& text);
// Logs "!!! Unexpected exception received for <name>: <text>" at error level
// with NET_LOG_SEND_FAILED.
void NetLogUnexpectedException(const std::string& name, const std::string& text);

// Runs action, a call that talks to the broker about the destination name.
// A cms::CMSException or another std::exception is handed to failed (with the
// exception's text) and then logged as a failed send of name (the exception
// line for a broker exception, the unexpected-exception line for another);
// any other exception is swallowed. True when action returned normally.
template <class Action, class Failed>
bool NetBrokerCall(const std::string& name, Action&& action, Failed&& failed)
{
    try {
        action();
        return true;
    } catch (const cms::CMSException& ex) {
        failed(ex.getMessage());
        NetLogBrokerException(NET_LOG_SEND_FAILED, name, ex.getMessage());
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
bool NetBrokerCall(const std::string& name, Action&& action)
{
    return NetBrokerCall(name, std::forward<Action>(action), [](const std::string&) {});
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
