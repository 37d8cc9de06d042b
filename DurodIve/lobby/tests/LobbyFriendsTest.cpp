// The friends page against the stand-in, the lobby's user A beside a
// scripted user B: A adds B by GamerTag, B sees the request and accepts,
// both lists show the friend online; A invites B to A's game and kicks B
// from it; A blocks and unblocks B. And the friends list's rows as shown:
// order, measured heights, the row for each status.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/textctrl.h>

#include "DurodIve/lobby/DlgLobby.h"
#include "DurodIve/lobby/DlgLobbyCreateGame.h"
#include "DurodIve/lobby/DlgLobbyFriends.h"
#include "DurodIve/lobby/DlgLobbyJoinGame.h"
#include "DurodIve/lobby/DlgLobbyLogin.h"
#include "DurodIve/lobby/DlgLobbyProgress.h"
#include "DurodIve/lobby/DurodIveBkgd.h"
#include "DurodIve/lobby/LobbyFriendInfo.h"
#include "DurodIve/lobby/LobbyFriendsList.h"
#include "DurodIve/lobby/LobbyGamesList.h"
#include "DurodIve/lobby/LobbyPageMain.h"
#include "GuiTestSupport.h"
#include "LobbyStandInFixture.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/tests/support/FileTestSupport.h"
#include "TtGameLib/ttText.h"

namespace {

const char kUserA[] = "rhea_referee";
const char kUserB[] = "bea_player";

// A menu command of the friends page, as the popped-up menu sends it.
void Command(LobbyPageFriends& page, int id)
{
    // Handled before ProcessEvent returns, so a question box the command opens is already recorded
    // when Command is back.
    wxCommandEvent event(wxEVT_MENU, id);
    page.GetFriendsList()->GetEventHandler()->ProcessEvent(event);
}

// The friends-list records of one user, as the replicated list delivers
// them to a scripted client.
class FriendsOf : public wxEvtHandler
{
  public:
    // Subscribes to the FRIENDS list of the given player over the connection passed in, so one
    // connection can watch a user other than the one logged on. The handler is bound before Start,
    // so that no early row is missed.
    FriendsOf(cms::Connection& connection, const std::string& playerId)
        : m_receive(this, "FRIEND_ID")
    {
        Bind(EVT_NET_LIST_ITEM, &FriendsOf::OnItem, this, m_receive.GetEventId());
        m_receive.Start(&connection, "LOBBY.LIST." + playerId + ".FRIENDS", "FRIEND_ID");
    }
    // Stops the delivery while the map and the handler still exist.
    ~FriendsOf() override { m_receive.Stop(); }

    // Keyed by the friend's player id: in B's view, A's row is found under A's id.
    std::map<std::string, LobbyFriendInfo> rows;

  private:
    void OnItem(NetListEvent& e)
    {
        // A deletion takes the id from the old item. Otherwise the new item replaces whatever is
        // stored under its id, so added and changed rows need no separate handling.
        if (e.GetKind() == NetListEventDeleted && e.GetOldItem())
            rows.erase(LobbyFriendInfo::FromRow(*e.GetOldItem()).friendId.str());
        else if (e.GetNewItem()) {
            const LobbyFriendInfo info = LobbyFriendInfo::FromRow(*e.GetNewItem());
            rows[info.friendId.str()] = info;
        }
    }
    NetListEventReceive m_receive;
};

class LobbyFriendsTest : public LobbyStandInTest
{
  protected:
    LobbyPageFriends& Friends() { return *Pages().GetFriendsPage(); }
    LobbyFriendsList& List() { return *Friends().GetFriendsList(); }
    // A's row of the friend; null when A's list has none.
    const LobbyFriendInfo* RowOf(const std::string& id)
    {
        // Searches afresh on each call. The tests ask again at each check and don't keep the
        // pointer, since a list update may replace the row it points to.
        for (size_t n = 0; n < List().GetFriendCount(); ++n)
            if (List().GetFriend(static_cast<int>(n))->friendId.str() == id)
                return List().GetFriend(static_cast<int>(n));
        return nullptr;
    }
    void SelectFriend(const std::string& id)
    {
        for (size_t n = 0; n < List().GetFriendCount(); ++n)
            if (List().GetFriend(static_cast<int>(n))->friendId.str() == id)
                List().SetSelection(static_cast<int>(n));
    }
    // The menu as it opens for the selected friend.
    FriendMenuState MenuNow()
    {
        // The page sets the menu's enabling when the menu opens, so the open event has to be
        // processed before the items are read. Without it the flags would show an earlier
        // selection.
        wxMenuEvent open(wxEVT_MENU_OPEN, 0, &Friends().GetMenu());
        Friends().GetEventHandler()->ProcessEvent(open);
        // Decline and report are not copied from the menu, so tests can't rely on these two flags.
        FriendMenuState s;
        wxMenu& m = Friends().GetMenu();
        s.accept = m.IsEnabled(ID_FRIEND_ACCEPT);
        s.unfriend = m.IsEnabled(ID_FRIEND_UNFRIEND);
        s.block = m.IsEnabled(ID_FRIEND_BLOCK);
        s.unblock = m.IsEnabled(ID_FRIEND_UNBLOCK);
        s.invite = m.IsEnabled(ID_FRIEND_INVITE);
        s.kick = m.IsEnabled(ID_FRIEND_KICK);
        return s;
    }
    // Asks the service on each call, which lets WaitUntil poll it. The result is the row's status
    // letter, '?' for a row without a status, and 0 when the session's directory has no game of
    // that label.
    char StatusInDirectory(LobbySession& s, const std::string& label)
    {
        NetMsg request;
        request.addString("PLAYER_ID", s.playerId);
        const NetMsg reply = s.Call("LOBBY.SERVICE.GAME.DIRECTORY", request);
        for (uint32_t i = 0; i < reply.getFieldCount(); ++i)
            if (const NetMsg* row = reply.fieldAt(i).msgValue())
                if (row->getValueText("LABEL", "") == label)
                    return row->getValueText("STATUS_CODE", "?")[0];
        return 0;
    }
};

// A's list with a row of each kind: a friend, a friend's request to A, A's
// request awaiting an answer, and a blocked player.
TEST_F(LobbyFriendsTest, ListsFriendsRequestsAwaitedAndBlockedRows)
{
    // A player id has 20 characters, so the length shows that the account was made.
    ASSERT_EQ(20u, MakeAccount(kUserA, "Rhea", "Riga").size());
    const std::vector<std::pair<std::string, std::string>> others = {
        {"bea_player", "Bea"}, {"cai_player", "Cai"}, {"dov_player", "Dov"}, {"eli_player", "Eli"}};
    std::vector<std::unique_ptr<LobbySession>> sessions;
    for (const auto& [user, name] : others) {
        ASSERT_EQ(20u, MakeAccount(user, name, "Bonn").size());
        sessions.push_back(LogOnAs(user));
        ASSERT_TRUE(sessions.back());
    }
    // The indices follow the order of the names above. The four end as 'F', 'P', 'I' and 'B' in
    // A's list.
    LobbySession& friendly = *sessions[0];
    LobbySession& silent = *sessions[1];
    LobbySession& asking = *sessions[2];
    LobbySession& blocked = *sessions[3];
    DlgLobby& d = Make();
    RunLobby([&] {
        LogOnThroughThePage(kUserA);
        ASSERT_TRUE(guitest::WaitUntil([&] { return Visible() == "join header"; }, 8000));
        d.ShowFriends(true);
        // A asks three of the players. The fourth has to ask A, because the side that asks sees
        // 'P' and the side that is asked sees 'I'.
        for (LobbySession* s : {&friendly, &silent, &blocked}) {
            // The text the page receives when it asks for a GamerTag, so it must be set before the
            // click.
            m_entry = s->gamerTag.c_str();
            ButtonOf(&Friends(), ID_LOBBY_ADD_FRIEND)->OnClicked();
            ASSERT_TRUE(guitest::WaitUntil([&] { return RowOf(s->playerId) != nullptr; }, 8000));
        }
        const std::string a = m_host->player.playerId.str();
        // The answer names the accepting player as PLAYER_ID and A as FRIEND_ID. The silent player
        // sends none, which keeps that row at 'P'.
        for (LobbySession* s : {&friendly, &blocked}) {
            NetMsg accept;
            accept.addString("PLAYER_ID", s->playerId);
            accept.addString("FRIEND_ID", a);
            accept.addString("ACTION", "ACCEPT");
            s->Call("LOBBY.SERVICE.FRIENDS.ADD_RESPOND", accept);
            ASSERT_TRUE(guitest::WaitUntil(
                [&] { return RowOf(s->playerId) && RowOf(s->playerId)->status == 'F'; }, 8000));
        }
        NetMsg ask;
        ask.addString("PLAYER_ID", asking.playerId);
        ask.addString("EMAIL_ADDRESS", std::string(kUserA) + "@example.com");
        asking.Call("LOBBY.SERVICE.FRIENDS.ADD", ask);
        ASSERT_TRUE(guitest::WaitUntil([&] { return RowOf(asking.playerId) != nullptr; }, 8000));
        // The block command works on the selected row, and the answer to its question must be in
        // place before the command is sent.
        SelectFriend(blocked.playerId);
        m_question = wxID_YES;
        Command(Friends(), ID_FRIEND_BLOCK);
        ASSERT_TRUE(guitest::WaitUntil(
            [&] { return RowOf(blocked.playerId) && RowOf(blocked.playerId)->status == 'B'; },
            8000));

        EXPECT_EQ('F', RowOf(friendly.playerId)->status);
        EXPECT_EQ('P', RowOf(silent.playerId)->status);
        EXPECT_EQ('I', RowOf(asking.playerId)->status);
        EXPECT_EQ(4u, List().GetFriendCount());
        // Takes the selection away so that the picture shows the rows without a highlight. The
        // pumping after it gives the list time to paint.
        List().SetSelection(wxNOT_FOUND);
        guitest::PumpFor(300);
        guitest::SaveScreenshot(&d, "lobby-friends-rows");
    });
}

}  // namespace

TEST_F(LobbyFriendsTest, BefriendInviteKickBlockAndUnblockAgainstTheStandIn)
{
    const std::string a = MakeAccount(kUserA, "Rhea", "Riga");
    const std::string b = MakeAccount(kUserB, "Bea", "Bonn");
    ASSERT_EQ(20u, a.size());
    ASSERT_EQ(20u, b.size());
    std::unique_ptr<LobbySession> bee = LogOnAs(kUserB);
    ASSERT_TRUE(bee);
    // B has no dialog here, so this map is the only view of what B's list receives.
    FriendsOf beesView(m_host->GetServiceConnection(), b);
    DlgLobby& d = Make();
    RunLobby([&] {
        LogOnThroughThePage(kUserA);
        ASSERT_TRUE(guitest::WaitUntil([&] { return Visible() == "join header"; }, 8000));
        d.ShowFriends(true);
        // The same form as a friend row's title: tag, slash, first five characters of the player
        // id.
        EXPECT_EQ(wxString::FromUTF8(m_host->player.gamerTag.utf8_string() + "/" + a.substr(0, 5)),
                  Friends().GetGamerTagLabel()->GetLabel());

        // A asks by GamerTag; A's row awaits, B's row is a request.
        m_entry = bee->gamerTag.c_str();
        ButtonOf(&Friends(), ID_LOBBY_ADD_FRIEND)->OnClicked();
        ASSERT_TRUE(guitest::WaitUntil([&] { return RowOf(b) != nullptr; }, 8000));
        EXPECT_EQ('P', RowOf(b)->status);
        ASSERT_TRUE(guitest::WaitUntil([&] { return beesView.rows.count(a) == 1; }, 8000));
        EXPECT_EQ("Friend Requested", LobbyFriendInfo::StatusText(beesView.rows[a].status));

        // B accepts: friends on both sides, each shown online.
        NetMsg accept;
        accept.addString("PLAYER_ID", b);
        accept.addString("FRIEND_ID", a);
        accept.addString("ACTION", "ACCEPT");
        bee->Call("LOBBY.SERVICE.FRIENDS.ADD_RESPOND", accept);
        ASSERT_TRUE(guitest::WaitUntil([&] { return RowOf(b) && RowOf(b)->status == 'F'; }, 8000));
        EXPECT_TRUE(RowOf(b)->online);
        EXPECT_EQ("Bea", RowOf(b)->playerName);
        // If A's row were missing, the index operator would add a default one and the wait would
        // go on.
        ASSERT_TRUE(guitest::WaitUntil([&] { return beesView.rows[a].status == 'F'; }, 8000));
        EXPECT_TRUE(beesView.rows[a].online);

        // A's game, selected on the join page: B may be invited, not kicked.
        ButtonOf(Pages().GetJoinGamePage(), ID_LOBBY_CREATE_GAME)->OnClicked();
        LobbyPageCreateGame& create = *Pages().GetCreateGamePage();
        ASSERT_TRUE(guitest::WaitUntil([&] { return create.IsShown(); }, 2000));
        // The choice is filled by a reply from the service. Entry 0 can't be selected before that
        // reply has arrived.
        ASSERT_TRUE(
            guitest::WaitUntil([&] { return create.GetRuleSystemChoice()->GetCount() > 0; }, 8000));
        create.GetNameField()->ChangeValue("Riga Nights");
        create.GetRuleSystemChoice()->SetSelection(0);
        create.GetCreateButton()->OnClicked();
        LobbyPageProgress& progress = *Pages().GetProgressPage();
        // Both conditions are needed: the label tells that creation has ended, and the listening
        // check that the page no longer waits for progress messages.
        ASSERT_TRUE(guitest::WaitUntil(
            [&] { return progress.GetButton()->GetLabel() == "OK" && !progress.IsListening(); },
            8000));
        progress.GetButton()->OnClicked();
        LobbyGamesList& games = *Pages().GetJoinGamePage()->GetGamesList();
        ASSERT_TRUE(guitest::WaitUntil([&] { return games.GetGameCount() == 1; }, 8000));
        SelectGame(games, 0);
        // Selecting a game reaches the dialog through an event. The friends menu depends on the
        // dialog's selected game, so it must not be read earlier.
        ASSERT_TRUE(guitest::WaitUntil([&] { return d.GetSelectedGame().valid; }, 2000));
        SelectFriend(b);
        FriendMenuState menu = MenuNow();
        EXPECT_TRUE(menu.invite);
        EXPECT_FALSE(menu.kick);
        EXPECT_TRUE(menu.unfriend);

        Command(Friends(), ID_FRIEND_INVITE);
        // Two waits, because the change arrives on two ways: B's directory shows the invitation as
        // 'I', and A's friend row gains the game. The menu reads the second.
        ASSERT_TRUE(guitest::WaitUntil(
            [&] { return StatusInDirectory(*bee, "Riga Nights") == 'I'; }, 8000));
        ASSERT_TRUE(guitest::WaitUntil(
            [&] { return RowOf(b) && RowOf(b)->FindGame(d.GetSelectedGame().gameId); }, 8000));
        // Selected again, so that the check doesn't depend on the updated row having kept its
        // selection.
        SelectFriend(b);
        menu = MenuNow();
        // An invitation already counts as being in the game, so invite goes off and kick comes on,
        // as A is the game's referee.
        EXPECT_FALSE(menu.invite);
        EXPECT_TRUE(menu.kick);
        guitest::PumpFor(300);
        guitest::SaveScreenshot(&d, "lobby-friends-invited");

        // Kicking asks first.
        m_question = wxID_YES;
        Command(Friends(), ID_FRIEND_KICK);
        EXPECT_EQ("REMOVE FROM GAME", m_boxes.back().title);
        // Here 0 means that the game has left B's directory altogether, not that its status
        // changed.
        ASSERT_TRUE(
            guitest::WaitUntil([&] { return StatusInDirectory(*bee, "Riga Nights") == 0; }, 8000));

        // Blocking (after a No that sends nothing), then unblocking: the row
        // goes.
        m_question = wxID_NO;
        Command(Friends(), ID_FRIEND_BLOCK);
        EXPECT_EQ("BLOCK", m_boxes.back().title);
        // Nothing can be waited for when nothing should happen. The pause gives a request sent by
        // mistake time to change the row.
        guitest::PumpFor(300);
        EXPECT_EQ('F', RowOf(b)->status);
        m_question = wxID_YES;
        Command(Friends(), ID_FRIEND_BLOCK);
        ASSERT_TRUE(guitest::WaitUntil([&] { return RowOf(b) && RowOf(b)->status == 'B'; }, 8000));
        // Blocking looks different from each side: A keeps a row with 'B', while A's row
        // disappears from B's list.
        ASSERT_TRUE(guitest::WaitUntil([&] { return beesView.rows.count(a) == 0; }, 8000));
        SelectFriend(b);
        menu = MenuNow();
        EXPECT_TRUE(menu.unblock);
        EXPECT_FALSE(menu.block);
        Command(Friends(), ID_FRIEND_UNBLOCK);
        // Unblocking removes the row and doesn't bring the friendship back.
        ASSERT_TRUE(guitest::WaitUntil([&] { return RowOf(b) == nullptr; }, 8000));
    });
}
