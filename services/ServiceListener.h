// ServiceListener: a consumer of one service queue on a session that it may
// share with others (the host's pool of delivery threads), which hands every
// request to its handler and sends its one reply.
//
// Before the handler sees a request it is checked (RequestGuard): a reply-to
// that is not a temporary topic of the requester's own connection drops it
// unanswered; a text that is not UTF-8 gets CODE 1. A message that is not a
// bytes message holding a whole request, and one whose handler throws, are
// logged and acknowledged: they never hold up the queue and never come
// again. Replies live 10 s on the broker.
//
// Thread rules: StartListening and StopListening on the host's thread; the
// handler and the replies on the session's delivery thread (the replies of a
// request may also come from another thread while the handler waits).
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <cms/Listeners.h>

class NetMsg;

namespace cms {
class Destination;
class Message;
class MessageConsumer;
class MessageProducer;
class Session;
}  // namespace cms

// The answering side of a request being handled: what a handler needs of
// the listener that handed it the request.
class ServiceReplier
{
  public:
    virtual ~ServiceReplier() = default;
    virtual const std::string& GetName() const = 0;
    virtual std::string GetReplyToName() const = 0;
    virtual const std::string& GetSenderConnection() const = 0;
    virtual int Reply(int code, const char* reason, const NetMsg* body) = 0;
    virtual int ReplySuccess(int code, const char* reason, const NetMsg* body) = 0;
    virtual int ReplyFailure(int code, const char* reason, const NetMsg* body) = 0;
};

class ServiceListener : public cms::MessageListener, public ServiceReplier
{
  public:
    using Handler = std::function<void(ServiceListener&, const NetMsg&)>;
    // How long a reply waits on the broker for its reader.
    static constexpr long long kReplyTtlMs = 10000;

    // Listens on the queue (a full broker name) on session, which outlives
    // the listener's listening.
    // prefetch: the requests the broker hands ahead (0: its default; see
    // cms::Session::createConsumer).
    ServiceListener(cms::Session& session, std::string queue, Handler handler, int prefetch = 0);
    ~ServiceListener() override;
    ServiceListener(const ServiceListener&) = delete;
    ServiceListener& operator=(const ServiceListener&) = delete;

    // Starts the consumer; throws cms::CMSException when the broker refuses.
    void StartListening();
    // Closes the consumer (waiting for a request in hand) and the reply
    // producer. Idempotent; never throws.
    void StopListening();

    const std::string& GetName() const override { return m_queue; }
    // The reply-to of the request being handled; empty when it has none.
    std::string GetReplyToName() const override;
    // The connection id of the request being handled.
    const std::string& GetSenderConnection() const override { return m_sender; }

    // The reply to the request being handled: CODE, REASON (unless null) and
    // the body (unless null). 0, or NETMSG_REPLY_NOT_SUPPORTED (no reply-to)
    // or NETMSG_REPLY_FAILED (the broker raised an exception; logged).
    int Reply(int code, const char* reason, const NetMsg* body) override;
    int ReplySuccess(int code, const char* reason, const NetMsg* body) override;
    int ReplyFailure(int code, const char* reason, const NetMsg* body) override;

    void onMessage(const cms::Message* message) override;

  private:
    // Sends the reply (the public forms log it first).
    int Send(int code, const char* reason, const NetMsg* body);
    // Reads the request's body and hands it on; false when it is no request.
    bool HandOn(const cms::Message& message);

    cms::Session& m_session;
    std::string m_queue;
    Handler m_handler;
    int m_prefetch;
    std::unique_ptr<cms::MessageConsumer> m_consumer;
    mutable std::mutex m_replyLock;
    std::unique_ptr<cms::MessageProducer> m_producer;  // under m_replyLock
    std::unique_ptr<cms::Destination> m_replyTo;       // under m_replyLock
    std::string m_correlationId;                       // under m_replyLock
    std::string m_sender;                              // delivery thread
};
