// ChatLog: sending chat lines and keeping the ones the own player sees.
#include "DurodIve/session/ChatLog.h"

#include <wx/log.h>

#include "DurodIve/session/GameSenders.h"
#include "TtGameLib/NetList.h"

namespace {

// A line of this client to its own player, made now.
ChatEntry LocalEntry(int32_t content, const TTID& own, const wxString& message)
{
    ChatEntry entry;
    entry.content = content;
    entry.timestamp = NetMsgDt();
    // The own player as addressee is what makes KeepsChatEntry accept the entry. The sender stays
    // empty, so FormatChatLine names no sender.
    entry.toId = own;
    entry.message = message;
    return entry;
}

}  // namespace

ChatLog::ChatLog(GameSenders& senders, const GameIdentity& identity)
    : m_senders(senders), m_identity(identity)
{
}

void ChatLog::Send(const ChatSend& line)
{
    // A failure ends in this trace message; Send returns nothing, so its callers cannot tell that
    // the line did not go out.
    if (!m_senders.SendDelayed(GameQueue::Chat, BuildChatRow(line)))
        wxLogGeneric(wxLOG_Trace, "No game to send the chat line to");
}

void ChatLog::SendPrivate(const wxString& message, const TTID& sender, const TTID& addressee)
{
    ChatSend line;
    line.sender = sender;
    line.addressee = addressee;
    line.message = message;
    line.content = CHAT_CONTENT_TYPED_LINE;
    Send(line);
}

void ChatLog::SendSystem(const wxString& message)
{
    // The sender and addressee stay empty, so the line reaches everyone and is shown without any
    // prefix.
    ChatSend line;
    line.message = message;
    line.content = CHAT_CONTENT_SYSTEM;
    Send(line);
}

void ChatLog::SendText(const wxString& message, const TTID& sender,
                       const std::vector<DieRoll>& rolls, const TTID& sourceToken,
                       const TTID& destToken)
{
    ChatSend line;
    // Only this method replaces an empty sender; SendPrivate passes one on as it is, and the row
    // then has no "FROM_ID".
    line.sender = sender.IsEmpty() ? m_identity.player : sender;
    line.message = message;
    line.content = CHAT_CONTENT_CHAT;
    line.rolls = rolls;
    line.sourceToken = sourceToken;
    line.destToken = destToken;
    Send(line);
}

void ChatLog::SendNotice(const wxString& message)
{
    ChatSend line;
    line.sender = m_identity.player;
    line.message = message;
    line.content = CHAT_CONTENT_NOTICE;
    Send(line);
}

bool ChatLog::AddLocal(const wxString& message)
{
    return Add(LocalEntry(CHAT_CONTENT_LOCAL, m_identity.player, message));
}

bool ChatLog::AddLocalNotice(const wxString& message)
{
    return Add(LocalEntry(CHAT_CONTENT_NOTICE, m_identity.player, message));
}

bool ChatLog::OnListRow(int kind, const NetMsg* row)
{
    // A line never changes once shown.
    if (kind != NetListEventAdded || !row)
        return false;
    // The own player's sent lines come back through here as well, and get the time at which they
    // are read, not sent.
    return Add(ReadChatRow(*row));
}

bool ChatLog::Add(const ChatEntry& entry)
{
    // The test uses the own player of this moment; entries already kept are not tested again if
    // the identity changes.
    if (!KeepsChatEntry(entry, m_identity.player))
        return false;
    // Entries are only appended, never removed or reordered, so an index stays valid for the life
    // of the log.
    m_entries.push_back(entry);
    return true;
}

size_t ChatLog::OnRefreshed()
{
    // Ending the wait lets the next entry start a new one with the full quiet delay.
    m_refresh.OnRefreshed();
    return m_entries.size();
}

wxString ChatLog::Format(size_t index, bool stripLinks, const ChatNameLookup& nameOf) const
{
    // An index past the end gives an empty string here, whereas Entry throws.
    if (index >= m_entries.size())
        return wxString();
    return FormatChatLine(m_entries[index], stripLinks, nameOf);
}
