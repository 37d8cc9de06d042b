// AppPanelPlayers: the docked panel of the player list with its initiative order and voice state.
#include "DurodIve/panels/AppPanelPlayers.h"

#include <memory>

#include "DurodIve/durodive/TokenDragData.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "DurodIve/panels/TokenDragHost.h"

AppPanelPlayers::AppPanelPlayers(wxWindow* parent, TokenDragHost& host, wxWindowID id,
                                 const wxPoint& pos, const wxSize& size, long style,
                                 const wxString& name)
    : AppPanel(parent, APP_PANEL_PLAYERS, nullptr, id, pos, size, style, name), m_dragHost(host)
{
}

void AppPanelPlayers::AddPlayer(const PlayerEntry& entry)
{
    cms::MutexLock lock(m_rowsLock);
    m_byId[entry.playerId].push_back(m_rows.insert(m_rows.end(), entry));
}

void AppPanelPlayers::UpdatePlayer(const PlayerEntry& entry)
{
    cms::MutexLock lock(m_rowsLock);
    PlayerEntry* row = FindPlayer(entry.playerId);
    if (!row)
        return;
    const float initiativeKey = row->initiativeKey;
    const int32_t conferenceSlot = row->conferenceSlot;
    *row = entry;
    row->initiativeKey = initiativeKey;
    row->conferenceSlot = conferenceSlot;
}

void AppPanelPlayers::RemovePlayer(const TTID& playerId)
{
    cms::MutexLock lock(m_rowsLock);
    const auto found = m_byId.find(playerId);
    if (found == m_byId.end())
        return;
    m_rows.erase(found->second.front());
    found->second.pop_front();
    if (found->second.empty())
        m_byId.erase(found);
}

PlayerEntry* AppPanelPlayers::FindPlayer(const TTID& playerId)
{
    const auto found = m_byId.find(playerId);
    return found == m_byId.end() ? nullptr : &*found->second.front();
}

size_t AppPanelPlayers::GetPlayerCount()
{
    cms::MutexLock lock(m_rowsLock);
    return m_rows.size();
}

std::vector<PlayerEntry> AppPanelPlayers::GetPlayers()
{
    cms::MutexLock lock(m_rowsLock);
    return std::vector<PlayerEntry>(m_rows.begin(), m_rows.end());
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
