// Who may write the data-dictionary rows of an owner id of a hosted game,
// and the owners of the game's characters.
#include "TtGameLib/TTID.h"
#include "services/game/GameHost.h"
#include "services/lobby/LobbyRequest.h"

// Sorts the owner id into the game, the caller, another member or player, and what remains, a
// character. A character new to the game is only noted in claims; nothing is stored until the
// caller passes them to Claim. On false the request is refused.
bool GameHost::MayWriteData(LobbyRequest& r, const Caller& caller, const std::string& owner,
                            Claims& claims)
{
    if (owner == TTID_GAME.str()) {
        if (caller.referee)
            return true;
        r.Refuse(kLobbyNotAllowed, "Only the referee may change the game's own values.");
        return false;
    }
    if (owner == caller.playerId)
        return true;
    // Another member's rows (a player's or an NPC's) or another player's.
    bool member = false;
    RowOf(GameTable::Members, owner, member);
    if (member || m_lobby.PlayerById(owner)) {
        if (caller.referee)
            return true;
        r.Refuse(kLobbyNotAllowed, "You may change only your own values.");
        return false;
    }
    // A character: its first writer owns it.
    auto held = m_characterOwners.find(owner);
    auto claimed = claims.find(owner);
    // An owner already on record comes before one noted earlier in the same request.
    const std::string* by = held != m_characterOwners.end() ? &held->second
                            : claimed != claims.end()       ? &claimed->second
                                                            : nullptr;
    if (!by) {
        claims.emplace(owner, caller.playerId);
        return true;
    }
    // The referee may write a character that is held without becoming its owner.
    if (*by == caller.playerId || caller.referee)
        return true;
    r.Refuse(kLobbyNotAllowed, "This character belongs to another player.");
    return false;
}

void GameHost::Claim(const Claims& claims)
{
    if (claims.empty())
        return;
    std::vector<NetMsg> rows;
    for (const auto& [character, owner] : claims) {
        NetMsg row;
        row.addString("CHARACTER_ID", character);
        row.addString("OWNER_ID", owner);
        rows.push_back(std::move(row));
    }
    // Stored first, then remembered; insert leaves owners already in the map unchanged.
    m_store.Write(GameTable::Characters, m_game.gameId, rows, {});
    m_characterOwners.insert(claims.begin(), claims.end());
}

void GameHost::LoadCharacterOwners()
{
    for (const NetMsg& row : m_store.Rows(GameTable::Characters, m_game.gameId)) {
        const std::string character = row.getValueText("CHARACTER_ID", "");
        const std::string owner = row.getValueText("OWNER_ID", "");
        // A row lacking either id is skipped: an empty owner would match no player and shut them
        // all out of the character.
        if (!character.empty() && !owner.empty())
            m_characterOwners.emplace(character, owner);
    }
}
