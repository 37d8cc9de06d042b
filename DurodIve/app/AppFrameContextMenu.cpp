// AppFrame: the token context menu of the durodive pages, the control right,
// the owners of tokens and the attacks of players, tokens and assets; the
// menu's attack entries go on as attack actions to the frame's own queue.
#include <memory>

#include <wx/log.h>
#include <wx/menu.h>

#include "DurodIve/app/AppFrame.h"
#include "DurodIve/charsheet/CharSheetActionEvent.h"
#include "DurodIve/durodive/DurodIveEvents.h"
#include "DurodIve/durodive/ObjectToken.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "DurodIve/panels/AppPanelPlayers.h"
#include "DurodIve/panels/PlayerEntry.h"
#include "DurodIve/rules/RuleSetEntry.h"
#include "DurodIve/session/AttackMenu.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"

namespace {

// The Type field decides, not a dynamic cast, so TYPE_TOKEN must only be set on objects that
// really are ObjectTokens. Null and other types give null.
const ObjectToken* AsToken(const ttObject* object)
{
    return object && object->Type == ttObject::TYPE_TOKEN ? static_cast<const ObjectToken*>(object)
                                                          : nullptr;
}

}  // namespace

bool AppFrame::CanControl(const TTID& owner, const TTID& player) const
{
    // TTID_NONE is turned into an empty id before MayControl weighs it against the owner, the
    // local player and the referee.
    const TTID who = player == TTID_NONE ? TTID() : player;
    return MayControl(owner, who, GetPlayerId(), GetRefereeId());
}

// Finds the player whose entry holds the token; the first match wins. When it returns false,
// playerId is left untouched, so callers set it beforehand or test the result.
bool AppFrame::GetTokenOwner(const TTID& tokenId, TTID& playerId)
{
    if (!m_panelPlayers || tokenId.IsEmpty())
        return false;
    for (const PlayerEntry& entry : m_panelPlayers->GetPlayers()) {
        if (entry.tokenId == tokenId) {
            playerId = entry.playerId;
            return true;
        }
    }
    return false;
}

// Either out pointer may be null if the caller does not want that object. A wanted one is set to
// null when there is no current durodive window or no id to look up.
bool AppFrame::GetTurnObjects(ttObject** hovered, ttObject** turn)
{
    // With false, a durodive selected on the campaign page does not count; only a durodive page
    // does.
    WndDurodIve* window = GetCurrentDurodIve(false);
    if (hovered)
        *hovered =
            window && !m_hoverObjectId.IsEmpty() ? window->FindObject(m_hoverObjectId) : nullptr;
    if (turn)
        *turn = window && !GetCurrentTokenId().IsEmpty() ? window->FindObject(GetCurrentTokenId())
                                                         : nullptr;
    return true;
}

std::vector<ttAttackListItem> AppFrame::GetAttackList(const TTID& id)
{
    std::vector<ttAttackListItem> attacks;
    // The entries are read without renumbering, and the attacks come in the order of the map's
    // keys, which compare as text.
    for (const auto& [index, text] : DataDictGetArray(id, "#attack_item", false))
        attacks.push_back(ttAttackListItem::FromText(text));
    return attacks;
}

std::vector<ttAttackListItem> AppFrame::AttacksFromAsset(const AppAsset& asset)
{
    // The leading :: reaches the free function; without it the name would find this member.
    return ::AttacksFromAsset(asset.attributes);
}

std::vector<ttAttackListItem> AppFrame::TurnTokenAttacks(const ObjectToken& turn)
{
    // Attacks are looked up under the owning player if the token has one, otherwise under the
    // token itself.
    TTID attacker = turn.Id;
    TTID owner;
    if (GetTokenOwner(turn.Id, owner))
        attacker = owner;
    std::vector<ttAttackListItem> attacks = GetAttackList(attacker);
    // The asset is only a fallback. An attacker with two attacks of its own gets just those two;
    // one with none gets, say, three from the asset and two from the asset's parent, five in all.
    if (!attacks.empty() || turn.ParentAssetId.IsEmpty())
        return attacks;
    if (const AppAssetPtr asset = m_assetStore.GetAsset(turn.ParentAssetId)) {
        attacks = AttacksFromAsset(*asset);
        // One level of parents only.
        const TTID parent =
            asset->attributes.Has("parent_id") ? asset->attributes.GetTTID("parent_id") : TTID();
        if (!parent.IsEmpty())
            if (const AppAssetPtr parentAsset = m_assetStore.GetAsset(parent)) {
                const std::vector<ttAttackListItem> more = AttacksFromAsset(*parentAsset);
                // The parent's attacks go after the asset's own, and duplicates are not removed.
                attacks.insert(attacks.end(), more.begin(), more.end());
            }
    }
    return attacks;
}

std::unique_ptr<wxMenu> AppFrame::BuildAttackMenu(const TTID& clickedTokenId)
{
    // Cleared before the early returns, so that when no menu is built no attack of the previous
    // menu can still be found by its id.
    m_currentAttackMenuMap.clear();
    ttObject* turnObject = nullptr;
    GetTurnObjects(nullptr, &turnObject);
    const ObjectToken* turn = AsToken(turnObject);
    // The menu needs a token whose turn it is as the attacker and, further down, a clicked token
    // as the target; lacking either, the result is null and nothing is shown.
    if (!turn)
        return nullptr;
    const std::vector<ttAttackListItem> attacks = TurnTokenAttacks(*turn);
    WndDurodIve* window = GetCurrentDurodIve(false);
    const ObjectToken* clicked =
        window && !clickedTokenId.IsEmpty() ? AsToken(window->FindObject(clickedTokenId)) : nullptr;
    if (!clicked)
        return nullptr;
    auto menu = std::make_unique<wxMenu>();
    for (AttackMenuEntry& entry :
         AttackMenuEntries(ttFromUtf8(clicked->Label), clicked->Id == turn->Id, attacks)) {
        menu->Append(entry.id, entry.label, wxString());
        // The id ties the menu entry to its attack: OnMenuPlayerContext finds the attack again
        // under it. The label has been used by then, so the attack can be moved out of the
        // temporary entry.
        m_currentAttackMenuMap[entry.id] = std::move(entry.attack);
    }
    return menu;
}

void AppFrame::OnDurodIveContextMenu(wxEvent& event)
{
    auto* menuEvent = dynamic_cast<DurodIveContextMenuEvent*>(&event);
    auto* window = menuEvent ? dynamic_cast<wxWindow*>(menuEvent->GetEventObject()) : nullptr;
    // Another kind of event, or one not sent by a window, is dropped, as the position below needs
    // the sending window.
    if (!menuEvent || !window)
        return;
    // PopupMenu does not take ownership of the menu, so the pointer holds it until this handler
    // ends.
    const std::unique_ptr<wxMenu> menu = BuildAttackMenu(menuEvent->GetTokenId());
    if (!menu)
        return;
    // The position is relative to the durodive window, while PopupMenu expects the frame's client
    // coordinates, so it goes by way of the screen.
    PopupMenu(menu.get(), ScreenToClient(window->ClientToScreen(menuEvent->GetPosition())));
}

void AppFrame::OnMenuPlayerContext(wxCommandEvent& event)
{
    // The id is looked up in the map BuildAttackMenu filled last, so only entries of the latest
    // menu are known.
    const auto it = m_currentAttackMenuMap.find(event.GetId());
    if (it == m_currentAttackMenuMap.end()) {
        // Asserts in debug builds; elsewhere the click is just ignored.
        wxFAIL_MSG("This menu item has no entry, how can this be?");
        return;
    }
    // The attack is queued in the name of the local player, not of the token's owner.
    QueueAttackAction(it->second, GetPlayerId(), false);
}
