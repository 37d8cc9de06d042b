// NetCommBase: the common base of every broker endpoint (listeners and senders),
// with the endpoint result codes and the presence logic shared by all of them.
//
// Each endpoint has a process-unique id (NetNewEventId; the event id of all its
// events), its own broker session and its destination kind. Presence changes
// and failures reach the virtual hooks; the endpoint kinds override them.
//
// Thread rules: construction and destruction run on the GUI thread. The hooks
// run on whichever thread reports (see each endpoint kind). The connected count
// is touched only by the endpoint's session delivery thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cms/ThreadAnnotations.h"

// The broker objects that the endpoints hold.
namespace cms {
class Destination;
class Message;
class MessageConsumer;
class MessageProducer;
class Session;
}  // namespace cms

class NetBrokerLoss;
class NetMsg;
class NetServer;
class NetSessionToken;

// Results of the endpoint operations, beside NETMSG_OK (0).
enum : int
{
    NETMSG_REPLY_FAILED = 1001,         // the broker raised an exception while replying
    NETMSG_REPLY_NOT_SUPPORTED = 1002,  // nothing to reply to
    NETMSG_NOT_DELIVERED = 1003,        // the broker raised an exception while sending
    NETMSG_NO_REPLY = 1004,             // no reply within the time-out
};

// Status codes passed to NetCommBase::OnStatus.
constexpr int NET_STATUS_SEND_FAILED = 0xC020C;
constexpr int NET_STATUS_REPLY_FAILED = 0xC0209;

class NetCommBase;

// A fresh event id from the process's one counter of endpoint and list
// receiver ids: positive, from 4096 up, never reused. Any thread.
int NetNewEventId();

// The tie between an endpoint and the completion callbacks and queued events
// that refer to it. A callback that outlives its endpoint finds the endpoint
// pointer cleared and reports nothing. The mutex is held while a callback
// reports, so clearing the pointer waits for a report in progress.
struct NetEndpointLink
{
    cms::Mutex mutex;
    NetCommBase* endpoint GUARDED_BY(mutex) = nullptr;
    // The lost-connection state of the endpoint's manager; set when the
    // endpoint is made, never changed.
    std::shared_ptr<NetBrokerLoss> loss;
    // The session token of the endpoint's manager; set when the endpoint is
    // made, never changed.
    std::shared_ptr<NetSessionToken> token;
};

class NetCommBase
{
  public:
    NetCommBase(const NetCommBase&) = delete;
    NetCommBase& operator=(const NetCommBase&) = delete;
    // Stops, closes and deletes the session.
    virtual ~NetCommBase();

    // The destination name (UTF-8).
    virtual std::string GetName() const = 0;
    // The consumers of the destination went away (consumer count 0).
    virtual void OnConnectionLost() {}
    // Consumers of the destination are present; initial for the first report.
    virtual void OnConnected(bool initial) {}
    // A failure (or a completion failure with code 0); text may be empty.
    virtual void OnStatus(int code, const std::string& text) {}

    // The endpoint's id: unique in the process, the event id of its events.
    int GetId() const { return m_id; }
    bool IsTopic() const { return m_topic; }
    int GetConnectedCount() const { return m_connectedCount; }

    // Handles a consumer advisory of the destination: logs the presence line
    // and calls OnConnected / OnConnectionLost. True when the message was an
    // advisory (whether or not it changed anything), false for an ordinary
    // message. Delivery thread.
    bool ProcessAdvisoryMessage(const cms::Message* message);

    // The tie that completion callbacks and queued events keep to this
    // endpoint; its pointer is cleared when the endpoint goes.
    const std::shared_ptr<NetEndpointLink>& GetEndpointLink() const { return m_link; }

    // The message that a request of this endpoint sends for message: with the
    // manager's session token as its last field when one is held (the one
    // place every request gets it, see NetSessionToken.h).
    NetMsg WithSessionToken(const NetMsg& message) const;

  protected:
    // Creates the session from the manager's connection (duplicates-allowed
    // acknowledgement). Throws cms::CMSException when the manager has no
    // connection or the broker refuses the session.
    NetCommBase(NetServer& manager, bool topic);

    cms::Session* GetSession() const { return m_session.get(); }
    // The lost-connection state of the manager.
    NetBrokerLoss* GetBrokerLoss() const { return m_link->loss.get(); }
    // Cuts the link: completion callbacks still in flight report nothing
    // afterwards. Waits for a report in progress. Called first by the most
    // derived destructor.
    void DetachCallbacks();

  private:
    int m_id;
    int m_connectedCount = 0;  // delivery thread only
    bool m_topic;
    std::unique_ptr<cms::Session> m_session;
    std::shared_ptr<NetEndpointLink> m_link;
};
