// The state of one broker connection: its I/O thread (socket, frames, keep-alive), the table of
// commands waiting for the broker's answer, the routing of dispatches to sessions, and the
// callback thread. Every public method is safe from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cms/CMSException.h"
#include "cms/Connection.h"
#include "cms/Listeners.h"
#include "cms/Session.h"
#include "cms/ThreadAnnotations.h"
#include "cms/detail/Config.h"
#include "cms/detail/OutputQueue.h"
#include "cms/detail/SessionImpl.h"
#include "cms/detail/Worker.h"
#include "cms/openwire/Commands.h"
#include "cms/openwire/FrameReader.h"

namespace cms::detail {

class SessionImpl;
class ConsumerImpl;
class Stream;

class ConnectionImpl : public std::enable_shared_from_this<ConnectionImpl>
{
  public:
    // Where a fault that the client caught on one of its threads came from; each kind is
    // reported to the exception listener at most once per connection.
    enum class FaultSource
    {
        MessageListener,  // onMessage of the application threw
        SendCallback,     // onSuccess or onException of a send callback threw
        CallbackThread,   // a task of the callback thread failed
        DeliveryThread,   // a session's delivery thread failed outside the listener
    };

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
    // An empty buffer to encode the next frame into: one whose frame was written, so that a
    // stream of frames reuses the same memory, when there is one.
    openwire::Bytes frameBuffer() EXCLUDES(m_outMutex);
    // Queues a frame without waiting for an answer; throws when the connection is unusable.
    // With mayWait the caller waits while the output queue is full.
    void sendOneway(openwire::Bytes frame, bool mayWait = true);
    // Queues an acknowledgement for the I/O thread, which writes it together with whatever
    // else waits (no one waits for it, so the calling thread does not write it itself); never
    // waits, throws when no more output is accepted.
    void sendAck(openwire::Bytes frame);
    // Removes a session, consumer or producer at the broker and waits for the answer, when
    // the connection is usable. Closing succeeds locally whatever the broker says: never
    // throws CMSException.
    void removeAtBroker(const openwire::RemoveTarget& target, std::int64_t lastDeliveredSequence,
                        const std::string& what);

    // Dispatch routing for consumers (registered before their ConsumerInfo is sent).
    void registerConsumer(std::int64_t value, const std::shared_ptr<ConsumerImpl>& consumer);
    void unregisterConsumer(std::int64_t value);
    void removeSession(const SessionImpl* session);

    // Runs a task on the callback thread.
    void postCallback(std::function<void()> task);
    // Reports a non-fatal error to the exception listener, on the callback thread.
    void reportError(const CMSException& error);
    // Reports a fault caught on a thread of the client (description: what was thrown), once
    // per source and connection; later ones of the same source are dropped.
    void reportFault(FaultSource source, const std::string& description) noexcept;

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
    // A command waiting for the broker's answer: a synchronous caller waits on `answered` for
    // `done` (so that an answer wakes no other caller), a send with a callback hears on the
    // callback thread. Guarded by m_mutex.
    struct Pending
    {
        std::condition_variable answered;
        bool done = false;
        std::optional<CMSException> error;
        AsyncCallback* callback = nullptr;
    };
    using Clock = std::chrono::steady_clock;

    // The I/O thread's own state between the phases of one turn of its loop.
    struct IoState
    {
        explicit IoState(Clock::time_point now) : connectedAt(now), lastRead(now), lastWrite(now) {}
        openwire::FrameReader reader;
        OutputQueue out;                       // taken from the queue, not yet written
        std::vector<openwire::Bytes> written;  // buffers of frames written, to be recycled
        Clock::time_point connectedAt;
        Clock::time_point lastRead;
        Clock::time_point lastWrite;
        bool drain = false;       // close() asked to end once the output is written
        bool moreToRead = false;  // the read phase stopped while data may be left
        bool readable = true;     // the last wait found the socket readable (or did not look)
        int waitMs = 1000;        // how long the wait phase may sleep
        bool wireFormatSeen = false;
        // Negotiated inactivity limits (0: none).
        std::int64_t readTimeoutMs = 0;
        std::int64_t initialDelayMs = 0;
        // Dispatches read and not yet handed to their sessions: those of one read go
        // together, with one wake-up per session.
        std::vector<Arrival> arrivals;
    };
    // What the I/O loop does after a phase: go on to the next phase, start the next turn at
    // once, or end (the stream is done with; a failure has been recorded).
    enum class IoStep
    {
        Next,
        Again,
        End
    };

    explicit ConnectionImpl(const ConnectionConfig& config);
    void connect();

    // One synchronous command: registers the wait for the answer to commandId (refused unless
    // the connection is in state `required` and has not failed), queues the frame, waits for
    // the answer until the deadline and removes the entry. Returns the error when refused,
    // failed or unanswered (ErrorCode::Timeout), nothing when the broker accepted it. Throws
    // CMSException when the frame cannot be queued. afterQueued, when given, runs between
    // queueing and waiting (connect() starts the I/O thread there).
    std::optional<CMSException> exchange(State required, std::int32_t commandId,
                                         openwire::Bytes frame, Clock::time_point deadline,
                                         bool mayWait,
                                         const std::function<void()>& afterQueued = {})
        EXCLUDES(m_mutex);
    // Enters a command in the table of waiting ones; the error when not in state `required`.
    std::optional<CMSException> registerPending(State required, std::int32_t commandId,
                                                std::shared_ptr<Pending> pending) EXCLUDES(m_mutex);
    // Queues a registered command's frame. When it cannot be queued the entry is removed and
    // the error thrown, unless a failure answered the entry first (the waiter then hears that).
    void queueForAnswer(std::int32_t commandId, openwire::Bytes frame, bool mayWait)
        EXCLUDES(m_mutex);
    // Answers every command still waiting: synchronous callers wake with waiterError, send
    // callbacks hear callbackError on the callback thread.
    void failWaiters(const CMSException& waiterError, const CMSException& callbackError)
        EXCLUDES(m_mutex);
    // Tells a send callback its outcome (success when no error) on the callback thread.
    void postSendOutcome(AsyncCallback* callback, std::optional<CMSException> error);

    // The phases of close(), in order.
    bool beginClose(bool& orderly, std::vector<std::shared_ptr<SessionImpl>>& sessions)
        EXCLUDES(m_mutex);
    void closeSessions(std::vector<std::shared_ptr<SessionImpl>>& sessions);
    void removeConnectionAtBroker();
    void drainOutput() EXCLUDES(m_mutex);
    void stopIoThread();
    void failLeftoverWaiters();
    void release() EXCLUDES(m_mutex);

    // The I/O thread and the phases of one turn of its loop, in order.
    void ioMain() noexcept;
    void ioLoop();
    IoStep takeOutput(IoState& io) EXCLUDES(m_outMutex);
    IoStep writePhase(IoState& io);
    IoStep readPhase(IoState& io);
    IoStep dispatchFrames(IoState& io);
    IoStep keepAlivePhase(IoState& io) EXCLUDES(m_outMutex);
    IoStep waitPhase(IoState& io);
    IoStep failIo(ErrorCode code, const std::string& reason);
    void endIo() noexcept;

    bool handleFrame(IoState& io, openwire::Inbound& frame);
    // Adds a dispatch for one of this connection's consumers to io.arrivals.
    void handleDispatch(IoState& io, openwire::Dispatch& dispatch);
    // Hands io.arrivals to their sessions, in order.
    void deliverArrivals(IoState& io);
    void completeResponse(const openwire::Response& response);
    // Records the first failure and ends the connection: waiters, sessions and the output
    // hear of it, and the exception listener when the connection was open.
    void fail(ErrorCode code, const std::string& reason) EXCLUDES(m_mutex);
    // Sends a frame: with mayWriteShared the calling thread writes it to the socket itself
    // when nothing else is waiting to be written and, unless the frame is large, the socket
    // was not written just before (plain TCP only); else it is queued for the I/O thread,
    // which also gets any part the socket did not take at once. Throws when no more output is
    // accepted.
    void enqueue(openwire::Bytes frame, bool mayWait, bool mayWriteShared = true)
        EXCLUDES(m_outMutex);
    // Writes as much of the frame as the socket takes now, when the shared stream is open, no
    // output waits and, for a frame below kCoalesceBelow, the last write is not within the
    // coalescing window; returns how many bytes went out.
    std::size_t writeShared(const openwire::Bytes& frame) REQUIRES(m_outMutex);
    void closeOutput(const CMSException& reason) EXCLUDES(m_outMutex);
    // Keeps the buffer of a written frame for frameBuffer(), when the limits allow.
    void recycle(openwire::Bytes& written) REQUIRES(m_outMutex);
    // Makes the I/O thread's wait phase return (one byte on the wake-up pipe at a time).
    void wakeIo() REQUIRES(m_outMutex);
    void callExceptionListener(const CMSException& ex) EXCLUDES(m_mutex);
    // Why the connection cannot be used now (state other than Open).
    CMSException unusableError() const REQUIRES(m_mutex);

    const ConnectionConfig m_config;
    const std::string m_connectionId;
    std::atomic<std::int32_t> m_nextCommandId{1};
    std::atomic<std::int64_t> m_nextSession{1};
    std::atomic<std::int64_t> m_nextConsumer{1};
    std::atomic<std::int64_t> m_nextProducer{1};
    std::atomic<std::int64_t> m_nextTempDestination{1};

    mutable Mutex m_mutex;
    std::condition_variable m_cv;  // state changes, listener calls, the end of the I/O thread
    State m_state GUARDED_BY(m_mutex) = State::Connecting;
    std::optional<CMSException> m_failure GUARDED_BY(m_mutex);  // the first failure
    bool m_started GUARDED_BY(m_mutex) = false;
    std::map<std::int32_t, std::shared_ptr<Pending>> m_pending GUARDED_BY(m_mutex);
    std::map<std::int64_t, std::shared_ptr<SessionImpl>> m_sessions GUARDED_BY(m_mutex);
    std::map<std::int64_t, std::shared_ptr<ConsumerImpl>> m_consumers GUARDED_BY(m_mutex);
    ExceptionListener* m_exceptionListener GUARDED_BY(m_mutex) = nullptr;
    bool m_listenerBusy GUARDED_BY(m_mutex) = false;
    std::atomic<unsigned> m_faultsReported{0};  // one bit per FaultSource

    // Output queue, filled by any thread, emptied by the I/O thread. The socket is written by
    // one thread at a time: by the I/O thread while output waits (m_outBytes > 0), else by a
    // sending thread itself under m_outMutex.
    Mutex m_outMutex;
    std::condition_variable m_outCv;  // space in the queue
    // Frames queued for the I/O thread, which moves them to its own queue.
    OutputQueue m_outQueue GUARDED_BY(m_outMutex);
    // Buffers of written frames, for the next ones (see frameBuffer), and their capacity.
    std::vector<openwire::Bytes> m_spareFrames GUARDED_BY(m_outMutex);
    std::size_t m_spareBytes GUARDED_BY(m_outMutex) = 0;
    // Bytes queued or taken by the I/O thread and not yet written.
    std::size_t m_outBytes GUARDED_BY(m_outMutex) = 0;
    // The stream, for sending threads, while it is open and allows shared writes.
    Stream* m_sharedStream GUARDED_BY(m_outMutex) = nullptr;
    // When the socket was last written, by any thread.
    std::chrono::steady_clock::time_point m_lastWriteAt GUARDED_BY(m_outMutex);
    // Why a sending thread's write failed; the I/O thread fails the connection with it.
    std::optional<std::string> m_sharedWriteError GUARDED_BY(m_outMutex);
    // Set once no more frames are accepted, with the reason senders are told.
    std::optional<CMSException> m_outClosed GUARDED_BY(m_outMutex);
    bool m_drain GUARDED_BY(m_outMutex) = false;  // write what is queued, then stop

    std::unique_ptr<Stream> m_stream;  // I/O thread only (created and destroyed there)
    // The wake-up pipe. Its read end is the I/O thread's (opened before the thread starts and
    // closed after it ended); its write end is used by any thread that queues output or
    // closes, and closed while they may still be queueing.
    int m_wakeRead = -1;
    int m_wakeWrite GUARDED_BY(m_outMutex) = -1;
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
