// Listeners: consuming a topic or queue, presence of a queue's consumers, and
// replies to the requests received.
#include "TtGameLib/NetListener.h"

#include <vector>

#include <cms/cms.h>

#include "TtGameLib/NetBrokerCall.h"
#include "TtGameLib/NetCompletion.h"
#include "TtGameLib/NetEvents.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/NetMsgBody.h"
#include "TtGameLib/NetServer.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"

namespace {
// The queue's name is appended to this prefix to form the advisory topic: for a queue "LOBBY" the
// presence consumer reads "ActiveMQ.Advisory.Consumer.Queue.LOBBY".
const char* const kAdvisoryPrefix = "ActiveMQ.Advisory.Consumer.Queue.";
const char* const kNotConnected = "(not connected)";

// The log lines of reply completions.
const NetCompletionLines kReplyLines{0x3020B, "Reply received for %s", 0xC0205};
}  // namespace

// Only the destination object is made here. With no consumer yet, no message can reach the virtual
// OnMessage while a subclass is still being constructed.
NetListener::NetListener(NetServer& manager, const std::string& name, bool topic)
    : NetCommBase(manager, topic), m_name(name)
{
    if (topic)
        m_destination = GetSession()->createTopic(name);
    else
        m_destination = GetSession()->createQueue(name);
}

// The virtual call made here runs NetListener's own StopListening, since the subclass part is
// already gone. A subclass whose OnMessage uses its own members must therefore stop in its own
// destructor, as NetListenerEvt does; the IsStopped test then skips the second stop.
NetListener::~NetListener()
{
    DetachCallbacks();
    if (!IsStopped())
        StopListening();
}

std::string NetListener::GetName() const
{
    // m_name is const and the flag atomic, so any thread may ask without a lock.
    return m_stopped.load() ? std::string(kNotConnected) : m_name;
}

void NetListener::StartListening()
{
    TT_LOG(wxLOG_Debug, 0x30203, "Start listening for %s", ttFromUtf8(GetName()));
    // StopListening drops the destination for good, so a restart is refused with the same
    // exception type as a broker failure, and callers need one handler.
    if (m_stopped.load() || !m_destination)
        throw cms::CMSException("The listener has stopped listening for good");
    cms::Session* session = GetSession();
    // The consumer stays in a local until it is started: if a step below throws, m_consumer is
    // still null.
    std::unique_ptr<cms::MessageConsumer> consumer = session->createConsumer(m_destination.get());
    if (!IsTopic()) {
        // A broker may keep a queue's consumer advisories from this connection
        // (they name the other consumers' connections); the listener then
        // listens without presence.
        try {
            std::unique_ptr<cms::Topic> advisory = session->createTopic(kAdvisoryPrefix + m_name);
            std::unique_ptr<cms::MessageConsumer> presence =
                session->createConsumer(advisory.get());
            // Both consumers deliver to the same onMessage, which tells advisories from ordinary
            // messages.
            presence->setMessageListener(this);
            presence->start();
            m_presenceConsumer = std::move(presence);
        } catch (const cms::CMSException& ex) {
            // Only the broker's refusal is tolerated; another error leaves StartListening before
            // the main consumer is started.
            if (ex.getErrorCode() != cms::ErrorCode::BrokerRefused)
                throw;
            TT_LOG(wxLOG_Debug, 0x3020F, "No presence for %s: %s", ttFromUtf8(GetName()),
                   ttFromUtf8(ex.getMessage()));
        }
    }
    // Started last, so on a queue the presence consumer is already in place when the first message
    // arrives.
    consumer->setMessageListener(this);
    consumer->start();
    m_consumer = std::move(consumer);
}

int NetListener::StopListening()
{
    TT_LOG(wxLOG_Debug, 0x30204, "Stopped listening for %s", ttFromUtf8(GetName()));
    // The consumers go first: closing one waits for the message it is
    // handling, which may be replying through the reply producer.
    NetStopAndClose(m_consumer);
    NetStopAndClose(m_presenceConsumer);
    {
        // A reply in progress on another thread holds this lock, so the producer is closed only
        // after its send. A later reply finds no reply-to and returns NETMSG_REPLY_NOT_SUPPORTED.
        cms::MutexLock lock(m_replyLock);
        if (m_replyProducer) {
            m_replyProducer->close();
            m_replyProducer.reset();
        }
        m_replyTo.reset();
        m_correlationId.clear();
    }
    m_destination.reset();
    // Set last, so GetName still gives the real name to a handler that finishes while the
    // consumers close.
    m_stopped.store(true);
    return 0;
}

void NetListener::onMessage(const cms::Message* message)
{
    if (ProcessAdvisoryMessage(message))
        return;
    const auto* bytes = dynamic_cast<const cms::BytesMessage*>(message);
    // An empty NetMsg takes 3 bytes (a 2-byte count of 0 and the end mark), but newBuffer pads it
    // to 4, so one sent from such a buffer passes. Shorter bodies are dropped without a report.
    if (!bytes || bytes->getBodyLength() < 4)
        return;
    const std::vector<unsigned char>& body = bytes->getBodyBytes();
    // A fresh message each time, because readMsg appends to the fields already there.
    NetMsg received;
    // A body that does not read whole (readMsg reports it) is dropped: the
    // handler never sees a part of it, and the reply-to stays that of the
    // last message handed on.
    if (received.readMsg(body.data(), static_cast<uint32_t>(body.size())) != NETMSG_OK)
        return;
    {
        cms::MutexLock lock(m_replyLock);
        const cms::Destination* replyTo = message->getCMSReplyTo();
        // The clone outlives the message. A request without a reply-to clears the previous one, so
        // its answer cannot go to an earlier requester.
        m_replyTo = replyTo ? replyTo->clone() : nullptr;
        m_correlationId = message->getCMSCorrelationID();
    }
    // Called after the lock is released, so a slow handler does not hold up GetReplyToName or
    // replies on other threads. The message lives only until the handler returns.
    OnMessage(received);
}

std::string NetListener::GetReplyToName() const
{
    cms::MutexLock lock(m_replyLock);
    return m_replyTo ? m_replyTo->getName() : std::string();
}

int NetListener::ReplySuccess(int code, const char* reason, const NetMsg* reply)
{
    return _Reply(code, reason, reply, NET_REPLY_SUCCESS);
}

int NetListener::Reply(int code, const char* reason, const NetMsg* reply)
{
    return _Reply(code, reason, reply, NET_REPLY_PLAIN);
}

int NetListener::ReplyFailure(int code, const char* reason, const NetMsg* reply)
{
    // Written before the reply is tried, so the reason is logged even when nothing can be sent.
    TT_LOG(wxLOG_Error, static_cast<uint32_t>(code), "%s", ttFromUtf8(reason ? reason : ""));
    return _Reply(code, reason, reply, NET_REPLY_FAILURE);
}

// Sends under the reply lock but only notes the outcome there; OnStatus and the error log follow
// after the lock is released, so an override of OnStatus does not run with it held.
int NetListener::_Reply(int code, const char* reason, const NetMsg* reply, int kind)
{
    // Taken once, so the log lines, status and completion of this reply agree even if the listener
    // stops meanwhile.
    const std::string name = GetName();
    const wxString wname = ttFromUtf8(name);
    const wxString wreason = ttFromUtf8(reason ? reason : "");
    if (kind == NET_REPLY_SUCCESS)
        TT_LOG(wxLOG_Debug, 0x30206, "Success replied to %s/%s", wname, wreason);
    else if (kind == NET_REPLY_FAILURE)
        TT_LOG(wxLOG_Debug, 0x30207, "Failure replied to %s/%s", wname, wreason);
    else
        TT_LOG(wxLOG_Debug, 0x30208, "Reply (%d) to %s/%s", code, wname, wreason);

    bool unsupported = false;
    bool failed = false;
    cms::CMSException failure("");
    {
        cms::MutexLock lock(m_replyLock);
        if (!GetSession() || !m_replyTo) {
            unsupported = true;
        } else {
            try {
                std::unique_ptr<cms::BytesMessage> message = GetSession()->createBytesMessage();
                // Made on the first reply without a fixed destination, so one producer serves
                // every requester; each send names its target.
                if (!m_replyProducer)
                    m_replyProducer = GetSession()->createProducer(nullptr);
                if (reply) {
                    const std::vector<unsigned char> body = NetMsgBody(*reply);
                    message->setBodyBytes(body.data(), body.size());
                }
                message->setIntProperty("CODE", code);
                // A null reason leaves the property out, which a receiver can tell from an empty
                // one.
                if (reason)
                    message->setStringProperty("REASON", reason);
                message->setCMSCorrelationID(m_correlationId);
                // The completion may run after this call has returned, so it gets the endpoint
                // link and a name rather than this listener's pointer.
                auto callback =
                    MakeNetCompletion(GetEndpointLink(), name, kReplyLines,
                                      [](NetCommBase& endpoint, const std::string& text) {
                                          endpoint.OnStatus(0, text);
                                      });
                m_replyProducer->send(m_replyTo.get(), message.get(),
                                      m_replyProducer->getDeliveryMode(),
                                      m_replyProducer->getPriority(),
                                      m_replyProducer->getTimeToLive(), callback.get());
                callback.release();  // the broker reports now; a send that throws never does
            } catch (const cms::CMSException& ex) {
                failed = true;
                failure = ex;
            }
        }
    }
    if (unsupported) {
        OnStatus(NET_STATUS_REPLY_FAILED, name);
        TT_LOG(wxLOG_Error, 0xC0209, "Reply not supported on %s", wname);
        return NETMSG_REPLY_NOT_SUPPORTED;
    }
    if (failed) {
        OnStatus(NET_STATUS_REPLY_FAILED, name);
        // Once the broker is gone its loss is logged once, and each failed
        // reply only at debug level.
        const bool lost = GetBrokerLoss() && GetBrokerLoss()->NoteFailure(failure);
        TT_LOG(lost ? wxLOG_Debug : wxLOG_Error, lost ? NetDebugCode(0xC0209) : 0xC0209,
               "Exception on reply on %s: %s", wname, ttFromUtf8(failure.getMessage()));
        return NETMSG_REPLY_FAILED;
    }
    // The send was accepted without an exception; the completion reports its outcome later.
    return NETMSG_OK;
}

// ---------------------------------------------------------------------------

NetListenerEvt::NetListenerEvt(NetServer& manager, wxEvtHandler* handler, const std::string& name,
                               bool topic)
    : NetListener(manager, name, topic), m_handler(handler)
{
}

NetListenerEvt::~NetListenerEvt()
{
    // Repeated from the base destructor because messages must end while this class is whole:
    // afterwards a delivery would reach the empty NetListener::OnMessage and be lost.
    DetachCallbacks();
    if (!IsStopped())
        StopListening();
}

void NetListenerEvt::OnStatus(int code, const std::string& text)
{
    auto* event = new NetServerListenerEvent(this, EVT_NET_LISTENER_STATUS, GetId(), code,
                                             text.c_str(), nullptr);
    event->SetStatus(true);
    // QueueEvent may be called from any thread and takes ownership of the event, so it is not
    // deleted here.
    m_handler->QueueEvent(event);
}

void NetListenerEvt::OnMessage(const NetMsg& message)
{
    m_handler->QueueEvent(
        new NetServerListenerEvent(this, EVT_NET_LISTENER_MESSAGE, GetId(), 0, nullptr, &message));
}
