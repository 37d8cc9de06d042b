// The broker events handed to the GUI thread: received messages and status of
// listeners, replies, time-outs and status of senders, and delayed sends.
//
// Broker threads never call into the application: the endpoints build one of
// these events and queue it (wxEvtHandler::QueueEvent) to the handler they were
// created for; handlers run on the GUI thread. The event id is the endpoint's
// id, so a handler bound with that id sees only its own endpoint:
//
//   frame->Bind(EVT_NET_SENDER, &AppFrame::OnNetObjectUpdate, frame, sender->GetId());
//
//   void AppFrame::OnNetObjectUpdate(NetServerSenderEvent& e)
//   {
//       if (e.IsTimedOut()) ...          // no reply in time; GetText() is the queue
//       else if (e.IsStatus()) ...       // sending failed; GetCode() / GetText()
//       else if (e.GetCode() != 0) ...   // the service refused; GetText() is the reason
//       else if (e.GetReply()) ...       // success with a reply body
//   }
//
// Each event owns deep copies of its messages; a clone has its own copies.
// Source pointers are valid only while the endpoint exists; identify an
// endpoint by the event id.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <wx/event.h>

#include "TtGameLib/NetMsg.h"
#include "TtGameLib/NetTimeouts.h"

class NetListenerEvt;
class NetSenderEvt;
struct NetEndpointLink;

class NetServerListenerEvent : public wxEvent
{
  public:
    // Deep-copies message when given; text null gives the empty text.
    NetServerListenerEvent(NetListenerEvt* source, wxEventType type, int id, int code,
                           const char* text, const NetMsg* message);
    NetServerListenerEvent(const NetServerListenerEvent& o);
    ~NetServerListenerEvent() override;
    wxEvent* Clone() const override { return new NetServerListenerEvent(*this); }

    // The received message; null in status events.
    const NetMsg* GetMsg() const { return m_message.get(); }
    NetListenerEvt* GetSource() const { return m_source; }
    int GetCode() const { return m_code; }
    const std::string& GetText() const { return m_text; }
    bool IsStatus() const { return m_status; }
    void SetStatus(bool status) { m_status = status; }

  private:
    std::unique_ptr<NetMsg> m_message;
    NetListenerEvt* m_source;
    int m_code;
    std::string m_text;
    bool m_status = false;
};

class NetServerSenderEvent : public wxEvent
{
  public:
    // Deep-copies both messages when given; text null gives the empty text.
    NetServerSenderEvent(NetSenderEvt* source, int id, int code, const char* text,
                         const NetMsg* reply, const NetMsg* second, wxEventType type);
    NetServerSenderEvent(const NetServerSenderEvent& o);
    ~NetServerSenderEvent() override;
    wxEvent* Clone() const override { return new NetServerSenderEvent(*this); }

    // The reply message; null when the reply had no body, and in time-out
    // and status events.
    const NetMsg* GetReply() const { return m_reply.get(); }
    const NetMsg* GetSecond() const { return m_second.get(); }
    NetSenderEvt* GetSource() const { return m_source; }
    // The reply's "CODE", the status code, or 0 for a time-out.
    int GetCode() const { return m_code; }
    // The reply's "REASON", the status text, or the destination name for a
    // time-out.
    const std::string& GetText() const { return m_text; }
    bool IsTimedOut() const { return m_timedOut; }
    bool IsStatus() const { return m_status; }
    void SetTimedOut(bool timedOut) { m_timedOut = timedOut; }
    void SetStatus(bool status) { m_status = status; }
    // The request the event belongs to, as NetSender::GetLastRequestId gave
    // it after the send; 0 when the event belongs to none.
    uint64_t GetRequestId() const { return m_requestId; }
    void SetRequestId(uint64_t id) { m_requestId = id; }

  private:
    std::unique_ptr<NetMsg> m_reply;
    std::unique_ptr<NetMsg> m_second;
    NetSenderEvt* m_source;
    int m_code;
    std::string m_text;
    bool m_timedOut = false;
    bool m_status = false;
    uint64_t m_requestId = 0;
};

// A send moved to a later turn of the event loop (NetSenderEvt::SendDelayed).
// Not a command event: when the sender's handler does not handle it, the
// toolkit offers it to the application object, whose handler calls Send.
class NetListEventDelayedSend : public wxEvent
{
  public:
    // Event id -1, a deep copy of message, time-out kQueuedRequestTimeoutMs.
    NetListEventDelayedSend(NetSenderEvt* sender, const NetMsg& message, wxEventType type);
    NetListEventDelayedSend(const NetListEventDelayedSend& o);
    ~NetListEventDelayedSend() override;
    wxEvent* Clone() const override { return new NetListEventDelayedSend(*this); }

    // Performs the send with the event's time-out; false when the event
    // carries no sender or the sender has been deleted since. GUI thread.
    bool Send();

    NetSenderEvt* GetSender() const { return m_sender; }
    const NetMsg* GetMsg() const { return m_message.get(); }
    int GetTimeout() const { return m_timeout; }

  private:
    NetSenderEvt* m_sender;
    std::unique_ptr<NetMsg> m_message;
    int m_timeout;
    std::shared_ptr<NetEndpointLink> m_link;  // tells whether the sender still exists
};

wxDECLARE_EVENT(EVT_NET_LISTENER_MESSAGE, NetServerListenerEvent);
wxDECLARE_EVENT(EVT_NET_LISTENER_STATUS, NetServerListenerEvent);
wxDECLARE_EVENT(EVT_NET_SENDER, NetServerSenderEvent);
wxDECLARE_EVENT(EVT_NET_DELAYED_SEND, NetListEventDelayedSend);
