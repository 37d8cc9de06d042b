// AppFrame: doodles, pings and object sends. The durodive's fleeting marks go
// to the game service, which relays them to every client on the broadcast
// topics; each client draws them on the shown page of that durodive. Object
// edits and fog masks go to the object and durodive services, whose lists
// bring them back to every client.
#include <iterator>

#include <wx/aui/auibook.h>
#include <wx/debug.h>
#include <wx/log.h>

#include "DurodIve/app/AppDurodIve.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/durodive/AppPanelDurodIve.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "DurodIve/durodive/ttObject.h"
#include "DurodIve/session/DurodIveMarks.h"
#include "TtGameLib/NetEvents.h"
#include "TtGameLib/NetSender.h"
#include "TtGameLib/NetTimeouts.h"

AppFrame::DurodIveSenders AppFrame::GameDurodIveSenders()
{
    const AppDurodIve& app = wxGetApp();
    DurodIveSenders senders;
    senders.object[0] = app.GetGameSender(GAME_OBJECT_ADD);
    senders.object[1] = app.GetGameSender(GAME_OBJECT_UPDATE);
    senders.object[2] = app.GetGameSender(GAME_OBJECT_DELETE);
    senders.doodle = app.GetGameSender(GAME_DURODIVE_DOODLE);
    senders.ping = app.GetGameSender(GAME_DURODIVE_PING);
    senders.durodiveUpdate = app.GetGameSender(GAME_DURODIVE_UPDATE);
    return senders;
}

void AppFrame::Send_Object(const ttObject& object, int operation)
{
    const bool known = operation >= 0 && operation <= 2;
    wxASSERT_MSG(known, "oa >= 0 && oa <= 2");
    // Nothing is encoded without a game to send it to.
    if (!known || !m_durodiveSenders.object[operation])
        return;
    NetMsg message;
    object.MsgEncode(message);
    SendObjectMessage(operation, message);
}

void AppFrame::SendObjectMessage(int operation, const NetMsg& message)
{
    if (operation < 0 || operation >= int(std::size(m_durodiveSenders.object)))
        return;
    if (NetSenderEvt* sender = m_durodiveSenders.object[operation])
        sender->Send(message, kRequestTimeoutMs);
}

void AppFrame::Send_DurodIveDoodle(const TTID& durodiveId, std::vector<ttPoint>& points)
{
    wxLogGeneric(wxLOG_Trace, "Send Doodle, %d pts", static_cast<int>(points.size()));
    if (NetSenderEvt* sender = m_durodiveSenders.doodle)
        sender->Send(BuildDoodleMsg(m_playerId, durodiveId, m_ownColour, points),
                     kRequestTimeoutMs);
    points.clear();
}

void AppFrame::Send_DurodIvePing(const TTID& durodiveId, const std::vector<ttPoint>& points)
{
    if (NetSenderEvt* sender = m_durodiveSenders.ping)
        sender->Send(BuildPingMsg(m_playerId, durodiveId, m_ownColour, points, NetMsgDt()),
                     kRequestTimeoutMs);
}

void AppFrame::Send_DurodIvePing(const TTID& durodiveId, const std::vector<PingMark>& pings)
{
    std::vector<ttPoint> points;
    points.reserve(pings.size());
    for (const PingMark& ping : pings)
        points.push_back(ping.Point);
    Send_DurodIvePing(durodiveId, points);
}

void AppFrame::SendObjectUpdate(const NetMsg& update)
{
    SendObjectMessage(OBJECT_UPDATE, update);
}

void AppFrame::Send_DurodIveMask(const NetMsg& message)
{
    if (NetSenderEvt* sender = m_durodiveSenders.durodiveUpdate)
        sender->Send(message, kRequestTimeoutMs);
}

void AppFrame::SendObject(const ttObject& object, int operation)
{
    Send_Object(object, operation);
}

void AppFrame::SendFogMask(const NetMsg& message)
{
    Send_DurodIveMask(message);
}

void AppFrame::SendDoodle(const TTID& durodiveId, const std::vector<ttPoint>& points)
{
    std::vector<ttPoint> batch = points;
    Send_DurodIveDoodle(durodiveId, batch);
}

void AppFrame::OnNetDurodIveDoodle(NetServerListenerEvent& event)
{
    DurodIveMark mark;
    if (!event.GetMsg() || !ReadDurodIveMark(*event.GetMsg(), mark))
        return;
    if (mark.player == m_playerId) {
        wxLogGeneric(wxLOG_Trace, "DurodIve Doodle to Self Ignored");
        return;
    }
    DurodIveState* window = ShownDurodIveWindow(mark.durodive);
    if (!window)
        return;
    window->AddDoodle(mark.points, mark.colour);
    wxLogGeneric(wxLOG_Trace, "Doodle Received, %d pts", static_cast<int>(mark.points.size()));
}

void AppFrame::OnNetDurodIvePing(NetServerListenerEvent& event)
{
    DurodIveMark mark;
    if (!event.GetMsg() || !ReadDurodIveMark(*event.GetMsg(), mark))
        return;
    DurodIveState* window = ShownDurodIveWindow(mark.durodive);
    if (!window)
        return;
    for (const ttPoint& point : mark.points)
        window->AddPing(point, mark.colour);
}

DurodIveState* AppFrame::ShownDurodIveWindow(const TTID& durodiveId)
{
    // A page in the notebook; a page whose tab was closed is out of it.
    const int index = GetPageIndex(durodiveId);
    const auto* page = index == wxNOT_FOUND
                           ? nullptr
                           : dynamic_cast<AppPanelDurodIve*>(m_notebook->GetPage(size_t(index)));
    return page && page->GetKind() == APP_PANEL_DURODIVE ? page->GetWindow() : nullptr;
}
