// A service queue's consumer on a shared session, its checks and its reply.
#include "services/ServiceListener.h"

#include <exception>
#include <vector>

#include <cms/cms.h>

#include "TtGameLib/NetCommBase.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"
#include "services/RequestGuard.h"
#include "services/ServiceLog.h"

ServiceListener::ServiceListener(cms::Session& session, std::string queue, Handler handler,
                                 int prefetch)
    : m_session(session),
      m_queue(std::move(queue)),
      m_handler(std::move(handler)),
      m_prefetch(prefetch)
{
}

ServiceListener::~ServiceListener()
{
    // The consumer holds this object as its message listener, so it must be closed before the
    // members go.
    StopListening();
}

// The consumer stays in a local until it has started: if a call throws, m_consumer is still null
// and a later StopListening has no half-started consumer to close.
void ServiceListener::StartListening()
{
    std::unique_ptr<cms::Queue> destination = m_session.createQueue(m_queue);
    std::unique_ptr<cms::MessageConsumer> consumer =
        m_session.createConsumer(destination.get(), m_prefetch);
    consumer->setMessageListener(this);
    consumer->start();
    m_consumer = std::move(consumer);
}

void ServiceListener::StopListening()
{
    // The consumer first: closing it waits for the request in hand, which
    // may be replying through the producer.
    if (m_consumer) {
        m_consumer->stop();
        m_consumer->close();
        m_consumer.reset();
    }
    // Taken only now: a handler replying from the delivery thread needs this lock, so holding it
    // while close waits for that handler would deadlock.
    std::lock_guard<std::mutex> held(m_replyLock);
    if (m_producer) {
        m_producer->close();
        m_producer.reset();
    }
    // With no reply-to left, a late reply returns NETMSG_REPLY_NOT_SUPPORTED instead of opening a
    // new producer.
    m_replyTo.reset();
    m_correlationId.clear();
}

std::string ServiceListener::GetReplyToName() const
{
    std::lock_guard<std::mutex> held(m_replyLock);
    return m_replyTo ? m_replyTo->getName() : std::string();
}

int ServiceListener::ReplySuccess(int code, const char* reason, const NetMsg* body)
{
    TT_LOG(wxLOG_Debug, 0x30206, "Success replied to %s/%s", ttFromUtf8(m_queue),
           ttFromUtf8(reason ? reason : ""));
    return Send(code, reason, body);
}

int ServiceListener::ReplyFailure(int code, const char* reason, const NetMsg* body)
{
    TT_LOG(wxLOG_Error, static_cast<uint32_t>(code), "%s", ttFromUtf8(reason ? reason : ""));
    TT_LOG(wxLOG_Debug, 0x30207, "Failure replied to %s/%s", ttFromUtf8(m_queue),
           ttFromUtf8(reason ? reason : ""));
    return Send(code, reason, body);
}

int ServiceListener::Reply(int code, const char* reason, const NetMsg* body)
{
    TT_LOG(wxLOG_Debug, 0x30208, "Reply (%d) to %s/%s", code, ttFromUtf8(m_queue),
           ttFromUtf8(reason ? reason : ""));
    return Send(code, reason, body);
}

int ServiceListener::Send(int code, const char* reason, const NetMsg* body)
{
    // Held through the send, so that the reply-to and correlation id stay those of one request and
    // replies from two threads do not use the producer at once.
    std::lock_guard<std::mutex> held(m_replyLock);
    if (!m_replyTo)
        return NETMSG_REPLY_NOT_SUPPORTED;
    try {
        std::vector<unsigned char> bytes;
        if (body) {
            bytes.assign(body->length(), 0);
            // A body that fails to encode is left out; the reply still goes out with its CODE and
            // REASON.
            if (body->writeMsg(bytes.data(), static_cast<uint32_t>(bytes.size())) != NETMSG_OK)
                bytes.clear();
        }
        std::unique_ptr<cms::BytesMessage> message =
            bytes.empty() ? m_session.createBytesMessage()
                          : m_session.createBytesMessage(bytes.data(), bytes.size());
        message->setIntProperty("CODE", code);
        if (reason)
            message->setStringProperty("REASON", reason);
        // The requester tells its replies apart by the id it gave the request.
        message->setCMSCorrelationID(m_correlationId);
        // Made on the first reply and without a destination of its own, since each request may
        // name another reply topic; send gets the destination.
        if (!m_producer)
            m_producer = m_session.createProducer(nullptr);
        m_producer->send(m_replyTo.get(), message.get(), cms::DeliveryMode::NON_PERSISTENT, 4,
                         kReplyTtlMs);
    } catch (const cms::CMSException& ex) {
        TT_LOG(wxLOG_Error, SV_LOG_DROPPED, "Cannot reply on %s: %s", ttFromUtf8(m_queue),
               ttFromUtf8(ex.getMessage()));
        return NETMSG_REPLY_FAILED;
    }
    return 0;
}

// Returns false just for a message that cannot be read as a request; one refused with CODE 1
// counts as handed on, so onMessage does not log it again.
bool ServiceListener::HandOn(const cms::Message& message)
{
    const auto* bytes = dynamic_cast<const cms::BytesMessage*>(&message);
    if (!bytes || bytes->getBodyLength() < 4)
        return false;
    const std::vector<unsigned char>& body = bytes->getBodyBytes();
    NetMsg request;
    if (request.readMsg(body.data(), static_cast<uint32_t>(body.size())) != NETMSG_OK)
        return false;
    {
        // The scope ends before the handler runs, because Send takes the same non-recursive mutex.
        // The clone does not depend on the message's lifetime. The next request read overwrites
        // both fields, so a handler has to reply before it returns.
        std::lock_guard<std::mutex> held(m_replyLock);
        const cms::Destination* replyTo = message.getCMSReplyTo();
        m_replyTo = replyTo ? replyTo->clone() : nullptr;
        m_correlationId = message.getCMSCorrelationID();
    }
    // Checked after the reply-to is stored, because Reply needs it to answer.
    if (!RequestGuard::AllTextIsUtf8(request)) {
        TT_LOG(wxLOG_Debug, SV_LOG_DROPPED, "Refused a request on %s: a text is not UTF-8",
               ttFromUtf8(m_queue));
        Reply(1, "A text of the request is not UTF-8.", nullptr);
        return true;
    }
    // Calling an empty std::function would throw, so without a handler the request is just
    // consumed.
    if (m_handler)
        m_handler(*this, request);
    return true;
}

void ServiceListener::onMessage(const cms::Message* message)
{
    // Returning acknowledges the message, whatever became of it.
    if (!RequestGuard::RepliesToSender(*message)) {
        const cms::Destination* replyTo = message->getCMSReplyTo();
        TT_LOG(wxLOG_Error, SV_LOG_DROPPED,
               "Dropped a request on %s: its reply-to %s is not a reply topic of its sender",
               ttFromUtf8(m_queue), ttFromUtf8(replyTo ? replyTo->getName() : ""));
        return;
    }
    const std::string id = message->getCMSMessageID();
    // Set ahead of HandOn, so the handler can read it through GetSenderConnection.
    m_sender = RequestGuard::SenderConnection(id);
    bool handed = false;
    // An exception sends no reply from here: the requester gets only what the handler sent before
    // it threw.
    try {
        handed = HandOn(*message);
    } catch (const std::exception& ex) {
        TT_LOG(wxLOG_Error, SV_LOG_HANDLER_FAILED, "The service on %s failed on a request: %s",
               ttFromUtf8(m_queue), ttFromUtf8(ex.what()));
        return;
    } catch (...) {
        TT_LOG(wxLOG_Error, SV_LOG_HANDLER_FAILED, "The service on %s failed on a request",
               ttFromUtf8(m_queue));
        return;
    }
    if (handed)
        return;
    // The second cast only picks the log text: a bytes message with an unreadable body, or another
    // kind of message.
    if (const auto* bytes = dynamic_cast<const cms::BytesMessage*>(message))
        TT_LOG(wxLOG_Error, SV_LOG_DROPPED,
               "Dropped a request on %s: its body (%llu bytes) is not a whole message",
               ttFromUtf8(m_queue), static_cast<unsigned long long>(bytes->getBodyLength()));
    else
        TT_LOG(wxLOG_Error, SV_LOG_DROPPED, "Dropped a message on %s: not a bytes message",
               ttFromUtf8(m_queue));
}
