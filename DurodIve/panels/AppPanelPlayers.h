// AppPanelPlayers: the docked panel of the player list with its initiative order and voice state.
//
// Threads: the rows are guarded by the rows lock (LockRows). AddPlayer and
// RemovePlayer take it themselves; FindPlayer and every use of the row it
// returns must run while the caller holds it, on the GUI thread as on the
// voice thread, which records a call's conference slot in its row. The lock is
// held only briefly: never across a call into the voice engine, whose own
// thread may be waiting for it. Everything else runs on the GUI thread.
#pragma once

#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "DurodIve/app/AppPanel.h"
#include "DurodIve/panels/PlayerEntry.h"
#include "DurodIve/panels/PlayerList.h"
#include "cms/ThreadAnnotations.h"

class PlayerListHost;
class ttZipResource;

class AppPanelPlayers : public AppPanel, public PlayerRows
{
  public:
    static constexpr int kListId = 1000;

    // The toolkit panel's arguments, the main frame (the host of the list
    // and of the token drags it starts) and the image archive of the voice
    // icons (null: the toolkit's missing-image pictures), both outliving the
    // panel.
    AppPanelPlayers(wxWindow* parent, PlayerListHost& host, ttZipResource* archive,
                    wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                    const wxString& name = wxPanelNameStr);

    // Appends a copy of the entry with the member's integer "initiative" of
    // the data dictionary as its key. GUI thread; takes the rows lock.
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

    // A member's data-dictionary value: "initiative" sets the row's key
    // (see PlayerInitiativeKey, the tie-breaker the variable that the game's
    // "initiative_secondary" names) and has the initiative checked; other
    // names and unknown players change nothing.
    void OnDataDictionaryValue(const TTID& playerId, const wxString& name, const wxString& value);
    // Sorts the rows by initiative key, smaller first when ascending, else
    // larger first (rows with equal keys in no particular order); repaints.
    void SortByInitiative(bool ascending);
    // Marks the rows whose key is the marker's (ttSameInitiative) as the
    // current turn (none with clear); repaints.
    void MarkTurn(double marker, bool clear);
    // The own row's voice level, and that of a member (with the time of its
    // activity); an unknown id changes nothing.
    void OnOwnVoiceLevel(int32_t level);
    void OnPlayerVoiceLevel(const TTID& playerId, int32_t level);

    PlayerList* GetList() const { return m_list; }

    // PlayerRows: what the list draws and the tick's levels.
    std::vector<PlayerEntry> CopyRows() override { return GetPlayers(); }
    void SetVoiceLevels(const std::vector<std::pair<TTID, int32_t>>& levels) override;

    // The list takes the panel's size and the focus.
    void OnSize(wxSizeEvent& event) override;
    void SetFocus() override;
    bool AcceptsFocus() const override { return true; }
    bool HasFocus() const override;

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
    void Repaint();
    void OnListMouseDown(wxMouseEvent& event);
    void OnListMouseUp(wxMouseEvent& event);
    void OnListMouseMove(wxMouseEvent& event);

    PlayerListHost& m_dragHost;
    PlayerList* m_list;  // a child window, destroyed with the panel
    bool m_pressed = false;
    // Drops the removed rows and indexes the others again (once a burst of
    // removes, not once a remove, so a big list stays linear).
    void Compact() REQUIRES(m_rowsLock);

    cms::Mutex m_rowsLock;
    std::vector<PlayerEntry> m_rows GUARDED_BY(m_rowsLock);
    // Rows removed but not yet dropped, beside m_rows, and their count.
    std::vector<bool> m_gone GUARDED_BY(m_rowsLock);
    size_t m_goneCount GUARDED_BY(m_rowsLock) = 0;
    // The first live row of each player id.
    std::unordered_map<std::string, size_t> m_index GUARDED_BY(m_rowsLock);
};
