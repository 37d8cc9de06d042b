// AppFrame: the game's chat, kept by the game session's chat log; the frame
// paces and makes the chat panel's refresh and names the players.
#include <chrono>

#include "DurodIve/app/AppFrame.h"
#include "DurodIve/panels/AppPanelChat.h"
#include "DurodIve/panels/AppPanelPlayers.h"
#include "DurodIve/panels/PlayerEntry.h"
#include "TtGameLib/NetList.h"

namespace {

// Hands chat lines to the session's chat log and limits how often the panel redraws. The methods
// that add local lines, entries or list rows ask the log whether something was kept, and only then
// call RefreshChatSoon. That asks PaceRefresh for a delay, using a clock that never runs
// backwards, and starts a one-shot timer; when it fires, the count from OnRefreshed goes to the
// panel.
int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

void AppFrame::Send_Chat(const ChatSend& line)
{
    m_session.Chat().Send(line);
}

void AppFrame::SendPrivateChat(const wxString& message, const TTID& sender, const TTID& addressee)
{
    m_session.Chat().SendPrivate(message, sender, addressee);
}

void AppFrame::SendSystemChat(const wxString& message)
{
    m_session.Chat().SendSystem(message);
}

void AppFrame::SendChatText(const wxString& message, const TTID& sender,
                            const std::vector<DieRoll>& rolls, const TTID& sourceToken,
                            const TTID& destToken)
{
    m_session.Chat().SendText(message, sender, rolls, sourceToken, destToken);
}

void AppFrame::SendChatNotice(const wxString& message)
{
    m_session.Chat().SendNotice(message);
}

void AppFrame::AddLocalChat(const wxString& message)
{
    if (m_session.Chat().AddLocal(message))
        RefreshChatSoon();
}

void AppFrame::AddLocalNotice(const wxString& message)
{
    if (m_session.Chat().AddLocalNotice(message))
        RefreshChatSoon();
}

void AppFrame::OnListChatUpdate(NetListEvent& event)
{
    // Lets other handlers of the same list event run as well.
    event.Skip();
    if (m_session.Chat().OnListRow(event.GetKind(), event.GetNewItem()))
        RefreshChatSoon();
}

void AppFrame::AddChatEntry(const ChatEntry& entry)
{
    if (m_session.Chat().Add(entry))
        RefreshChatSoon();
}

void AppFrame::RefreshChatSoon()
{
    if (!m_panelChat)
        return;
    // No delay means that no timer is started for this line.
    if (const std::optional<int> delay = m_session.Chat().PaceRefresh(NowMs()))
        m_chatRefreshTimer.StartOnce(*delay);
}

void AppFrame::OnChatRefreshTimer(wxTimerEvent&)
{
    // The log is told of the refresh even when there is no panel, so its pacing does not depend on
    // the window.
    const size_t count = m_session.Chat().OnRefreshed();
    if (m_panelChat)
        m_panelChat->ShowEntries(count);
}

wxString AppFrame::FormatChatMessage(size_t index, bool stripLinks)
{
    return m_session.Chat().Format(index, stripLinks,
                                   [this](const TTID& id) -> std::optional<wxString> {
                                       // The lock covers both the lookup and the copying of the
                                       // name; the player pointer must not be used after it is
                                       // released. An unknown id gives no name, and Format deals
                                       // with that.
                                       std::unique_lock<std::mutex> lock = LockPlayers();
                                       if (const PlayerEntry* player = FindPlayer(id))
                                           return player->characterName;
                                       return std::nullopt;
                                   });
}
