// The lobby's request convention.
#include "DurodIve/lobby/LobbyRequest.h"

#include <cms/CMSException.h>
#include <wx/msgdlg.h>

#include "TtGameLib/NetMsg.h"
#include "TtGameLib/NetServer.h"
#include "TtGameLib/NetTimeouts.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"

// Makes senders, sends requests through them and judges the replies. A caller keeps the number
// from SendLobbyRequest, passes each event to TakeAwaitedReply, and then uses LobbyReplyFailed and
// LobbyErrorText on the one that matched. A refused sender becomes a null pointer, which the send
// functions turn into 0 or false.
NetSenderEvt* CreateLobbySender(NetServer& server, wxEvtHandler* sink, const char* destination)
{
    try {
        return server.CreateSenderEvt(sink, destination, false);
    } catch (const cms::CMSException& ex) {
        TT_LOG(wxLOG_Error, 0xC020C, "Exception %s", ttFromUtf8(ex.getMessage()));
    }
    return nullptr;
}

uint64_t SendLobbyRequest(const LobbySender& sender, const NetMsg& request)
{
    if (!sender.sender)
        return 0;
    sender.sender->Send(request, kRequestTimeoutMs);
    // Read straight after Send, before another request on this sender can replace the number.
    return sender.sender->GetLastRequestId();
}

bool SendLobbyRequestLater(const LobbySender& sender, const NetMsg& request)
{
    if (!sender.sender)
        return false;
    sender.sender->SendDelayed(request);
    return true;
}

bool TakeAwaitedReply(uint64_t& awaited, const NetServerSenderEvent& event)
{
    // 0 means nothing is awaited, so an event numbered 0 must not match.
    if (awaited == 0 || event.GetRequestId() != awaited)
        return false;
    awaited = 0;
    return true;
}

bool LobbyReplyFailed(const NetServerSenderEvent& event)
{
    return event.IsTimedOut() || event.IsStatus() || event.GetCode() != 0;
}

wxString LobbyErrorText(const NetServerSenderEvent& event)
{
    return ttFromUtf8(event.GetText());
}

void LobbyMessageBox(const wxString& text, const wxString& title)
{
    wxMessageBox(text, title, wxOK | wxCENTRE);
}
