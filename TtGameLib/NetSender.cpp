// Request sender: requests with their own correlation ids and deadlines, replies,
// time-outs, late replies, send completions and delayed sends.
#include "TtGameLib/NetSender.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <vector>

#include <cms/cms.h>

#include "TtGameLib/NetBrokerCall.h"
#include "TtGameLib/NetCompletion.h"
#include "TtGameLib/NetEvents.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/NetMsgBody.h"
#include "TtGameLib/NetReplyChannel.h"
#include "TtGameLib/NetServer.h"
#include "TtGameLib/ttLogger.h"

using Clock = std::chrono::steady_clock;

namespace {
const char* const kAdvisoryPrefix = "ActiveMQ.Advisory.Consumer.Queue.";

// The log lines of send completions.
const NetCompletionLines kSendLines{0x3020D, "Send okay for %s", NET_LOG_SEND_FAILED};

// The request a hook reports on this thread.
thread_local uint64_t t_hookRequest = 0;

class HookScope
{
  public:
    explicit HookScope(uint64_t id) : m_previous(t_hookRequest) { t_hookRequest = id; }
    ~HookScope() { t_hookRequest = m_previous; }

  private:
    uint64_t m_previous;
};
}  // namespace

// ---------------------------------------------------------------------------
// One request in flight.

class NetSender::ReplyListener : public cms::MessageListener
{
  public:
    ReplyListener(NetSender& sender, Request& request) : m_sender(sender), m_request(request) {}
    void onMessage(const cms::Message* message) override
    {
        m_sender.HandleReply(m_request, message);
    }

  private:
    NetSender& m_sender;
    Request& m_request;
};

struct NetSender::Request
{
    enum State : int
    {
        Waiting,       // sent, no reply yet
        Answered,      // replied in time
        TimedOut,      // the time-out was reported; a late reply may still come
        LateAnswered,  // a late reply is on its way to the GUI thread
        LatePending,   // replied after the deadline before the time-out was
                       // reported: the GUI thread reports both, in that order
        Cancelled,     // closed or discarded; nothing more is reported
    };

    Request(NetSender& sender, uint64_t requestId, std::shared_ptr<NetReplyChannel> replies)
        : id(requestId), listener(sender, *this), channel(std::move(replies))
    {
    }
    // Forgets the correlation id (waiting for a reply being handled).
    ~Request()
    {
        state.store(Cancelled);
        channel->Unregister(slot);
    }

    const uint64_t id;
    std::atomic<int> state{Waiting};
    ReplyListener listener;
    const std::shared_ptr<NetReplyChannel> channel;
    std::shared_ptr<NetReplyChannel::Slot> slot;
    // The end of the time-out; read by the delivery thread too.
    std::atomic<Clock::rep> deadline{std::numeric_limits<Clock::rep>::max()};
    Clock::time_point discardAt;  // GUI thread; after the time-out

    Clock::time_point Deadline() const
    {
        return Clock::time_point(Clock::duration(deadline.load()));
    }
    // A late reply, written by the delivery thread before it is handed over.
    int lateCode = 0;
    std::string lateReason;
    std::unique_ptr<NetMsg> lateReply;
};

// ---------------------------------------------------------------------------

NetSender::NetSender(NetServer& manager, const std::string& name, bool topic)
    : NetCommBase(manager, topic), m_name(name)
{
    if (!topic)
        m_replies = manager.GetReplyChannel();
}

NetSender::~NetSender()
{
    DetachCallbacks();
    Close();
}

uint64_t NetSender::HookRequestId()
{
    return t_hookRequest;
}

int NetSender::Open()
{
    if (m_producer)
        return 0;
    cms::Session* session = GetSession();
    std::unique_ptr<cms::Destination> destination;
    if (IsTopic())
        destination = session->createTopic(m_name);
    else
        destination = session->createQueue(m_name);
    std::unique_ptr<cms::MessageProducer> producer = session->createProducer(destination.get());
    producer->setDeliveryMode(cms::DeliveryMode::NON_PERSISTENT);
    std::unique_ptr<cms::MessageConsumer> presence;
    if (!IsTopic()) {
        std::unique_ptr<cms::Topic> advisory = session->createTopic(kAdvisoryPrefix + m_name);
        presence = session->createConsumer(advisory.get());
        presence->setMessageListener(this);
        presence->start();
    }
    m_destination = std::move(destination);
    m_producer = std::move(producer);
    m_presenceConsumer = std::move(presence);
    return 0;
}

int NetSender::Send(const NetMsg& message, int timeoutMs)
{
    const uint64_t id = ++m_lastRequestId;
    HookScope scope(id);
    std::unique_ptr<Request> request;
    const auto send = [&] {
        Open();
        const std::vector<unsigned char> body = NetMsgBody(WithSessionToken(message));
        std::unique_ptr<cms::BytesMessage> bytes =
            GetSession()->createBytesMessage(body.data(), body.size());
        const long long ttl = timeoutMs > 0 ? timeoutMs : 0;
        if (IsTopic()) {
            m_producer->send(bytes.get(), cms::DeliveryMode::NON_PERSISTENT, 4, ttl);
        } else {
            request = std::make_unique<Request>(*this, id, m_replies);
            request->deadline.store(
                (Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0)))
                    .time_since_epoch()
                    .count());
            request->slot = m_replies->Register(request->listener);
            bytes->setCMSReplyTo(m_replies->GetTopic());
            bytes->setCMSCorrelationID(request->slot->GetCorrelationId());
            auto callback = MakeNetCompletion(GetEndpointLink(), m_name, kSendLines,
                                              [id](NetCommBase& endpoint, const std::string& text) {
                                                  HookScope scope(id);
                                                  endpoint.OnStatus(0, text);
                                              });
            m_producer->send(bytes.get(), cms::DeliveryMode::NON_PERSISTENT, 4, ttl,
                             callback.get());
            callback.release();  // the broker reports now; a send that throws never does
            m_requests.emplace(id, std::move(request));
            ScheduleTimer();
        }
    };
    const bool sent = NetBrokerCall(m_name, GetBrokerLoss(), send, [this](const std::string& text) {
        OnStatus(NET_STATUS_SEND_FAILED, text);
    });
    // A request that did not go out forgets its correlation id here.
    request.reset();
    return sent ? 0 : NETMSG_NOT_DELIVERED;
}

int NetSender::Close()
{
    Stop();
    if (!m_producer)
        return 0;
    m_destination.reset();
    m_producer->close();
    m_producer.reset();
    for (auto& entry : m_requests)
        entry.second->state.store(Request::Cancelled);
    m_requests.clear();
    NetStopAndClose(m_presenceConsumer);
    return 0;
}

void NetSender::onMessage(const cms::Message* message)
{
    // Only the queue's consumer advisories arrive here.
    ProcessAdvisoryMessage(message);
}

void NetSender::HandleReply(Request& request, const cms::Message* message)
{
    int code = 0;
    std::string reason;
    try {
        if (message->propertyExists("CODE"))
            code = message->getIntProperty("CODE");
    } catch (const cms::CMSException&) {
    }
    try {
        if (message->propertyExists("REASON"))
            reason = message->getStringProperty("REASON");
    } catch (const cms::CMSException&) {
    }
    std::unique_ptr<NetMsg> reply;
    if (const auto* bytes = dynamic_cast<const cms::BytesMessage*>(message)) {
        const std::vector<unsigned char>& body = bytes->getBodyBytes();
        if (!body.empty()) {
            reply = std::make_unique<NetMsg>();
            const NetMsgResult read =
                reply->readMsg(body.data(), static_cast<uint32_t>(body.size()));
            if (read != NETMSG_OK) {
                // Nothing of a body that does not read whole is passed on: the
                // request ends as a failed reply, with the service's own
                // failure when it gave one.
                reply.reset();
                if (code == 0) {
                    code = read;
                    reason = NetMsgResultText(read);
                }
            }
        }
    }

    int expected = Request::Waiting;
    if (Clock::now() >= request.Deadline()) {
        // Past its deadline although the timer has not said so yet: a late
        // reply, which the GUI thread reports after the time-out.
        request.lateCode = code;
        request.lateReason = reason;
        request.lateReply = std::move(reply);
        if (request.state.compare_exchange_strong(expected, Request::LatePending)) {
            CallAfter([this, id = request.id] { DeliverLateReply(id); });
            return;
        }
        reply = std::move(request.lateReply);
    } else if (request.state.compare_exchange_strong(expected, Request::Answered)) {
        {
            HookScope scope(request.id);
            OnReply(code, reason, reply.get(), nullptr);
        }
        CallAfter([this, id = request.id] { FinishRequest(id); });
        return;
    }
    if (expected == Request::TimedOut) {
        // Reported on the GUI thread, so it always follows the time-out.
        request.lateCode = code;
        request.lateReason = std::move(reason);
        request.lateReply = std::move(reply);
        if (request.state.compare_exchange_strong(expected, Request::LateAnswered))
            CallAfter([this, id = request.id] { DeliverLateReply(id); });
    }
    // Otherwise a second reply to the same request, or a closed request: dropped.
}

void NetSender::FinishRequest(uint64_t id)
{
    m_requests.erase(id);
    ScheduleTimer();
}

void NetSender::DeliverLateReply(uint64_t id)
{
    auto it = m_requests.find(id);
    if (it == m_requests.end())
        return;
    std::unique_ptr<Request> request = std::move(it->second);
    m_requests.erase(it);
    const int state = request->state.load();
    if (state == Request::LatePending || state == Request::LateAnswered) {
        HookScope scope(id);
        if (state == Request::LatePending)
            OnTimeout();
        OnReply(request->lateCode, request->lateReason, request->lateReply.get(), nullptr);
    }
    request.reset();
    ScheduleTimer();
}

void NetSender::Notify()
{
    const Clock::time_point now = Clock::now();
    std::vector<uint64_t> ids;
    ids.reserve(m_requests.size());
    for (const auto& entry : m_requests)
        ids.push_back(entry.first);
    for (uint64_t id : ids) {
        // A hook may have closed the sender or ended requests meanwhile.
        auto it = m_requests.find(id);
        if (it == m_requests.end())
            continue;
        Request& request = *it->second;
        int state = request.state.load();
        if (state == Request::Waiting && request.Deadline() <= now) {
            if (request.state.compare_exchange_strong(state, Request::TimedOut)) {
                request.discardAt = now + std::chrono::milliseconds(m_graceMs);
                HookScope scope(id);
                OnTimeout();
            }
        } else if (state == Request::TimedOut && request.discardAt <= now) {
            // The grace period is over: a reply arriving now is dropped.
            if (request.state.compare_exchange_strong(state, Request::Cancelled))
                m_requests.erase(it);
        }
    }
    ScheduleTimer();
}

void NetSender::ScheduleTimer()
{
    bool any = false;
    Clock::time_point next;
    for (const auto& entry : m_requests) {
        const Request& request = *entry.second;
        const int state = request.state.load();
        Clock::time_point at;
        if (state == Request::Waiting)
            at = request.Deadline();
        else if (state == Request::TimedOut)
            at = request.discardAt;
        else
            continue;
        if (!any || at < next)
            next = at;
        any = true;
    }
    if (!any) {
        Stop();
        return;
    }
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now());
    const long ms = std::max<long>(1, static_cast<long>(wait.count()) + 1);
    Start(static_cast<int>(std::min<long>(ms, 0x7FFFFFFF)), wxTIMER_ONE_SHOT);
}

// ---------------------------------------------------------------------------

NetSenderEvt::NetSenderEvt(NetServer& manager, wxEvtHandler* handler, const std::string& name,
                           bool topic)
    : NetSender(manager, name, topic), m_handler(handler)
{
}

NetSenderEvt::~NetSenderEvt()
{
    DetachCallbacks();
    Close();
}

void NetSenderEvt::OnStatus(int code, const std::string& text)
{
    auto* event = new NetServerSenderEvent(this, GetId(), code, text.c_str(), nullptr, nullptr,
                                           EVT_NET_SENDER);
    event->SetStatus(true);
    event->SetRequestId(HookRequestId());
    m_handler->QueueEvent(event);
}

void NetSenderEvt::OnReply(int code, const std::string& reason, const NetMsg* reply,
                           const NetMsg* second)
{
    auto* event = new NetServerSenderEvent(this, GetId(), code, reason.c_str(), reply, second,
                                           EVT_NET_SENDER);
    event->SetRequestId(HookRequestId());
    m_handler->QueueEvent(event);
}

void NetSenderEvt::OnTimeout()
{
    const std::string name = GetName();
    auto* event =
        new NetServerSenderEvent(this, GetId(), 0, name.c_str(), nullptr, nullptr, EVT_NET_SENDER);
    event->SetTimedOut(true);
    event->SetRequestId(HookRequestId());
    m_handler->QueueEvent(event);
}

int NetSenderEvt::SendDelayed(const NetMsg& message)
{
    m_handler->QueueEvent(new NetListEventDelayedSend(this, message, EVT_NET_DELAYED_SEND));
    return 0;
}

// ---------------------------------------------------------------------------

bool NetListEventDelayedSend::Send()
{
    if (!m_sender || !m_message)
        return false;
    if (!m_link)
        return false;
    {
        cms::MutexLock lock(m_link->mutex);
        if (!m_link->endpoint)
            return false;  // the sender has been deleted since the send was queued
    }
    wxLogGeneric(wxLOG_Trace, "Delayed Send");
    if (wxLog::GetLogLevel() >= wxLOG_Trace)
        ttLogger::LogNetMsg(wxLOG_Trace, m_sender->WithSessionToken(*m_message), 0, false);
    m_sender->Send(*m_message, m_timeout);
    return true;
}
