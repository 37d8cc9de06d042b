// NetServer: the manager of the endpoints that live on one broker connection.
//
// It creates listeners and senders (with or without GUI events), owns them in
// four lists in creation order, deletes them one by one or all at once, and
// offers the synchronous service-side calls SendWait and SendOnly. It keeps
// the session token of the lobby's log-on (SetSessionToken): from then on
// every request of its senders, SendWait and SendOnly carries it as its last
// field "SESSION_TOKEN" (see NetSessionToken.h).
//
//   NetServer lobby;
//   lobby.SetConnection(connection);            // before any endpoint
//   NetSenderEvt* version = lobby.CreateSenderEvt(app, "LOBBY.SERVICE.FETCH_VERSION_INFO", false);
//   app->Bind(EVT_NET_SENDER, &App::OnNetFetchVersionInfo, app, version->GetId());
//   version->Send(request, kRequestTimeoutMs);
//   ...
//   lobby.DeleteAll();                          // before the connection is closed
//
// Callers keep plain pointers to the endpoints they created and never delete
// them. The connection is not owned and is not touched by the destructor.
//
// Thread rules: the manager has no lock; create and delete on the GUI thread.
// SendWait and SendOnly may run on any thread (SendWait blocks it).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "TtGameLib/NetCommBase.h"

class NetBrokerLoss;
class NetListener;
class NetSessionToken;
class NetListenerEvt;
class NetMsg;
class NetReplyChannel;
class NetSender;
class NetSenderEvt;
class wxEvtHandler;

namespace cms {
class Connection;
class Session;
}  // namespace cms

class NetServer
{
  public:
    NetServer();
    NetServer(const NetServer&) = delete;
    NetServer& operator=(const NetServer&) = delete;
    // DeleteAll; the connection stays as it is.
    ~NetServer();

    // Stores the connection (not owned); returns 0. Endpoints already made
    // keep the sessions they made. The connection counts as not lost: once
    // broker calls fail because it is lost, the loss is logged once at error
    // level and the failed calls themselves only at debug level.
    int SetConnection(cms::Connection* connection);
    cms::Connection* GetConnection() const { return m_connection; }
    // The lost-connection state that the endpoints share with the manager
    // (the library's own type).
    const std::shared_ptr<NetBrokerLoss>& GetBrokerLoss() const { return m_brokerLoss; }

    // The reply topic that every request of this connection's senders uses;
    // opened by the first request. A new connection gets a new one, and so
    // does the next request after DeleteAll. GUI thread.
    std::shared_ptr<NetReplyChannel> GetReplyChannel();

    // The session token of the log-on reply: every request sent afterwards by
    // an endpoint of this manager (also one made before) carries it as its
    // last field; an empty text clears it. Any thread.
    void SetSessionToken(const std::string& token);
    std::string GetSessionToken() const;
    void ClearSessionToken();
    // The holder that the endpoints share with the manager.
    const std::shared_ptr<NetSessionToken>& GetSessionTokenHolder() const { return m_sessionToken; }

    // Constructors of the four endpoint kinds. Each logs its creation; a
    // broker failure reaches the caller as cms::CMSException and nothing is
    // added then. A listener does not listen until StartListening; a sender
    // does not touch the broker beyond its session until its first send.
    NetListener* CreateListener(const std::string& name, bool topic);
    // handler: not owned; receives the listener's events.
    NetListenerEvt* CreateListenerEvt(wxEvtHandler* handler, const std::string& name, bool topic);
    NetSender* CreateSender(const std::string& name, bool topic);
    // handler: not owned; receives the sender's events.
    NetSenderEvt* CreateSenderEvt(wxEvtHandler* handler, const std::string& name, bool topic);

    // Stop the endpoint (StopListening or Close), drop it from its list and
    // delete it. An endpoint that is not in the list is stopped and deleted
    // all the same. Null does nothing.
    void DeleteListener(NetListener* listener);
    void DeleteListenerEvt(NetListenerEvt* listener);
    void DeleteSender(NetSender* sender);
    void DeleteSenderEvt(NetSenderEvt* sender);
    // Stops and deletes every endpoint: listeners, listener events, senders,
    // sender events, each list in creation order. Returns 0; harmless twice.
    int DeleteAll();

    // Blocking request: sends request to the queue dest with a temporary
    // reply topic and waits up to timeoutMs for the reply, whose body is
    // parsed into reply (the reply's CODE and REASON are not read); a body
    // that is not a whole message leaves reply as it was. Uses the
    // given session, or a session of its own made for this call. The
    // temporary topic is deleted on the broker before returning.
    // Returns 0, NETMSG_NOT_DELIVERED or NETMSG_NO_REPLY.
    int SendWait(const std::string& dest, const NetMsg& request, NetMsg& reply, int timeoutMs,
                 cms::Session* session = nullptr);
    // Fire-and-forget send to the queue dest with the given time to live.
    // Returns 0 or NETMSG_NOT_DELIVERED.
    int SendOnly(const std::string& dest, const NetMsg& message, int ttlMs);

    size_t GetListenerCount() const { return m_listeners.size(); }
    size_t GetListenerEvtCount() const { return m_listenerEvts.size(); }
    size_t GetSenderCount() const { return m_senders.size(); }
    size_t GetSenderEvtCount() const { return m_senderEvts.size(); }

  private:
    int SendWaitOnSession(cms::Session& session, const std::string& dest, const NetMsg& request,
                          NetMsg& reply, int timeoutMs);

    cms::Connection* m_connection = nullptr;
    std::shared_ptr<NetBrokerLoss> m_brokerLoss;
    std::shared_ptr<NetSessionToken> m_sessionToken;
    std::shared_ptr<NetReplyChannel> m_replyChannel;
    std::vector<std::unique_ptr<NetListener>> m_listeners;
    std::vector<std::unique_ptr<NetListenerEvt>> m_listenerEvts;
    std::vector<std::unique_ptr<NetSender>> m_senders;
    std::vector<std::unique_ptr<NetSenderEvt>> m_senderEvts;
};
