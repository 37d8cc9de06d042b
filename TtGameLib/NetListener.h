// NetListener and NetListenerEvt: the consumer endpoint of one topic or queue,
// and the service side of the request/reply envelope.
//
// A listener turns every bytes message of more than 3 bytes into a NetMsg and
// hands it to OnMessage (a body that is not a whole message is reported as
// badly composed and dropped); on a queue it also follows the queue's consumer
// advisories (presence lines "Initial Connection for %s", "Connection Lost
// for %s", "Connection Restored for %s") where the broker lets it read them.
// NetListenerEvt hands every message and status to a GUI event handler as a
// NetServerListenerEvent.
//
// A service answers the request it is handling with Reply, ReplySuccess or
// ReplyFailure: the reply goes to the reply-to topic of the last message
// received, so reply from OnMessage:
//
//   class EchoService : public NetListener
//   {
//       void OnMessage(const NetMsg& request) override { ReplySuccess(0, nullptr, &request); }
//   };
//
// Thread rules: construction, StartListening and StopListening run on the GUI
// (owner) thread; messages, presence hooks and OnMessage run on the session's
// delivery thread. The reply calls may run on any thread.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include <cms/Listeners.h>

#include "TtGameLib/NetCommBase.h"
#include "cms/ThreadAnnotations.h"

class NetMsg;
class wxEvtHandler;

// Reply kinds of NetListener::_Reply; they only choose the log line.
enum : int
{
    NET_REPLY_PLAIN = 0,
    NET_REPLY_SUCCESS = 1,
    NET_REPLY_FAILURE = 2,
};

class NetListener : public NetCommBase, public cms::MessageListener
{
  public:
    // Makes the session and the destination object; nothing is consumed yet.
    // Use NetServer::CreateListener, or construct a service's own subclass.
    // Throws cms::CMSException on a broker failure.
    NetListener(NetServer& manager, const std::string& name, bool topic);
    // StopListening.
    ~NetListener() override;

    // The destination's name, or "(not connected)" once stopped.
    std::string GetName() const override;
    // Stops consuming and releases the broker objects; final (the listener
    // cannot listen again). Returns 0; may be repeated.
    virtual int StopListening();
    // A received message (delivery thread).
    virtual void OnMessage(const NetMsg& message) {}

    // Starts consuming (and, on a queue, following the consumer advisories).
    // Call once, after binding the event handler. Throws cms::CMSException.
    void StartListening();
    // True once StopListening has run.
    bool IsStopped() const { return m_stopped.load(); }

    // Reply to the last message received: int property "CODE", string
    // property "REASON" when reason is given, the reply message (or an empty
    // body). Return 0, NETMSG_REPLY_FAILED or NETMSG_REPLY_NOT_SUPPORTED
    // (nothing to reply to).
    int ReplySuccess(int code, const char* reason, const NetMsg* reply);
    int Reply(int code, const char* reason, const NetMsg* reply);
    // Also writes reason to the log at error level with code as its "Code".
    int ReplyFailure(int code, const char* reason, const NetMsg* reply);
    int _Reply(int code, const char* reason, const NetMsg* reply, int kind);

    // The broker name of the reply-to destination of the last message
    // received; empty when it had none.
    std::string GetReplyToName() const;

    // Messages of either consumer (delivery thread).
    void onMessage(const cms::Message* message) override;

  private:
    std::unique_ptr<cms::Destination> m_destination;
    std::unique_ptr<cms::MessageConsumer> m_consumer;
    std::unique_ptr<cms::MessageConsumer> m_presenceConsumer;
    // The reply side may run on another thread than the delivery.
    mutable cms::Mutex m_replyLock;
    std::unique_ptr<cms::Destination> m_replyTo GUARDED_BY(m_replyLock);
    // The request's correlation id, which the reply carries back.
    std::string m_correlationId GUARDED_BY(m_replyLock);
    std::unique_ptr<cms::MessageProducer> m_replyProducer GUARDED_BY(m_replyLock);
    const std::string m_name;
    std::atomic<bool> m_stopped{false};  // the destination is gone
};

class NetListenerEvt : public NetListener
{
  public:
    // handler: not owned; receives the events. Use NetServer::CreateListenerEvt.
    NetListenerEvt(NetServer& manager, wxEvtHandler* handler, const std::string& name, bool topic);
    ~NetListenerEvt() override;

    // EVT_NET_LISTENER_STATUS with the code and text.
    void OnStatus(int code, const std::string& text) override;
    // EVT_NET_LISTENER_MESSAGE with a copy of the message.
    void OnMessage(const NetMsg& message) override;

    wxEvtHandler* GetHandler() const { return m_handler; }

  private:
    wxEvtHandler* m_handler;
};
