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

constexpr uint32_t kLogAttack = 0xFE061014;

const ObjectToken* AsToken(const ttObject* object)
{
    return object && object->Type == ttObject::TYPE_TOKEN ? static_cast<const ObjectToken*>(object)
                                                          : nullptr;
}

wxString TokenLink(const ttObject& token)
{
    const ObjectToken* t = AsToken(&token);
    return wxString::Format("<a href=\"token:%s\">%s</a>", ttFromUtf8(token.Id.ToText()),
                            t ? ttFromUtf8(t->Label) : wxString());
}

}  // namespace

bool AppFrame::CanControl(const TTID& owner, const TTID& player) const
{
    const TTID who = player == TTID_NONE ? TTID() : player;
    return MayControl(owner, who, GetPlayerId(), GetRefereeId());
}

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

bool AppFrame::GetTurnObjects(ttObject** hovered, ttObject** turn)
{
    WndDurodIve* window = GetCurrentDurodIve(false);
    if (hovered)
        *hovered =
            window && !m_hoverObjectId.IsEmpty() ? window->FindObject(m_hoverObjectId) : nullptr;
    if (turn)
        *turn =
            window && !m_currentTokenId.IsEmpty() ? window->FindObject(m_currentTokenId) : nullptr;
    return true;
}

std::vector<ttAttackListItem> AppFrame::GetAttackList(const TTID& id)
{
    std::vector<ttAttackListItem> attacks;
    for (const auto& [index, text] : DataDictGetArray(id, "#attack_item", false))
        attacks.push_back(ttAttackListItem::FromText(text));
    return attacks;
}

std::vector<ttAttackListItem> AppFrame::AttacksFromAsset(const AppAsset& asset)
{
    return ::AttacksFromAsset(asset.attributes);
}

std::vector<ttAttackListItem> AppFrame::TurnTokenAttacks(const ObjectToken& turn)
{
    TTID attacker = turn.Id;
    TTID owner;
    if (GetTokenOwner(turn.Id, owner))
        attacker = owner;
    std::vector<ttAttackListItem> attacks = GetAttackList(attacker);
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
                attacks.insert(attacks.end(), more.begin(), more.end());
            }
    }
    return attacks;
}

std::unique_ptr<wxMenu> AppFrame::BuildAttackMenu(const TTID& clickedTokenId)
{
    m_currentAttackMenuMap.clear();
    ttObject* turnObject = nullptr;
    GetTurnObjects(nullptr, &turnObject);
    const ObjectToken* turn = AsToken(turnObject);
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
        m_currentAttackMenuMap[entry.id] = std::move(entry.attack);
    }
    return menu;
}

void AppFrame::OnDurodIveContextMenu(wxEvent& event)
{
    auto* menuEvent = dynamic_cast<DurodIveContextMenuEvent*>(&event);
    auto* window = menuEvent ? dynamic_cast<wxWindow*>(menuEvent->GetEventObject()) : nullptr;
    if (!menuEvent || !window)
        return;
    const std::unique_ptr<wxMenu> menu = BuildAttackMenu(menuEvent->GetTokenId());
    if (!menu)
        return;
    PopupMenu(menu.get(), ScreenToClient(window->ClientToScreen(menuEvent->GetPosition())));
}

void AppFrame::OnMenuPlayerContext(wxCommandEvent& event)
{
    const auto it = m_currentAttackMenuMap.find(event.GetId());
    if (it == m_currentAttackMenuMap.end()) {
        wxFAIL_MSG("This menu item has no entry, how can this be?");
        return;
    }
    QueueAttackAction(it->second, GetPlayerId(), false);
}

void AppFrame::QueueAttackAction(const ttAttackListItem& attack, const TTID& playerId,
                                 bool damageOnly)
{
    ttObject* target = nullptr;
    ttObject* source = nullptr;
    GetTurnObjects(&target, &source);
    const TTID acting = source ? source->Owner : playerId;
    if (!attack.AttackBonus.empty() || !attack.Damage.empty() || attack.Level < 0) {
        wxEventType kind = EVT_CHARSHEET_ATTACK;
        if (damageOnly || attack.NoRollToHit != 0) {
            kind = EVT_CHARSHEET_DAMAGE;
        } else {
            const int32_t advantage = DataDictGetInt(acting, "advantage", 0);
            if (advantage == -1)
                kind = EVT_CHARSHEET_ATTACK_DISADVANTAGE;
            else if (advantage == 1)
                kind = EVT_CHARSHEET_ATTACK_ADVANTAGE;
        }
        TT_LOG(wxLOG_Info, kLogAttack, "Attack! (%s), Source (%s), Target (%s)  Attack %s",
               attack.Name, ttFromUtf8(acting.ToText()),
               ttFromUtf8((target ? target->Id : TTID()).ToText()), attack.AttackBonus);
        CharSheetActionEvent action(attack, source ? source->Id : TTID(),
                                    target ? target->Id : TTID(), kind);
        action.PlayerId = acting;
        action.SetEventObject(this);
        GetEventHandler()->QueueEvent(action.Clone());
        return;
    }
    // A spell without an attack or a damage roll is only announced.
    wxString spell = attack.Name;
    if (attack.Level >= 0 && GetRuleSet().FindEntry(attack.SourceId))
        spell = wxString::Format("<a href=\"spell:%s\">%s</a>",
                                 ttFromUtf8(attack.SourceId.ToText()), attack.Name);
    wxString caster = "Unknown";
    if (const ObjectToken* token = AsToken(source))
        caster = ttFromUtf8(token->Label);
    else if (const std::optional<PlayerEntry> player = FindPlayerRow(acting))
        caster = player->characterName;
    wxString line = wxString::Format("%s has cast <b>%s</b>", caster, spell);
    if (target)
        line += "  on  " + TokenLink(*target);
    SendChatText(line, GetPlayerId(), {}, source ? source->Id : TTID(),
                 target ? target->Id : TTID());
}
