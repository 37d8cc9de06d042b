// cms::ConnectionFactory and cms::Connection. A factory is a plain settings object used by one
// thread; a Connection's methods are safe from any thread. Each connection runs one I/O thread
// (socket, protocol, keep-alive), one callback thread (send completions, exception listener)
// and one delivery thread per session; close() ends them all.
#pragma once

#include <memory>
#include <string>

#include "cms/Listeners.h"
#include "cms/Session.h"

namespace cms {

namespace detail {
class ConnectionImpl;
struct ConnectionAccess;
}  // namespace detail

class Connection
{
  public:
    ~Connection();  // close()
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Starts or pauses message delivery for every session (a new connection is stopped;
    // messages that arrive meanwhile wait). start() throws when the connection is closed or
    // failed; stop() never throws and waits for listener calls in progress, except the one it
    // is called from.
    void start();
    void stop();

    // Orderly shutdown: closes the sessions, removes the connection at the broker (which drops
    // its temporary topics), waits for pending send callbacks to be reported, ends the
    // threads. May be called from a listener or a callback. Idempotent; never throws.
    void close();

    // REQUIRES: mode is AUTO_ACKNOWLEDGE or DUPS_OK_ACKNOWLEDGE (others throw).
    std::unique_ptr<Session> createSession(
        Session::AcknowledgeMode mode = Session::AUTO_ACKNOWLEDGE);

    // The listener (not owned) for connection problems; null removes it. Replacing it waits
    // for a call of the old listener in progress, unless called from inside that call.
    void setExceptionListener(ExceptionListener* listener);
    ExceptionListener* getExceptionListener() const;

    // The unique id this connection registered with the broker.
    std::string getClientID() const;

  private:
    friend class ConnectionFactory;
    friend struct detail::ConnectionAccess;
    explicit Connection(std::shared_ptr<detail::ConnectionImpl> impl);
    std::shared_ptr<detail::ConnectionImpl> m_impl;
};

// Broker address: "tcp://host:port" or "ssl://host:port" (port 61616 when left out; IPv6
// hosts in brackets), optionally followed by "?name=value&..." options:
//   connection.useAsyncSend=true|false        sends without callback do not wait (false)
//   connection.alwaysSessionAsync=true|false  accepted; delivery is always on session threads
//   connection.dispatchAsync=true|false       ask the broker to dispatch asynchronously (true)
//   connection.requestTimeout=MS              bound on every wait for the broker (10000)
//   connection.connectTimeout=MS              bound on opening the socket and TLS (10000)
//   wireFormat.maxInactivityDuration=MS       keep-alive: silence limit, 0 disables (30000)
//   wireFormat.maxInactivityDurationInitalDelay=MS  before the first check (10000)
// Unknown options are refused, so a mistyped one cannot go unnoticed.
//
// "ssl://" connects over TLS 1.2 or later and verifies the broker's certificate, including
// that it names the host, against the CA file given by setTrustedCaFile, or else against the
// system's trusted CAs. There is no way to switch verification off.
class ConnectionFactory
{
  public:
    explicit ConnectionFactory(std::string brokerUri, std::string userName = std::string(),
                               std::string password = std::string());

    void setUseAsyncSend(bool on);
    void setAlwaysSessionAsync(bool on);
    void setDispatchAsync(bool on);
    // PEM file of the CAs that may sign the broker's certificate.
    void setTrustedCaFile(std::string path);
    // A queue message that the broker has redelivered more than count times (it was
    // dispatched before and never acknowledged, as when a connection was lost while it was
    // being handled) is given up: it never reaches a listener or receive(), and the client
    // tells the broker so (a poison acknowledgement), which moves it to the queue's
    // dead-letter queue. Negative (the default): every redelivery is handed on.
    void setMaximumRedeliveries(int count);

    // Connects, negotiates the wire format and registers the connection with the broker,
    // within the connect and request time-outs. Throws CMSException with the reason (bad
    // address, refused socket, TLS verification, credentials refused, no answer).
    std::unique_ptr<Connection> createConnection() const;

  private:
    std::string m_uri;
    std::string m_userName;
    std::string m_password;
    std::string m_caFile;
    int m_useAsyncSend = -1;  // -1: as the address says
    int m_alwaysSessionAsync = -1;
    int m_dispatchAsync = -1;
    int m_maximumRedeliveries = -1;
};

}  // namespace cms
