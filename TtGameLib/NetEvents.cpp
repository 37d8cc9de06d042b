// The broker events of listeners and senders, and the delayed send.
#include "TtGameLib/NetEvents.h"

#include "TtGameLib/NetCommBase.h"
#include "TtGameLib/NetSender.h"
#include "TtGameLib/NetTimeouts.h"

// Builds and copies the events that carry broker results and postponed sends to the GUI thread. A
// constructor copies the messages and text it is given, so the event does not depend on the
// caller's buffers afterwards. Flags and request ids start at their defaults and are set on the
// finished event, which must happen before it is queued. Clone goes through the copy constructors
// here, so they have to carry that later state too.
wxDEFINE_EVENT(EVT_NET_LISTENER_MESSAGE, NetServerListenerEvent);
wxDEFINE_EVENT(EVT_NET_LISTENER_STATUS, NetServerListenerEvent);
wxDEFINE_EVENT(EVT_NET_SENDER, NetServerSenderEvent);
wxDEFINE_EVENT(EVT_NET_DELAYED_SEND, NetListEventDelayedSend);

namespace {
// Null stays null, so an event without a message remains distinguishable from one with an empty
// message.
std::unique_ptr<NetMsg> CopyOf(const NetMsg* message)
{
    return message ? std::make_unique<NetMsg>(*message) : nullptr;
}
}  // namespace

NetServerListenerEvent::NetServerListenerEvent(NetListenerEvt* source, wxEventType type, int id,
                                               int code, const char* text, const NetMsg* message)
    : wxEvent(id, type),
      m_message(CopyOf(message)),
      m_source(source),
      m_code(code),
      m_text(text ? text : "")
{
}

// The unique_ptr member rules out a defaulted copy; a field added to the class must be added here,
// or clones lose it.
NetServerListenerEvent::NetServerListenerEvent(const NetServerListenerEvent& o)
    : wxEvent(o),
      m_message(CopyOf(o.m_message.get())),
      m_source(o.m_source),
      m_code(o.m_code),
      m_text(o.m_text),
      m_status(o.m_status)
{
}

NetServerListenerEvent::~NetServerListenerEvent() = default;

NetServerSenderEvent::NetServerSenderEvent(NetSenderEvt* source, int id, int code, const char* text,
                                           const NetMsg* reply, const NetMsg* second,
                                           wxEventType type)
    : wxEvent(id, type),
      m_reply(CopyOf(reply)),
      m_second(CopyOf(second)),
      m_source(source),
      m_code(code),
      m_text(text ? text : "")
{
}

NetServerSenderEvent::NetServerSenderEvent(const NetServerSenderEvent& o)
    : wxEvent(o),
      m_reply(CopyOf(o.m_reply.get())),
      m_second(CopyOf(o.m_second.get())),
      m_source(o.m_source),
      m_code(o.m_code),
      m_text(o.m_text),
      m_timedOut(o.m_timedOut),
      m_status(o.m_status),
      m_requestId(o.m_requestId)
{
}

NetServerSenderEvent::~NetServerSenderEvent() = default;

// A non-null sender must be alive here, since its link is fetched from it.
NetListEventDelayedSend::NetListEventDelayedSend(NetSenderEvt* sender, const NetMsg& message,
                                                 wxEventType type)
    : wxEvent(wxID_ANY, type),
      m_sender(sender),
      m_message(std::make_unique<NetMsg>(message)),
      m_timeout(kQueuedRequestTimeoutMs),
      m_link(sender ? sender->GetEndpointLink() : nullptr)
{
}

// Shares the link already held instead of asking m_sender, which may be deleted by the time of the
// copy.
NetListEventDelayedSend::NetListEventDelayedSend(const NetListEventDelayedSend& o)
    : wxEvent(o),
      m_sender(o.m_sender),
      m_message(CopyOf(o.m_message.get())),
      m_timeout(o.m_timeout),
      m_link(o.m_link)
{
}

NetListEventDelayedSend::~NetListEventDelayedSend() = default;
