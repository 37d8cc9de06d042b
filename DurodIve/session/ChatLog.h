// ChatLog: the game's chat lines as this client sends and keeps them. A line
// is sent as a row of the chat service (queued); it shows only when the chat
// list brings it back, and the log keeps the rows that concern the own player
// (to everyone, to them or from them) besides its own local lines, which are
// never sent. It paces the chat panel's refresh (see ChatRefreshPacer) and
// gives the HTML of a kept line. GUI thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <wx/string.h>

#include "DurodIve/session/ChatRefreshPacer.h"
#include "DurodIve/session/ChatRow.h"
#include "DurodIve/session/GameIdentity.h"
#include "TtGameLib/TTID.h"

class GameSenders;

class ChatLog
{
  public:
    // senders, identity (whose own player's lines and addressed lines are
    // kept): not owned; outlive this.
    ChatLog(GameSenders& senders, const GameIdentity& identity);

    // Queues the row of a line on the chat queue; logged without a game.
    void Send(const ChatSend& line);
    // The lines the callers fill in: a typed line (code 2), an announcement
    // without sender (4), a player's text with dice (1; an empty sender is
    // the own player) and a notice from the own player to everyone (3).
    void SendPrivate(const wxString& message, const TTID& sender, const TTID& addressee);
    void SendSystem(const wxString& message);
    void SendText(const wxString& message, const TTID& sender, const std::vector<DieRoll>& rolls,
                  const TTID& sourceToken, const TTID& destToken);
    void SendNotice(const wxString& message);
    // A local line (10) or notice (3) to the own player, made now and kept
    // without being sent. True when kept.
    bool AddLocal(const wxString& message);
    bool AddLocalNotice(const wxString& message);

    // A row added to the chat list (changes and deletes never show). True
    // when its entry was kept.
    bool OnListRow(int kind, const NetMsg* row);
    // Keeps the entry when it concerns the own player; true when kept.
    bool Add(const ChatEntry& entry);

    // The refresh of the chat panel after an entry came at nowMs: the delay
    // to (re)start its one-shot timer with, or none to leave it running.
    std::optional<int> PaceRefresh(int64_t nowMs) { return m_refresh.OnEntry(nowMs); }
    // The refresh timer fired: the number of entries the panel is to show.
    size_t OnRefreshed();

    size_t Count() const { return m_entries.size(); }
    const ChatEntry& Entry(size_t index) const { return m_entries.at(index); }
    // The HTML of entry index with its sender's and addressee's names; empty
    // for an index beyond the entries.
    wxString Format(size_t index, bool stripLinks, const ChatNameLookup& nameOf) const;

  private:
    GameSenders& m_senders;
    const GameIdentity& m_identity;
    std::vector<ChatEntry> m_entries;
    ChatRefreshPacer m_refresh;
};
