// AppPanelPlayers: the docked panel of the player list with its initiative order and voice state.
//
// Threads: the rows are guarded by the rows lock (LockRows). AddPlayer and
// RemovePlayer take it themselves; FindPlayer and every use of the row it
// returns must run while the caller holds it, on the GUI thread as on the
// voice thread, which records a call's conference slot in its row. The lock is
// held only briefly: never across a call into the voice engine, whose own
// thread may be waiting for it. Everything else runs on the GUI thread.
#pragma once

#include <deque>
#include <list>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "DurodIve/app/AppPanel.h"
#include "DurodIve/panels/PlayerEntry.h"
#include "cms/ThreadAnnotations.h"

class TokenDragHost;

class AppPanelPlayers : public AppPanel
{
  public:
    // The toolkit panel's arguments and the host of the token drags it
    // starts (the main frame), which outlives the panel.
    AppPanelPlayers(wxWindow* parent, TokenDragHost& host, wxWindowID id = wxID_ANY,
                    const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                    long style = wxTAB_TRAVERSAL, const wxString& name = wxPanelNameStr);

    // Appends a copy of the entry. GUI thread; takes the rows lock.
    void AddPlayer(const PlayerEntry& entry);
    // Replaces the data of the player's row with the entry's, keeping the
    // row's initiative key and conference slot; an unknown id changes
    // nothing. GUI thread; takes the rows lock.
    void UpdatePlayer(const PlayerEntry& entry);
    // Removes the first row with that player id, keeping the order of the
    // others; an unknown id changes nothing. GUI thread; takes the rows lock.
    void RemovePlayer(const TTID& playerId);
    // The row with that player id (compared over its 20 characters), or null.
    // REQUIRES: the rows lock is held; the row is valid while it stays held.
    PlayerEntry* FindPlayer(const TTID& playerId) REQUIRES(m_rowsLock);
    size_t GetPlayerCount();  // takes the rows lock
    // A copy of the rows in display order. GUI thread; takes the rows lock.
    std::vector<PlayerEntry> GetPlayers();

    // The rows lock for callers outside the panel (the frame, the voice
    // thread), who then call FindPlayer; the panel itself takes it as a
    // MutexLock.
    std::unique_lock<std::mutex> LockRows()
    {
        return std::unique_lock<std::mutex>(m_rowsLock.native());
    }

    // Drags the player's token onto the durodive in front (the list's drag
    // of a row): a token drag (kind: a player's token) of an asset of kind
    // "token" with "scale" 1.0 and the row's token picture, owned by the
    // row's player, with the system cursor's size of that picture. False,
    // starting nothing, without a durodive in front, without the row or its
    // token picture, or when the local player may not control that player;
    // the referee drags its own token and non-player characters' only.
    // GUI thread; takes the rows lock.
    bool StartTokenDrag(const TTID& playerId);

  private:
    TokenDragHost& m_dragHost;
    cms::Mutex m_rowsLock;
    using Rows = std::list<PlayerEntry>;
    // The rows in display order, and the rows of each player id in the order
    // they were added: a row is found, added and removed in constant time,
    // so that a list of many members is followed in time linear in its rows.
    Rows m_rows GUARDED_BY(m_rowsLock);
    std::unordered_map<TTID, std::deque<Rows::iterator>> m_byId GUARDED_BY(m_rowsLock);
};
