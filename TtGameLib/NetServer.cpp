// The endpoint manager, and the synchronous service-side calls.
#include "TtGameLib/NetServer.h"

#include <cms/cms.h>

#include "TtGameLib/NetBrokerCall.h"
#include "TtGameLib/NetListener.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/NetMsgBody.h"
#include "TtGameLib/NetReplyChannel.h"
#include "TtGameLib/NetSender.h"
#include "TtGameLib/NetSessionToken.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"

namespace {

// Stops and deletes endpoint, dropping every entry of it from list; one that
// is not in the list is stopped and deleted all the same.
template <class T, class Stop>
void DeleteFrom(std::vector<std::unique_ptr<T>>& list, T* endpoint, Stop stop)
{
    if (!endpoint)
        return;
    // Ownership moves here out of the list, so the endpoint is stopped after its entries are gone
    // and deleted when this function returns.
    std::unique_ptr<T> owned;
    for (auto it = list.begin(); it != list.end();) {
        if (it->get() == endpoint) {
            // The first match takes ownership and a further one is released, because two
            // unique_ptrs to the same object would delete it twice. With the list A, B, A and
            // endpoint A, the first A moves to owned, the second is released, and only B stays.
            if (!owned)
                owned = std::move(*it);
            else
                it->release();  // a second entry of the same endpoint
            it = list.erase(it);
        } else {
            ++it;
        }
    }
    // An endpoint that was not listed is adopted too, so the pointer must come from new, still be
    // alive and have no other owner.
    if (!owned)
        owned.reset(endpoint);
    // The stop runs while the object is still whole, so a virtual Close reaches the derived class;
    // deletion follows.
    stop(*owned);
}

// Stops and deletes one endpoint completely before it touches the next. The entries stay in the
// vector until the final clear, so a stop must not add to or erase from the same list, which would
// invalidate the loop.
template <class T, class Stop>
void DeleteList(std::vector<std::unique_ptr<T>>& list, Stop stop)
{
    for (auto& endpoint : list) {
        stop(*endpoint);
        endpoint.reset();
    }
    list.clear();
}

// These two take base class references, so one callable serves both the plain list and the event
// list of its kind.
const auto kStopListener = [](NetListener& l) { l.StopListening(); };
const auto kCloseSender = [](NetSender& s) { s.Close(); };

}  // namespace

NetServer::NetServer()
    : m_brokerLoss(std::make_shared<NetBrokerLoss>()),
      m_sessionToken(std::make_shared<NetSessionToken>())
{
}

NetServer::~NetServer()
{
    // Done in the body because the manager's members are still alive here, while endpoints are
    // being stopped.
    DeleteAll();
}

int NetServer::SetConnection(cms::Connection* connection)
{
    // Setting the same connection again keeps the channel and its topic. After a change the next
    // GetReplyChannel call builds a new one, but a queue sender made earlier keeps the channel it
    // took in its constructor.
    if (connection != m_connection)
        m_replyChannel.reset();  // its topic belongs to the old connection
    m_connection = connection;
    m_brokerLoss->Reset();
    return 0;
}

std::shared_ptr<NetReplyChannel> NetServer::GetReplyChannel()
{
    // Created on first demand with the connection held at that moment, so SetConnection has to
    // come before the first queue sender. There is no lock around the test and the creation; calls
    // must not overlap.
    if (!m_replyChannel)
        m_replyChannel = std::make_shared<NetReplyChannel>(m_connection);
    return m_replyChannel;
}

void NetServer::SetSessionToken(const std::string& token)
{
    m_sessionToken->Set(token);
}

std::string NetServer::GetSessionToken() const
{
    return m_sessionToken->Get();
}

void NetServer::ClearSessionToken()
{
    m_sessionToken->Clear();
}

NetListener* NetServer::CreateListener(const std::string& name, bool topic)
{
    auto listener = std::make_unique<NetListener>(*this, name, topic);
    // The raw pointer is taken before the move empties the unique_ptr. The list stays the owner,
    // and the caller's pointer is good until the matching delete call or DeleteAll.
    NetListener* result = listener.get();
    m_listeners.push_back(std::move(listener));
    TT_LOG(wxLOG_Debug, 0xDD031000, "Listener \"%s\" created [id=%d]", ttFromUtf8(name),
           result->GetId());
    return result;
}

NetListenerEvt* NetServer::CreateListenerEvt(wxEvtHandler* handler, const std::string& name,
                                             bool topic)
{
    auto listener = std::make_unique<NetListenerEvt>(*this, handler, name, topic);
    NetListenerEvt* result = listener.get();
    m_listenerEvts.push_back(std::move(listener));
    TT_LOG(wxLOG_Debug, 0xDD031000, "Listener (Event) \"%s\" created [id=%d]", ttFromUtf8(name),
           result->GetId());
    return result;
}

NetSender* NetServer::CreateSender(const std::string& name, bool topic)
{
    auto sender = std::make_unique<NetSender>(*this, name, topic);
    NetSender* result = sender.get();
    m_senders.push_back(std::move(sender));
    TT_LOG(wxLOG_Debug, 0xDD031001, "Sender created for %s", ttFromUtf8(name));
    return result;
}

NetSenderEvt* NetServer::CreateSenderEvt(wxEvtHandler* handler, const std::string& name, bool topic)
{
    auto sender = std::make_unique<NetSenderEvt>(*this, handler, name, topic);
    NetSenderEvt* result = sender.get();
    m_senderEvts.push_back(std::move(sender));
    TT_LOG(wxLOG_Debug, 0xDD031001, "Sender (Event) created for %s", ttFromUtf8(name));
    return result;
}

void NetServer::DeleteListener(NetListener* listener)
{
    DeleteFrom(m_listeners, listener, kStopListener);
}

void NetServer::DeleteListenerEvt(NetListenerEvt* listener)
{
    DeleteFrom(m_listenerEvts, listener, kStopListener);
}

void NetServer::DeleteSender(NetSender* sender)
{
    DeleteFrom(m_senders, sender, kCloseSender);
}

// An event sender has to be deleted here and not through DeleteSender, which would search the
// other list, delete it as unlisted and leave its entry in m_senderEvts to delete it a second
// time.
void NetServer::DeleteSenderEvt(NetSenderEvt* sender)
{
    DeleteFrom(m_senderEvts, sender, kCloseSender);
}

int NetServer::DeleteAll()
{
    DeleteList(m_listeners, kStopListener);
    DeleteList(m_listenerEvts, kStopListener);
    DeleteList(m_senders, kCloseSender);
    DeleteList(m_senderEvts, kCloseSender);
    // Dropped after the senders, whose pending requests unregister from the channel as they are
    // destroyed. The connection and the session token stay, so new endpoints can be created
    // afterwards.
    m_replyChannel.reset();
    return 0;
}

int NetServer::SendWait(const std::string& dest, const NetMsg& request, NetMsg& reply,
                        int timeoutMs, cms::Session* session)
{
    // A session passed in is used as it is and left open for the caller; the manager's own
    // connection is not consulted then.
    if (session)
        return SendWaitOnSession(*session, dest, request, reply, timeoutMs);
    std::unique_ptr<cms::Session> own;
    try {
        // Thrown so that a missing connection takes the same path as a failed createSession:
        // logged, then NETMSG_NOT_DELIVERED.
        if (!m_connection)
            throw cms::CMSException("The endpoint manager has no broker connection");
        own = m_connection->createSession(cms::Session::DUPS_OK_ACKNOWLEDGE);
    } catch (const cms::CMSException& ex) {
        NetLogBrokerException(m_brokerLoss.get(), NET_LOG_SEND_FAILED, dest, ex);
        return NETMSG_NOT_DELIVERED;
    }
    const int result = SendWaitOnSession(*own, dest, request, reply, timeoutMs);
    own->close();
    return result;
}

int NetServer::SendWaitOnSession(cms::Session& session, const std::string& dest,
                                 const NetMsg& request, NetMsg& reply, int timeoutMs)
{
    int result = NETMSG_NOT_DELIVERED;
    // Declared outside the lambda so that the topic can still be destroyed below when the call
    // fails halfway.
    std::unique_ptr<cms::TemporaryTopic> replyTopic;
    // Stamped once, so the message in the trace log is the same one that is sent.
    const NetMsg sent = m_sessionToken->Stamp(request);
    const auto call = [&] {
        const std::vector<unsigned char> body = NetMsgBody(sent);
        std::unique_ptr<cms::BytesMessage> message =
            session.createBytesMessage(body.data(), body.size());
        replyTopic = session.createTemporaryTopic();
        std::unique_ptr<cms::Queue> queue = session.createQueue(dest);
        std::unique_ptr<cms::MessageProducer> producer = session.createProducer(queue.get());
        // The consumer must exist before the send: a topic does not keep messages for later
        // subscribers, so a quick reply would otherwise be lost.
        std::unique_ptr<cms::MessageConsumer> consumer = session.createConsumer(replyTopic.get());
        TT_LOG(wxLOG_Debug, 0x3020E, "Synchronously sending message to %s", ttFromUtf8(dest));
        if (wxLog::GetLogLevel() >= wxLOG_Trace)
            ttLogger::LogNetMsg(wxLOG_Trace, sent, 0, false);
        message->setCMSReplyTo(replyTopic.get());
        // The time-out is also the time to live. With 5000, the request expires after 5 seconds,
        // about when the wait below ends, so a service does not pick up a request nobody waits
        // for. Zero or less gives 0, which means no expiry.
        producer->send(message.get(), cms::DeliveryMode::NON_PERSISTENT, 4,
                       timeoutMs > 0 ? timeoutMs : 0);
        std::unique_ptr<cms::Message> received = consumer->receive(timeoutMs > 0 ? timeoutMs : 0);
        message.reset();
        // Closed before the topic is destroyed, since a temporary topic with an active consumer
        // cannot be deleted.
        consumer->close();
        consumer.reset();
        producer->close();
        producer.reset();
        queue.reset();
        if (!received) {
            result = NETMSG_NO_REPLY;
        } else {
            const auto* bytes = dynamic_cast<const cms::BytesMessage*>(received.get());
            if (bytes && bytes->getBodyLength() >= 4) {
                TT_LOG(wxLOG_Debug, 0x3020A, "Message Received for %s", ttFromUtf8(dest));
                const std::vector<unsigned char>& data = bytes->getBodyBytes();
                // A body that does not read whole (readMsg reports it) leaves
                // the caller's reply as it was.
                NetMsg parsed;
                if (parsed.readMsg(data.data(), static_cast<uint32_t>(data.size())) == NETMSG_OK) {
                    // An empty reply takes over the parsed message; otherwise the received fields
                    // are added to those present, so 2 existing and 3 received fields make 5.
                    if (reply.getFieldCount() == 0)
                        reply = std::move(parsed);
                    else
                        for (uint32_t i = 0; i < parsed.getFieldCount(); ++i)
                            reply.addField(parsed.fieldAt(i));
                }
            } else {
                TT_LOG(wxLOG_Error, 0xC0210, "NULL message received for %s", ttFromUtf8(dest));
            }
            // NETMSG_OK says that a message came back, not that it was readable. A short,
            // non-bytes or unparsable one also ends here with reply unchanged, so the caller has
            // to look at reply itself.
            result = NETMSG_OK;
        }
    };
    if (!NetBrokerCall(dest, m_brokerLoss.get(), call))
        result = NETMSG_NOT_DELIVERED;
    // Every call has its own reply topic; it is deleted on the broker so a
    // long-lived connection does not collect them.
    if (replyTopic) {
        // A failure to destroy the topic is ignored because the outcome of the call is already
        // settled.
        try {
            replyTopic->destroy();
        } catch (const cms::CMSException&) {
        }
    }
    return result;
}

int NetServer::SendOnly(const std::string& dest, const NetMsg& message, int ttlMs)
{
    // Connection check, stamping and session all sit inside the lambda, so a broker exception from
    // any of them is handled by NetBrokerCall and becomes NETMSG_NOT_DELIVERED.
    const auto send = [&] {
        if (!m_connection)
            throw cms::CMSException("The endpoint manager has no broker connection");
        const std::vector<unsigned char> body = NetMsgBody(m_sessionToken->Stamp(message));
        std::unique_ptr<cms::Session> session =
            m_connection->createSession(cms::Session::DUPS_OK_ACKNOWLEDGE);
        std::unique_ptr<cms::BytesMessage> bytes =
            session->createBytesMessage(body.data(), body.size());
        std::unique_ptr<cms::Queue> queue = session->createQueue(dest);
        std::unique_ptr<cms::MessageProducer> producer = session->createProducer(queue.get());
        // No reply topic is set, so success says nothing about whether a service has read the
        // message. A ttlMs of zero or less means it does not expire.
        producer->send(bytes.get(), cms::DeliveryMode::NON_PERSISTENT, 4, ttlMs > 0 ? ttlMs : 0);
        bytes.reset();
        queue.reset();
        producer->close();
        producer.reset();
        session->close();
    };
    if (!NetBrokerCall(dest, m_brokerLoss.get(), send))
        return NETMSG_NOT_DELIVERED;
    return NETMSG_OK;
}
