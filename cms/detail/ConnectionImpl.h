// The state of one broker connection: its I/O thread (socket, frames, keep-alive), the table of
// commands waiting for the broker's answer, the routing of dispatches to sessions, and the
// callback thread. Every public method is safe from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cms/Connection.h"
#include "cms/Listeners.h"
#include "cms/Session.h"
#include "cms/detail/Config.h"
#include "cms/detail/ThreadAnnotations.h"
#include "cms/detail/Worker.h"
#include "cms/openwire/Commands.h"

namespace cms::detail {

class SessionImpl;
class ConsumerImpl;
class Stream;

class ConnectionImpl : public std::enable_shared_from_this<ConnectionImpl>
{
  public:
    // Connects and registers with the broker; throws CMSException on failure.
    static std::shared_ptr<ConnectionImpl> open(const ConnectionConfig& config);
    ~ConnectionImpl();

    void start();
    void stop();
    void close();
    std::shared_ptr<SessionImpl> createSession(Session::AcknowledgeMode mode);
    void setExceptionListener(ExceptionListener* listener);
    ExceptionListener* exceptionListener() const;

    const ConnectionConfig& config() const { return m_config; }
    const std::string& connectionId() const { return m_connectionId; }
    std::int32_t nextCommandId() { return m_nextCommandId.fetch_add(1); }
    std::int64_t nextConsumerValue() { return m_nextConsumer.fetch_add(1); }
    std::int64_t nextProducerValue() { return m_nextProducer.fetch_add(1); }
    std::int64_t nextTempDestinationValue() { return m_nextTempDestination.fetch_add(1); }

    // Throws CMSException when the connection is closed or failed.
    void checkUsable() const;
    bool isUsable() const;
    bool isStarted() const;

    // Sends a frame built with commandId and responseRequired=true and waits (bounded) for
    // the broker's answer; throws CMSException (`what` names the operation) on refusal,
    // time-out or connection failure.
    void request(std::int32_t commandId, openwire::Bytes frame, const std::string& what);
    // Sends a frame whose answer is reported to the callback on the callback thread.
    void requestAsync(std::int32_t commandId, openwire::Bytes frame, AsyncCallback* callback);
    // Queues a frame without waiting for an answer; throws when the connection is unusable.
    // With mayWait the caller waits while the output queue is full.
    void sendOneway(openwire::Bytes frame, bool mayWait = true);

    // Dispatch routing for consumers (registered before their ConsumerInfo is sent).
    void registerConsumer(std::int64_t value, const std::shared_ptr<ConsumerImpl>& consumer);
    void unregisterConsumer(std::int64_t value);
    void removeSession(const SessionImpl* session);

    // Runs a task on the callback thread.
    void postCallback(std::function<void()> task);
    // Reports a non-fatal error to the exception listener.
    void reportError(const std::string& message);

    // Observations for tests of the keep-alive.
    std::int64_t TEST_keepAlivesSent() const { return m_keepAlivesSent.load(); }
    std::int64_t TEST_framesReceived() const { return m_framesReceived.load(); }

  private:
    enum class State
    {
        Connecting,
        Open,
        Closing,
        Closed,
        Failed
    };
    struct Pending
    {
        bool done = false;
        std::optional<std::string> error;
        AsyncCallback* callback = nullptr;
    };
    using Clock = std::chrono::steady_clock;

    explicit ConnectionImpl(const ConnectionConfig& config);
    void connect();
    void ioMain();
    void ioLoop();
    bool handleFrame(openwire::Inbound& frame);
    void handleDispatch(openwire::Dispatch& dispatch);
    void completeResponse(const openwire::Response& response);
    void fail(const std::string& reason) EXCLUDES(m_mutex);
    void enqueue(openwire::Bytes frame, bool mayWait);
    void closeOutput(const std::string& reason);
    void wakeIo();
    void callExceptionListener(const CMSException& ex);
    std::string failureText() const REQUIRES(m_mutex);

    const ConnectionConfig m_config;
    const std::string m_connectionId;
    std::atomic<std::int32_t> m_nextCommandId{1};
    std::atomic<std::int64_t> m_nextSession{1};
    std::atomic<std::int64_t> m_nextConsumer{1};
    std::atomic<std::int64_t> m_nextProducer{1};
    std::atomic<std::int64_t> m_nextTempDestination{1};

    mutable Mutex m_mutex;
    std::condition_variable m_cv;  // answers, state changes, listener calls
    State m_state GUARDED_BY(m_mutex) = State::Connecting;
    std::string m_failure GUARDED_BY(m_mutex);
    bool m_started GUARDED_BY(m_mutex) = false;
    bool m_closeDone GUARDED_BY(m_mutex) = false;
    std::map<std::int32_t, std::shared_ptr<Pending>> m_pending GUARDED_BY(m_mutex);
    std::map<std::int64_t, std::shared_ptr<SessionImpl>> m_sessions GUARDED_BY(m_mutex);
    std::map<std::int64_t, std::shared_ptr<ConsumerImpl>> m_consumers GUARDED_BY(m_mutex);
    ExceptionListener* m_exceptionListener GUARDED_BY(m_mutex) = nullptr;
    bool m_listenerBusy GUARDED_BY(m_mutex) = false;
    // Negotiated inactivity limits (0: none).
    std::int64_t m_readTimeoutMs GUARDED_BY(m_mutex) = 0;
    std::int64_t m_initialDelayMs GUARDED_BY(m_mutex) = 0;
    bool m_wireFormatSeen GUARDED_BY(m_mutex) = false;

    // Output queue, filled by any thread, emptied by the I/O thread.
    Mutex m_outMutex;
    std::condition_variable m_outCv;  // space in the queue
    std::vector<openwire::Bytes> m_outQueue GUARDED_BY(m_outMutex);
    std::size_t m_outBytes GUARDED_BY(m_outMutex) = 0;
    bool m_outClosed GUARDED_BY(m_outMutex) = false;  // no more frames accepted
    std::string m_outClosedReason GUARDED_BY(m_outMutex);
    bool m_drain GUARDED_BY(m_outMutex) = false;  // write what is queued, then stop

    std::unique_ptr<Stream> m_stream;  // I/O thread only (created and destroyed there)
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    std::atomic<bool> m_wakePending{false};
    std::atomic<bool> m_ioStop{false};
    std::thread m_ioThread;
    Worker m_callbacks;

    std::atomic<std::int64_t> m_keepAlivesSent{0};
    std::atomic<std::int64_t> m_framesReceived{0};

    friend class SessionImpl;
};

// Test access to the state behind a public Connection.
struct ConnectionAccess
{
    static ConnectionImpl& impl(Connection& connection);
};

}  // namespace cms::detail
