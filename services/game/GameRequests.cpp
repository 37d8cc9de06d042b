// The requests of a hosted game: members, the data dictionary and combat.
#include <cstdio>
#include <set>
#include <string>

#include "TtGameLib/NetSessionToken.h"
#include "TtGameLib/TTID.h"
#include "TtGameLib/ttScan.h"
#include "services/game/GameHost.h"
#include "services/game/GameRows.h"
#include "services/lobby/LobbyRequest.h"

namespace {

// Whether an update of a member row changes nothing but the member's colour:
// the referee may set any member's colour (the players panel's swatch), but
// no other field of a player's row (its voice address least of all).
bool OnlyColour(const NetMsg& update)
{
    bool colour = false;
    for (uint32_t i = 0; i < update.getFieldCount(); ++i) {
        const NetMsgField& field = update.fieldAt(i);
        const std::string name = field.hasName() ? field.getName() : "";
        if (name == "COLOUR")
            colour = true;
        else if (name != "PLAYER_ID" && name != "GAME_ID" && name != NET_SESSION_TOKEN_FIELD)
            return false;
    }
    // Without a COLOUR field the answer is false too, so MemberUpdate does not take an empty
    // change for a colour change.
    return colour;
}

// Bounds of the fields of data-dictionary rows.
constexpr size_t kVariableBytes = 256;
constexpr size_t kIndexBytes = 64;
constexpr size_t kValueBytes = 65536;
// Owner ids are exactly this long, as Owner and DataSet check. The fixed length lets DataRow put
// owner and variable side by side in a key without a separator.
constexpr size_t kOwnerBytes = 20;
constexpr size_t kNpcNameBytes = 1024;

std::string Numbered(const char* format, int32_t n)
{
    char text[32];
    std::snprintf(text, sizeof text, format, static_cast<int>(n));
    return text;
}

// A string field of a nested update; false when present and not a string.
bool NestedText(const NetMsg& m, const char* field, size_t maxBytes, std::string& out)
{
    const NetMsgField* f = m.findField(field);
    // A missing field reads as empty text and passes, so the caller must check what it requires,
    // as DataSet does with the owner's length and the variable's name.
    if (!f) {
        out.clear();
        return true;
    }
    if (f->getType() != NETMSG_STRING)
        return false;
    out = f->textView();
    return out.size() <= maxBytes;
}

// Variable names are printable ASCII: they become element names of exported
// characters and keys that every client sorts byte by byte.
bool IsVariableName(const std::string& name)
{
    if (name.empty())
        return false;
    // Bytes of 0x80 and above are refused whether char is signed or not: signed ones are negative
    // and fail the lower bound, unsigned ones fail the upper. A space passes, a line break does
    // not.
    for (const char c : name)
        if (c < 0x20 || c > 0x7E)
            return false;
    return true;
}

constexpr const char* kBadVariable = "A variable name is printable ASCII text.";

// True for a printable ASCII variable name; else refuses the request.
bool VariableName(LobbyRequest& r, const std::string& variable)
{
    if (IsVariableName(variable))
        return true;
    r.Refuse(kLobbyBadRequest, kBadVariable);
    return false;
}

}  // namespace

void GameHost::NotOffered(LobbyRequest& r, const Caller&)
{
    r.Refuse(kLobbyNotOffered, "The game service does not offer this request.");
}

// Names and location come from the lobby's player record or member record, the colour from the
// member record; a missing record leaves its fields empty or 0. The row starts active, and
// MemberActivate switches that off where needed.
NetMsg GameHost::NewMemberRow(const std::string& playerId)
{
    const std::optional<PlayerRecord> player = m_lobby.PlayerById(playerId);
    const std::optional<GameMember> member = m_lobby.Member(m_game.gameId, playerId);
    NetMsg row;
    row.addString("PLAYER_ID", playerId);
    row.addBool("ACTIVE", true);
    row.addBool("NPC_FLAG", false);
    row.addString("PLAYER_NAME", player ? player->playerName : std::string());
    row.addString("CHARACTER_NAME", member ? member->characterName : std::string());
    row.addString("LOCATION", player ? player->location : std::string());
    row.addU32("COLOUR", member ? member->colour : 0);
    row.addString("PORTRAIT_ID", "");
    row.addString("TOKEN_IMAGE_ID", "");
    row.addBool("HAS_AUDIO", false);
    row.addBool("IS_MUTED_AUDIO", false);
    row.addBool("HAS_VIDEO", false);
    row.addBool("IS_MUTED_VIDEO", false);
    row.addString("SIP_ADDRESS", "");
    return row;
}

void GameHost::MemberActivate(LobbyRequest& r, const Caller& caller)
{
    std::string target;
    if (!r.Id("PLAYER_ID", "The player id", target) || !r.Claimed("PLAYER_ID", caller.playerId))
        return;
    const bool active = r.Flag("ACTIVE");
    cms::MutexLock lock(m_lock);
    bool found = false;
    const NetMsg old = RowOf(GameTable::Members, target, found);
    NetMsg row;
    if (!found) {
        row = NewMemberRow(target);
        if (!active) {
            NetMsg inactive;
            inactive.addBool("ACTIVE", false);
            row = MergedRow(row, inactive, {});
        }
    } else {
        NetMsg change;
        change.addBool("ACTIVE", active);
        // Only ACTIVE is replaced, so the name, colour and other fields survive a member leaving
        // and coming back.
        row = MergedRow(old, change, {});
    }
    Apply(r, GameTable::Members, {{row}, {}});
    r.Ok();
}

// The checks run in order: the row must exist, the sender must have the right to it, and a nested
// resource must be acceptable. Only then is the row merged, checked by Fits and applied.
void GameHost::MemberUpdate(LobbyRequest& r, const Caller& caller)
{
    std::string target;
    if (!r.Id("PLAYER_ID", "The player id", target))
        return;
    cms::MutexLock lock(m_lock);
    bool found = false;
    const NetMsg old = RowOf(GameTable::Members, target, found);
    if (!found) {
        r.Refuse(kLobbyNotFound, "There is no such member of the game.");
        return;
    }
    // A row without a readable flag counts as a player's, so the referee may change no more than
    // its colour.
    bool npc = false;
    (void)old.getBool("NPC_FLAG", npc);
    // Three cases pass: a sender's own row, an NPC's row for the referee, and another player's row
    // for the referee when only the colour changes. PLAYER_ID with COLOUR passes there; adding
    // SIP_ADDRESS does not.
    if (target != caller.playerId && !(caller.referee && npc) &&
        !(caller.referee && OnlyColour(r.Message()))) {
        r.Refuse(kLobbyNotAllowed, "You may change only your own row of the members.");
        return;
    }
    // A nested RESOURCE becomes a row of the resources table, which is why the merge below leaves
    // that field out.
    if (!NestedResource(r, caller))
        return;
    // Who the row is and what it is are not the sender's to change.
    const NetMsg row = MergedRow(
        old, r.Message(),
        {"PLAYER_ID", "NPC_FLAG", "PLAYER_NAME", "RESOURCE", "GAME_ID", NET_SESSION_TOKEN_FIELD});
    const Change change{{row}, {}};
    if (!Fits(r, GameTable::Members, change))
        return;
    Apply(r, GameTable::Members, change);
    r.Ok();
}

void GameHost::MemberAddNpc(LobbyRequest& r, const Caller& caller)
{
    std::string id, name;
    if (!RefereeOnly(r, caller) || !r.Id("PLAYER_ID", "The character id", id) ||
        !r.Text("CHARACTER_NAME", kNpcNameBytes, "The character's name", name))
        return;
    const std::optional<int64_t> colour = r.Integer("COLOUR");
    // A player's id never becomes a character of the referee's.
    if (m_lobby.PlayerById(id)) {
        r.Refuse(kLobbyNotAllowed, "This id belongs to a player.");
        return;
    }
    cms::MutexLock lock(m_lock);
    bool found = false;
    const NetMsg old = RowOf(GameTable::Members, id, found);
    bool npc = false;
    // The lobby may not know the player of an existing member row, so the row itself must say it
    // is an NPC's; a missing flag counts as a player's. An NPC's row is replaced by the new one.
    if (found && (old.getBool("NPC_FLAG", npc) != NETMSG_OK || !npc)) {
        r.Refuse(kLobbyNotAllowed, "This id belongs to a player.");
        return;
    }
    NetMsg row;
    row.addString("PLAYER_ID", id);
    row.addBool("ACTIVE", true);
    row.addBool("NPC_FLAG", true);
    row.addString("PLAYER_NAME", "NPC");
    row.addString("CHARACTER_NAME", name);
    row.addString("LOCATION", "");
    row.addU32("COLOUR", uint32_t(colour.value_or(0)));
    const Change change{{row}, {}};
    if (!Fits(r, GameTable::Members, change))
        return;
    Apply(GameTable::Members, change);
    r.Ok();
}

bool GameHost::Owner(LobbyRequest& r, std::string& owner)
{
    if (!r.Text("PLAYER_ID", kOwnerBytes, "The owner", owner, true))
        return false;
    // Text has capped the length at 20 bytes, so this refuses whatever is shorter.
    if (owner.size() == kOwnerBytes)
        return true;
    r.Refuse(kLobbyBadRequest, "The owner is not a valid id.");
    return false;
}

NetMsg GameHost::DataRow(const std::string& owner, const std::string& variable,
                         const std::string& index, const std::string& value, int32_t treatAs,
                         const std::string& source)
{
    NetMsg row;
    // For an owner O of 20 characters, variable "skill" and index "00000002" the key is O followed
    // by "skill.00000002"; with an empty index it ends at "skill". DataDelete, DataArrayDelete and
    // ElementKeys build the same form, so they must change together with this.
    row.addString("KEY", owner + variable + (index.empty() ? std::string() : "." + index));
    row.addString("PLAYER_ID", owner);
    row.addString("VARIABLE", variable);
    row.addString("INDEX", index);
    row.addString("VALUE", value);
    row.addI32("TREAT_AS", treatAs);
    row.addString("UPDATE_SOURCE_ID", source);
    return row;
}

// Walks the sorted list from the first key not below the prefix until one no longer starts with
// it. The dot keeps neighbours apart: a base ending in "hp" finds "hp.00000000" but not "hpmax",
// nor the plain value under "hp" itself. Callers hold m_lock, so that other requests do not change
// the array while they use the copied keys.
std::vector<std::string> GameHost::ElementKeys(const std::string& base)
{
    const std::string prefix = base + ".";
    NetListSend& list = *ListOf(GameTable::Data).sender;
    std::lock_guard<NetList> held(list);
    std::vector<std::string> keys;
    for (auto it = list.lower_bound(prefix);
         it != list.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it)
        keys.push_back(it->first);
    return keys;
}

// Writes the updates as one batch: all are read and checked before anything is stored. One bad
// update refuses the whole request, and the ownership claims collected so far are dropped with the
// local that holds them.
void GameHost::DataSet(LobbyRequest& r, const Caller& caller)
{
    cms::MutexLock lock(m_lock);
    Change change;
    Claims claims;
    TurnStep turnStep;
    bool playerTurn = false;
    // The first missing number ends the loop: with UPDATE00000, UPDATE00001 and UPDATE00003 only
    // the first two are read. A request without updates is answered Ok and writes nothing.
    for (int32_t n = 0;; ++n) {
        const NetMsg* update = nullptr;
        if (r.Message().getMsg(Numbered("UPDATE%05d", n).c_str(), update) != NETMSG_OK || !update)
            break;
        std::string owner, variable, index, value;
        int32_t treatAs = 0;
        if (!NestedText(*update, "PLAYER_ID", kOwnerBytes, owner) || owner.size() != kOwnerBytes ||
            !NestedText(*update, "VARIABLE", kVariableBytes, variable) ||
            !NestedText(*update, "INDEX", kIndexBytes, index) ||
            !NestedText(*update, "VALUE", kValueBytes, value)) {
            r.Refuse(kLobbyBadRequest, "Update " + std::to_string(n) + " is not a valid value.");
            return;
        }
        if (!IsVariableName(variable)) {
            r.Refuse(kLobbyBadRequest, kBadVariable);
            return;
        }
        if (const NetMsgField* t = update->findField("TREAT_AS"))
            treatAs = static_cast<int32_t>(t->signedValue());
        // Whether a player may write the game's own values depends on all updates together. So the
        // marker and the round are noted here, another variable or an indexed one sets others, and
        // MayEndTurn decides after the loop.
        if (owner == TTID_GAME.str() && !caller.referee) {
            // Checked with the whole request below.
            if (variable == "initiative_marker" && index.empty())
                turnStep.marker = value;
            else if (variable == "round_number" && index.empty())
                turnStep.round = ttScanInt(value.c_str());
            else
                turnStep.others = true;
            playerTurn = true;
        } else if (!MayWriteData(r, caller, owner, claims)) {
            // MayWriteData has refused already. It sees the claims of earlier updates too, so
            // several values of one new character need one claim only.
            return;
        }
        change.put.push_back(DataRow(owner, variable, index, value, treatAs, caller.playerId));
    }
    if (playerTurn && !MayEndTurn(r, caller, turnStep))
        return;
    if (change.put.empty() || Fits(r, GameTable::Data, change)) {
        // Claims are stored only after Fits, so a batch refused there makes nobody an owner.
        Claim(claims);
        if (!change.put.empty())
            Apply(r, GameTable::Data, change);
        r.Ok();
    }
}

void GameHost::DataDelete(LobbyRequest& r, const Caller& caller)
{
    std::string owner, variable;
    std::optional<std::string> index;
    cms::MutexLock lock(m_lock);
    Claims claims;
    if (!Owner(r, owner) || !r.Text("VARIABLE", kVariableBytes, "The variable", variable, true) ||
        !VariableName(r, variable) || !r.OptionalText("INDEX", kIndexBytes, "The index", index) ||
        !MayWriteData(r, caller, owner, claims))
        return;
    const std::string base = owner + variable;
    Claim(claims);
    Change change;
    // An empty index counts as none. In that case the plain value and the elements of the variable
    // all go; otherwise only the named element does.
    if (index && !index->empty()) {
        change.removed.push_back(base + "." + *index);
    } else {
        change.removed.push_back(base);
        for (const std::string& key : ElementKeys(base))
            change.removed.push_back(key);
    }
    Apply(r, GameTable::Data, change);
    r.Ok();
}

void GameHost::DataArrayAdd(LobbyRequest& r, const Caller& caller)
{
    std::string owner, variable, value;
    cms::MutexLock lock(m_lock);
    Claims claims;
    if (!Owner(r, owner) || !r.Text("VARIABLE", kVariableBytes, "The variable", variable, true) ||
        !VariableName(r, variable) || !r.Text("VALUE", kValueBytes, "The value", value) ||
        !MayWriteData(r, caller, owner, claims))
        return;
    // The new element takes the count as its index: after 00000000 to 00000002 comes 00000003. The
    // leading zeros make the byte order of the keys the numeric order, on which DataArrayDelete
    // relies; without them "10" would sort before "9".
    const int32_t count = static_cast<int32_t>(ElementKeys(owner + variable).size());
    const Change change{
        {DataRow(owner, variable, Numbered("%08d", count), value, 2, caller.playerId)}, {}};
    if (!Fits(r, GameTable::Data, change))
        return;
    Claim(claims);
    Apply(r, GameTable::Data, change);
    r.Ok();
}

// Removes an element and closes the gap behind it. With elements 0 to 3 and index 00000001, the
// value of 2 is put under 1, that of 3 under 2, and key 3 is removed. For the last element no move
// is needed and only its key goes.
void GameHost::DataArrayDelete(LobbyRequest& r, const Caller& caller)
{
    std::string owner, variable, index;
    cms::MutexLock lock(m_lock);
    Claims claims;
    if (!Owner(r, owner) || !r.Text("VARIABLE", kVariableBytes, "The variable", variable, true) ||
        !VariableName(r, variable) || !r.Text("INDEX", kIndexBytes, "The index", index, true) ||
        !MayWriteData(r, caller, owner, claims))
        return;
    const std::string base = owner + variable;
    const std::vector<std::string> keys = ElementKeys(base);
    size_t at = 0;
    // Whole keys are compared as text, so an index "1" does not find 00000001.
    while (at < keys.size() && keys[at] != base + "." + index)
        ++at;
    if (at == keys.size()) {
        r.Refuse(kLobbyNotFound, "There is no such element.");
        return;
    }
    // Each later element moves down into the key before it, and the last key
    // goes: no key is deleted and added in one batch.
    Change change;
    for (size_t k = at + 1; k < keys.size(); ++k) {
        bool found = false;
        const NetMsg later = RowOf(GameTable::Data, keys[k], found);
        std::string value;
        const char* text = nullptr;
        if (later.getString("VALUE", text) == NETMSG_OK)
            value = text;
        int32_t treatAs = 2;
        (void)later.getI32("TREAT_AS", treatAs);
        change.put.push_back(DataRow(owner, variable, Numbered("%08d", static_cast<int32_t>(k - 1)),
                                     value, treatAs, caller.playerId));
    }
    // There is a last key here, because an empty array was refused above as having no such
    // element.
    change.removed.push_back(keys.back());
    // Stored and published as one: the removal of the last key comes after
    // the moves in the batch, but never touches a key that was put.
    Apply(r, GameTable::Data, change);
    r.Ok();
}

// Serves two kinds of request: the referee's begin or end of a combat, and otherwise the setting
// of one participant's initiative. With both BEGIN and CONCLUDE set it counts as a begin.
void GameHost::CombatStatus(LobbyRequest& r, const Caller& caller)
{
    const std::string game = TTID_GAME.str();
    if (r.Flag("BEGIN") || r.Flag("CONCLUDE")) {
        if (!caller.referee) {
            r.Refuse(kLobbyNotAllowed, "Only the referee may begin or end a combat.");
            return;
        }
        Change change;
        const bool begin = r.Flag("BEGIN");
        change.put.push_back(
            DataRow(game, "initiative_phase", "", begin ? "1" : "0", 1, caller.playerId));
        // The marker is a real value.
        change.put.push_back(
            DataRow(game, "initiative_marker", "", "0.000000", 3, caller.playerId));
        // Ending a combat leaves the last round number in place.
        if (begin)
            change.put.push_back(DataRow(game, "round_number", "", "0", 1, caller.playerId));
        cms::MutexLock lock(m_lock);
        Apply(r, GameTable::Data, change);
        r.Ok();
        return;
    }
    const std::optional<int64_t> initiative = r.Integer("INITIATIVE");
    std::string target;
    if (!initiative) {
        r.Refuse(kLobbyBadRequest, "The combat status names nothing to do.");
        return;
    }
    if (!r.Id("PLAYER_ID", "The player id", target))
        return;
    cms::MutexLock lock(m_lock);
    Claims claims;
    // The rights are those of other values, so an id that is neither a member nor a player can
    // become the sender's character here, and the claim has to be stored as in DataSet.
    if (!MayWriteData(r, caller, target, claims))
        return;
    Claim(claims);
    const int32_t value = static_cast<int32_t>(*initiative);
    Apply(r, GameTable::Data,
          {{DataRow(target, "initiative", "", Numbered("%d", value), 1, caller.playerId)}, {}});
    bool found = false;
    // The initiative is kept twice, in the data dictionary and in the member's row, both written
    // under one lock. A character without a member row has the dictionary value only.
    const NetMsg old = RowOf(GameTable::Members, target, found);
    if (found) {
        NetMsg change;
        change.addI32("INITIATIVE", value);
        Apply(r, GameTable::Members, {{MergedRow(old, change, {})}, {}});
    }
    r.Ok();
}
