// AppPanelPlayers: the docked panel of the player list with its initiative order and voice state.
#include "DurodIve/panels/AppPanelPlayers.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "DurodIve/durodive/TokenDragData.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "DurodIve/panels/PlayerListHost.h"
#include "TtGameLib/ttInitiative.h"

// Keeps the player rows behind one lock and starts token drags from them. Rows sit in a vector in
// display order, with an index from player id to position; a removal only flags its row and drops
// the id from the index, and Compact later squeezes the vector and rebuilds the index. Changes are
// made under the lock, which is released before the list is repainted or the initiative check
// runs, because those paths may need it again. The list draws from copies of the rows, so it holds
// no pointers into the vector.
AppPanelPlayers::AppPanelPlayers(wxWindow* parent, PlayerListHost& host, ttZipResource* archive,
                                 wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                 const wxString& name)
    : AppPanel(parent, APP_PANEL_PLAYERS, nullptr, id, pos, size, style, name),
      m_dragHost(host),
      m_list(new PlayerList(this, kListId, host, *this, archive))
{
    // A height of -1 leaves the height to the toolkit's default; only the width is fixed.
    SetInitialSize(wxSize(240, -1));
    // Mouse events do not propagate to a parent window, so the panel has to bind to the list
    // itself to see a drag begin.
    m_list->Bind(wxEVT_LEFT_DOWN, &AppPanelPlayers::OnListMouseDown, this);
    m_list->Bind(wxEVT_LEFT_UP, &AppPanelPlayers::OnListMouseUp, this);
    m_list->Bind(wxEVT_MOTION, &AppPanelPlayers::OnListMouseMove, this);
}

// Must run with the rows lock released: GetPlayerCount takes it, and it is not recursive.
void AppPanelPlayers::Repaint()
{
    m_list->SetItemCount(GetPlayerCount());
    m_list->RefreshAll();
}

void AppPanelPlayers::AddPlayer(const PlayerEntry& entry)
{
    PlayerEntry row = entry;
    // Whatever key the caller's entry carries is replaced here; a member without the variable gets
    // 0.
    row.initiativeKey = float(m_dragHost.DataDictGetInt(entry.playerId, "initiative", 0));
    {
        cms::MutexLock lock(m_rowsLock);
        // The position counts flagged rows too, since they still occupy the vector. emplace leaves
        // an existing id alone, so with duplicate ids the index keeps pointing at the earlier row.
        m_index.emplace(row.playerId.str(), m_rows.size());
        m_rows.push_back(row);
        m_gone.push_back(false);
    }
    Repaint();
}

void AppPanelPlayers::UpdatePlayer(const PlayerEntry& entry)
{
    {
        cms::MutexLock lock(m_rowsLock);
        PlayerEntry* row = FindPlayer(entry.playerId);
        if (!row)
            return;
        // The caller may pass the very row held here, in which case there is nothing to copy.
        if (row != &entry) {
            // The whole row is overwritten next, so the state that this panel and the voice code
            // maintain is saved first and put back afterwards.
            const PlayerEntry kept = *row;
            *row = entry;
            row->initiativeKey = kept.initiativeKey;
            row->conferenceSlot = kept.conferenceSlot;
            row->currentTurn = kept.currentTurn;
            row->voiceLevel = kept.voiceLevel;
            row->lastVoice = kept.lastVoice;
        }
    }
    m_list->RefreshAll();
}

void AppPanelPlayers::RemovePlayer(const TTID& playerId)
{
    {
        cms::MutexLock lock(m_rowsLock);
        if (!FindPlayer(playerId))
            return;
        // Looked up only after FindPlayer, which may have compacted the rows and rebuilt the
        // index, making earlier positions and iterators stale.
        const auto found = m_index.find(playerId.str());
        m_gone[found->second] = true;
        ++m_goneCount;
        // A second row with the same id is not indexed now; FindPlayer brings it in. With rows A,
        // B, A, removing A leaves only B indexed; the next search for A misses, compacts to B, A
        // and finds A at 1.
        m_index.erase(found);
    }
    Repaint();
}

void AppPanelPlayers::OnDataDictionaryValue(const TTID& playerId, const wxString& name,
                                            const wxString& value)
{
    if (name != "initiative")
        return;
    {
        // A first check only, so unknown players cost no dictionary reads. The lock is dropped
        // before the host is asked for values.
        cms::MutexLock lock(m_rowsLock);
        if (!FindPlayer(playerId))
            return;
    }
    const wxString secondaryName =
        m_dragHost.DataDictGetString(TTID_GAME, "initiative_secondary", wxString());
    // Stays empty when the game names no secondary variable, which differs from a secondary value
    // of 0.
    std::optional<int32_t> secondary;
    if (!secondaryName.empty())
        secondary = m_dragHost.DataDictGetInt(playerId, secondaryName, 0);
    const float key = PlayerInitiativeKey(value, secondary);
    {
        cms::MutexLock lock(m_rowsLock);
        // Searched again because the lock was released in between: the row may have moved or gone.
        PlayerEntry* row = FindPlayer(playerId);
        if (!row)
            return;
        row->initiativeKey = key;
    }
    // Called without the lock, since the check may come back into this panel to sort or mark rows.
    m_dragHost.CheckInitiative("Players Initiative Changed");
    m_list->RefreshAll();
}

void AppPanelPlayers::SortByInitiative(bool ascending)
{
    {
        cms::MutexLock lock(m_rowsLock);
        // Flagged rows must go before sorting: the sort moves rows but not the flags in m_gone,
        // which would then mark the wrong players.
        Compact();
        std::sort(m_rows.begin(), m_rows.end(),
                  [ascending](const PlayerEntry& a, const PlayerEntry& b) {
                      return ascending ? a.initiativeKey < b.initiativeKey
                                       : a.initiativeKey > b.initiativeKey;
                  });
        // Nothing is left to drop here; this call rebuilds the index, whose positions the sort has
        // made stale.
        Compact();
    }
    m_list->RefreshAll();
}

void AppPanelPlayers::MarkTurn(double marker, bool clear)
{
    {
        cms::MutexLock lock(m_rowsLock);
        Compact();
        // Each row is assigned, not just the matching ones, so the previous turn's mark is cleared
        // in the same pass. Several rows with equal keys are marked together.
        for (PlayerEntry& row : m_rows)
            row.currentTurn = !clear && ttSameInitiative(row.initiativeKey, marker);
    }
    m_list->RefreshAll();
}

void AppPanelPlayers::SetVoiceLevels(const std::vector<std::pair<TTID, int32_t>>& levels)
{
    cms::MutexLock lock(m_rowsLock);
    // Ids without a row are skipped. This neither repaints nor touches the time of the last voice
    // activity.
    for (const auto& [playerId, level] : levels)
        if (PlayerEntry* row = FindPlayer(playerId))
            row->voiceLevel = level;
}

void AppPanelPlayers::OnOwnVoiceLevel(int32_t level)
{
    {
        cms::MutexLock lock(m_rowsLock);
        PlayerEntry* row = FindPlayer(m_dragHost.GetPlayerId());
        if (!row)
            return;
        row->voiceLevel = level;
    }
    m_list->RefreshAll();
}

void AppPanelPlayers::OnPlayerVoiceLevel(const TTID& playerId, int32_t level)
{
    {
        cms::MutexLock lock(m_rowsLock);
        PlayerEntry* row = FindPlayer(playerId);
        if (!row)
            return;
        row->voiceLevel = level;
        row->lastVoice = NetMsgDt();
    }
    m_list->RefreshAll();
}

void AppPanelPlayers::OnSize(wxSizeEvent& event)
{
    m_list->SetSize(GetClientSize());
    event.Skip();
}

void AppPanelPlayers::SetFocus()
{
    m_list->SetFocus();
}

bool AppPanelPlayers::HasFocus() const
{
    return m_list->HasFocus();
}

void AppPanelPlayers::OnListMouseDown(wxMouseEvent& event)
{
    event.Skip();
    m_pressed = true;
}

void AppPanelPlayers::OnListMouseUp(wxMouseEvent& event)
{
    event.Skip();
    m_pressed = false;
}

void AppPanelPlayers::OnListMouseMove(wxMouseEvent& event)
{
    event.Skip();
    const bool start = m_pressed && event.ButtonIsDown(wxMOUSE_BTN_ANY);
    // Cleared on the first movement, so one press gives at most one drag attempt. The button test
    // above covers a release that happened outside the list and never reached OnListMouseUp.
    m_pressed = false;
    if (!start || !m_dragHost.GetCurrentDurodIve(false))
        return;
    const int n = m_list->VirtualHitTest(event.GetY());
    if (n != wxNOT_FOUND)
        m_list->SetSelection(n);
    const int selected = m_list->GetSelection();
    // GetPlayers drops flagged rows, so positions in this copy match the rows as displayed. The
    // selection is still checked against its size.
    const std::vector<PlayerEntry> rows = GetPlayers();
    if (selected != wxNOT_FOUND && size_t(selected) < rows.size())
        StartTokenDrag(rows[size_t(selected)].playerId);
}

PlayerEntry* AppPanelPlayers::FindPlayer(const TTID& playerId)
{
    auto found = m_index.find(playerId.str());
    if (found == m_index.end() && m_goneCount > 0) {
        // A later row of a removed player's id is indexed once the removed
        // rows are dropped.
        Compact();
        found = m_index.find(playerId.str());
    }
    return found == m_index.end() ? nullptr : &m_rows[found->second];
}

void AppPanelPlayers::Compact()
{
    if (m_goneCount > 0) {
        size_t kept = 0;
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (!m_gone[i]) {
                // Skips moving a row onto itself, which would happen for the rows before the first
                // removed one.
                if (kept != i)
                    m_rows[kept] = std::move(m_rows[i]);
                ++kept;
            }
        m_rows.resize(kept);
        m_gone.assign(kept, false);
        m_goneCount = 0;
    }
    m_index.clear();
    // Runs from the back so that the first row of a duplicated id is written last and wins. The
    // decrement inside the test lets the unsigned counter stop at 0.
    for (size_t i = m_rows.size(); i-- > 0;)
        m_index[m_rows[i].playerId.str()] = i;
}

size_t AppPanelPlayers::GetPlayerCount()
{
    cms::MutexLock lock(m_rowsLock);
    return m_rows.size() - m_goneCount;
}

std::vector<PlayerEntry> AppPanelPlayers::GetPlayers()
{
    cms::MutexLock lock(m_rowsLock);
    if (m_goneCount > 0)
        Compact();
    return m_rows;
}

bool AppPanelPlayers::StartTokenDrag(const TTID& playerId)
{
    WndDurodIve* window = m_dragHost.GetCurrentDurodIve(false);
    if (!window)
        return false;
    TTID imageId;
    bool npc = false;
    {
        cms::MutexLock lock(m_rowsLock);
        const PlayerEntry* row = FindPlayer(playerId);
        if (!row)
            return false;
        // Copied out because the row pointer is valid only while the lock is held, and the checks
        // and the drag below run without it.
        imageId = row->tokenImageId;
        npc = row->npc;
    }
    // The drop ends with the member row naming the new token, which the
    // members service takes only from the player or, for a non-player
    // character, from the referee: anyone else's drop would replace the
    // token and leave the row naming the old one.
    if (imageId.IsEmpty() || !m_dragHost.CanControl(playerId) ||
        (playerId != m_dragHost.GetPlayerId() && !npc))
        return false;
    auto payload = std::make_unique<TokenDragData>();
    payload->asset.kind = "token";
    payload->asset.attributes.SetString("scale", "1.0");
    payload->asset.attributes.SetTTID("image_id", imageId);
    payload->kind = TOKEN_DRAG_PLAYER;
    payload->owner = playerId;
    payload->imageId = imageId;
    window->StartDrag(m_dragHost.GetDragPicture(imageId, DragPictureSize(this)),
                      std::move(payload));
    return true;
}
