// NetSender and NetSenderEvt: the producer endpoint of one destination.
//
// On a queue a send is a request: the message goes out with the connection's
// one reply topic (NetReplyChannel, shared by every sender of the manager), a
// correlation id of its own and a time to live equal to the time-out, and the
// request ends in exactly one reply (OnReply) or one time-out (OnTimeout); a
// reply that arrives after its time-out is still reported, after the
// time-out. Requests may overlap: each has its own correlation id and
// deadline, so a reply is never taken for another request's. Once a request
// has ended (its reply, or its time-out followed by the late-reply grace
// period) its correlation id is forgotten, and a reply that still comes for
// it is dropped.
// On a topic a send only publishes. Every send carries the manager's session
// token as its last field once one is held (NetServer::SetSessionToken).
//
// NetSenderEvt hands every outcome to a GUI event handler as a
// NetServerSenderEvent (see NetEvents.h).
//
// Thread rules: construction, Open, Send, Close, the reply timer and OnTimeout
// run on the GUI thread. OnReply runs on the reply channel's delivery thread
// for a reply in time and on the GUI thread for a late reply. OnStatus runs on the
// GUI thread for a failed send and on the broker's callback thread for a send
// the broker refused afterwards. SendDelayed may be called from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <cms/Listeners.h>
#include <wx/timer.h>

#include "TtGameLib/NetCommBase.h"

class NetMsg;
class NetReplyChannel;
class wxEvtHandler;

class NetSender : public NetCommBase, public cms::MessageListener, public wxTimer
{
  public:
    // Makes the session only; the destination and producer come with the
    // first send. Use NetServer::CreateSender.
    NetSender(NetServer& manager, const std::string& name, bool topic);
    // Close, then releases the rest.
    ~NetSender() override;

    using NetCommBase::GetId;  // the endpoint id, not the timer's

    std::string GetName() const override { return m_name; }
    // Releases the destination, the producer, the presence consumer and every
    // request in flight (whose reply or time-out is then never reported).
    // Returns 0; the next send opens again.
    virtual int Close();
    // A reply: its "CODE" (0 when absent), "REASON" (empty when absent) and
    // body (null when empty); second is always null here. A body that does
    // not read as a whole message is dropped (null) and the reply counts as
    // failed: code NETMSG_BAD_FORMAT and reason "Badly composed message",
    // unless the service's own code already says it failed.
    virtual void OnReply(int code, const std::string& reason, const NetMsg* reply,
                         const NetMsg* second)
    {
    }
    // No reply within the time-out of a request.
    virtual void OnTimeout() {}

    // Creates the destination (topic or queue by name), a non-persistent
    // producer and, for a queue, the consumer of the queue's consumer
    // advisories. Returns 0; does nothing when already open. Throws
    // cms::CMSException on a broker failure (nothing is kept then).
    int Open();
    // Sends message with a reply time-out of timeoutMs. Returns 0 when the
    // broker took the message, NETMSG_NOT_DELIVERED after OnStatus
    // (NET_STATUS_SEND_FAILED, the exception's text) when it failed.
    int Send(const NetMsg& message, int timeoutMs);

    // The number the latest Send gave its request (from 1 up, per sender);
    // the events of that request carry it.
    uint64_t GetLastRequestId() const { return m_lastRequestId; }
    // Requests whose reply is still taken: waiting for a reply, or timed out
    // and waiting out the grace period.
    size_t GetPendingCount() const { return m_requests.size(); }
    // How long a timed-out request keeps listening for a late reply before
    // a reply for it is dropped (30000 ms unless set).
    void SetLateReplyGrace(int ms) { m_graceMs = ms < 0 ? 0 : ms; }
    int GetLateReplyGrace() const { return m_graceMs; }

    // The consumer advisories of the queue (delivery thread).
    void onMessage(const cms::Message* message) override;

  protected:
    // The request whose outcome the hook now running reports, on the calling
    // thread; 0 outside a hook or for reports outside a request.
    static uint64_t HookRequestId();

  private:
    struct Request;
    friend struct Request;
    class ReplyListener;

    // wxTimer: the reply timer; time-outs and the end of grace periods.
    void Notify() override;
    void HandleReply(Request& request, const cms::Message* message);  // delivery thread
    void FinishRequest(uint64_t id);                                  // GUI thread
    void DeliverLateReply(uint64_t id);                               // GUI thread
    void ScheduleTimer();

    std::string m_name;
    std::unique_ptr<cms::Destination> m_destination;
    std::unique_ptr<cms::MessageProducer> m_producer;
    std::unique_ptr<cms::MessageConsumer> m_presenceConsumer;
    std::shared_ptr<NetReplyChannel> m_replies;               // queue senders only
    std::map<uint64_t, std::unique_ptr<Request>> m_requests;  // GUI thread
    uint64_t m_lastRequestId = 0;
    int m_graceMs = 30000;
};

class NetSenderEvt : public NetSender
{
  public:
    // handler: not owned; receives the events. Use NetServer::CreateSenderEvt.
    NetSenderEvt(NetServer& manager, wxEvtHandler* handler, const std::string& name, bool topic);
    ~NetSenderEvt() override;

    // Each queues a NetServerSenderEvent (EVT_NET_SENDER, id GetId()).
    void OnStatus(int code, const std::string& text) override;
    void OnReply(int code, const std::string& reason, const NetMsg* reply,
                 const NetMsg* second) override;
    void OnTimeout() override;

    // Queues a NetListEventDelayedSend with a copy of message and the
    // queued time-out (kQueuedRequestTimeoutMs) to the handler; the send happens when the
    // application object handles it. Returns 0. Any thread.
    int SendDelayed(const NetMsg& message);

    wxEvtHandler* GetHandler() const { return m_handler; }

  private:
    wxEvtHandler* m_handler;
};
