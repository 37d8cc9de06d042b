// Broker connection: handshake, I/O thread, command/response correlation, keep-alive and
// failure handling.
#include "cms/detail/ConnectionImpl.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "cms/CMSException.h"
#include "cms/detail/MessageData.h"
#include "cms/detail/SessionImpl.h"
#include "cms/detail/Transport.h"
#include "cms/openwire/FrameReader.h"

namespace cms::detail {

namespace {

const char* const kBrokerClosed = "the broker closed the connection";

// Output waiting for the socket beyond which senders wait.
constexpr std::size_t kMaxQueuedOutput = 8u << 20;

std::string makeConnectionId()
{
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) {
        std::snprintf(host, sizeof host, "host");
    }
    std::string cleanHost;
    for (const char* p = host; *p; ++p) {
        char c = *p;
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '-';
        cleanHost.push_back(ok ? c : '_');
    }
    std::random_device rd;
    std::uint64_t nonce = (std::uint64_t(rd()) << 32) ^ rd();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    char buf[128];
    std::snprintf(buf, sizeof buf, "-%ld-%lld-%016llx", static_cast<long>(::getpid()),
                  static_cast<long long>(ms), static_cast<unsigned long long>(nonce));
    return "ID:" + cleanHost + buf;
}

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
    : m_config(config), m_connectionId(makeConnectionId())
{
}

ConnectionImpl::~ConnectionImpl()
{
    close();
}

std::shared_ptr<ConnectionImpl> ConnectionImpl::open(const ConnectionConfig& config)
{
    std::shared_ptr<ConnectionImpl> c(new ConnectionImpl(config));
    c->connect();
    return c;
}

void ConnectionImpl::connect()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw CMSException("cannot open connection to " + m_config.address + ": " +
                           std::strerror(errno));
    }
    m_wakeRead = fds[0];
    m_wakeWrite = fds[1];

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
    auto pending = std::make_shared<Pending>();
    {
        MutexLock lock(m_mutex);
        m_pending[commandId] = pending;
    }
    enqueue(std::move(frame), false);
    m_ioThread = std::thread(&ConnectionImpl::ioMain, this);

    std::string error;
    {
        MutexLock lock(m_mutex);
        auto deadline = Clock::now() + std::chrono::milliseconds(m_config.connectTimeoutMs) +
                        std::chrono::milliseconds(m_config.requestTimeoutMs);
        bool answered = lock.waitUntil(m_cv, deadline,
                                       [&]() NO_THREAD_SAFETY_ANALYSIS { return pending->done; });
        if (!answered) {
            m_pending.erase(commandId);
            error = "no answer from the broker";
        } else if (pending->error) {
            error = *pending->error;
        } else if (m_state == State::Connecting) {
            m_state = State::Open;
        } else {
            error = m_failure;
        }
    }
    if (!error.empty()) {
        close();
        if (error == kBrokerClosed) {
            // The broker may drop a refused registration before its answer goes out.
            error =
                "the broker closed the connection before accepting it (check the user "
                "name and password)";
        }
        throw CMSException("cannot open connection to " + m_config.address + ": " + error);
    }
}

void ConnectionImpl::start()
{
    MutexLock lock(m_mutex);
    if (m_state != State::Open) {
        throw CMSException(failureText());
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

void ConnectionImpl::close()
{
    std::vector<std::shared_ptr<SessionImpl>> sessions;
    bool orderly = false;
    {
        MutexLock lock(m_mutex);
        // A second close while one runs returns at once: the first may be waiting for the
        // very listener call that makes the second.
        if (m_state == State::Closing || m_state == State::Closed) {
            return;
        }
        orderly = m_state == State::Open && m_failure.empty();
        m_state = State::Closing;
        for (auto& [id, s] : m_sessions) {
            sessions.push_back(s);
        }
        m_sessions.clear();
    }
    for (auto& s : sessions) {
        s->close(true);
    }
    sessions.clear();

    if (orderly && m_ioThread.joinable()) {
        try {
            std::int32_t commandId = nextCommandId();
            openwire::Bytes frame;
            if (openwire::encodeRemoveInfo(frame, commandId, true, m_connectionId, -1)) {
                auto pending = std::make_shared<Pending>();
                {
                    MutexLock lock(m_mutex);
                    m_pending[commandId] = pending;
                }
                enqueue(std::move(frame), false);
                MutexLock lock(m_mutex);
                lock.waitUntil(m_cv,
                               Clock::now() + std::chrono::milliseconds(m_config.requestTimeoutMs),
                               [&]() NO_THREAD_SAFETY_ANALYSIS { return pending->done; });
                m_pending.erase(commandId);
            }
            openwire::Bytes shutdown;
            openwire::encodeShutdownInfo(shutdown, nextCommandId());
            enqueue(std::move(shutdown), false);
        } catch (const CMSException&) {
            // The connection failed meanwhile; nothing left to tell the broker.
        }
        {
            MutexLock lock(m_outMutex);
            m_drain = true;
        }
        wakeIo();
        // The I/O thread ends by itself once the output is written; bound the wait.
        MutexLock lock(m_mutex);
        lock.waitUntil(m_cv, Clock::now() + std::chrono::milliseconds(m_config.requestTimeoutMs),
                       [&]() NO_THREAD_SAFETY_ANALYSIS { return m_ioStop.load(); });
    }
    m_ioStop = true;
    wakeIo();
    if (m_ioThread.joinable()) {
        m_ioThread.join();
    }

    std::vector<AsyncCallback*> callbacks;
    {
        MutexLock lock(m_mutex);
        for (auto& [id, p] : m_pending) {
            if (p->callback) {
                callbacks.push_back(p->callback);
            } else {
                p->done = true;
                p->error = "the connection was closed";
            }
        }
        m_pending.clear();
        m_consumers.clear();
    }
    m_cv.notify_all();
    for (AsyncCallback* cb : callbacks) {
        m_callbacks.post([cb]() {
            try {
                cb->onException(
                    CMSException("the connection was closed before the broker "
                                 "answered the send"));
            } catch (...) {
            }
        });
    }
    m_callbacks.stop();
    closeOutput("the connection to " + m_config.address + " is closed");
    if (m_wakeRead >= 0) {
        ::close(m_wakeRead);
        ::close(m_wakeWrite);
        m_wakeRead = m_wakeWrite = -1;
    }
    {
        MutexLock lock(m_mutex);
        m_state = State::Closed;
        m_closeDone = true;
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
    throw CMSException("the connection is closed");
}

void ConnectionImpl::setExceptionListener(ExceptionListener* listener)
{
    MutexLock lock(m_mutex);
    m_exceptionListener = listener;
    if (!m_callbacks.isCurrentThread()) {
        lock.wait(m_cv, [&]() NO_THREAD_SAFETY_ANALYSIS { return !m_listenerBusy; });
    }
}

ExceptionListener* ConnectionImpl::exceptionListener() const
{
    MutexLock lock(m_mutex);
    return m_exceptionListener;
}

std::string ConnectionImpl::failureText() const
{
    switch (m_state) {
        case State::Open:
            return std::string();
        case State::Failed:
            return m_failure;
        case State::Connecting:
            return "the connection to " + m_config.address + " is not open yet";
        case State::Closing:
        case State::Closed:
            break;
    }
    return "the connection to " + m_config.address + " is closed";
}

void ConnectionImpl::checkUsable() const
{
    MutexLock lock(m_mutex);
    if (m_state != State::Open) {
        throw CMSException(failureText());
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

void ConnectionImpl::request(std::int32_t commandId, openwire::Bytes frame, const std::string& what)
{
    auto pending = std::make_shared<Pending>();
    {
        MutexLock lock(m_mutex);
        if (m_state != State::Open) {
            throw CMSException(what + " failed: " + failureText());
        }
        m_pending[commandId] = pending;
    }
    try {
        enqueue(std::move(frame), true);
    } catch (const CMSException&) {
        // fail() may already have answered the entry; the wait below reports it then.
        MutexLock lock(m_mutex);
        if (m_pending.erase(commandId) != 0) {
            throw;
        }
    }
    MutexLock lock(m_mutex);
    bool answered =
        lock.waitUntil(m_cv, Clock::now() + std::chrono::milliseconds(m_config.requestTimeoutMs),
                       [&]() NO_THREAD_SAFETY_ANALYSIS { return pending->done; });
    if (!answered) {
        m_pending.erase(commandId);
        throw CMSException(what + " failed: no answer from the broker within " +
                           std::to_string(m_config.requestTimeoutMs) + " ms");
    }
    if (pending->error) {
        throw CMSException(what + " failed: " + *pending->error);
    }
}

void ConnectionImpl::requestAsync(std::int32_t commandId, openwire::Bytes frame,
                                  AsyncCallback* callback)
{
    auto pending = std::make_shared<Pending>();
    pending->callback = callback;
    {
        MutexLock lock(m_mutex);
        if (m_state != State::Open) {
            throw CMSException("sending failed: " + failureText());
        }
        m_pending[commandId] = pending;
    }
    try {
        enqueue(std::move(frame), true);
    } catch (const CMSException&) {
        // When fail() took the entry, it has reported to the callback already.
        MutexLock lock(m_mutex);
        if (m_pending.erase(commandId) != 0) {
            throw;
        }
    }
}

void ConnectionImpl::sendOneway(openwire::Bytes frame, bool mayWait)
{
    enqueue(std::move(frame), mayWait);
}

void ConnectionImpl::enqueue(openwire::Bytes frame, bool mayWait)
{
    {
        MutexLock lock(m_outMutex);
        if (mayWait) {
            lock.wait(m_outCv, [&]() NO_THREAD_SAFETY_ANALYSIS {
                return m_outClosed || m_outBytes < kMaxQueuedOutput;
            });
        }
        if (m_outClosed) {
            throw CMSException(m_outClosedReason);
        }
        m_outBytes += frame.size();
        m_outQueue.push_back(std::move(frame));
    }
    wakeIo();
}

void ConnectionImpl::closeOutput(const std::string& reason)
{
    {
        MutexLock lock(m_outMutex);
        if (!m_outClosed) {
            m_outClosed = true;
            m_outClosedReason = reason;
        }
        m_outQueue.clear();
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

void ConnectionImpl::reportError(const std::string& message)
{
    std::weak_ptr<ConnectionImpl> weak = weak_from_this();
    postCallback([weak, message]() {
        if (auto self = weak.lock()) {
            self->callExceptionListener(CMSException(message));
        }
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
    try {
        listener->onException(ex);
    } catch (...) {
    }
    {
        MutexLock lock(m_mutex);
        m_listenerBusy = false;
    }
    m_cv.notify_all();
}

void ConnectionImpl::fail(const std::string& reason)
{
    std::vector<AsyncCallback*> callbacks;
    std::vector<std::shared_ptr<SessionImpl>> sessions;
    bool tellListener = false;
    std::string text;
    {
        MutexLock lock(m_mutex);
        if (!m_failure.empty() || m_state == State::Closed) {
            return;
        }
        if (m_state == State::Open) {
            text = "connection to " + m_config.address + " lost: " + reason;
            m_state = State::Failed;
            tellListener = true;
        } else {
            text = reason;
            if (m_state == State::Connecting) {
                m_state = State::Failed;
            }
        }
        m_failure = text;
        for (auto& [id, p] : m_pending) {
            if (p->callback) {
                callbacks.push_back(p->callback);
            } else {
                p->done = true;
                p->error = text;
            }
        }
        m_pending.clear();
        for (auto& [id, s] : m_sessions) {
            sessions.push_back(s);
        }
    }
    m_cv.notify_all();
    closeOutput(text);
    for (auto& s : sessions) {
        s->connectionFailed();
    }
    for (AsyncCallback* cb : callbacks) {
        m_callbacks.post([cb, text]() {
            try {
                cb->onException(CMSException(text));
            } catch (...) {
            }
        });
    }
    if (tellListener) {
        std::weak_ptr<ConnectionImpl> weak = weak_from_this();
        m_callbacks.post([weak, text]() {
            if (auto self = weak.lock()) {
                self->callExceptionListener(CMSException(text));
            }
        });
    }
}

void ConnectionImpl::ioMain()
{
    // TLS writes go through write(2); a peer that went away must not raise SIGPIPE.
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &block, nullptr);

    std::string error;
    m_stream = openStream(
        m_config, Clock::now() + std::chrono::milliseconds(m_config.connectTimeoutMs), error);
    if (!m_stream) {
        fail(error);
    } else {
        ioLoop();
    }
    m_stream.reset();
    m_ioStop = true;
    {
        // Pairs with close()'s wait on m_ioStop: no wake-up lost between its check and sleep.
        MutexLock lock(m_mutex);
    }
    m_cv.notify_all();
}

void ConnectionImpl::ioLoop()
{
    openwire::FrameReader reader;
    openwire::Bytes out;
    std::size_t outPos = 0;
    std::vector<unsigned char> buffer(64 * 1024);
    Clock::time_point connectedAt = Clock::now();
    Clock::time_point lastRead = connectedAt;
    Clock::time_point lastWrite = connectedAt;

    while (!m_ioStop) {
        bool drain = false;
        {
            MutexLock lock(m_outMutex);
            for (auto& f : m_outQueue) {
                out.insert(out.end(), f.begin(), f.end());
            }
            m_outQueue.clear();
            drain = m_drain;
        }
        // Write what we can.
        while (outPos < out.size()) {
            std::size_t n = 0;
            Stream::Io io = m_stream->write(out.data() + outPos, out.size() - outPos, n);
            if (io == Stream::Io::Ok) {
                outPos += n;
                lastWrite = Clock::now();
                {
                    MutexLock lock(m_outMutex);
                    m_outBytes -= std::min(m_outBytes, n);
                }
                m_outCv.notify_all();
            } else if (io == Stream::Io::WouldBlock) {
                break;
            } else {
                fail(io == Stream::Io::Closed ? kBrokerClosed
                                              : "write failed: " + m_stream->error());
                return;
            }
        }
        if (outPos == out.size()) {
            out.clear();
            outPos = 0;
            if (drain) {
                m_stream->shutdown();
                return;
            }
        }
        // Read what has arrived; after many full reads, come back without waiting (TLS may
        // hold decrypted bytes that poll() cannot see).
        bool moreToRead = true;
        for (int round = 0; round < 16 && moreToRead; ++round) {
            std::size_t n = 0;
            Stream::Io io = m_stream->read(buffer.data(), buffer.size(), n);
            if (io == Stream::Io::WouldBlock) {
                moreToRead = false;
                break;
            }
            if (io != Stream::Io::Ok) {
                fail(io == Stream::Io::Closed ? kBrokerClosed
                                              : "read failed: " + m_stream->error());
                return;
            }
            lastRead = Clock::now();
            reader.feed(buffer.data(), n);
            openwire::Inbound frame;
            for (;;) {
                openwire::FrameReader::Result r = reader.next(frame);
                if (r == openwire::FrameReader::Result::NeedMore) {
                    break;
                }
                if (r == openwire::FrameReader::Result::Malformed) {
                    fail("protocol error: " + reader.error());
                    return;
                }
                if (r == openwire::FrameReader::Result::Command) {
                    m_framesReceived.fetch_add(1);
                    if (!handleFrame(frame)) {
                        return;
                    }
                }
            }
        }
        // Keep-alive in both directions.
        std::int64_t readTimeout = 0;
        std::int64_t initialDelay = 0;
        {
            MutexLock lock(m_mutex);
            readTimeout = m_readTimeoutMs;
            initialDelay = m_initialDelayMs;
        }
        int waitMs = 1000;
        Clock::time_point now = Clock::now();
        if (readTimeout > 0) {
            auto writeInterval =
                std::chrono::milliseconds(std::max<std::int64_t>(readTimeout / 3, 1));
            if (out.empty() && now - lastWrite >= writeInterval) {
                openwire::encodeKeepAlive(out, nextCommandId(), false);
                m_keepAlivesSent.fetch_add(1);
                continue;
            }
            // An idle broker writes at least every two thirds of the limit; allow a margin.
            auto limit = std::chrono::milliseconds(readTimeout +
                                                   std::max<std::int64_t>(readTimeout / 6, 100));
            auto armedAt = connectedAt + std::chrono::milliseconds(initialDelay);
            if (now - lastRead > limit && now > armedAt + limit) {
                fail("no data from the broker for " +
                     std::to_string(
                         std::chrono::duration_cast<std::chrono::milliseconds>(now - lastRead)
                             .count()) +
                     " ms");
                return;
            }
            auto nextWrite = lastWrite + writeInterval;
            auto nextCheck = std::max(lastRead, armedAt) + limit;
            auto next = std::min(nextWrite, nextCheck);
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1;
            waitMs = static_cast<int>(std::clamp<std::int64_t>(ms, 1, 1000));
        }
        if (moreToRead) {
            waitMs = 0;
        }
        pollfd fds[2];
        fds[0] = pollfd{m_stream->fd(), m_stream->pollEvents(outPos < out.size()), 0};
        fds[1] = pollfd{m_wakeRead, POLLIN, 0};
        int ready = ::poll(fds, 2, waitMs);
        if (ready < 0 && errno != EINTR) {
            fail("poll failed");
            return;
        }
        if (ready > 0 && (fds[1].revents & POLLIN)) {
            char drainBuf[64];
            while (::read(m_wakeRead, drainBuf, sizeof drainBuf) > 0) {
            }
            m_wakePending = false;
        }
    }
}

bool ConnectionImpl::handleFrame(openwire::Inbound& frame)
{
    using namespace openwire;
    if (frame.type == WIREFORMAT_INFO) {
        auto& wf = std::get<BrokerWireFormat>(frame.body);
        if (wf.version < kProtocolVersion) {
            fail("the broker speaks OpenWire version " + std::to_string(wf.version) + "; version " +
                 std::to_string(kProtocolVersion) + " or later is needed");
            return false;
        }
        MutexLock lock(m_mutex);
        if (!m_wireFormatSeen) {
            m_wireFormatSeen = true;
            m_readTimeoutMs = negotiate(m_config.maxInactivityDurationMs,
                                        longProperty(wf.properties, "MaxInactivityDuration"));
            m_initialDelayMs = std::max<std::int64_t>(
                0, std::min(m_config.maxInactivityInitialDelayMs,
                            longProperty(wf.properties, "MaxInactivityDurationInitalDelay")));
        }
        return true;
    }
    bool seen = false;
    {
        MutexLock lock(m_mutex);
        seen = m_wireFormatSeen;
    }
    if (!seen) {
        fail("protocol error: the broker sent a command before its wire format");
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
            fail("the broker shut the connection down");
            return false;
        case CONNECTION_CONTROL: {
            const auto& cc = std::get<ConnectionControl>(frame.body);
            if (cc.close || cc.exit) {
                fail("the broker asked to close the connection");
                return false;
            }
            break;
        }
        case CONNECTION_ERROR: {
            const auto& err = std::get<ConnectionError>(frame.body);
            reportError("the broker reported: " +
                        brokerErrorText(err.exceptionClass, err.exceptionMessage));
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
        case MESSAGE_DISPATCH:
            handleDispatch(std::get<Dispatch>(frame.body));
            break;
        default:
            break;
    }
    return true;
}

void ConnectionImpl::handleDispatch(openwire::Dispatch& dispatch)
{
    if (!dispatch.message || dispatch.consumerId.connectionId != m_connectionId) {
        return;
    }
    std::shared_ptr<ConsumerImpl> consumer;
    {
        MutexLock lock(m_mutex);
        auto it = m_consumers.find(dispatch.consumerId.value);
        if (it == m_consumers.end()) {
            return;
        }
        consumer = it->second;
    }
    openwire::WireMessage& wire = *dispatch.message;
    Delivery delivery;
    delivery.id = wire.messageId;
    delivery.expiration = wire.expiration;
    if (wire.undecodable) {
        reportError("a message on " + openwire::destinationText(dispatch.destination) +
                    " could not be read and was dropped: " + *wire.undecodable);
    } else {
        delivery.message = MessageAccess::fromWire(std::move(wire));
    }
    consumer->session()->enqueue(consumer, std::move(delivery));
}

void ConnectionImpl::completeResponse(const openwire::Response& response)
{
    std::shared_ptr<Pending> pending;
    std::optional<std::string> error;
    if (response.isException) {
        error = brokerErrorText(response.exceptionClass, response.exceptionMessage);
    }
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
            pending->error = error;
        }
    }
    if (!pending->callback) {
        m_cv.notify_all();
        return;
    }
    AsyncCallback* cb = pending->callback;
    m_callbacks.post([cb, error]() {
        try {
            if (error) {
                cb->onException(CMSException("the broker refused the message: " + *error));
            } else {
                cb->onSuccess();
            }
        } catch (...) {
        }
    });
}

}  // namespace cms::detail
