// AppFrame: the game's chat rows. Sending a line as a row of the chat
// service, keeping the rows of the chat list that concern the own player,
// local lines, the chat panel's refresh and the HTML of a kept line.
#include <chrono>

#include "DurodIve/app/AppFrame.h"
#include "DurodIve/panels/AppPanelChat.h"
#include "DurodIve/panels/AppPanelPlayers.h"
#include "DurodIve/panels/PlayerEntry.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/NetSender.h"
#include "TtGameLib/ttLogger.h"

namespace {

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A line of this client to its own player, made now.
ChatEntry LocalEntry(int32_t content, const TTID& own, const wxString& message)
{
    ChatEntry entry;
    entry.content = content;
    entry.timestamp = NetMsgDt();
    entry.toId = own;
    entry.message = message;
    return entry;
}

}  // namespace

void AppFrame::Send_Chat(const ChatSend& line)
{
    NetSenderEvt* chat = m_gameLinks.chat;
    if (!chat) {
        wxLogGeneric(wxLOG_Trace, "No game to send the chat line to");
        return;
    }
    chat->SendDelayed(BuildChatRow(line));
}

void AppFrame::SendPrivateChat(const wxString& message, const TTID& sender, const TTID& addressee)
{
    ChatSend line;
    line.sender = sender;
    line.addressee = addressee;
    line.message = message;
    line.content = CHAT_CONTENT_TYPED_LINE;
    Send_Chat(line);
}

void AppFrame::SendSystemChat(const wxString& message)
{
    ChatSend line;
    line.message = message;
    line.content = CHAT_CONTENT_SYSTEM;
    Send_Chat(line);
}

void AppFrame::SendChatText(const wxString& message, const TTID& sender,
                            const std::vector<DieRoll>& rolls, const TTID& sourceToken,
                            const TTID& destToken)
{
    ChatSend line;
    line.sender = sender.IsEmpty() ? m_playerId : sender;
    line.message = message;
    line.content = CHAT_CONTENT_CHAT;
    line.rolls = rolls;
    line.sourceToken = sourceToken;
    line.destToken = destToken;
    Send_Chat(line);
}

void AppFrame::SendChatNotice(const wxString& message)
{
    ChatSend line;
    line.addressee = m_playerId;
    line.message = message;
    line.content = CHAT_CONTENT_NOTICE;
    Send_Chat(line);
}

void AppFrame::AddLocalChat(const wxString& message)
{
    AddChatEntry(LocalEntry(CHAT_CONTENT_LOCAL, m_playerId, message));
}

void AppFrame::AddLocalNotice(const wxString& message)
{
    AddChatEntry(LocalEntry(CHAT_CONTENT_NOTICE, m_playerId, message));
}

void AppFrame::OnListChatUpdate(NetListEvent& event)
{
    event.Skip();
    // A line never changes once shown.
    if (event.GetKind() != NetListEventAdded || !event.GetNewItem())
        return;
    AddChatEntry(ReadChatRow(*event.GetNewItem()));
}

void AppFrame::AddChatEntry(const ChatEntry& entry)
{
    if (!KeepsChatEntry(entry, m_playerId))
        return;
    m_chatEntries.push_back(entry);
    if (!m_panelChat)
        return;
    if (const std::optional<int> delay = m_chatRefresh.OnEntry(NowMs()))
        m_chatRefreshTimer.StartOnce(*delay);
}

void AppFrame::OnChatRefreshTimer(wxTimerEvent&)
{
    m_chatRefresh.OnRefreshed();
    if (m_panelChat)
        m_panelChat->ShowEntries(m_chatEntries.size());
}

wxString AppFrame::FormatChatMessage(size_t index, bool stripLinks)
{
    if (index >= m_chatEntries.size())
        return wxString();
    const ChatEntry entry = m_chatEntries[index];
    return FormatChatLine(entry, stripLinks, [this](const TTID& id) -> std::optional<wxString> {
        std::unique_lock<std::mutex> lock = LockPlayers();
        if (const PlayerEntry* player = FindPlayer(id))
            return player->characterName;
        return std::nullopt;
    });
}
