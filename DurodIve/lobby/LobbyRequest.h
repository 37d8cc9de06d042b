// The request convention that the lobby dialog and every lobby page follow:
// each sender is made once on the lobby endpoint manager (which owns it) with
// the page as event sink, its one reply handler bound by the sender's id;
// requests wait 7000 ms for their reply, queued ones 3500 ms; a reply fails
// when it timed out, its send failed or its "CODE" is not 0, and a failure
// is shown in a box whose title names the action. GUI thread.
#pragma once

#include <cstdint>

#include <wx/event.h>
#include <wx/string.h>

#include "TtGameLib/NetEvents.h"
#include "TtGameLib/NetSender.h"

class NetMsg;
class NetServer;

// A sender and its id. The id stays usable (for unbinding) after the
// endpoint manager has deleted the sender; the pointer does not.
struct LobbySender
{
    NetSenderEvt* sender = nullptr;
    int id = 0;
};

// The sender of a queue on server with sink as event sink; null when the
// broker refused it (its exception is logged).
NetSenderEvt* CreateLobbySender(NetServer& server, wxEvtHandler* sink, const char* destination);

// A sender with its reply handler bound on sink by the sender's id; empty
// when it cannot be made.
template <class Sink>
LobbySender MakeLobbySender(NetServer& server, Sink* sink, const char* destination,
                            void (Sink::*handler)(NetServerSenderEvent&))
{
    LobbySender made;
    made.sender = CreateLobbySender(server, sink, destination);
    if (made.sender) {
        made.id = made.sender->GetId();
        sink->Bind(EVT_NET_SENDER, handler, sink, made.id);
    }
    return made;
}

// Unbinds what MakeLobbySender bound; nothing for an empty sender.
template <class Sink>
void UnbindLobbySender(const LobbySender& made, Sink* sink,
                       void (Sink::*handler)(NetServerSenderEvent&))
{
    if (made.id)
        sink->Unbind(EVT_NET_SENDER, handler, sink, made.id);
}

// Sends the request with the 7000 ms reply time-out. The request's number
// (its events carry it), or 0 when nothing was sent for want of a sender.
uint64_t SendLobbyRequest(const LobbySender& sender, const NetMsg& request);
// Queues the request for a later turn of the event loop (3500 ms reply
// time-out); false without a sender.
bool SendLobbyRequestLater(const LobbySender& sender, const NetMsg& request);

// True for the first outcome of the awaited request, which is then no
// longer awaited (awaited becomes 0); false for every other outcome: a reply
// that comes after its request's time-out, or one of an older request.
bool TakeAwaitedReply(uint64_t& awaited, const NetServerSenderEvent& event);

// A reply that timed out, whose send failed, or whose "CODE" is not 0.
bool LobbyReplyFailed(const NetServerSenderEvent& event);
// The error text of a reply: its "REASON", the destination's name after a
// time-out, the failure text after a failed send.
wxString LobbyErrorText(const NetServerSenderEvent& event);
// A box with an OK button, centred, without a parent window.
void LobbyMessageBox(const wxString& text, const wxString& title);
