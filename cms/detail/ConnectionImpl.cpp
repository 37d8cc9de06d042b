// Broker connection: handshake, I/O thread, command/response correlation, keep-alive, failure
// handling and close.
#include "cms/detail/ConnectionImpl.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cms/CMSException.h"
#include "cms/detail/ConnectionId.h"
#include "cms/detail/LastResort.h"
#include "cms/detail/MessageData.h"
#include "cms/detail/SessionImpl.h"
#include "cms/detail/Transport.h"

namespace cms::detail {

namespace {

// Output waiting for the socket beyond which senders wait.
constexpr std::size_t kMaxQueuedOutput = 8u << 20;
// A frame sent within this time after the last write goes to the I/O thread, which writes all
// that came meanwhile at once: a stream of frames then costs the broker (and this side) a few
// large writes rather than one small write each. A lone frame is written at once by its
// sender.
constexpr std::chrono::microseconds kCoalesceWindow(50);
// A frame this large is a large write already: its sender writes it at once whenever nothing
// else waits, which spares the hand-over to the I/O thread.
constexpr std::size_t kCoalesceBelow = 16u << 10;
// Buffers of written frames kept for reuse: at most so many, of at most so many bytes each
// and in all. The pieces of a large list snapshot (4 MiB each, two or three of them queued at
// a time) reuse theirs instead of mapping fresh memory for every one.
constexpr std::size_t kMaxSpareFrames = 64;
constexpr std::size_t kMaxSpareFrameBytes = 5u << 20;
constexpr std::size_t kMaxSpareBytes = 12u << 20;
// Room for each read from the socket: a few large frames at a time.
constexpr std::size_t kReadSize = 256u << 10;

std::string brokerErrorText(const std::string& cls, const std::string& message)
{
    if (cls.empty()) {
        return message.empty() ? "the broker reported an error" : message;
    }
    return message.empty() ? cls : cls + ": " + message;
}

std::int64_t longProperty(const openwire::PrimitiveMap& props, const char* key)
{
    auto it = props.find(key);
    if (it == props.end()) {
        return 0;
    }
    if (auto v = std::get_if<std::int64_t>(&it->second.value)) {
        return *v;
    }
    if (auto v = std::get_if<std::int32_t>(&it->second.value)) {
        return *v;
    }
    return 0;
}

// The negotiated inactivity value: the smaller of both, where 0 (or missing) disables.
std::int64_t negotiate(std::int64_t ours, std::int64_t theirs)
{
    if (ours <= 0 || theirs <= 0) {
        return 0;
    }
    return std::min(ours, theirs);
}

}  // namespace

ConnectionImpl& ConnectionAccess::impl(Connection& connection)
{
    return *connection.m_impl;
}

ConnectionImpl::ConnectionImpl(const ConnectionConfig& config)
    : m_config(config), m_connectionId(newConnectionId())
{
}

ConnectionImpl::~ConnectionImpl()
{
    close();
}

std::shared_ptr<ConnectionImpl> ConnectionImpl::open(const ConnectionConfig& config)
{
    std::shared_ptr<ConnectionImpl> c(new ConnectionImpl(config));
    std::weak_ptr<ConnectionImpl> weak = c;
    c->m_callbacks.setFaultHandler([weak](const std::string& description) {
        if (auto self = weak.lock()) {
            self->reportFault(FaultSource::CallbackThread, description);
        }
    });
    c->connect();
    return c;
}

void ConnectionImpl::connect()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw CMSException(
            ErrorCode::ConnectionFailed,
            "cannot open connection to " + m_config.address + ": " + std::strerror(errno));
    }
    m_wakeRead = fds[0];
    {
        MutexLock lock(m_outMutex);
        m_wakeWrite = fds[1];
    }

    openwire::WireFormatOptions wf;
    wf.maxInactivityDurationMs = m_config.maxInactivityDurationMs;
    wf.maxInactivityInitialDelayMs = m_config.maxInactivityInitialDelayMs;
    enqueue(openwire::encodeWireFormatInfo(wf), false);

    openwire::ConnectionInfo info;
    info.connectionId = m_connectionId;
    info.clientId = m_connectionId;
    if (!m_config.userName.empty()) {
        info.userName = m_config.userName;
    }
    if (!m_config.password.empty()) {
        info.password = m_config.password;
    }
    std::int32_t commandId = nextCommandId();
    openwire::Bytes frame;
    if (!openwire::encodeConnectionInfo(frame, commandId, true, info)) {
        close();
        throw CMSException("cannot open connection to " + m_config.address +
                           ": user name or password is not UTF-8 text of at most 65535 bytes");
    }
    // The I/O thread starts once both first frames are queued, so that they go out together.
    auto deadline = Clock::now() + std::chrono::milliseconds(m_config.connectTimeoutMs) +
                    std::chrono::milliseconds(m_config.requestTimeoutMs);
    std::optional<CMSException> error =
        exchange(State::Connecting, commandId, std::move(frame), deadline, false,
                 [this] { m_ioThread = std::thread(&ConnectionImpl::ioMain, this); });
    if (!error) {
        MutexLock lock(m_mutex);
        if (m_state == State::Connecting) {
            m_state = State::Open;
        } else {
            error = m_failure;
        }
    }
    if (error) {
        close();
        std::string reason = error->getMessage();
        if (error->getErrorCode() == ErrorCode::BrokerClosedConnection) {
            // The broker may drop a refused registration before its answer goes out.
            reason =
                "the broker closed the connection before accepting it (check the user "
                "name and password)";
        }
        throw CMSException(error->getErrorCode(),
                           "cannot open connection to " + m_config.address + ": " + reason);
    }
}

void ConnectionImpl::start()
{
    MutexLock lock(m_mutex);
    if (m_state != State::Open) {
        throw unusableError();
    }
    m_started = true;
    for (auto& [id, s] : m_sessions) {
        s->setStartedFlag(true);
    }
}

void ConnectionImpl::stop()
{
    std::vector<std::shared_ptr<SessionImpl>> sessions;
    {
        MutexLock lock(m_mutex);
        m_started = false;
        for (auto& [id, s] : m_sessions) {
            s->setStartedFlag(false);
            sessions.push_back(s);
        }
    }
    for (auto& s : sessions) {
        s->waitIdle();
    }
}

// close() is a sequence of phases; each one may rely on what the ones before it guarantee.
void ConnectionImpl::close()
{
    bool orderly = false;
    std::vector<std::shared_ptr<SessionImpl>> sessions;
    if (!beginClose(orderly, sessions)) {
        return;
    }
    closeSessions(sessions);
    if (orderly && m_ioThread.joinable()) {
        removeConnectionAtBroker();
        drainOutput();
    }
    stopIoThread();
    failLeftoverWaiters();
    m_callbacks.stop();
    release();
}

// Marks the connection as closing and takes its sessions; no new session or request is
// accepted from here on. False when a close ran or runs already: a second close returns at
// once, as the first may be waiting for the very listener call that makes the second.
// orderly: the connection is open and healthy, so the broker is told goodbye.
bool ConnectionImpl::beginClose(bool& orderly, std::vector<std::shared_ptr<SessionImpl>>& sessions)
{
    MutexLock lock(m_mutex);
    if (m_state == State::Closing || m_state == State::Closed) {
        return false;
    }
    orderly = m_state == State::Open && !m_failure;
    m_state = State::Closing;
    for (auto& [id, s] : m_sessions) {
        sessions.push_back(s);
    }
    m_sessions.clear();
    return true;
}

// Stops the consumers and producers of every session and ends the delivery threads; the
// broker is not told (removing the connection covers them). After it no listener runs.
void ConnectionImpl::closeSessions(std::vector<std::shared_ptr<SessionImpl>>& sessions)
{
    for (auto& s : sessions) {
        s->close(true);
    }
    sessions.clear();
}

// Removes the connection at the broker (which drops its temporary topics), waiting for the
// answer within the request time-out, then queues the ShutdownInfo. A failure meanwhile
// leaves nothing to tell the broker.
void ConnectionImpl::removeConnectionAtBroker()
{
    try {
        std::int32_t commandId = nextCommandId();
        openwire::Bytes frame;
        if (openwire::encodeRemoveInfo(frame, commandId, true, m_connectionId, -1)) {
            exchange(State::Closing, commandId, std::move(frame),
                     Clock::now() + std::chrono::milliseconds(m_config.requestTimeoutMs), false);
        }
        openwire::Bytes shutdown;
        openwire::encodeShutdownInfo(shutdown, nextCommandId());
        enqueue(std::move(shutdown), false);
    } catch (const CMSException&) {
    }
}

// Lets the I/O thread write what is queued and end the stream by itself; waits for that at
// most the request time-out.
void ConnectionImpl::drainOutput()
{
    {
        MutexLock lock(m_outMutex);
        m_drain = true;
        wakeIo();
    }
    MutexLock lock(m_mutex);
    lock.waitUntil(m_cv, Clock::now() + std::chrono::milliseconds(m_config.requestTimeoutMs),
                   [&] { return m_ioStop.load(); });
}

// Ends the I/O thread (at once when it did not end by itself) and joins it. After it no
// frame is read or written and no answer arrives.
void ConnectionImpl::stopIoThread()
{
    m_ioStop = true;
    {
        MutexLock lock(m_outMutex);
        wakeIo();
    }
    if (m_ioThread.joinable()) {
        m_ioThread.join();
    }
}

// Commands still waiting will never be answered: their callers wake with an error, their
// send callbacks are told so on the callback thread (which runs them before it stops).
void ConnectionImpl::failLeftoverWaiters()
{
    failWaiters(CMSException(ErrorCode::Closed, "the connection was closed"),
                CMSException(ErrorCode::Closed,
                             "the connection was closed before the broker answered the send"));
}

// Lets go of the consumers' routing, refuses further output and closes the wake-up pipe; the
// connection is Closed from here on.
void ConnectionImpl::release()
{
    std::map<std::int64_t, std::shared_ptr<ConsumerImpl>> consumers;  // released unlocked
    {
        MutexLock lock(m_mutex);
        consumers.swap(m_consumers);
    }
    consumers.clear();
    closeOutput(
        CMSException(ErrorCode::Closed, "the connection to " + m_config.address + " is closed"));
    {
        // Under the output lock: a sender that queued a frame just before may be waking the
        // (ended) I/O thread right now.
        MutexLock lock(m_outMutex);
        if (m_wakeRead >= 0) {
            ::close(m_wakeRead);
            ::close(m_wakeWrite);
            m_wakeRead = m_wakeWrite = -1;
        }
    }
    {
        MutexLock lock(m_mutex);
        m_state = State::Closed;
    }
    m_cv.notify_all();
}

std::shared_ptr<SessionImpl> ConnectionImpl::createSession(Session::AcknowledgeMode mode)
{
    if (mode != Session::AUTO_ACKNOWLEDGE && mode != Session::DUPS_OK_ACKNOWLEDGE) {
        throw CMSException("acknowledgement mode " + std::to_string(static_cast<int>(mode)) +
                           " is not supported");
    }
    checkUsable();
    auto session =
        std::make_shared<SessionImpl>(shared_from_this(), m_nextSession.fetch_add(1), mode);
    session->open();
    {
        MutexLock lock(m_mutex);
        if (m_state == State::Open) {
            m_sessions[session->id().value] = session;
            session->setStartedFlag(m_started);
            return session;
        }
    }
    session->close(true);
    checkUsable();
    throw CMSException(ErrorCode::Closed, "the connection is closed");
}

void ConnectionImpl::setExceptionListener(ExceptionListener* listener)
{
    MutexLock lock(m_mutex);
    m_exceptionListener = listener;
    if (!m_callbacks.isCurrentThread()) {
        lock.wait(m_cv, [&]() REQUIRES(m_mutex) { return !m_listenerBusy; });
    }
}

ExceptionListener* ConnectionImpl::exceptionListener() const
{
    MutexLock lock(m_mutex);
    return m_exceptionListener;
}

CMSException ConnectionImpl::unusableError() const
{
    switch (m_state) {
        case State::Open:
            return CMSException(std::string());
        case State::Failed:
            if (m_failure) {
                return *m_failure;
            }
            return CMSException(ErrorCode::ConnectionFailed, std::string());
        case State::Connecting:
            return CMSException(ErrorCode::ConnectionFailed,
                                "the connection to " + m_config.address + " is not open yet");
        case State::Closing:
        case State::Closed:
            break;
    }
    return CMSException(ErrorCode::Closed, "the connection to " + m_config.address + " is closed");
}

void ConnectionImpl::checkUsable() const
{
    MutexLock lock(m_mutex);
    if (m_state != State::Open) {
        throw unusableError();
    }
}

bool ConnectionImpl::isUsable() const
{
    MutexLock lock(m_mutex);
    return m_state == State::Open;
}

bool ConnectionImpl::isStarted() const
{
    MutexLock lock(m_mutex);
    return m_started;
}

std::optional<CMSException> ConnectionImpl::exchange(State required, std::int32_t commandId,
                                                     openwire::Bytes frame,
                                                     Clock::time_point deadline, bool mayWait,
                                                     const std::function<void()>& afterQueued)
{
    auto pending = std::make_shared<Pending>();
    if (std::optional<CMSException> refused = registerPending(required, commandId, pending)) {
        return refused;
    }
    queueForAnswer(commandId, std::move(frame), mayWait);
    if (afterQueued) {
        afterQueued();
    }
    MutexLock lock(m_mutex);
    bool answered = lock.waitUntil(pending->answered, deadline,
                                   [&]() REQUIRES(m_mutex) { return pending->done; });
    m_pending.erase(commandId);
    if (!answered) {
        return CMSException(ErrorCode::Timeout, "no answer from the broker");
    }
    return pending->error;
}

std::optional<CMSException> ConnectionImpl::registerPending(State required, std::int32_t commandId,
                                                            std::shared_ptr<Pending> pending)
{
    MutexLock lock(m_mutex);
    if (m_state != required || m_failure) {
        return unusableError();
    }
    m_pending[commandId] = std::move(pending);
    return std::nullopt;
}

void ConnectionImpl::queueForAnswer(std::int32_t commandId, openwire::Bytes frame, bool mayWait)
{
    try {
        enqueue(std::move(frame), mayWait);
    } catch (const CMSException&) {
        MutexLock lock(m_mutex);
        if (m_pending.erase(commandId) != 0) {
            throw;
        }
    }
}

void ConnectionImpl::request(std::int32_t commandId, openwire::Bytes frame, const std::string& what)
{
    std::optional<CMSException> error =
        exchange(State::Open, commandId, std::move(frame),
                 Clock::now() + std::chrono::milliseconds(m_config.requestTimeoutMs), true);
    if (!error) {
        return;
    }
    std::string reason = error->getMessage();
    if (error->getErrorCode() == ErrorCode::Timeout) {
        reason += " within " + std::to_string(m_config.requestTimeoutMs) + " ms";
    }
    throw CMSException(error->getErrorCode(), what + " failed: " + reason);
}

void ConnectionImpl::requestAsync(std::int32_t commandId, openwire::Bytes frame,
                                  AsyncCallback* callback)
{
    auto pending = std::make_shared<Pending>();
    pending->callback = callback;
    if (std::optional<CMSException> refused =
            registerPending(State::Open, commandId, std::move(pending))) {
        throw CMSException(refused->getErrorCode(), "sending failed: " + refused->getMessage());
    }
    queueForAnswer(commandId, std::move(frame), true);
}

void ConnectionImpl::sendOneway(openwire::Bytes frame, bool mayWait)
{
    enqueue(std::move(frame), mayWait);
}

void ConnectionImpl::sendAck(openwire::Bytes frame)
{
    enqueue(std::move(frame), false, false);
}

void ConnectionImpl::removeAtBroker(const openwire::RemoveTarget& target,
                                    std::int64_t lastDeliveredSequence, const std::string& what)
{
    if (!isUsable()) {
        return;
    }
    std::int32_t commandId = nextCommandId();
    openwire::Bytes frame;
    if (openwire::encodeRemoveInfo(frame, commandId, true, target, lastDeliveredSequence)) {
        try {
            request(commandId, std::move(frame), what);
        } catch (const CMSException&) {
        }
    }
}

void ConnectionImpl::enqueue(openwire::Bytes frame, bool mayWait, bool mayWriteShared)
{
    MutexLock lock(m_outMutex);
    if (mayWait) {
        lock.wait(m_outCv, [&]() REQUIRES(m_outMutex) {
            return m_outClosed || m_outBytes < kMaxQueuedOutput;
        });
    }
    if (m_outClosed) {
        throw *m_outClosed;
    }
    std::size_t written = mayWriteShared ? writeShared(frame) : 0;
    if (written == frame.size()) {
        recycle(frame);
        return;
    }
    m_outBytes += frame.size() - written;
    m_outQueue.push(frame, written);
    recycle(frame);  // when it was copied
    wakeIo();
}

std::size_t ConnectionImpl::writeShared(const openwire::Bytes& frame)
{
    // Anything waiting (queued, or taken by the I/O thread and not yet written) goes first;
    // while draining, only the I/O thread writes, up to the end of the stream.
    if (!m_sharedStream || m_outBytes != 0 || m_drain || m_sharedWriteError) {
        return 0;
    }
    Clock::time_point now = Clock::now();
    if (frame.size() < kCoalesceBelow && now - m_lastWriteAt < kCoalesceWindow) {
        return 0;
    }
    std::size_t written = 0;
    while (written < frame.size()) {
        std::size_t n = 0;
        Stream::Io result =
            m_sharedStream->sharedWrite(frame.data() + written, frame.size() - written, n);
        if (result == Stream::Io::Error) {
            // The I/O thread fails the connection with the reason; the frame stays queued.
            m_sharedWriteError = std::strerror(errno);
            break;
        }
        if (result != Stream::Io::Ok) {
            break;
        }
        written += n;
    }
    if (written > 0) {
        m_lastWriteAt = now;
    }
    return written;
}

openwire::Bytes ConnectionImpl::frameBuffer()
{
    MutexLock lock(m_outMutex);
    if (m_spareFrames.empty()) {
        return {};
    }
    openwire::Bytes buffer = std::move(m_spareFrames.back());
    m_spareFrames.pop_back();
    m_spareBytes -= buffer.capacity();
    return buffer;
}

void ConnectionImpl::recycle(openwire::Bytes& written)
{
    std::size_t capacity = written.capacity();
    if (capacity < OutputQueue::kSmallFrame || m_outClosed ||
        m_spareFrames.size() >= kMaxSpareFrames || capacity > kMaxSpareFrameBytes ||
        m_spareBytes + capacity > kMaxSpareBytes) {
        return;
    }
    written.clear();
    m_spareBytes += capacity;
    m_spareFrames.push_back(std::move(written));
}

void ConnectionImpl::closeOutput(const CMSException& reason)
{
    {
        MutexLock lock(m_outMutex);
        if (!m_outClosed) {
            m_outClosed = reason;
        }
        m_outQueue.clear();
        std::vector<openwire::Bytes>().swap(m_spareFrames);
        m_spareBytes = 0;
        m_outBytes = 0;
    }
    m_outCv.notify_all();
}

void ConnectionImpl::wakeIo()
{
    if (m_wakeWrite >= 0 && !m_wakePending.exchange(true)) {
        char c = 1;
        ssize_t ignored = ::write(m_wakeWrite, &c, 1);
        (void)ignored;
    }
}

void ConnectionImpl::registerConsumer(std::int64_t value,
                                      const std::shared_ptr<ConsumerImpl>& consumer)
{
    MutexLock lock(m_mutex);
    m_consumers[value] = consumer;
}

void ConnectionImpl::unregisterConsumer(std::int64_t value)
{
    std::shared_ptr<ConsumerImpl> keep;  // released outside the lock
    MutexLock lock(m_mutex);
    auto it = m_consumers.find(value);
    if (it != m_consumers.end()) {
        keep = std::move(it->second);
        m_consumers.erase(it);
    }
}

void ConnectionImpl::removeSession(const SessionImpl* session)
{
    std::shared_ptr<SessionImpl> keep;
    MutexLock lock(m_mutex);
    auto it = m_sessions.find(session->id().value);
    if (it != m_sessions.end() && it->second.get() == session) {
        keep = std::move(it->second);
        m_sessions.erase(it);
    }
}

void ConnectionImpl::postCallback(std::function<void()> task)
{
    m_callbacks.post(std::move(task));
}

void ConnectionImpl::reportError(const CMSException& error)
{
    std::weak_ptr<ConnectionImpl> weak = weak_from_this();
    if (m_callbacks.isCurrentThread()) {
        // Already on the callback thread (a callback's fault): no need to queue.
        if (auto self = weak.lock()) {
            callExceptionListener(error);
        }
        return;
    }
    postCallback([weak, error]() {
        if (auto self = weak.lock()) {
            self->callExceptionListener(error);
        }
    });
}

void ConnectionImpl::reportFault(FaultSource source, const std::string& description) noexcept
{
    unsigned bit = 1u << static_cast<unsigned>(source);
    if ((m_faultsReported.fetch_or(bit) & bit) != 0) {
        return;
    }
    // A report that cannot be made (no memory left) is dropped: there is no one else to tell.
    runCatching([&] {
        const char* what = "";
        ErrorCode code = ErrorCode::CallbackFailed;
        switch (source) {
            case FaultSource::MessageListener:
                what = "a message listener threw: ";
                break;
            case FaultSource::SendCallback:
                what = "a send callback threw: ";
                break;
            case FaultSource::CallbackThread:
                what = "a task on the connection's callback thread failed: ";
                code = ErrorCode::InternalError;
                break;
            case FaultSource::DeliveryThread:
                what = "a session's delivery thread failed: ";
                code = ErrorCode::InternalError;
                break;
        }
        reportError(
            CMSException(code, what + (description.empty() ? "unknown error" : description)));
    });
}

void ConnectionImpl::callExceptionListener(const CMSException& ex)
{
    ExceptionListener* listener = nullptr;
    {
        MutexLock lock(m_mutex);
        listener = m_exceptionListener;
        if (!listener) {
            return;
        }
        m_listenerBusy = true;
    }
    // What the listener throws has no one else to go to; it is dropped.
    runCatching([&] { listener->onException(ex); });
    {
        MutexLock lock(m_mutex);
        m_listenerBusy = false;
    }
    m_cv.notify_all();
}

void ConnectionImpl::postSendOutcome(AsyncCallback* callback, std::optional<CMSException> error)
{
    std::weak_ptr<ConnectionImpl> weak = weak_from_this();
    m_callbacks.post([weak, callback, error]() {
        std::optional<std::string> fault = runCatching([&] {
            if (error) {
                callback->onException(*error);
            } else {
                callback->onSuccess();
            }
        });
        if (fault) {
            if (auto self = weak.lock()) {
                self->reportFault(FaultSource::SendCallback, *fault);
            }
        }
    });
}

void ConnectionImpl::failWaiters(const CMSException& waiterError, const CMSException& callbackError)
{
    std::vector<AsyncCallback*> callbacks;
    std::vector<std::shared_ptr<Pending>> waiters;
    {
        MutexLock lock(m_mutex);
        for (auto& [id, p] : m_pending) {
            if (p->callback) {
                callbacks.push_back(p->callback);
            } else {
                p->done = true;
                p->error = waiterError;
                waiters.push_back(p);
            }
        }
        m_pending.clear();
    }
    for (auto& p : waiters) {
        p->answered.notify_all();
    }
    m_cv.notify_all();
    for (AsyncCallback* cb : callbacks) {
        postSendOutcome(cb, callbackError);
    }
}

void ConnectionImpl::fail(ErrorCode code, const std::string& reason)
{
    std::optional<CMSException> failure;
    std::vector<std::shared_ptr<SessionImpl>> sessions;
    bool wasOpen = false;
    {
        MutexLock lock(m_mutex);
        if (m_failure || m_state == State::Closed) {
            return;
        }
        wasOpen = m_state == State::Open;
        m_failure = CMSException(
            code, wasOpen ? "connection to " + m_config.address + " lost: " + reason : reason);
        if (m_state == State::Open || m_state == State::Connecting) {
            m_state = State::Failed;
        }
        failure = m_failure;
        for (auto& [id, s] : m_sessions) {
            sessions.push_back(s);
        }
    }
    failWaiters(*failure, *failure);
    closeOutput(*failure);
    for (auto& s : sessions) {
        s->connectionFailed();
    }
    if (wasOpen) {
        reportError(*failure);
    }
}

// The I/O thread: opens the stream and runs the loop. Whatever it throws fails the connection
// (so no caller waits in vain) and ends the thread cleanly.
void ConnectionImpl::ioMain() noexcept
{
    std::optional<std::string> fault = runCatching([this] {
        // TLS writes go through write(2); a peer that went away must not raise SIGPIPE.
        sigset_t block;
        sigemptyset(&block);
        sigaddset(&block, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &block, nullptr);

        std::string error;
        m_stream = openStream(
            m_config, Clock::now() + std::chrono::milliseconds(m_config.connectTimeoutMs), error);
        if (!m_stream) {
            fail(ErrorCode::ConnectionFailed, error);
        } else {
            if (m_stream->allowsSharedWrite()) {
                MutexLock lock(m_outMutex);
                m_sharedStream = m_stream.get();
            }
            ioLoop();
        }
    });
    if (fault) {
        runCatching([&] {
            fail(ErrorCode::InternalError, "internal error on the I/O thread: " +
                                               (fault->empty() ? "unknown error" : *fault));
        });
    }
    endIo();
}

// Lets go of the stream and tells close() that the thread has ended.
void ConnectionImpl::endIo() noexcept
{
    runCatching([this] {
        MutexLock lock(m_outMutex);
        m_sharedStream = nullptr;
    });
    m_stream.reset();
    m_ioStop = true;
    runCatching([this] {
        // Pairs with close()'s wait on m_ioStop: no wake-up lost between its check and sleep.
        MutexLock lock(m_mutex);
    });
    m_cv.notify_all();
}

// One turn of the loop: take the queued output, write, read and dispatch, keep-alive, wait.
// Every phase that meets a failure records it through failIo() and ends the loop.
void ConnectionImpl::ioLoop()
{
    IoState io(Clock::now());
    while (!m_ioStop) {
        if (takeOutput(io) == IoStep::End || writePhase(io) == IoStep::End ||
            readPhase(io) == IoStep::End) {
            return;
        }
        IoStep keepAlive = keepAlivePhase(io);
        if (keepAlive == IoStep::End) {
            return;
        }
        if (keepAlive == IoStep::Again) {
            continue;
        }
        if (waitPhase(io) == IoStep::End) {
            return;
        }
    }
}

// Moves the frames queued by other threads behind the output not yet written, in order, and
// notes whether close() asked to drain, when other threads last wrote to the socket
// themselves (for the keep-alive), and whether such a write failed.
ConnectionImpl::IoStep ConnectionImpl::takeOutput(IoState& io)
{
    std::optional<std::string> sharedWriteError;
    {
        MutexLock lock(m_outMutex);
        io.out.append(m_outQueue);
        io.drain = m_drain;
        io.lastWrite = std::max(io.lastWrite, m_lastWriteAt);
        sharedWriteError = m_sharedWriteError;
    }
    if (sharedWriteError) {
        return failIo(ErrorCode::ConnectionFailed, "write failed: " + *sharedWriteError);
    }
    return IoStep::Next;
}

// Writes as much of the output as the socket takes, freeing queue space for waiting senders.
// When everything is written and close() asked to drain, ends the stream in order.
ConnectionImpl::IoStep ConnectionImpl::writePhase(IoState& io)
{
    while (!io.out.empty()) {
        iovec slices[OutputQueue::kMaxSlices];
        int count = io.out.slices(slices);
        std::size_t n = 0;
        Stream::Io result = m_stream->writeSlices(slices, count, n);
        if (result == Stream::Io::WouldBlock) {
            break;
        }
        if (result != Stream::Io::Ok) {
            if (result == Stream::Io::Closed) {
                return failIo(ErrorCode::BrokerClosedConnection,
                              "the broker closed the connection");
            }
            return failIo(ErrorCode::ConnectionFailed, "write failed: " + m_stream->error());
        }
        io.out.consume(n, &io.written);
        io.lastWrite = Clock::now();
        {
            MutexLock lock(m_outMutex);
            m_outBytes -= std::min(m_outBytes, n);
            m_lastWriteAt = io.lastWrite;
            for (openwire::Bytes& b : io.written) {
                recycle(b);
            }
        }
        io.written.clear();  // those not kept are freed here, unlocked
        m_outCv.notify_all();
    }
    if (io.out.empty() && io.drain) {
        m_stream->shutdown();
        return IoStep::End;
    }
    return IoStep::Next;
}

// Reads what has arrived and dispatches every complete frame. After many full reads it
// leaves moreToRead set so the wait phase does not sleep (TLS may hold decrypted bytes that
// poll() cannot see).
ConnectionImpl::IoStep ConnectionImpl::readPhase(IoState& io)
{
    if (!io.readable && !io.moreToRead) {
        return IoStep::Next;  // woken for output only
    }
    io.moreToRead = true;
    for (int round = 0; round < 16; ++round) {
        std::size_t room = 0;
        unsigned char* space = io.reader.space(kReadSize, room);
        std::size_t n = 0;
        Stream::Io result = m_stream->read(space, room, n);
        if (result == Stream::Io::WouldBlock) {
            io.moreToRead = false;
            break;
        }
        if (result == Stream::Io::Closed) {
            return failIo(ErrorCode::BrokerClosedConnection, "the broker closed the connection");
        }
        if (result != Stream::Io::Ok) {
            return failIo(ErrorCode::ConnectionFailed, "read failed: " + m_stream->error());
        }
        io.lastRead = Clock::now();
        io.reader.commit(n);
        if (dispatchFrames(io) == IoStep::End) {
            return IoStep::End;
        }
        if (n < room && m_stream->shortReadDrains()) {
            io.moreToRead = false;  // poll() tells when more comes
            break;
        }
    }
    io.readable = false;
    return IoStep::Next;
}

// Hands every complete frame read so far to handleFrame, and the messages among them to their
// sessions; a malformed frame fails the connection.
ConnectionImpl::IoStep ConnectionImpl::dispatchFrames(IoState& io)
{
    openwire::Inbound frame;
    for (;;) {
        openwire::FrameReader::Result r = io.reader.next(frame);
        if (r == openwire::FrameReader::Result::NeedMore) {
            deliverArrivals(io);
            return IoStep::Next;
        }
        if (r == openwire::FrameReader::Result::Malformed) {
            deliverArrivals(io);
            return failIo(ErrorCode::ConnectionFailed, "protocol error: " + io.reader.error());
        }
        if (r == openwire::FrameReader::Result::Command) {
            m_framesReceived.fetch_add(1);
            if (!handleFrame(io, frame)) {
                return IoStep::End;
            }
        }
    }
}

void ConnectionImpl::deliverArrivals(IoState& io)
{
    while (!io.arrivals.empty()) {
        std::shared_ptr<SessionImpl> session = io.arrivals.front().consumer->session();
        session->enqueue(io.arrivals);
    }
}

// Keep-alive in both directions, once the limits are negotiated: queues a KeepAliveInfo when
// this side was quiet for a third of the limit (and starts the next turn to write it), fails
// the connection when the broker was silent beyond the limit, and sets how long the wait
// phase may sleep so that neither is late.
ConnectionImpl::IoStep ConnectionImpl::keepAlivePhase(IoState& io)
{
    std::int64_t readTimeout = io.readTimeoutMs;
    std::int64_t initialDelay = io.initialDelayMs;
    io.waitMs = 1000;
    if (readTimeout <= 0) {
        return IoStep::Next;
    }
    Clock::time_point now = Clock::now();
    auto writeInterval = std::chrono::milliseconds(std::max<std::int64_t>(readTimeout / 3, 1));
    if (io.out.empty() && now - io.lastWrite >= writeInterval) {
        openwire::Bytes keepAlive;
        openwire::encodeKeepAlive(keepAlive, nextCommandId(), false);
        {
            // Counted like queued output, so that no other thread writes before it.
            MutexLock lock(m_outMutex);
            m_outBytes += keepAlive.size();
        }
        io.out.push(std::move(keepAlive));
        m_keepAlivesSent.fetch_add(1);
        return IoStep::Again;
    }
    // An idle broker writes at least every two thirds of the limit; allow a margin.
    auto limit =
        std::chrono::milliseconds(readTimeout + std::max<std::int64_t>(readTimeout / 6, 100));
    auto armedAt = io.connectedAt + std::chrono::milliseconds(initialDelay);
    if (now - io.lastRead > limit && now > armedAt + limit) {
        auto silentMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(now - io.lastRead).count();
        return failIo(ErrorCode::ConnectionFailed,
                      "no data from the broker for " + std::to_string(silentMs) + " ms");
    }
    auto next = std::min(io.lastWrite + writeInterval, std::max(io.lastRead, armedAt) + limit);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1;
    io.waitMs = static_cast<int>(std::clamp<std::int64_t>(ms, 1, 1000));
    return IoStep::Next;
}

// Sleeps until the socket is ready for what is waiting (input, or output left over), a
// wake-up from another thread (new output, close) or the time the keep-alive phase allowed.
ConnectionImpl::IoStep ConnectionImpl::waitPhase(IoState& io)
{
    pollfd fds[2];
    fds[0] = pollfd{m_stream->fd(), m_stream->pollEvents(!io.out.empty()), 0};
    fds[1] = pollfd{m_wakeRead, POLLIN, 0};
    int ready = ::poll(fds, 2, io.moreToRead ? 0 : io.waitMs);
    if (ready < 0 && errno != EINTR) {
        return failIo(ErrorCode::ConnectionFailed, "poll failed");
    }
    io.readable = ready != 0;  // after an interruption, look
    if (ready > 0) {
        io.readable = (fds[0].revents & (POLLIN | POLLERR | POLLHUP | POLLNVAL)) != 0;
    }
    if (ready > 0 && (fds[1].revents & POLLIN)) {
        // At most one byte waits (see wakeIo); should there be more, poll() says so again.
        char drainBuf[64];
        ssize_t ignored = ::read(m_wakeRead, drainBuf, sizeof drainBuf);
        (void)ignored;
        m_wakePending = false;
    }
    return IoStep::Next;
}

// The failure phase: records the failure (once; see fail()) and ends the loop.
ConnectionImpl::IoStep ConnectionImpl::failIo(ErrorCode code, const std::string& reason)
{
    fail(code, reason);
    return IoStep::End;
}

bool ConnectionImpl::handleFrame(IoState& io, openwire::Inbound& frame)
{
    using namespace openwire;
    if (frame.type == MESSAGE_DISPATCH && io.wireFormatSeen) {
        handleDispatch(io, std::get<Dispatch>(frame.body));
        return true;
    }
    // Every other command is handled in order after the messages that came before it.
    deliverArrivals(io);
    if (frame.type == WIREFORMAT_INFO) {
        auto& wf = std::get<BrokerWireFormat>(frame.body);
        if (wf.version < kProtocolVersion) {
            fail(ErrorCode::ConnectionFailed,
                 "the broker speaks OpenWire version " + std::to_string(wf.version) + "; version " +
                     std::to_string(kProtocolVersion) + " or later is needed");
            return false;
        }
        if (!io.wireFormatSeen) {
            io.wireFormatSeen = true;
            io.readTimeoutMs = negotiate(m_config.maxInactivityDurationMs,
                                         longProperty(wf.properties, "MaxInactivityDuration"));
            io.initialDelayMs = std::max<std::int64_t>(
                0, std::min(m_config.maxInactivityInitialDelayMs,
                            longProperty(wf.properties, "MaxInactivityDurationInitalDelay")));
        }
        return true;
    }
    if (!io.wireFormatSeen) {
        fail(ErrorCode::ConnectionFailed,
             "protocol error: the broker sent a command before its wire format");
        return false;
    }
    switch (frame.type) {
        case RESPONSE:
        case EXCEPTION_RESPONSE:
        case DATA_RESPONSE:
        case DATA_ARRAY_RESPONSE:
        case INTEGER_RESPONSE:
            completeResponse(std::get<Response>(frame.body));
            break;
        case KEEP_ALIVE_INFO:
            if (frame.responseRequired) {
                Bytes reply;
                encodeKeepAlive(reply, frame.commandId, false);
                try {
                    enqueue(std::move(reply), false);
                } catch (const CMSException&) {
                }
            }
            break;
        case SHUTDOWN_INFO:
            fail(ErrorCode::ConnectionFailed, "the broker shut the connection down");
            return false;
        case CONNECTION_CONTROL: {
            const auto& cc = std::get<ConnectionControl>(frame.body);
            if (cc.close || cc.exit) {
                fail(ErrorCode::ConnectionFailed, "the broker asked to close the connection");
                return false;
            }
            break;
        }
        case CONNECTION_ERROR: {
            const auto& err = std::get<ConnectionError>(frame.body);
            reportError(
                CMSException(ErrorCode::BrokerRefused,
                             "the broker reported: " +
                                 brokerErrorText(err.exceptionClass, err.exceptionMessage)));
            break;
        }
        case CONSUMER_CONTROL: {
            const auto& cc = std::get<ConsumerControl>(frame.body);
            if (cc.close && cc.consumerId.connectionId == m_connectionId) {
                std::shared_ptr<ConsumerImpl> consumer;
                {
                    MutexLock lock(m_mutex);
                    auto it = m_consumers.find(cc.consumerId.value);
                    if (it != m_consumers.end()) {
                        consumer = it->second;
                    }
                }
                // Closing waits for the broker's answer, which this thread delivers.
                if (consumer) {
                    postCallback([consumer]() { consumer->close(); });
                }
            }
            break;
        }
        default:
            break;
    }
    return true;
}

void ConnectionImpl::handleDispatch(IoState& io, openwire::Dispatch& dispatch)
{
    if (!dispatch.message || dispatch.consumerId.connectionId != m_connectionId) {
        return;
    }
    // Messages come in runs for one consumer; a consumer closed since it was looked up drops
    // what its session is handed.
    std::shared_ptr<ConsumerImpl> consumer;
    if (!io.arrivals.empty() &&
        io.arrivals.back().consumer->id().value == dispatch.consumerId.value) {
        consumer = io.arrivals.back().consumer;
    } else {
        MutexLock lock(m_mutex);
        auto it = m_consumers.find(dispatch.consumerId.value);
        if (it == m_consumers.end()) {
            return;
        }
        consumer = it->second;
    }
    openwire::WireMessage& wire = *dispatch.message;
    Arrival arrival{std::move(consumer), Delivery{}};
    arrival.delivery.expiration = wire.expiration;
    arrival.delivery.redeliveryCounter = dispatch.redeliveryCounter;
    arrival.delivery.bodyBytes = wire.content ? wire.content->size() : 0;
    if (wire.undecodable) {
        reportError(CMSException(ErrorCode::UndecodableMessage,
                                 "a message on " + openwire::destinationText(dispatch.destination) +
                                     " could not be read and was dropped: " + *wire.undecodable));
        arrival.delivery.undecodableId = std::move(wire.messageId);
    } else {
        arrival.delivery.message = MessageAccess::fromWire(std::move(wire));
    }
    io.arrivals.push_back(std::move(arrival));
}

void ConnectionImpl::completeResponse(const openwire::Response& response)
{
    std::shared_ptr<Pending> pending;
    {
        MutexLock lock(m_mutex);
        auto it = m_pending.find(response.correlationId);
        if (it == m_pending.end()) {
            return;
        }
        pending = std::move(it->second);
        m_pending.erase(it);
        if (!pending->callback) {
            pending->done = true;
            if (response.isException) {
                pending->error = CMSException(
                    ErrorCode::BrokerRefused,
                    brokerErrorText(response.exceptionClass, response.exceptionMessage));
            }
        }
    }
    if (!pending->callback) {
        pending->answered.notify_all();
        return;
    }
    std::optional<CMSException> error;
    if (response.isException) {
        error =
            CMSException(ErrorCode::BrokerRefused,
                         "the broker refused the message: " +
                             brokerErrorText(response.exceptionClass, response.exceptionMessage));
    }
    postSendOutcome(pending->callback, std::move(error));
}

}  // namespace cms::detail
