// AppFrame: the combat rounds' commands and what the combat asks of the
// frame's windows: the players panel's rows, the open durodive pages, the
// turn commands and the token order that the durodive windows ring.
#include <wx/log.h>

#include "DurodIve/app/AppFrame.h"
#include "DurodIve/durodive/AppPanelDurodIve.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "DurodIve/durodive/ttObject.h"
#include "DurodIve/panels/AppPanelPlayers.h"
#include "DurodIve/panels/PlayerEntry.h"
#include "DurodIve/session/DataDictionary.h"

// Connects the combat, which holds the rounds and the turn, with the frame's windows. Menu
// commands go straight to m_combat; in return the combat asks here for participants from the
// players panel and for tokens from the open durodive pages, and has rows sorted, turns marked and
// windows redrawn. Without a players panel the participants are empty, and sorting and marking do
// nothing.
void AppFrame::OnMenuRefereeCombat(wxCommandEvent& event)
{
    m_combat.Command(event.GetId());
}

void AppFrame::OnMenuPlayerEndRound(wxCommandEvent&)
{
    m_combat.EndMyRound();
}

void AppFrame::OnMenuNextToken(wxCommandEvent&)
{
    m_combat.ChooseNextToken(true);
}

void AppFrame::CheckInitiative(const char* reason)
{
    m_combat.Check(reason);
}

void AppFrame::SetPlayerInitiative(const TTID& playerId, int32_t initiative)
{
    // Stored as decimal text with an integer treatment, so 17 is sent as "17"; the own player is
    // named as the source of the change.
    DataDictSet(playerId, "initiative", wxString::Format("%d", initiative),
                DataDictionary::kTreatAsInteger, GetPlayerId());
}

std::vector<TokenOrderEntry> AppFrame::GetTokenOrder() const
{
    std::vector<TokenOrderEntry> order;
    for (const TokenHighlight& entry : m_combat.TokenOrder())
        order.push_back({entry.tokenId, entry.ownerColour});
    return order;
}

std::vector<CombatParticipant> AppFrame::CombatParticipants()
{
    std::vector<CombatParticipant> rows;
    if (!m_panelPlayers)
        return rows;
    for (const PlayerEntry& entry : m_panelPlayers->GetPlayers()) {
        wxColour colour;
        // The packed value has red in its lowest byte: 0x0000FF is pure red and 0xFF0000 pure
        // blue.
        colour.SetRGB(entry.colour);
        rows.push_back({entry.playerId, entry.initiativeKey, colour});
    }
    return rows;
}

std::vector<CombatToken> AppFrame::CombatTokens()
{
    std::vector<CombatToken> tokens;
    // Tokens are gathered from open durodive pages alone. An entry whose window is gone, or which
    // shows something else, fails the cast and is skipped.
    for (const auto& [id, weak] : m_openPages) {
        const auto* page = dynamic_cast<const AppPanelDurodIve*>(weak.get());
        if (!page)
            continue;
        for (auto object = page->ObjectsBegin(); object != page->ObjectsEnd(); ++object)
            if (object->second && object->second->Type == ttObject::TYPE_TOKEN)
                tokens.push_back({object->second->Id, object->second->Owner});
    }
    return tokens;
}

void AppFrame::SortParticipants()
{
    if (m_panelPlayers)
        m_panelPlayers->SortByInitiative(false);
}

void AppFrame::MarkTurn(double marker, bool clear)
{
    if (m_panelPlayers)
        m_panelPlayers->MarkTurn(marker, clear);
}

void AppFrame::ShowTurn(bool)
{
    // The command table's condition asks the combat itself.
    UpdateCommands();
    // The turn's highlight is drawn by the durodive windows, so those with a window are repainted,
    // without erasing the background first.
    for (const auto& [id, weak] : m_openPages)
        if (const auto* page = dynamic_cast<const AppPanelDurodIve*>(weak.get()))
            if (WndDurodIve* window = page->GetWindow())
                window->Refresh(false);
}

std::optional<TTID> AppFrame::CurrentDurodIveId()
{
    if (const std::optional<ShownDurodIve> shown = CurrentDurodIvePage())
        return shown->id;
    return std::nullopt;
}

std::optional<TTID> AppFrame::DurodIveOfToken(const TTID& tokenId)
{
    // Filled by FindObject with the page that holds the token; both the object and its page are
    // needed for an answer.
    AppPanelDurodIve* page = nullptr;
    if (!FindObject(tokenId, &page) || !page)
        return std::nullopt;
    return page->GetDurodIveId();
}

void AppFrame::ShowToken(const TTID&, const TTID& tokenId)
{
    CentreOnToken(tokenId);
}

void AppFrame::QueueCommand(int commandId)
{
    // The command runs later from the event loop, after the caller has finished its own work.
    // QueueEvent takes ownership of the event.
    QueueEvent(new wxCommandEvent(wxEVT_MENU, commandId));
}
