// The lobby's game requests: the directory, joining, starting and leaving
// games, invite codes and invitations, the rule systems, and creating,
// changing and deleting games.
#include <cstdio>

#include "TtGameLib/NetMsg.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"
#include "services/RequestGuard.h"
#include "services/ServiceLog.h"
#include "services/lobby/LobbyRequest.h"
#include "services/lobby/LobbyService.h"
#include "services/lobby/LobbyText.h"

namespace {

// The referee's colour when NEW names none: red 192 (red + 256 green + 65536 blue).
constexpr uint32_t kRefereeColour = 0x0000C0;
// The most games one account referees.
constexpr size_t kMaxGamesPerReferee = 20;
// The most bytes of pictures in one directory reply (its whole is at most
// kMaxOutgoingBytes).
constexpr size_t kDirectoryPictureBytes = 2u << 20;

// Names the nested rows of a list reply: the stem and the index, padded with zeros to five digits,
// so Numbered("GAME", 7) gives GAME00007. Callers count from 0, so a COUNT of 3 goes with
// GAME00000 to GAME00002. The buffer has room for the longest stem used here, RULE_SYSTEM, with
// ten digits and the terminator.
std::string Numbered(const char* stem, size_t n)
{
    char name[32];
    std::snprintf(name, sizeof name, "%s%05u", stem, static_cast<unsigned>(n));
    return name;
}

}  // namespace

void LobbyService::Directory(LobbyRequest& r)
{
    std::string player;
    if (!Authenticate(r, player) || !r.Claimed("PLAYER_ID", player))
        return;
    const std::vector<DirectoryEntry> entries = m_store.Directory(player);
    const std::string broker = GameBrokerUrl();
    NetMsg reply;
    reply.addI32("COUNT", static_cast<int32_t>(entries.size()));
    // Counts just the pictures that were added, so one that is too large for the rest of the share
    // does not shut out smaller ones after it. The share is 2,097,152 bytes: with 2,000,000 used,
    // a picture of 150,000 is left out, yet a later one of 90,000 still goes in.
    size_t pictureBytes = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const GameRecord& g = entries[i].game;
        NetMsg row;
        row.addString("GAME_ID", g.gameId);
        row.addString("LABEL", g.label);
        row.addString("REFEREE_ID", g.refereeId);
        row.addString("RULE_SYSTEM_ID", g.ruleSystemId);
        row.addString("STATUS_CODE", std::string(1, entries[i].status));
        row.addString("MQ_CONNECT", broker);
        row.addString("DB_CONNECT", DbConnect(g.gameId));
        // Only the referee hands the invite code on.
        if (entries[i].status == 'R')
            row.addString("INVITE_CODE", g.inviteCode);
        row.addString("DESCRIPTION", g.description);
        // The field is left out when the game has no last session, so a client must cope without
        // it.
        if (g.lastSession)
            row.addDt("LAST_SESSION", NetMsgDt(*g.lastSession, 0));
        // Pictures while they fit the reply's share of them; the games
        // beyond show their default picture.
        if (!g.imageData.empty() && pictureBytes + g.imageData.size() <= kDirectoryPictureBytes) {
            pictureBytes += g.imageData.size();
            // A row carries IMAGE_DATA or IMAGE_ID, not both. A game whose picture did not fit
            // falls back to its image id if it has one.
            row.addOpaque("IMAGE_DATA", g.imageData.data(),
                          static_cast<uint32_t>(g.imageData.size()));
        } else if (!g.imageId.empty())
            row.addString("IMAGE_ID", g.imageId);
        // Sent in addition to the game's own picture, and left out when the rule system is not
        // found or has no default.
        if (const RuleSystem* system = m_rules.Find(g.ruleSystemId);
            system && !system->defaultImageId.empty())
            row.addString("DEFAULT_IMAGE_ID", system->defaultImageId);
        reply.addMsg(Numbered("GAME", i).c_str(), row);
    }
    r.Ok(&reply);
}

// The common start of Join and Activate: finds the game, requires PLAYER_ID to claim the caller
// and reads the character name. On false the caller must return at once, as status has not been
// set. On true an empty status means that the store knows no place for this player in the game, so
// it must be tested before it is dereferenced.
bool LobbyService::OwnPlaceInGame(LobbyRequest& r, std::string& player, GameRecord& game,
                                  std::string& characterName, std::optional<char>& status)
{
    if (!RequestedGame(r, false, player, game) || !r.Claimed("PLAYER_ID", player) ||
        !r.Text("CHARACTER_NAME", LobbyLimits::kCharacterName, "The character name", characterName))
        return false;
    status = m_store.MemberStatus(game.gameId, player);
    return true;
}

void LobbyService::Join(LobbyRequest& r)
{
    std::string player, characterName;
    GameRecord game;
    std::optional<char> status;
    if (!OwnPlaceInGame(r, player, game, characterName, status))
        return;
    const std::string& gameId = game.gameId;
    // Must stay ahead of the dereference of status below.
    if (!status) {
        r.Refuse(kLobbyNotFound, "You have not been invited to this game.");
        return;
    }
    // Already a member: joining again changes nothing.
    const bool joined = *status == 'I' && m_store.Join(gameId, player, characterName);
    // Looked up just for the reply; a referee without a record is shown as Unknown instead of
    // failing the join.
    const std::optional<PlayerRecord> referee = m_store.PlayerById(game.refereeId);
    NetMsg reply;
    reply.addString("LABEL", game.label);
    reply.addString("REFEREE_NAME", referee ? referee->playerName : std::string("Unknown"));
    r.Ok(&reply);
    if (joined)
        m_lists.RefreshEverywhere(player, Now());
}

void LobbyService::Activate(LobbyRequest& r)
{
    std::string player, characterName;
    GameRecord game;
    std::optional<char> status;
    if (!OwnPlaceInGame(r, player, game, characterName, status))
        return;
    const std::string& gameId = game.gameId;
    // An empty status compares unequal to both letters, so a player with no place in the game is
    // refused here too and gets the second text; an invited one (I) is told to join first.
    if (status != 'P' && status != 'R') {
        r.Refuse(kLobbyNotAllowed, status == 'I' ? "Join the game before you play it."
                                                 : "You are not a player of this game.");
        return;
    }
    // Read once, so that the store and the refreshed lists work with the same moment.
    const int64_t now = Now();
    m_store.Activate(gameId, player, characterName, now);
    // The game's queues and lists are there before the client hears back.
    m_games.Host(gameId);
    TT_LOG(wxLOG_Info, SV_LOG_LOBBY, "%s starts game %s", ttFromUtf8(player), ttFromUtf8(gameId));
    r.Ok();
    m_lists.RefreshEverywhere(player, now);
}

// Serves both leaving and kicking. PLAYER_ID names the one who goes, so it is read as a plain id
// and not checked with Claimed as in the other handlers; the comparison with the game's referee
// takes the place of that check.
void LobbyService::Leave(LobbyRequest& r)
{
    std::string player, target;
    GameRecord game;
    if (!RequestedGame(r, false, player, game) || !r.Id("PLAYER_ID", "The player id", target))
        return;
    const std::string& gameId = game.gameId;
    // Naming someone else is a kick, which only the game's referee may do.
    if (target != player && game.refereeId != player) {
        r.Refuse(kLobbyNotAllowed, "Only the referee of the game may remove players from it.");
        return;
    }
    // After the check above, this can be met only by referees naming themselves: anyone else who
    // names the referee has already been refused.
    if (target == game.refereeId) {
        r.Refuse(kLobbyNotAllowed, "The referee cannot leave their own game; delete it instead.");
        return;
    }
    if (!m_store.RemoveMember(gameId, target)) {
        r.Refuse(kLobbyNotFound, "This player is not in the game.");
        return;
    }
    TT_LOG(wxLOG_Info, SV_LOG_LOBBY, "%s left game %s (by %s)", ttFromUtf8(target),
           ttFromUtf8(gameId), ttFromUtf8(player));
    r.Ok();
    // The list to refresh is that of the player who went, who on a kick is not the requester.
    m_lists.RefreshEverywhere(target, Now());
}

void LobbyService::RedeemInvite(LobbyRequest& r)
{
    std::string player, code;
    if (!Authenticate(r, player) || !r.Claimed("PLAYER_ID", player) ||
        !r.Text("INVITE_CODE", LobbyLimits::kCode, "The invite code", code))
        return;
    const int64_t now = Now();
    // Asked before the code is looked up, so a player who has to wait gets this answer for a right
    // code as well.
    if (!m_store.RedeemAllowed(player, now)) {
        r.Refuse(kLobbyTooManyTries,
                 "Too many wrong invite codes were tried. Please wait a quarter of an hour.");
        return;
    }
    const std::optional<std::string> gameId = m_store.GameByInviteCode(code);
    if (!gameId) {
        // Only a code that matches no game counts as a failure; a text that could not be read has
        // returned earlier.
        m_store.NoteRedeemFailure(player, now);
        r.Refuse(kLobbyNotFound, "This invite code is not valid.");
        return;
    }
    // The same store call as in Invite, so redeeming a code does not itself join the game. When it
    // reports no new invitation the reply is still OK with the game's id, and just the refresh is
    // left out.
    const bool invited = m_store.Invite(*gameId, player);
    NetMsg reply;
    reply.addString("GAME_ID", *gameId);
    reply.addString("DB_CONNECT", DbConnect(*gameId));
    r.Ok(&reply);
    if (invited)
        m_lists.RefreshEverywhere(player, now);
}

// Answers from m_rules alone, without a session or the store. Unlike in Directory,
// DEFAULT_IMAGE_ID is in every row, even when it is empty.
void LobbyService::FetchRuleSystems(LobbyRequest& r)
{
    const std::vector<RuleSystem>& all = m_rules.All();
    NetMsg reply;
    reply.addI32("COUNT", static_cast<int32_t>(all.size()));
    for (size_t i = 0; i < all.size(); ++i) {
        NetMsg row;
        row.addString("RULE_SYSTEM_ID", all[i].id);
        row.addString("LABEL", all[i].label);
        row.addString("DEFAULT_IMAGE_ID", all[i].defaultImageId);
        row.addString("DESCRIPTION", all[i].description);
        reply.addMsg(Numbered("RULE_SYSTEM", i).c_str(), row);
    }
    r.Ok(&reply);
}

// The order of the checks matters: the id is read first because progress is reported under it,
// then the session, then whether the id is taken, and only after that may fail be used freely. The
// record is built up in a local GameRecord, so a refusal at any point before CreateGame leaves
// nothing behind in the store.
void LobbyService::NewGame(LobbyRequest& r)
{
    std::string gameId;
    if (!r.Id("GAME_ID", "The game id", gameId))
        return;
    // The progress queue of a game id is its creator's: a request that
    // cannot create the game (no session, or an id that is taken) never
    // writes there; whatever stops a creation of the requester's own ends
    // its progress page.
    std::string player;
    if (!Authenticate(r, player))
        return;
    if (!r.Claimed("REFEREE_ID", player) || !r.Claimed("PLAYER_ID", player))
        return;
    // Ends a creation on both channels: the reply, unless one has gone out already, and the
    // progress queue at 100. The last two flags are false, true here and true, false on success,
    // so they must not be swapped.
    const auto fail = [&](int32_t code, const std::string& reason) {
        if (!r.Replied())
            r.Refuse(code, reason);
        Progress(gameId, 100, reason, false, true);
    };
    if (const std::optional<GameRecord> existing = m_store.Game(gameId)) {
        // Only the game's own referee hears of it on the progress queue.
        if (existing->refereeId == player)
            fail(kLobbyExists, "A game with this id exists already.");
        else
            r.Refuse(kLobbyExists, "A game with this id exists already.");
        return;
    }
    // Games in which the player merely has a place do not count. With 19 refereed games the new
    // one is allowed and makes 20; with 20 it is refused.
    size_t refereed = 0;
    for (const DirectoryEntry& entry : m_store.Directory(player))
        if (entry.status == 'R')
            ++refereed;
    if (refereed >= kMaxGamesPerReferee) {
        fail(kLobbyNotAllowed, "You referee " + std::to_string(kMaxGamesPerReferee) +
                                   " games already: delete one before you make another.");
        return;
    }
    GameRecord game;
    game.gameId = gameId;
    game.refereeId = player;
    std::string characterName;
    std::optional<std::string> imageId;
    std::optional<std::vector<uint8_t>> imageData;
    if (!r.Text("LABEL", LobbyLimits::kGameLabel, "The game name", game.label) ||
        !r.Text("GAME_DESCRIPTION", LobbyLimits::kDescription, "The description",
                game.description) ||
        !r.Text("RULE_SYSTEM_ID", LobbyLimits::kRuleSystemId, "The rule system", game.ruleSystemId,
                true) ||
        !r.Text("CHARACTER_NAME", LobbyLimits::kCharacterName, "The character name",
                characterName) ||
        !r.OptionalText("IMAGE_ID", LobbyLimits::kImageId, "The image id", imageId) ||
        !r.Blob("IMAGE_DATA", LobbyLimits::kImageData, "The picture", imageData)) {
        fail(kLobbyBadRequest, "The game could not be created.");
        return;
    }
    if (!m_rules.Find(game.ruleSystemId)) {
        fail(kLobbyBadRequest, "There is no rule system \"" + game.ruleSystemId + "\".");
        return;
    }
    // Picture bytes win over an image id, and an empty picture counts as none. With neither, both
    // fields of the record stay empty.
    if (imageData && !imageData->empty())
        game.imageData = std::move(*imageData);
    else if (imageId)
        game.imageId = *imageId;
    // Optional, in the packing of kRefereeColour: 65280 is 256 times 255, a full green. Without it
    // the default red is used.
    const std::optional<int64_t> colour = r.Integer("COLOUR");
    Progress(gameId, 10, "Making the game's records", false, false);
    // Can fail although the id was free above, since another request may have taken it in the
    // meantime; the store's answer is the one that decides.
    if (!m_store.CreateGame(game, colour ? static_cast<uint32_t>(*colour) : kRefereeColour,
                            characterName, Now())) {
        fail(kLobbyExists, "A game with this id exists already.");
        return;
    }
    TT_LOG(wxLOG_Info, SV_LOG_LOBBY, "Game %s made by %s", ttFromUtf8(gameId), ttFromUtf8(player));
    r.Ok();
    Progress(gameId, 100, "The game is ready.", true, false);
    m_lists.RefreshEverywhere(player, Now());
}

void LobbyService::UpdateGame(LobbyRequest& r)
{
    std::string player;
    GameRecord game;
    if (!RequestedGame(r, true, player, game) || !r.Claimed("REFEREE_ID", player))
        return;
    // Collects just what the request names: a field that is absent leaves its optional empty.
    // Nothing reaches the store until all fields are read and the rule system is known, so a
    // refused request changes nothing.
    GameChanges changes;
    std::optional<std::vector<uint8_t>> imageData;
    if (!r.OptionalText("LABEL", LobbyLimits::kGameLabel, "The game name", changes.label) ||
        !r.OptionalText("GAME_DESCRIPTION", LobbyLimits::kDescription, "The description",
                        changes.description) ||
        !r.OptionalText("RULE_SYSTEM_ID", LobbyLimits::kRuleSystemId, "The rule system",
                        changes.ruleSystemId) ||
        !r.OptionalText("IMAGE_ID", LobbyLimits::kImageId, "The image id", changes.imageId) ||
        !r.Blob("IMAGE_DATA", LobbyLimits::kImageData, "The picture", imageData))
        return;
    if (changes.ruleSystemId && !m_rules.Find(*changes.ruleSystemId)) {
        r.Refuse(kLobbyBadRequest, "There is no rule system \"" + *changes.ruleSystemId + "\".");
        return;
    }
    // Picture bytes replace the image id; an empty picture with an id means
    // the id.
    if (imageData && !imageData->empty()) {
        changes.imageData = std::move(imageData);
        changes.imageId.reset();
    }
    m_store.UpdateGame(game.gameId, changes);
    r.Ok();
}

void LobbyService::DeleteGame(LobbyRequest& r)
{
    std::string player;
    GameRecord game;
    if (!RequestedGame(r, true, player, game))
        return;
    // The counterpart of Host in Activate; it runs while the game's records still exist.
    m_games.Drop(game.gameId);
    // The members come back from the deletion itself, because their lists are refreshed after the
    // game is gone.
    const std::vector<std::string> members = m_store.DeleteGame(game.gameId);
    TT_LOG(wxLOG_Info, SV_LOG_LOBBY, "Game %s deleted", ttFromUtf8(game.gameId));
    r.Ok();
    const int64_t now = Now();
    for (const std::string& member : members)
        m_lists.RefreshEverywhere(member, now);
}

// PLAYER_ID names the friend to invite here, not the requester, so it is not checked with Claimed.
void LobbyService::Invite(LobbyRequest& r)
{
    std::string player, friendId;
    GameRecord game;
    if (!RequestedGame(r, true, player, game) || !r.Id("PLAYER_ID", "The player id", friendId))
        return;
    // Any status other than F is refused, including having none. The test comes before the
    // invitation, so a stranger's list is not touched.
    if (m_store.FriendStatus(player, friendId) != 'F') {
        r.Refuse(kLobbyNotAllowed, "You can invite only your friends.");
        return;
    }
    const bool invited = m_store.Invite(game.gameId, friendId);
    r.Ok();
    if (invited)
        m_lists.RefreshEverywhere(friendId, Now());
}
