// LobbyCaller: a participant's requests to the lobby services.
#include "DurodIve/app/tests/support/LobbyCaller.h"

#include "DurodIve/app/tests/GuiTestSupport.h"
#include "TtGameLib/NetEvents.h"
#include "TtGameLib/NetSender.h"
#include "TtGameLib/NetTimeouts.h"
#include "services/tests/support/StandIn.h"

// Plays a participant of the lobby by sending named-field messages to its service queues and
// waiting for the outcomes. Call is the one path for requests; Logon uses it and keeps the player
// id and session token that later steps need. The free functions chain calls in the order the
// lobby expects: make and confirm an account, log on, create a game, fetch its invite code, join
// with it, activate. A step with two requests stops at the first that fails and returns that
// outcome, where code 0 means success.
NetMsg LobbyFields(std::initializer_list<std::pair<const char*, std::string>> texts)
{
    NetMsg m;
    for (const auto& [name, value] : texts)
        m.addString(name, value);
    return m;
}

LobbyCaller::LobbyCaller(cms::Connection* connection)
{
    SetConnection(connection);
}

// Members are destroyed in reverse order, m_events before m_manager, so the senders are ended here
// while the recorder they report to still exists.
LobbyCaller::~LobbyCaller()
{
    DeleteAll();
}

void LobbyCaller::SetConnection(cms::Connection* connection)
{
    m_manager.SetConnection(connection);
}

void LobbyCaller::DeleteAll()
{
    m_manager.DeleteAll();
}

LobbyReply LobbyCaller::Call(const std::string& queue, const NetMsg& request)
{
    NetSenderEvt* sender = m_manager.CreateSenderEvt(&m_events, queue, false);
    // Counted before sending, because the recorder keeps the events of earlier calls; the wait can
    // then tell this request's outcome from theirs.
    const size_t before = m_events.sender.size();
    sender->Send(request, kRequestTimeoutMs);
    // WaitUntil is handed over as the way to wait: it keeps the event loop running, without which
    // the reply's event would not be delivered.
    return AwaitOutcome(m_events, before, guitest::WaitUntil);
}

LobbyReply LobbyCaller::Logon(const std::string& userName, const std::string& password)
{
    LobbyReply logon = Call("LOBBY.SERVICE.PLAYER.LOGON",
                            LobbyFields({{"USERNAME", userName}, {"PASSWORD", password}}));
    // A refused logon leaves the id and tokens of an earlier one untouched.
    if (logon.code == 0) {
        playerId = logon.Text("PLAYER_ID");
        token = logon.Text("SESSION_TOKEN");
        voicePassword = logon.Text("VOICE_PASSWORD");
        // From here on the manager's requests carry the token, so the steps that need a session
        // come after Logon.
        m_manager.SetSessionToken(token);
    }
    return logon;
}

LobbyReply MakeAccount(LobbyCaller& c, const std::string& database, const std::string& userName,
                       const std::string& password, const std::string& playerName, std::string& id)
{
    NetMsg add = LobbyFields({{"USERNAME", userName},
                              {"PASSWORD", password},
                              {"EMAIL_ADDRESS", userName + "@example.org"},
                              {"PLAYER_NAME", playerName},
                              {"LOCATION", "Here"}});
    add.addDt("LAST_PING", NetMsgDt());
    const LobbyReply added = c.Call("LOBBY.SERVICE.PLAYER.ADD", add);
    // Set before the outcome is checked, so id is overwritten even when the account was refused.
    id = added.Text("PLAYER_ID");
    if (added.code != 0)
        return added;
    // The code can be read only now: it is looked up under the id that the first request returned.
    return c.Call("LOBBY.SERVICE.PLAYER.CONFIRM",
                  LobbyFields({{"PLAYER_ID", id},
                               {"VERIFICATION_CODE", MailedCode(database, id, "confirmation")}}));
}

// Needs a referee who has logged on, as playerId is empty before that. The same id goes in twice,
// as the game's referee and as its first player.
LobbyReply CreateGame(LobbyCaller& referee, const std::string& gameId,
                      const std::string& refereeName)
{
    NetMsg made = LobbyFields({{"GAME_ID", gameId},
                               {"REFEREE_ID", referee.playerId},
                               {"LABEL", "Table"},
                               {"GAME_DESCRIPTION", "About the table"},
                               {"RULE_SYSTEM_ID", "Sample"}});
    made.addU32("COLOUR", 0x0000C0);
    made.addString("CHARACTER_NAME", "Dungeon Master");
    made.addString("PLAYER_ID", referee.playerId);
    made.addString("LOCATION", "Here");
    made.addString("PLAYER_NAME", refereeName);
    made.addString("IMAGE_ID", "icon-sword");
    return referee.Call("LOBBY.SERVICE.GAME.NEW", made);
}

std::string InviteCode(LobbyCaller& referee, const std::string& gameId)
{
    const LobbyReply directory = referee.Call("LOBBY.SERVICE.GAME.DIRECTORY",
                                              LobbyFields({{"PLAYER_ID", referee.playerId}}));
    for (uint32_t i = 0; i < directory.reply.getFieldCount(); ++i) {
        // Fields that hold no message are passed over; the first row with the game's id decides.
        const NetMsg* row = directory.reply.fieldAt(i).msgValue();
        if (row && row->getValueText("GAME_ID", "") == gameId)
            return row->getValueText("INVITE_CODE", "");
    }
    return std::string();
}

LobbyReply JoinByInvite(LobbyCaller& player, const std::string& gameId, const std::string& code,
                        const std::string& character, const std::string& playerName)
{
    const LobbyReply redeemed =
        player.Call("LOBBY.SERVICE.GAME.REDEEM_INVITE",
                    LobbyFields({{"PLAYER_ID", player.playerId}, {"INVITE_CODE", code}}));
    // Without a redeemed code no join is sent, and the caller gets the refusal itself.
    if (redeemed.code != 0)
        return redeemed;
    return player.Call("LOBBY.SERVICE.GAME.JOIN", LobbyFields({{"GAME_ID", gameId},
                                                               {"PLAYER_ID", player.playerId},
                                                               {"CHARACTER_NAME", character},
                                                               {"LOCATION", "Here"},
                                                               {"PLAYER_NAME", playerName}}));
}

// The character name and DB_CONNECT go out as empty texts, so the fields are present in the
// message.
NetMsg MemberFields(const LobbyCaller& member, const std::string& gameId,
                    const std::string& playerName)
{
    NetMsg m = LobbyFields({{"GAME_ID", gameId},
                            {"PLAYER_ID", member.playerId},
                            {"LOCATION", "Here"},
                            {"CHARACTER_NAME", ""},
                            {"PLAYER_NAME", playerName},
                            {"DB_CONNECT", ""}});
    m.addBool("NPC_FLAG", false);
    return m;
}

LobbyReply ActivateGame(LobbyCaller& member, const std::string& gameId,
                        const std::string& playerName)
{
    return member.Call("LOBBY.SERVICE.GAME.ACTIVATE", MemberFields(member, gameId, playerName));
}
