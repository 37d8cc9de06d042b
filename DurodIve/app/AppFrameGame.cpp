// AppFrame: the game session's handlers that the constructor binds. Nothing
// starts these timers or posts these events before a game has started, which
// the game session, the file transfer and the character sheets bring; until
// then each handler has nothing to do.
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/session/GameStatusReport.h"
#include "TtGameLib/NetEvents.h"
#include "TtGameLib/ttText.h"

void AppFrame::OnNetReportStatus(NetServerSenderEvent& event)
{
    const GameStatusReport report = MakeGameStatusReport(event);
    if (!m_pendingTransfers.empty() &&
        event.GetSource() == m_session.Senders().Get(GameQueue::DataDictDelete))
        OnTransferDeleteAnswered(event.GetRequestId());
    const wxString text = ttFromUtf8(report.text);
    wxLogGeneric(wxLOG_Trace, "%s", text);
    if (!report.succeeded)
        SetStatusText(text, 0);
}
