// AppDurodIve: the game network. The game connection, every game endpoint on
// the application's endpoint manager and the six replicated list receivers;
// their events reach the main frame's handlers through the application
// object, and only while the frame exists.
#include <cms/CMSException.h>
#include <cms/Connection.h>

#include "DurodIve/app/AppDurodIve.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/session/GameConnectionText.h"
#include "TtGameLib/NetEvents.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/NetListener.h"
#include "TtGameLib/NetSender.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"

namespace {

constexpr uint32_t kNetworkInfoCode = 0xFE061015;
constexpr uint32_t kNetworkErrorCode = 0xFE0C101C;

AppDurodIve::FrameReplyHandler ReplyHandlerOf(GameEndpointHandler handler)
{
    switch (handler) {
        case GameEndpointHandler::StatusReport:
            return &AppFrame::OnNetReportStatus;
        case GameEndpointHandler::ResourceUploadPiece:
            return &AppFrame::OnNetResourceUploadPiece;
        case GameEndpointHandler::ResourceDownloadPiece:
            return &AppFrame::OnNetResourceDownloadPiece;
        case GameEndpointHandler::DurodIveAdd:
            return &AppFrame::OnNetDurodIveAdd;
        default:
            return nullptr;
    }
}

// The frame's handler of a broadcast topic's messages; null for none.
AppDurodIve::FrameMessageHandler MessageHandlerOf(GameEndpointHandler handler)
{
    switch (handler) {
        case GameEndpointHandler::DurodIvePing:
            return &AppFrame::OnNetDurodIvePing;
        case GameEndpointHandler::DurodIveDoodle:
            return &AppFrame::OnNetDurodIveDoodle;
        default:
            return nullptr;
    }
}

}  // namespace

AppFrame* AppDurodIve::GetGameFrame() const
{
    return dynamic_cast<AppFrame*>(m_mainFrame);
}

std::unique_ptr<NetListEventReceive>& AppDurodIve::GameListSlot(GameList list)
{
    switch (list) {
        case GAME_LIST_RESOURCES:
            return nlResources;
        case GAME_LIST_DURODIVES:
            return nlDurodIves;
        case GAME_LIST_MEMBERS:
            return nlMembers;
        case GAME_LIST_DATA_DICTIONARY:
            return nlDataDictionary;
        case GAME_LIST_CHAT:
            return nlChat;
        default:
            return nlHandouts;
    }
}

NetListEventReceive* AppDurodIve::GetGameList(GameList list) const
{
    return const_cast<AppDurodIve*>(this)->GameListSlot(list).get();
}

NetSenderEvt* AppDurodIve::GetGameSender(GameEndpoint endpoint) const
{
    return m_gameSenders.at(static_cast<size_t>(endpoint));
}

NetSender* AppDurodIve::GetGamePlainSender(GameEndpoint endpoint) const
{
    return m_gamePlainSenders.at(static_cast<size_t>(endpoint));
}

NetListenerEvt* AppDurodIve::GetGameListener(GameEndpoint endpoint) const
{
    return m_gameListeners.at(static_cast<size_t>(endpoint));
}

void AppDurodIve::OnGameSenderEvent(NetServerSenderEvent& event)
{
    // An event queued before its sender was deleted finds no handler.
    const auto handler = m_gameReplyHandlers.find(event.GetId());
    AppFrame* frame = GetGameFrame();
    if (handler != m_gameReplyHandlers.end() && frame)
        (frame->*handler->second)(event);
}

void AppDurodIve::OnGameListenerEvent(NetServerListenerEvent& event)
{
    const auto handler = m_gameMessageHandlers.find(event.GetId());
    AppFrame* frame = GetGameFrame();
    if (handler != m_gameMessageHandlers.end() && frame)
        (frame->*handler->second)(event);
}

NetSenderEvt* AppDurodIve::CreateSender(const std::string& name, FrameReplyHandler handler,
                                        bool topic)
{
    NetSenderEvt* sender = CreateSenderEvt(this, name, topic);
    if (sender && handler && !topic) {
        m_gameReplyHandlers[sender->GetId()] = handler;
        Bind(EVT_NET_SENDER, &AppDurodIve::OnGameSenderEvent, this, sender->GetId());
    }
    return sender;
}

NetListenerEvt* AppDurodIve::CreateListener(const std::string& name, FrameMessageHandler handler,
                                            bool topic)
{
    NetListenerEvt* listener = CreateListenerEvt(this, name, topic);
    if (!listener)
        return nullptr;
    if (handler) {
        m_gameMessageHandlers[listener->GetId()] = handler;
        Bind(EVT_NET_LISTENER_MESSAGE, &AppDurodIve::OnGameListenerEvent, this, listener->GetId());
    }
    listener->StartListening();
    return listener;
}

bool AppDurodIve::OpenGameNetwork(const std::string& connection, const std::string& sessionToken,
                                  std::string& reason)
{
    SetSessionToken(sessionToken);
    return StartGameNetwork(connection, &reason);
}

bool AppDurodIve::StartGameNetwork(const std::string& connection, std::string* reason)
{
    const std::string logged = GameConnectionForLog(connection);
    const TTID game = m_mainFrame ? m_mainFrame->GetGameId() : TTID();
    if (GameEndpointName(game, GAME_CHAT).empty()) {
        TT_LOG(wxLOG_Error, kNetworkErrorCode, "Exception on message queue startup: %s",
               "the game id names no destination");
        if (reason)
            *reason = "the game id names no destination";
        return false;
    }
    TT_LOG(wxLOG_Info, kNetworkInfoCode, "ActiveMQ attempting connection using %s",
           ttFromUtf8(logged));
    try {
        cms::ConnectionFactory factory(connection, std::string(), std::string());
        factory.setAlwaysSessionAsync(true);
        factory.setUseAsyncSend(true);
        factory.setDispatchAsync(true);
        m_gameConnection = factory.createConnection();
        m_gameConnection->setExceptionListener(this);
        m_gameConnection->start();
    } catch (const cms::CMSException& ex) {
        TT_LOG(wxLOG_Error, kNetworkErrorCode, "Exception on message queue startup: %s",
               ttFromUtf8(ex.getMessage()));
        if (reason)
            *reason = ex.getMessage();
        // A connection already made is closed and deleted, never dropped.
        if (m_gameConnection) {
            try {
                m_gameConnection->setExceptionListener(nullptr);
                m_gameConnection->close();
            } catch (...) {
                // It goes all the same.
            }
            m_gameConnection.reset();
        }
        return false;
    }
    TT_LOG(wxLOG_Info, kNetworkInfoCode, "ActiveMQ connection made to game %s", ttFromUtf8(logged));
    SetConnection(m_gameConnection.get());

    for (const GameEndpointEntry& entry : GameEndpoints()) {
        const std::string name = GameEndpointName(game, entry.endpoint);
        const auto at = static_cast<size_t>(entry.endpoint);
        try {
            switch (entry.kind) {
                case GameEndpointKind::Request:
                    m_gameSenders[at] = CreateSender(name, ReplyHandlerOf(entry.handler), false);
                    break;
                case GameEndpointKind::Plain:
                    m_gamePlainSenders[at] = NetServer::CreateSender(name, false);
                    break;
                case GameEndpointKind::Broadcast:
                    m_gameListeners[at] =
                        CreateListener(name, MessageHandlerOf(entry.handler), true);
                    break;
            }
        } catch (const cms::CMSException& ex) {
            TT_LOG(wxLOG_Error, kNetworkErrorCode, "Cannot create the endpoint %s: %s",
                   ttFromUtf8(name), ttFromUtf8(ex.getMessage()));
        }
    }

    // Made in the order members, resources, durodives, data dictionary,
    // chat, handouts; started in the order of the list table.
    for (GameList list : {GAME_LIST_MEMBERS, GAME_LIST_RESOURCES, GAME_LIST_DURODIVES,
                          GAME_LIST_DATA_DICTIONARY, GAME_LIST_CHAT, GAME_LIST_HANDOUTS})
        GameListSlot(list) = std::make_unique<NetListEventReceive>(this);
    for (const GameListEntry& entry : GameLists()) {
        const std::string name = GameListName(game, entry.list);
        if (GameListSlot(entry.list)->Start(m_gameConnection.get(), name, entry.keyField)) {
            wxLogGeneric(wxLOG_Trace, "NetList Receiver %s (%s) started ", ttFromUtf8(name),
                         entry.keyField);
        } else {
            // Without it the game never becomes ready; say which list it is.
            TT_LOG(wxLOG_Error, kNetworkErrorCode, "NetList Receiver %s (%s) could not be started",
                   ttFromUtf8(name), entry.keyField);
        }
    }
    return true;
}

bool AppDurodIve::StopGameNetwork()
{
    for (const GameListEntry& entry : GameLists()) {
        std::unique_ptr<NetListEventReceive>& receiver = GameListSlot(entry.list);
        if (!receiver)
            continue;
        receiver->Stop();
        wxLogGeneric(
            wxLOG_Trace, "NetList Receiver %s stopped ",
            ttFromUtf8(GameListName(m_mainFrame ? m_mainFrame->GetGameId() : TTID(), entry.list)));
        receiver.reset();
    }
    return true;
}

void AppDurodIve::ForgetGameEndpoints()
{
    for (const auto& [id, handler] : m_gameReplyHandlers)
        Unbind(EVT_NET_SENDER, &AppDurodIve::OnGameSenderEvent, this, id);
    for (const auto& [id, handler] : m_gameMessageHandlers)
        Unbind(EVT_NET_LISTENER_MESSAGE, &AppDurodIve::OnGameListenerEvent, this, id);
    m_gameReplyHandlers.clear();
    m_gameMessageHandlers.clear();
    m_gameSenders.fill(nullptr);
    m_gamePlainSenders.fill(nullptr);
    m_gameListeners.fill(nullptr);
}

void AppDurodIve::CloseGameNetwork()
{
    StopGameNetwork();
    DeleteAll();
    ForgetGameEndpoints();
    if (!m_gameConnection)
        return;
    try {
        m_gameConnection->setExceptionListener(nullptr);
        m_gameConnection->stop();
        m_gameConnection->close();
    } catch (...) {
        // The connection goes all the same.
    }
    SetConnection(nullptr);
    m_gameConnection.reset();
}
