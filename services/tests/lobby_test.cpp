// The lobby services of the stand-in as a separate process on the test
// broker, with scripted clients on the messaging library: the account road,
// the friend flows with their live lists, the refusals, a restart between two
// steps, and texts at and over their bounds.
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <cms/cms.h>

#include "TtGameLib/NetListener.h"
#include "TtGameLib/NetServer.h"
#include "TtGameLib/TTID.h"
#include "TtGameLib/tests/support/FileTestSupport.h"
#include "TtGameLib/tests/support/NetTestApp.h"
#include "TtGameLib/tests/support/NetTestSupport.h"
#include "services/tests/LobbyTestClient.h"
#include "services/tests/LobbyTestFixture.h"
#include "services/tests/support/StandIn.h"

namespace {

// The messages of a progress queue until one completes or fails.
class ProgressWatch
{
  public:
    ProgressWatch(LobbyTestClient& c, const std::string& gameId)
        : m_listener(c.manager.CreateListenerEvt(
              &m_events, Prefixed("LOBBY.SERVICE.GAME.NEW.PROGRESS." + gameId), false))
    {
        m_listener->StartListening();
    }
    // The messages up to the final one, as "PERCENT text [COMPLETE|FAILURE]".
    std::vector<std::string> UntilFinal()
    {
        std::vector<std::string> texts;
        RunLoopUntil(
            [&] {
                for (size_t i = texts.size(); i < m_events.listener.size(); ++i) {
                    const NetMsg* m = m_events.listener[i]->GetMsg();
                    if (!m)
                        continue;
                    bool complete = false, failure = false;
                    (void)m->getBool("COMPLETE", complete);
                    (void)m->getBool("FAILURE", failure);
                    texts.push_back(m->getValueText("PERCENT", "-") + " " +
                                    m->getValueText("UPDATE_MESSAGE", "") +
                                    (complete ? " COMPLETE" : "") + (failure ? " FAILURE" : ""));
                    if (complete || failure)
                        return true;
                }
                return false;
            },
            8000);
        return texts;
    }

  private:
    EventRecorder m_events;
    NetListenerEvt* m_listener;
};

TEST_F(LobbyTest, TheAccountRoadLeadsToGamesAndOut)
{
    LobbyTestClient& a = Client();
    const auto check = [&](const std::string& name) {
        return a.Call("LOBBY.SERVICE.PLAYER.CHECK_USER_NAME", Fields({{"USERNAME", name}})).code;
    };
    EXPECT_EQ(0, check("road_runner"));
    NetMsg add = Fields({{"USERNAME", "road_runner"},
                         {"PASSWORD", kTestPassword},
                         {"EMAIL_ADDRESS", "road@example.org"},
                         {"PLAYER_NAME", "Rhoda Runner"},
                         {"LOCATION", "Desert"}});
    add.addDt("LAST_PING", NetMsgDt());
    const LobbyOutcome added = a.Call("LOBBY.SERVICE.PLAYER.ADD", add);
    ASSERT_EQ(0, added.code) << added.reason;
    const std::string id = added.Text("PLAYER_ID");
    EXPECT_EQ(20u, id.size());
    EXPECT_NE(0, check("road_runner"));
    EXPECT_NE(0, check("ROAD_Runner"));  // names are unique without regard to case
    EXPECT_NE(0, a.Call("LOBBY.SERVICE.PLAYER.ADD", add).code);

    // Not confirmed yet: refused exactly like a wrong password.
    const LobbyOutcome early = a.Logon("road_runner");
    const LobbyOutcome wrong = a.Logon("road_runner", "Wrong999");
    EXPECT_EQ(7, early.code);
    EXPECT_EQ(early.code, wrong.code);
    EXPECT_EQ(early.reason, wrong.reason);

    const std::string code = MailedCode(database, id, "confirmation");
    ASSERT_EQ(8u, code.size());
    const auto confirm = [&](const std::string& c) {
        return a.Call("LOBBY.SERVICE.PLAYER.CONFIRM",
                      Fields({{"PLAYER_ID", id}, {"VERIFICATION_CODE", c}}), true);
    };
    EXPECT_EQ(4, confirm(code == "ABCDEFGH" ? "ABCDEFGJ" : "ABCDEFGH").code);
    EXPECT_EQ(0, confirm(code).code);
    EXPECT_EQ(4, confirm(code).code);  // used up

    // The rule systems, asked before log-on, are the folders beside the program.
    const LobbyOutcome systems = a.Call(
        "LOBBY.SERVICE.GAME.FETCH_RULE_SYSTEMS",
        [] {
            NetMsg m;
            m.addI16("DUMMY", 0);
            return m;
        }(),
        true);
    ASSERT_EQ(0, systems.code);
    bool sample = false;
    for (const NetMsg* row : Rows(systems.reply)) {
        EXPECT_TRUE(row->hasField("DEFAULT_IMAGE_ID"));
        EXPECT_TRUE(row->hasField("DESCRIPTION"));
        if (row->getValueText("RULE_SYSTEM_ID", "") == "Sample") {
            sample = true;
            EXPECT_EQ("Sample Rules", row->getValueText("LABEL", ""));
        }
    }
    EXPECT_TRUE(sample);

    const LobbyOutcome logon = a.Logon("ROAD_RUNNER");  // any case
    ASSERT_EQ(0, logon.code) << logon.reason;
    EXPECT_EQ(id, logon.Text("PLAYER_ID"));
    EXPECT_EQ("Rhoda Runner", logon.Text("NAME"));
    EXPECT_EQ("Desert", logon.Text("LOCATION"));
    EXPECT_TRUE(std::regex_match(logon.Text("GAMER_TAG"), std::regex("road_runner#[0-9]{4}")));
    EXPECT_TRUE(std::regex_match(logon.Text("SESSION_TOKEN"), std::regex("[0-9a-f]{64}")));

    // A referee's game, with its progress.
    const std::string g1 = TTID::Generate().str();
    {
        ProgressWatch progress(a, g1);
        EXPECT_EQ(0, a.Call("LOBBY.SERVICE.GAME.NEW", NewGameRequest(a, g1, "First")).code);
        const std::vector<std::string> steps = progress.UntilFinal();
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ("100 The game is ready. COMPLETE", steps.back());
    }
    // The same id again: refused, and the progress says so.
    {
        ProgressWatch progress(a, g1);
        const LobbyOutcome again = a.Call("LOBBY.SERVICE.GAME.NEW", NewGameRequest(a, g1, "Copy"));
        EXPECT_EQ(5, again.code);
        const std::vector<std::string> steps = progress.UntilFinal();
        ASSERT_FALSE(steps.empty());
        EXPECT_NE(std::string::npos, steps.back().find("FAILURE")) << steps.back();
    }

    // Another referee's games: one by invitation, one by invite code.
    LobbyTestClient& b = LoggedOn("second_ref", "Bea Referee");
    const std::string g2 = MakeGame(b, "Second");
    const std::string g3 = MakeGame(b, "Third");
    const std::string inviteCode = DirectoryOf(b)[g3].getValueText("INVITE_CODE", "");
    ASSERT_EQ(8u, inviteCode.size());
    const LobbyOutcome redeemed = a.Call("LOBBY.SERVICE.GAME.REDEEM_INVITE",
                                         Fields({{"PLAYER_ID", id}, {"INVITE_CODE", inviteCode}}));
    ASSERT_EQ(0, redeemed.code) << redeemed.reason;
    EXPECT_EQ(g3, redeemed.Text("GAME_ID"));
    NetMsg joinAfterRedeem = Fields({{"DB_CONNECT", redeemed.Text("DB_CONNECT")},
                                     {"GAME_ID", g3},
                                     {"PLAYER_ID", id},
                                     {"CHARACTER_NAME", "Not Set"},
                                     {"LOCATION", "Desert"},
                                     {"PLAYER_NAME", "Rhoda Runner"}});
    const LobbyOutcome joined = a.Call("LOBBY.SERVICE.GAME.JOIN", joinAfterRedeem);
    ASSERT_EQ(0, joined.code) << joined.reason;
    EXPECT_EQ("Third", joined.Text("LABEL"));
    EXPECT_EQ("Bea Referee", joined.Text("REFEREE_NAME"));
    // Inviting needs friends.
    EXPECT_EQ(
        3, b.Call("LOBBY.SERVICE.GAME.INVITE", Fields({{"GAME_ID", g2}, {"PLAYER_ID", id}})).code);
    a.Call("LOBBY.SERVICE.FRIENDS.ADD",
           Fields({{"EMAIL_ADDRESS", "second_ref@example.org"}, {"PLAYER_ID", id}}));
    ASSERT_EQ(
        0,
        b.Call("LOBBY.SERVICE.FRIENDS.ADD_RESPOND",
               Fields({{"PLAYER_ID", b.playerId}, {"FRIEND_ID", id}, {"ACTION", "ACCEPT"}}), true)
            .code);
    EXPECT_EQ(
        0, b.Call("LOBBY.SERVICE.GAME.INVITE", Fields({{"GAME_ID", g2}, {"PLAYER_ID", id}})).code);

    std::map<std::string, NetMsg> rows = DirectoryOf(a);
    ASSERT_EQ(3u, rows.size());
    EXPECT_EQ("R", rows[g1].getValueText("STATUS_CODE", ""));
    EXPECT_EQ("I", rows[g2].getValueText("STATUS_CODE", ""));
    EXPECT_EQ("P", rows[g3].getValueText("STATUS_CODE", ""));
    EXPECT_EQ(8u, rows[g1].getValueText("INVITE_CODE", "").size());
    EXPECT_FALSE(rows[g2].hasField("INVITE_CODE"));  // only in the referee's rows
    EXPECT_FALSE(rows[g3].hasField("INVITE_CODE"));
    EXPECT_EQ("First", rows[g1].getValueText("LABEL", ""));
    EXPECT_EQ("About First", rows[g1].getValueText("DESCRIPTION", ""));
    EXPECT_EQ("Sample", rows[g1].getValueText("RULE_SYSTEM_ID", ""));
    EXPECT_EQ(id, rows[g1].getValueText("REFEREE_ID", ""));
    EXPECT_EQ(b.playerId, rows[g2].getValueText("REFEREE_ID", ""));
    EXPECT_EQ("icon-sword", rows[g1].getValueText("IMAGE_ID", ""));
    EXPECT_EQ(TestBrokerUrl(), rows[g1].getValueText("MQ_CONNECT", ""));
    // An opaque name of the game's data, never what a client sent.
    EXPECT_EQ("game:" + g3, rows[g3].getValueText("DB_CONNECT", ""));
    EXPECT_FALSE(rows[g3].hasField("LAST_SESSION"));

    // Starting a game needs membership; an invitation is joined first.
    EXPECT_EQ(3, a.Call("LOBBY.SERVICE.GAME.ACTIVATE", GameFields(g2, id)).code);
    EXPECT_EQ(0, a.Call("LOBBY.SERVICE.GAME.ACTIVATE", GameFields(g3, id)).code);
    EXPECT_EQ(
        0, a.Call("LOBBY.SERVICE.PLAYER.PING", Fields({{"PLAYER_ID", id}, {"GAME_ID", g3}})).code);
    EXPECT_TRUE(DirectoryOf(a)[g3].hasField("LAST_SESSION"));
    EXPECT_EQ(0, a.Call("LOBBY.SERVICE.GAME.JOIN", GameFields(g2, id)).code);
    EXPECT_EQ("P", DirectoryOf(a)[g2].getValueText("STATUS_CODE", ""));

    // Leaving; the referee cannot leave the own game.
    NetMsg leave = Fields({{"GAME_ID", g3},
                           {"PLAYER_ID", id},
                           {"PLAYER_NAME", "Rhoda Runner"},
                           {"DB_CONNECT", "game:" + g3}});
    EXPECT_EQ(0, a.Call("LOBBY.SERVICE.GAME.LEAVE", leave).code);
    EXPECT_EQ(0u, DirectoryOf(a).count(g3));
    EXPECT_EQ(4, a.Call("LOBBY.SERVICE.GAME.LEAVE", leave).code);
    EXPECT_EQ(3, a.Call("LOBBY.SERVICE.GAME.LEAVE",
                        Fields({{"GAME_ID", g1}, {"PLAYER_ID", id}, {"PLAYER_NAME", "R"}}))
                     .code);

    // Editing the own game: only the fields present change; a picture
    // replaces the image id.
    NetMsg update = Fields({{"RULE_SYSTEM_ID", "Sample"},
                            {"GAME_ID", g1},
                            {"REFEREE_ID", id},
                            {"LABEL", "First, renamed"},
                            {"GAME_DESCRIPTION", "New words"},
                            {"IMAGE_ID", ""}});
    const uint8_t picture[] = {0x89, 'P', 'N', 'G', 0, 1, 2};
    update.addOpaque("IMAGE_DATA", picture, sizeof picture);
    EXPECT_EQ(0, a.Call("LOBBY.SERVICE.GAME.UPDATE", update).code);
    EXPECT_EQ(
        0, a.Call("LOBBY.SERVICE.GAME.UPDATE", Fields({{"LABEL", "First, again"}, {"GAME_ID", g1}}))
               .code);
    rows = DirectoryOf(a);
    EXPECT_EQ("First, again", rows[g1].getValueText("LABEL", ""));
    EXPECT_EQ("New words", rows[g1].getValueText("DESCRIPTION", ""));
    EXPECT_FALSE(rows[g1].hasField("IMAGE_ID"));
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(NETMSG_OK, rows[g1].getOpaque("IMAGE_DATA", data, length));
    EXPECT_EQ(std::vector<uint8_t>(picture, picture + sizeof picture),
              std::vector<uint8_t>(data, data + length));

    EXPECT_EQ(0,
              a.Call("LOBBY.SERVICE.GAME.DELETE", Fields({{"GAME_ID", g1}, {"LABEL", "x"}})).code);
    EXPECT_EQ(0u, DirectoryOf(a).count(g1));

    // After log-off the token is no longer good.
    const std::string token = a.manager.GetSessionToken();
    EXPECT_EQ(0, a.Logoff().code);
    a.manager.SetSessionToken(token);
    const LobbyOutcome after = a.Call("LOBBY.SERVICE.GAME.DIRECTORY", Fields({{"PLAYER_ID", id}}));
    EXPECT_EQ(2, after.code);
    EXPECT_EQ("Not logged on", after.reason);
}

// A friend row's fields that the flows change, as one text.
std::string Shown(const NetMsg& row)
{
    if (row.getFieldCount() == 0)
        return "-";
    bool online = false;
    (void)row.getBool("ONLINE", online);
    const NetMsg* games = nullptr;
    std::string list;
    if (row.getMsg("GAME_LIST", games) == NETMSG_OK)
        for (const NetMsg* g : Rows(*games))
            list += " " + g->getValueText("STATUS_CODE", "?");
    return row.getValueText("STATUS", "?") + (online ? " online" : "") + list;
}

TEST_F(LobbyTest, FriendFlowsShowLiveInBothLists)
{
    LobbyTestClient& a = LoggedOn("friend_alpha", "Alpha");
    LobbyTestClient& b = LoggedOn("friend_bravo", "Bravo");
    a.WatchFriends();
    b.WatchFriends();
    const auto add = [&](LobbyTestClient& from, NetMsg request) {
        request.addString("PLAYER_ID", from.playerId);
        EXPECT_EQ(0, from.Call("LOBBY.SERVICE.FRIENDS.ADD", request).code);
    };
    const auto act = [&](LobbyTestClient& from, const LobbyTestClient& to, const char* queue,
                         const char* action) {
        NetMsg m = Fields({{"PLAYER_ID", from.playerId}, {"FRIEND_ID", to.playerId}});
        if (action)
            m.addString("ACTION", action);
        return from.Call(queue, m, true).code;
    };
    const auto gamerTag = [](const LobbyTestClient& c) {
        NetMsg m;
        m.addString("USERNAME", c.userName);
        m.addI32("USERNAME_CODE", std::stoi(c.gamerTag.substr(c.gamerTag.find('#') + 1)));
        return m;
    };

    // By e-mail address: a request, then rejected.
    add(a, Fields({{"EMAIL_ADDRESS", "FRIEND_BRAVO@example.org"}}));
    ASSERT_TRUE(a.WaitFriend(b.playerId, 'P'));
    ASSERT_TRUE(b.WaitFriend(a.playerId, 'I'));
    EXPECT_EQ("P", Shown(a.FriendRow(b.playerId)));  // not yet a friend: no online state
    EXPECT_EQ(0, act(b, a, "LOBBY.SERVICE.FRIENDS.ADD_RESPOND", "REJECT"));
    ASSERT_TRUE(a.WaitFriend(b.playerId, 0));
    ASSERT_TRUE(b.WaitFriend(a.playerId, 0));

    // By GamerTag: a request, then accepted; the accepting is a change of the
    // held rows, not a second addition.
    add(a, gamerTag(b));
    ASSERT_TRUE(b.WaitFriend(a.playerId, 'I'));
    ASSERT_TRUE(a.WaitFriend(b.playerId, 'P'));
    a.friendsEvents.list.clear();
    EXPECT_EQ(0, act(b, a, "LOBBY.SERVICE.FRIENDS.ADD_RESPOND", "ACCEPT"));
    ASSERT_TRUE(a.WaitFriend(b.playerId, 'F'));
    ASSERT_TRUE(b.WaitFriend(a.playerId, 'F'));
    for (const auto& e : a.friendsEvents.list) {
        EXPECT_NE(NetListEventAdded, e->GetKind());
        EXPECT_NE(NetListEventDeleted, e->GetKind());
    }
    EXPECT_TRUE(RunLoopUntil([&] { return Shown(a.FriendRow(b.playerId)) == "F online"; }, 5000))
        << Shown(a.FriendRow(b.playerId));
    const NetMsg row = a.FriendRow(b.playerId);
    EXPECT_EQ("Bravo", row.getValueText("PLAYER_NAME", ""));
    EXPECT_EQ("friend_bravo", row.getValueText("USERNAME", ""));
    EXPECT_TRUE(row.hasField("LAST_PING_DATE"));
    EXPECT_TRUE(row.hasField("LINK_DATE"));
    const NetMsgField* code = row.findField("USERNAME_CODE");
    ASSERT_NE(nullptr, code);
    EXPECT_EQ(NETMSG_I32, code->getType());

    // "ONLINE" follows log-off and log-on.
    EXPECT_EQ(0, b.Logoff().code);
    EXPECT_TRUE(RunLoopUntil([&] { return Shown(a.FriendRow(b.playerId)) == "F"; }, 5000))
        << Shown(a.FriendRow(b.playerId));
    ASSERT_EQ(0, b.Logon("friend_bravo").code);
    EXPECT_TRUE(RunLoopUntil([&] { return Shown(a.FriendRow(b.playerId)) == "F online"; }, 5000));

    // Invite to a game and kick from it, seen in the friend's row.
    const std::string game = MakeGame(a, "Friends' game");
    EXPECT_EQ(0, a.Call("LOBBY.SERVICE.GAME.INVITE",
                        Fields({{"GAME_ID", game}, {"PLAYER_ID", b.playerId}}))
                     .code);
    EXPECT_TRUE(RunLoopUntil([&] { return Shown(a.FriendRow(b.playerId)) == "F online I"; }, 5000));
    EXPECT_TRUE(RunLoopUntil([&] { return Shown(b.FriendRow(a.playerId)) == "F online R"; }, 5000));
    EXPECT_EQ("I", DirectoryOf(b)[game].getValueText("STATUS_CODE", ""));
    NetMsg kick = Fields({{"GAME_ID", game},
                          {"PLAYER_ID", b.playerId},
                          {"PLAYER_NAME", "Bravo"},
                          {"DB_CONNECT", ""}});
    kick.addBool("KICKED_FLAG", true);
    NetMsg kickTheReferee = Fields({{"GAME_ID", game}, {"PLAYER_ID", a.playerId}});
    kickTheReferee.addBool("KICKED_FLAG", true);
    EXPECT_EQ(3, b.Call("LOBBY.SERVICE.GAME.LEAVE", kickTheReferee).code);
    EXPECT_EQ(0, a.Call("LOBBY.SERVICE.GAME.LEAVE", kick).code);
    EXPECT_TRUE(RunLoopUntil([&] { return Shown(a.FriendRow(b.playerId)) == "F online"; }, 5000));
    EXPECT_EQ(0u, DirectoryOf(b).count(game));

    // Unfriend: both rows go.
    EXPECT_EQ(0, act(a, b, "LOBBY.SERVICE.FRIENDS.DELETE", "REMOVE"));
    ASSERT_TRUE(a.WaitFriend(b.playerId, 0));
    ASSERT_TRUE(b.WaitFriend(a.playerId, 0));

    // Block: the blocker's row says so, the other side's row goes silently,
    // and the blocked one's requests do nothing.
    add(b, Fields({{"EMAIL_ADDRESS", "friend_alpha@example.org"}}));
    ASSERT_TRUE(a.WaitFriend(b.playerId, 'I'));
    EXPECT_EQ(0, act(a, b, "LOBBY.SERVICE.FRIENDS.DELETE", "BLOCK"));
    ASSERT_TRUE(a.WaitFriend(b.playerId, 'B'));
    ASSERT_TRUE(b.WaitFriend(a.playerId, 0));
    add(b, Fields({{"EMAIL_ADDRESS", "friend_alpha@example.org"}}));
    add(b, gamerTag(a));
    RunLoopFor(300);
    EXPECT_EQ("B", Shown(a.FriendRow(b.playerId)));
    EXPECT_EQ("-", Shown(b.FriendRow(a.playerId)));
    EXPECT_EQ(4, act(b, a, "LOBBY.SERVICE.FRIENDS.UNBLOCK", nullptr));  // b blocked nobody
    EXPECT_EQ(0, act(a, b, "LOBBY.SERVICE.FRIENDS.UNBLOCK", nullptr));
    ASSERT_TRUE(a.WaitFriend(b.playerId, 0));
    // Asking someone unknown answers alike and changes nothing.
    add(a, Fields({{"EMAIL_ADDRESS", "nobody@example.org"}}));
}

TEST_F(LobbyTest, RefusalsAreCheckedAgainstTheLoggedOnPlayer)
{
    LobbyTestClient& referee = LoggedOn("refusal_ref");
    LobbyTestClient& player = LoggedOn("refusal_player");
    LobbyTestClient& stranger = LoggedOn("refusal_stranger");
    LobbyTestClient& anonymous = Client();
    const std::string game = MakeGame(referee, "Guarded");
    referee.Call(
        "LOBBY.SERVICE.FRIENDS.ADD",
        Fields({{"EMAIL_ADDRESS", "refusal_player@example.org"}, {"PLAYER_ID", referee.playerId}}));
    player.Call("LOBBY.SERVICE.FRIENDS.ADD_RESPOND", Fields({{"PLAYER_ID", player.playerId},
                                                             {"FRIEND_ID", referee.playerId},
                                                             {"ACTION", "ACCEPT"}}));
    ASSERT_EQ(0, referee
                     .Call("LOBBY.SERVICE.GAME.INVITE",
                           Fields({{"GAME_ID", game}, {"PLAYER_ID", player.playerId}}))
                     .code);
    ASSERT_EQ(0, player.Call("LOBBY.SERVICE.GAME.JOIN", GameFields(game, player.playerId)).code);

    // The stranger's new game that names the referee as its referee.
    const NetMsg forgedNew = NewGameRequest(referee, TTID::Generate().str(), "Forged");
    NetMsg strangersUpdate =
        Fields({{"GAME_ID", game}, {"REFEREE_ID", stranger.playerId}, {"LABEL", "Mine now"}});
    NetMsg kickTheReferee = Fields({{"GAME_ID", game}, {"PLAYER_ID", referee.playerId}});
    kickTheReferee.addBool("KICKED_FLAG", true);
    NetMsg kickAPlayer = Fields({{"GAME_ID", game}, {"PLAYER_ID", player.playerId}});
    kickAPlayer.addBool("KICKED_FLAG", true);
    struct Case
    {
        const char* what;
        LobbyTestClient& client;
        const char* queue;
        NetMsg request;
        int code;
    };
    const Case cases[] = {
        {"no token", anonymous, "LOBBY.SERVICE.GAME.DIRECTORY",
         Fields({{"PLAYER_ID", referee.playerId}}), 2},
        {"no token, new game", anonymous, "LOBBY.SERVICE.GAME.NEW",
         NewGameRequest(referee, TTID::Generate().str(), "Anonymous"), 2},
        {"another player's directory", stranger, "LOBBY.SERVICE.GAME.DIRECTORY",
         Fields({{"PLAYER_ID", referee.playerId}}), 3},
        {"forged PLAYER_ID in a join", stranger, "LOBBY.SERVICE.GAME.JOIN",
         GameFields(game, player.playerId), 3},
        {"forged REFEREE_ID in a new game", stranger, "LOBBY.SERVICE.GAME.NEW", forgedNew, 3},
        {"update by a non-referee naming himself", stranger, "LOBBY.SERVICE.GAME.UPDATE",
         strangersUpdate, 3},
        {"update by a player naming the referee", player, "LOBBY.SERVICE.GAME.UPDATE",
         Fields({{"GAME_ID", game}, {"REFEREE_ID", referee.playerId}, {"LABEL", "x"}}), 3},
        {"delete by a player", player, "LOBBY.SERVICE.GAME.DELETE",
         Fields({{"GAME_ID", game}, {"LABEL", "Guarded"}}), 3},
        {"invite by a player", player, "LOBBY.SERVICE.GAME.INVITE",
         Fields({{"GAME_ID", game}, {"PLAYER_ID", stranger.playerId}}), 3},
        {"kick by a non-referee", stranger, "LOBBY.SERVICE.GAME.LEAVE", kickAPlayer, 3},
        {"kick of the referee by a player", player, "LOBBY.SERVICE.GAME.LEAVE", kickTheReferee, 3},
        {"an existing game id", referee, "LOBBY.SERVICE.GAME.NEW",
         NewGameRequest(referee, game, "Again"), 5},
        {"forged friend answer", stranger, "LOBBY.SERVICE.FRIENDS.ADD_RESPOND",
         Fields({{"PLAYER_ID", player.playerId},
                 {"FRIEND_ID", stranger.playerId},
                 {"ACTION", "ACCEPT"}}),
         3},
        {"forged PLAYER_ID in a ping", stranger, "LOBBY.SERVICE.PLAYER.PING",
         Fields({{"PLAYER_ID", player.playerId}, {"GAME_ID", game}}), 3},
        {"join without invitation", stranger, "LOBBY.SERVICE.GAME.JOIN",
         GameFields(game, stranger.playerId), 4},
        {"a wrong invite code", stranger, "LOBBY.SERVICE.GAME.REDEEM_INVITE",
         Fields({{"PLAYER_ID", stranger.playerId}, {"INVITE_CODE", "NOPE2345"}}), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LobbyOutcome outcome = c.client.Call(c.queue, c.request);
        ASSERT_TRUE(outcome.answered);
        EXPECT_EQ(c.code, outcome.code) << outcome.reason;
        EXPECT_FALSE(outcome.reason.empty());
        if (c.code == 2) {
            EXPECT_EQ("Not logged on", outcome.reason);
        }
    }
    // Nothing of it took effect.
    std::map<std::string, NetMsg> rows = DirectoryOf(referee);
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ("Guarded", rows[game].getValueText("LABEL", ""));
    EXPECT_EQ("P", DirectoryOf(player)[game].getValueText("STATUS_CODE", ""));
    EXPECT_TRUE(DirectoryOf(stranger).empty());

    // Log-on failures look alike for an unknown user and a wrong password.
    const LobbyOutcome unknown = anonymous.Logon("no_such_user", kTestPassword);
    const LobbyOutcome wrong = anonymous.Logon("refusal_player", "Wrong999");
    EXPECT_EQ(7, unknown.code);
    EXPECT_EQ(unknown.code, wrong.code);
    EXPECT_EQ(unknown.reason, wrong.reason);

    // The reset pass phrase alone changes nothing: the answer is the same for
    // an id that names nobody, and a one-time code is mailed to the owner.
    for (const std::string& id : {player.playerId, std::string("aaaaaaaaaaaaaaaaaaaa")}) {
        const LobbyOutcome reset =
            anonymous.Call("LOBBY.SERVICE.PLAYER.PASSWORD",
                           Fields({{"PLAYER_ID", id}, {"PASSWORD", "resetmypw"}}));
        EXPECT_EQ(0, reset.code);
    }
    EXPECT_EQ(0, Client().Logon("refusal_player").code);
    EXPECT_NE(0, Client().Logon("refusal_player", "resetmypw").code);
    const std::string resetCode = MailedCode(database, player.playerId, "reset");
    ASSERT_EQ(8u, resetCode.size());
    EXPECT_EQ("", MailedCode(database, "aaaaaaaaaaaaaaaaaaaa", "reset"));
    const auto useReset = [&](const std::string& code) {
        return anonymous.Call(
            "LOBBY.SERVICE.PLAYER.RESET_PASSWORD",
            Fields(
                {{"PLAYER_ID", player.playerId}, {"RESET_CODE", code}, {"PASSWORD", "Changed77"}}));
    };
    EXPECT_EQ(4, useReset(resetCode == "ABCDEFGH" ? "ABCDEFGJ" : "ABCDEFGH").code);
    EXPECT_EQ(0, useReset(resetCode).code);
    EXPECT_EQ(4, useReset(resetCode).code);  // used up
    EXPECT_NE(0, Client().Logon("refusal_player").code);
    EXPECT_EQ(0, Client().Logon("refusal_player", "Changed77").code);
    // The reset ended the player's sessions.
    EXPECT_EQ(
        2,
        player.Call("LOBBY.SERVICE.GAME.DIRECTORY", Fields({{"PLAYER_ID", player.playerId}})).code);

    // Confirmation codes: wrong ones are limited per player id, so after five
    // even the right one is refused.
    LobbyTestClient& late = Client();
    NetMsg add = Fields({{"USERNAME", "refusal_late"},
                         {"PASSWORD", kTestPassword},
                         {"EMAIL_ADDRESS", "late@example.org"},
                         {"PLAYER_NAME", ""},
                         {"LOCATION", ""}});
    const std::string lateId = late.Call("LOBBY.SERVICE.PLAYER.ADD", add).Text("PLAYER_ID");
    const std::string lateCode = MailedCode(database, lateId, "confirmation");
    ASSERT_EQ(8u, lateCode.size());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(4, late.Call("LOBBY.SERVICE.PLAYER.CONFIRM",
                               Fields({{"PLAYER_ID", lateId}, {"VERIFICATION_CODE", "WRONG"}}))
                         .code);
    EXPECT_EQ(6, late.Call("LOBBY.SERVICE.PLAYER.CONFIRM",
                           Fields({{"PLAYER_ID", lateId}, {"VERIFICATION_CODE", lateCode}}))
                     .code);
}

TEST_F(LobbyTest, ARestartBetweenTwoStepsLosesNothingAcknowledged)
{
    LobbyTestClient& a = Client();
    NetMsg add = Fields({{"USERNAME", "restart_one"},
                         {"PASSWORD", kTestPassword},
                         {"EMAIL_ADDRESS", "restart@example.org"},
                         {"PLAYER_NAME", "Phoenix"},
                         {"LOCATION", "Ashes"}});
    const std::string id = a.Call("LOBBY.SERVICE.PLAYER.ADD", add).Text("PLAYER_ID");
    ASSERT_EQ(20u, id.size());
    const std::string code = MailedCode(database, id, "confirmation");

    RestartStandIn();  // between the account and its confirmation
    ASSERT_EQ(0, a.Call("LOBBY.SERVICE.PLAYER.CONFIRM",
                        Fields({{"PLAYER_ID", id}, {"VERIFICATION_CODE", code}}), true)
                     .code);
    ASSERT_EQ(0, a.Logon("restart_one").code);
    LobbyTestClient& b = LoggedOn("restart_two", "Friend");
    a.Call("LOBBY.SERVICE.FRIENDS.ADD",
           Fields({{"EMAIL_ADDRESS", "restart_two@example.org"}, {"PLAYER_ID", id}}));
    a.WatchFriends();
    ASSERT_TRUE(a.WaitFriend(b.playerId, 'P'));
    const std::string game = MakeGame(a, "Survivor");

    RestartStandIn();  // between the game's creation and its use
    // The token is still good, the game is there, and the list goes on.
    std::map<std::string, NetMsg> rows = DirectoryOf(a);
    ASSERT_EQ(1u, rows.count(game));
    EXPECT_EQ("Survivor", rows[game].getValueText("LABEL", ""));
    EXPECT_EQ(
        0,
        b.Call("LOBBY.SERVICE.FRIENDS.ADD_RESPOND",
               Fields({{"PLAYER_ID", b.playerId}, {"FRIEND_ID", id}, {"ACTION", "ACCEPT"}}), true)
            .code);
    EXPECT_TRUE(a.WaitFriend(b.playerId, 'F'));
    // A fresh log-on works as well.
    EXPECT_EQ(0, Client().Logon("restart_one").code);
}

TEST_F(LobbyTest, TextsComeBackUnchangedAndOverlongOnesAreRefused)
{
    const std::string sql = "'; DROP TABLE players; --";
    const std::string name = "Zo\xC3\xAB \xE2\x80\x94 \xE5\xAE\x89\xE5\x85\xA8";  // Zoë — 安全
    LobbyTestClient& a = LoggedOn("texts_one", name, sql);
    const LobbyOutcome logon = Client().Logon("texts_one");
    EXPECT_EQ(name, logon.Text("NAME"));
    EXPECT_EQ(sql, logon.Text("LOCATION"));

    std::string atBound;
    for (int i = 0; i < 128; ++i)
        atBound += "\xC3\xA9";  // 256 bytes, 128 characters
    const std::string description(4096, 'd');
    const std::vector<uint8_t> picture(256 * 1024, 0x5A);
    struct Case
    {
        const char* what;
        std::string label;
        std::string description;
        size_t pictureBytes;
        int code;
    };
    const Case cases[] = {
        {"SQL-shaped", sql, sql, 0, 0},
        {"at the bounds", atBound, description, picture.size(), 0},
        {"non-ASCII", name, name, 1, 0},
        {"name over its bound", atBound + "a", "", 0, 1},
        {"description over its bound", "x", description + "d", 0, 1},
        {"picture over its bound", "x", "", picture.size() + 1, 1},
        {"not UTF-8", "bad \xC3", "", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string gameId = TTID::Generate().str();
        NetMsg request = NewGameRequest(a, gameId, c.label);
        NetMsg withTexts;
        for (uint32_t i = 0; i < request.getFieldCount(); ++i) {
            const NetMsgField& f = request.fieldAt(i);
            if (std::string(f.getName()) == "GAME_DESCRIPTION")
                withTexts.addString("GAME_DESCRIPTION", c.description);
            else if (std::string(f.getName()) != "IMAGE_ID")
                withTexts.addField(f);
        }
        std::vector<uint8_t> bytes(c.pictureBytes, 0x5A);
        if (c.pictureBytes)
            withTexts.addOpaque("IMAGE_DATA", bytes.data(), static_cast<uint32_t>(bytes.size()));
        const LobbyOutcome made = a.Call("LOBBY.SERVICE.GAME.NEW", withTexts);
        EXPECT_EQ(c.code, made.code) << made.reason;
        std::map<std::string, NetMsg> rows = DirectoryOf(a);
        if (c.code != 0) {
            EXPECT_EQ(0u, rows.count(gameId));
            EXPECT_FALSE(made.reason.empty());
            continue;
        }
        ASSERT_EQ(1u, rows.count(gameId));
        EXPECT_EQ(c.label, rows[gameId].getValueText("LABEL", ""));
        EXPECT_EQ(c.description, rows[gameId].getValueText("DESCRIPTION", ""));
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        if (c.pictureBytes) {
            ASSERT_EQ(NETMSG_OK, rows[gameId].getOpaque("IMAGE_DATA", data, length));
            EXPECT_EQ(bytes, std::vector<uint8_t>(data, data + length));
        }
    }
    EXPECT_EQ(
        "The game name is longer than 256 bytes.",
        a.Call("LOBBY.SERVICE.GAME.NEW", NewGameRequest(a, TTID::Generate().str(), atBound + "a"))
            .reason);

    // A friend sees the texts as they were given.
    LobbyTestClient& b = LoggedOn("texts_two");
    b.WatchFriends();
    a.Call("LOBBY.SERVICE.FRIENDS.ADD",
           Fields({{"EMAIL_ADDRESS", "texts_two@example.org"}, {"PLAYER_ID", a.playerId}}));
    ASSERT_TRUE(b.WaitFriend(a.playerId, 'I'));
    EXPECT_EQ(name, b.FriendRow(a.playerId).getValueText("PLAYER_NAME", ""));
    EXPECT_EQ(sql, b.FriendRow(a.playerId).getValueText("LOCATION", ""));
}

TEST(LobbyOptionsTest, BadLobbyOptionsAndThePrintedOutbox)
{
    const std::string dir = MakeTempDir("tt-lobby-options");
    struct Case
    {
        std::vector<std::string> args;
        int exitCode;
    };
    const Case cases[] = {
        {{"--hash-iterations", "999"}, 2},
        {{"--hash-iterations", "100000001"}, 2},
        {{"--hash-iterations", "many"}, 2},
        {{"--database", dir + "/no/such/folder/lobby.db"}, 1},
        {{"--print-outbox", "--database", dir + "/absent.db"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        std::vector<std::string> args = {"--log-dir", dir, "--broker", TestBrokerUrl()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        StandIn standIn(args);
        EXPECT_TRUE(standIn.ReadToEnd(20000));
        EXPECT_EQ(c.exitCode, standIn.Wait(20000));
        EXPECT_EQ("", standIn.Output());
    }
    EXPECT_FALSE(Exists(dir + "/absent.db"));  // printing made no database
    RemoveTree(dir);
}

}  // namespace
