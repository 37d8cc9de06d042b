// AppFrame: doodles, pings and object sends, made by the game session's object
// sender; the frame draws a received doodle or ping on the shown page of its
// durodive.
#include <wx/aui/auibook.h>
#include <wx/debug.h>
#include <wx/log.h>

#include "DurodIve/app/AppDurodIve.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/durodive/AppPanelDurodIve.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "DurodIve/durodive/ttObject.h"
#include "TtGameLib/NetEvents.h"

// Outgoing objects, masks, doodles and pings pass through the session's object sender, and the
// queues come from the sender table that SetDurodIveSenders fills. Incoming doodles and pings are
// read into a DurodIveMark, matched to a window by ShownDurodIveWindow and drawn there; a mark for
// a durodive without a tab is dropped, not kept for later.
AppFrame::DurodIveSenders AppFrame::GameDurodIveSenders() const
{
    DurodIveSenders senders;
    senders.object[0] = m_network.GetGameSender(GAME_OBJECT_ADD);
    senders.object[1] = m_network.GetGameSender(GAME_OBJECT_UPDATE);
    senders.object[2] = m_network.GetGameSender(GAME_OBJECT_DELETE);
    senders.doodle = m_network.GetGameSender(GAME_DURODIVE_DOODLE);
    senders.ping = m_network.GetGameSender(GAME_DURODIVE_PING);
    senders.durodiveUpdate = m_network.GetGameSender(GAME_DURODIVE_UPDATE);
    return senders;
}

// The object array is read by position: 0 adds, 1 updates, 2 deletes, the order
// GameDurodIveSenders fills it in. All six entries are written, so a sender left null replaces
// what the table held.
void AppFrame::SetDurodIveSenders(const DurodIveSenders& senders)
{
    GameSenderTable& table = m_session.Senders();
    table.Set(GameQueue::ObjectAdd, senders.object[0]);
    table.Set(GameQueue::ObjectUpdate, senders.object[1]);
    table.Set(GameQueue::ObjectDelete, senders.object[2]);
    table.Set(GameQueue::Doodle, senders.doodle);
    table.Set(GameQueue::Ping, senders.ping);
    table.Set(GameQueue::DurodIveUpdate, senders.durodiveUpdate);
}

void AppFrame::Send_Object(const ttObject& object, int operation)
{
    m_session.Objects().SendObject(object, operation);
}

void AppFrame::SendObjectMessage(int operation, const NetMsg& message)
{
    m_session.Objects().SendMessage(operation, message);
}

void AppFrame::Send_DurodIveDoodle(const TTID& durodiveId, std::vector<ttPoint>& points)
{
    m_session.Objects().SendDoodle(durodiveId, points);
}

void AppFrame::Send_DurodIvePing(const TTID& durodiveId, const std::vector<ttPoint>& points)
{
    m_session.Objects().SendPing(durodiveId, points);
}

// Reduces the marks to their points, in the same order; nothing else of a mark is sent.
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
    m_session.Objects().SendMask(message);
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
    // Send_DurodIveDoodle takes its points by non-const reference, so a copy is handed over and
    // the caller's stay as they are.
    std::vector<ttPoint> batch = points;
    Send_DurodIveDoodle(durodiveId, batch);
}

void AppFrame::OnNetDurodIveDoodle(NetServerListenerEvent& event)
{
    // An event without a message counts as an unreadable one and is dropped.
    const std::optional<DurodIveMark> mark =
        event.GetMsg() ? m_session.Objects().ReadDoodle(*event.GetMsg()) : std::nullopt;
    if (!mark)
        return;
    DurodIveState* window = ShownDurodIveWindow(mark->durodive);
    if (!window)
        return;
    // The points go in as one doodle, in one colour, whereas OnNetDurodIvePing adds a separate
    // ping for each point.
    window->AddDoodle(mark->points, mark->colour);
    wxLogGeneric(wxLOG_Trace, "Doodle Received, %d pts", static_cast<int>(mark->points.size()));
}

void AppFrame::OnNetDurodIvePing(NetServerListenerEvent& event)
{
    const std::optional<DurodIveMark> mark =
        event.GetMsg() ? ObjectSender::ReadPing(*event.GetMsg()) : std::nullopt;
    if (!mark)
        return;
    DurodIveState* window = ShownDurodIveWindow(mark->durodive);
    if (!window)
        return;
    for (const ttPoint& point : mark->points)
        window->AddPing(point, mark->colour);
}

// Shown means having a tab, not being the selected one, so marks also land on durodives behind the
// current tab.
DurodIveState* AppFrame::ShownDurodIveWindow(const TTID& durodiveId)
{
    // A page in the notebook; a page whose tab was closed is out of it.
    const int index = GetPageIndex(durodiveId);
    const auto* page = index == wxNOT_FOUND
                           ? nullptr
                           : dynamic_cast<AppPanelDurodIve*>(m_notebook->GetPage(size_t(index)));
    // A handout page is of the same class but another kind, so the kind is checked too: handouts
    // take no doodles or pings. The window may itself be null, which both callers test.
    return page && page->GetKind() == APP_PANEL_DURODIVE ? page->GetWindow() : nullptr;
}
