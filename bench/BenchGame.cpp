// A game of two logged-on participants on the benchmarks' stand-in.
#include "BenchGame.h"

#include <wx/log.h>

#include "TtGameLib/NetMsg.h"
#include "TtGameLib/NetTimeouts.h"
#include "TtGameLib/TTID.h"

namespace {

// Registers, confirms and logs on a new player, each step using what the one before brought about.
// The replies' return codes are not looked at; a failed step shows as a missing id or token at the
// end.
bool LogOn(BenchEnvironment& env, const std::string& prefix, BenchPlayer& p,
           const std::string& name)
{
    try {
        // Each player has a connection of its own, as two separate client programs would, so what
        // one sends the other goes through the broker.
        p.connection = cms::ConnectionFactory(env.Url()).createConnection();
        p.connection->start();
    } catch (const cms::CMSException&) {
        return false;
    }
    // The manager gets a plain pointer while p.connection keeps the ownership, so the connection
    // has to outlast the manager's use of it.
    p.manager.SetConnection(p.connection.get());
    NetMsg added;
    NetMsg add = BenchTexts({{"USERNAME", name},
                             {"PASSWORD", "Secret99"},
                             {"EMAIL_ADDRESS", name + "@example.org"},
                             {"PLAYER_NAME", name},
                             {"LOCATION", "Loop"}});
    add.addDt("LAST_PING", NetMsgDt());
    p.manager.SendWait(prefix + "LOBBY.SERVICE.PLAYER.ADD", add, added, kRequestTimeoutMs);
    // A reply without the field gives an empty id; the remaining requests are still sent, and the
    // final test then returns false.
    p.id = added.getValueText("PLAYER_ID", "");
    NetMsg ignored;
    p.manager.SendWait(
        prefix + "LOBBY.SERVICE.PLAYER.CONFIRM",
        BenchTexts({{"PLAYER_ID", p.id},
                    {"VERIFICATION_CODE", BenchMailedCode(env.DataDir() + "/lobby.db", p.id)}}),
        ignored, kRequestTimeoutMs);
    NetMsg logon;
    p.manager.SendWait(prefix + "LOBBY.SERVICE.PLAYER.LOGON",
                       BenchTexts({{"USERNAME", name}, {"PASSWORD", "Secret99"}}), logon,
                       kRequestTimeoutMs);
    const std::string token = logon.getValueText("SESSION_TOKEN", "");
    // The token exists only once LOGON has been answered, so the requests above go out without it.
    p.manager.SetSessionToken(token);
    return !p.id.empty() && !token.empty();
}

NetMsg MemberFields(const std::string& gameId, const BenchPlayer& p)
{
    // PLAYER_NAME carries the player's id here, not the name it registered with.
    NetMsg m = BenchTexts({{"GAME_ID", gameId},
                           {"PLAYER_ID", p.id},
                           {"LOCATION", "Loop"},
                           {"CHARACTER_NAME", ""},
                           {"PLAYER_NAME", p.id},
                           {"DB_CONNECT", ""}});
    m.addBool("NPC_FLAG", false);
    return m;
}

}  // namespace

void BenchGame::Close()
{
    for (BenchPlayer* p : {&a, &b}) {
        // Done while the connection is still open; closing comes after.
        p->manager.DeleteAll();
        // Null for a player whose connection could not be made, so a game whose set-up failed can
        // be closed as well.
        if (p->connection)
            p->connection->close();
    }
}

void MakeBenchGame(BenchEnvironment& env, const std::string& prefix, const std::string& rulesDir,
                   const std::string& namePrefix, BenchGame& game)
{
    if (!env.Start(prefix, {"--database", env.DataDir() + "/lobby.db", "--rules", rulesDir,
                            "--hash-iterations", "1000", "--log-level", "4"})) {
        game.error = env.Error();
        return;
    }
    // Replies without a body (CONFIRM, NEW) are what they should be here.
    wxLogNull quiet;
    if (!LogOn(env, prefix, game.a, namePrefix + "_referee") ||
        !LogOn(env, prefix, game.b, namePrefix + "_player")) {
        game.error = "the players could not log on";
        return;
    }
    // The id is chosen on this side, so the game can be found in the directory below without
    // relying on the reply to NEW.
    game.id = TTID::Generate().str();
    NetMsg request = BenchTexts({{"GAME_ID", game.id},
                                 {"REFEREE_ID", game.a.id},
                                 {"LABEL", "Bench table"},
                                 {"GAME_DESCRIPTION", "Two participants"},
                                 {"RULE_SYSTEM_ID", "Sample"},
                                 {"IMAGE_ID", "icon-sword"}});
    NetMsg reply;
    game.a.manager.SendWait(prefix + "LOBBY.SERVICE.GAME.NEW", request, reply, kRequestTimeoutMs);
    NetMsg directory;
    // The second player needs the invite code, and the referee's directory is where it is read
    // from.
    game.a.manager.SendWait(prefix + "LOBBY.SERVICE.GAME.DIRECTORY",
                            BenchTexts({{"PLAYER_ID", game.a.id}}), directory, kRequestTimeoutMs);
    std::string code;
    // Each game is a message nested in a field; fields of other kinds give null and are passed
    // over. Without a matching row code stays empty, and the invitation is sent with that.
    for (uint32_t i = 0; i < directory.getFieldCount(); ++i)
        if (const NetMsg* row = directory.fieldAt(i).msgValue())
            if (row->getValueText("GAME_ID", "") == game.id)
                code = row->getValueText("INVITE_CODE", "");
    // The same reply object serves this request and the next, as neither answer is read.
    game.b.manager.SendWait(prefix + "LOBBY.SERVICE.GAME.REDEEM_INVITE",
                            BenchTexts({{"PLAYER_ID", game.b.id}, {"INVITE_CODE", code}}), reply,
                            kRequestTimeoutMs);
    game.b.manager.SendWait(prefix + "LOBBY.SERVICE.GAME.JOIN",
                            BenchTexts({{"GAME_ID", game.id},
                                        {"PLAYER_ID", game.b.id},
                                        {"CHARACTER_NAME", "Not Set"},
                                        {"LOCATION", "Loop"},
                                        {"PLAYER_NAME", namePrefix + "_player"}}),
                            reply, kRequestTimeoutMs);
    // Both participants activate the game, the referee first. These are the only requests here
    // whose return code is tested: 0 means success, and when both succeed game.error is left as it
    // was.
    for (BenchPlayer* p : {&game.a, &game.b}) {
        NetMsg activated;
        if (p->manager.SendWait(prefix + "LOBBY.SERVICE.GAME.ACTIVATE", MemberFields(game.id, *p),
                                activated, kRequestTimeoutMs) != 0) {
            game.error = "the game could not be activated";
            return;
        }
    }
}
