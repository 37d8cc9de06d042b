// The lobby dialog on the test display with a host of the tests' own on the
// lobby tests' broker: the page switch, the waiting state, the friends
// panel, the friends list subscription, the log-off and the close path with
// its end codes, and the login page's remembered settings and password reset.
// Requests are seen by recorders on their queues.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>

#include "DurodIve/app/AppSecretStore.h"
#include "DurodIve/lobby/DlgLobby.h"
#include "DurodIve/lobby/DlgLobbyCreateGame.h"
#include "DurodIve/lobby/DlgLobbyFriends.h"
#include "DurodIve/lobby/DlgLobbyJoinGame.h"
#include "DurodIve/lobby/DlgLobbyLogin.h"
#include "DurodIve/lobby/DlgLobbyNewPlayer.h"
#include "DurodIve/lobby/DlgLobbyProgress.h"
#include "DurodIve/lobby/DurodIveBkgd.h"
#include "DurodIve/lobby/LobbyPageMain.h"
#include "GuiTestSupport.h"
#include "LobbyDialogFixture.h"
#include "LobbyTestHost.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/NetListSend.h"
#include "TtGameLib/tests/support/FileTestSupport.h"
#include "TtGameLib/ttText.h"

namespace {

// What the page paints as its background, drawn into memory (the shared
// screen may show other tests' windows over it).
wxImage Painted(LobbyPage& page)
{
    // The fixed depth of 24 bits keeps an alpha channel out of the comparison. The inner block
    // ends the memory DC first, because a bitmap should not be converted while it is still
    // selected into one.
    wxBitmap bitmap(page.GetSize(), 24);
    {
        wxMemoryDC dc(bitmap);
        page.PaintBackground(dc);
    }
    return bitmap.ConvertToImage();
}

const char kLogoffQueue[] = "LOBBY.SERVICE.PLAYER.LOGOFF";
const char kPasswordQueue[] = "LOBBY.SERVICE.PLAYER.PASSWORD";
const char kLogonQueue[] = "LOBBY.SERVICE.PLAYER.LOGON";

}  // namespace

TEST_F(LobbyDialogTest, StartsLoggedOffOnTheLoginPageOverThePicture)
{
    DlgLobby& d = Make();
    EXPECT_EQ("Game Lobby", d.GetTitle());
    // At least 800 by 600, and as tall as the tallest page needs at the
    // fonts it has; 800 wide inside the frame a window manager puts round it.
    const wxSize frame = d.GetSize() - d.GetClientSize();
    // The size limits are those of the whole window, so the frame is taken off before comparing
    // with the 800 of the client area.
    EXPECT_EQ(800, d.GetMinSize().x - frame.x);
    EXPECT_GE(d.GetMinSize().y, 600);
    // The dialog opens at its smallest height.
    EXPECT_EQ(d.GetMinSize().y - frame.y, d.GetClientSize().y);
    // The largest width equals the smallest, so the user can change the height alone, up to 2048.
    EXPECT_EQ(wxSize(800 + frame.x, 2048), d.GetMaxSize());
    EXPECT_EQ("login", Visible());
    EXPECT_EQ("Welcome", d.GetWelcomeButton()->GetLabel());
    EXPECT_EQ(wxString::FromUTF8("Friends \xC2\xBB"), d.GetFriendsButton()->GetLabel());
    auto* settings = dynamic_cast<ButtonBkgd*>(d.GetHeader()->FindWindow(ID_LOBBY_SETTINGS));
    ASSERT_NE(nullptr, settings);
    EXPECT_EQ("Settings", settings->GetLabel());
    EXPECT_EQ("Copyright (C) Quillfen Software  v1.2.0 *BETA*",
              Pages().GetVersionLabel()->GetLabel());
    EXPECT_EQ(d.GetClientSize(), d.GetPicture().GetSize()) << "scaled to the dialog";
    EXPECT_EQ(nullptr, d.GetFriendsListReceiver());
    // The groups of the message add up as 3 + 3 + 5 + 4 + 6 = 21. A new kind of request in the
    // dialog or its pages changes this number; the closing test below expects 0 once the dialog is
    // gone.
    EXPECT_EQ(21u, m_host->GetLobbyServer().GetSenderEvtCount())
        << "log-off, log-on, password; add, check, confirm; directory, activate, join, redeem, "
           "leave; new, update, delete, rule systems; friends add, delete, respond, unblock, "
           "invite, kick";

    // A page paints the part of the picture at its place, unchanged.
    const wxImage& picture = d.GetPicture();
    // A page's pixel p has to match the picture's pixel at the page's position plus p. A page that
    // painted the picture from its own corner would show a shifted background wherever its
    // position is not (0, 0).
    for (LobbyPage* page :
         {static_cast<LobbyPage*>(&Pages()), static_cast<LobbyPage*>(Pages().GetLoginPage())}) {
        const wxImage painted = Painted(*page);
        const wxPoint at = page->GetPosition();
        for (const wxPoint& p : {wxPoint(650, 200), wxPoint(350, 20), wxPoint(0, 0)}) {
            SCOPED_TRACE(p.x);
            EXPECT_EQ(picture.GetRed(at.x + p.x, at.y + p.y), painted.GetRed(p.x, p.y));
            EXPECT_EQ(picture.GetGreen(at.x + p.x, at.y + p.y), painted.GetGreen(p.x, p.y));
            EXPECT_EQ(picture.GetBlue(at.x + p.x, at.y + p.y), painted.GetBlue(p.x, p.y));
        }
    }
    ShowAndWait();
    guitest::SaveScreenshot(&d, "lobby-page-1");
}

TEST_F(LobbyDialogTest, PageIdsShowTheirPagesAndTheHeaderAsTheyShould)
{
    DlgLobby& d = Make();
    // The first id sets the header before the page under test is shown: JoinGame shows it, Login
    // hides it. That is why 5 and 7 appear twice, as they leave the header as they find it, while
    // 4 and 6 turn it on and 1 to 3 turn it off.
    const struct
    {
        LobbyPageId from;
        int page;
        const char* visible;
    } cases[] = {
        {LobbyPageId::JoinGame, 1, "login"},
        {LobbyPageId::JoinGame, 2, "new"},
        {LobbyPageId::JoinGame, 3, "confirm"},
        {LobbyPageId::Login, 4, "create header"},
        {LobbyPageId::JoinGame, 5, "create header"},  // the header as it was
        {LobbyPageId::Login, 5, "create"},
        {LobbyPageId::Login, 6, "join header"},
        {LobbyPageId::JoinGame, 7, "progress header"},
        {LobbyPageId::Login, 7, "progress"},
        {LobbyPageId::JoinGame, 8, "header"},  // no page, the rest kept
        {LobbyPageId::JoinGame, 0, "header"},
        {LobbyPageId::Login, 9, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        d.ShowPage(c.from);
        // The cast lets through numbers without a page. With 0, 8 and 9 the page shown before
        // disappears and the header stays as it was.
        d.ShowPage(static_cast<LobbyPageId>(c.page));
        EXPECT_EQ(c.visible, Visible());
        // Ids 4 and 5 share one window, so Visible() cannot tell them apart; the mode can.
        if (c.page == 4 || c.page == 5) {
            EXPECT_EQ(c.page, Pages().GetCreateGamePage()->GetMode());
        }
    }

    // Waiting hides the header and the pages, not the friends panel.
    d.ShowPage(LobbyPageId::JoinGame);
    d.ShowFriends(true);
    EXPECT_EQ("join header friends", Visible());
    // Waiting takes the header away, and the id without a page that follows must not bring it
    // back.
    d.ShowWaiting();
    EXPECT_EQ("friends", Visible());
    d.ShowPage(static_cast<LobbyPageId>(8));
    EXPECT_EQ("friends", Visible());
}

TEST_F(LobbyDialogTest, FriendsButtonOpensAndClosesThePanelKeepingTheHeight)
{
    DlgLobby& d = Make();
    LoggedOn();
    ShowAndWait();
    guitest::SaveScreenshot(&d, "lobby-page-6-frame");
    const int minHeight = d.GetMinSize().y;
    // The height is set by hand as a user would do it; opening and closing the panel must both
    // leave it at 700.
    d.SetClientSize(800, 700);
    guitest::PumpFor(100);
    ASSERT_EQ(wxSize(800, 700), d.GetClientSize());
    // The size limits are of the whole window, with a window manager's frame.
    const int frameX = d.GetSize().x - d.GetClientSize().x;

    d.GetFriendsButton()->OnClicked();
    ASSERT_TRUE(guitest::WaitUntil([&] { return Pages().GetFriendsPage()->IsShown(); }, 2000));
    // The panel adds its 320 pixels to the 800 of the pages, giving 1120, so the pages keep their
    // width.
    EXPECT_EQ(wxSize(1120, 700), d.GetClientSize());
    // Both width limits move with the panel, so the width stays fixed at the new value. The height
    // limits stay as they were.
    EXPECT_EQ(wxSize(1120 + frameX, minHeight), d.GetMinSize());
    EXPECT_EQ(wxSize(1120 + frameX, 2048), d.GetMaxSize());
    guitest::PumpFor(300);
    guitest::SaveScreenshot(&d, "lobby-friends-open");
    EXPECT_EQ(320, Pages().GetFriendsPage()->GetClientSize().x);
    // The panel lies beyond the picture: plain black.
    const wxImage painted = Painted(*Pages().GetFriendsPage());
    // Two points near opposite corners and one in the middle stand for the whole 320 by 700 panel.
    // The channels are unsigned, so a sum of 0 means that each one is 0.
    for (const wxPoint& p : {wxPoint(10, 10), wxPoint(160, 350), wxPoint(310, 690)}) {
        EXPECT_EQ(0,
                  painted.GetRed(p.x, p.y) + painted.GetGreen(p.x, p.y) + painted.GetBlue(p.x, p.y))
            << p.x << "," << p.y;
    }

    d.GetFriendsButton()->OnClicked();
    ASSERT_TRUE(guitest::WaitUntil([&] { return !Pages().GetFriendsPage()->IsShown(); }, 2000));
    // The second click takes exactly the 320 pixels away again, from the size as well as from both
    // limits.
    EXPECT_EQ(wxSize(800, 700), d.GetClientSize());
    EXPECT_EQ(wxSize(800 + frameX, minHeight), d.GetMinSize());
    EXPECT_EQ(wxSize(800 + frameX, 2048), d.GetMaxSize());
}

TEST_F(LobbyDialogTest, LogOffSendsThePlayerAndReturnsToTheLoginPageWhateverTheReply)
{
    // The recorder has to serve the queue before the button is pressed, or nobody would answer the
    // log-off.
    QueueRecorder logoff(m_host->GetServiceServer(), kLogoffQueue);
    DlgLobby& d = Make();
    const wxSize limits = d.GetMinSize();
    // One dialog goes through both rounds, so the second round also shows that a player can log on
    // again after a log-off.
    for (const int code : {0, 7}) {
        SCOPED_TRACE(code);
        logoff.Answer(code, code ? "Not logged on" : "");
        LoggedOn();
        d.ShowFriends(true);
        d.SetFriendsList(true);
        ASSERT_NE(nullptr, d.GetFriendsListReceiver());
        // The recorder keeps the requests of both rounds, so the count is compared with the one
        // before the click: 1 after the first round, 2 after the second.
        const size_t before = logoff.Count();

        d.GetWelcomeButton()->OnClicked();
        // The friends page shows until the reply comes; a quick reply can take
        // the dialog on to the login page before the first look.
        ASSERT_TRUE(guitest::WaitUntil(
            [&] { return Visible() == "friends" || Visible() == "login"; }, 5000))
            << "waiting: " << Visible();
        // Checked before the wait for the login page: the subscription ends with the click and
        // does not hang on the reply.
        EXPECT_EQ(nullptr, d.GetFriendsListReceiver()) << "dropped at once";
        ASSERT_TRUE(guitest::WaitUntil([&] { return Visible() == "login"; }, 5000));
        ASSERT_EQ(before + 1, logoff.Count());
        const NetMsg request = logoff.Requests().back();
        // Compares the names, the type codes and the order of the fields, so an extra or reordered
        // field fails as well.
        EXPECT_EQ((std::vector<std::string>{"PLAYER_ID:0x81", "ACTIVE:0xE0"}), FieldsOf(request));
        EXPECT_EQ(kTestPlayer.str(), StringOf(request, "PLAYER_ID"));
        // Starts as true so that a read which leaves the variable untouched cannot pass for the
        // expected false.
        bool active = true;
        EXPECT_EQ(NETMSG_OK, request.getBool("ACTIVE", active));
        EXPECT_FALSE(active);
        EXPECT_EQ(TTID_NONE, m_host->player.playerId);
        // The log-off also closes the friends panel opened above, which brings the width back from
        // 1120 to 800 and restores the first limits.
        EXPECT_EQ(800, d.GetClientSize().x);
        EXPECT_EQ(limits, d.GetMinSize());
        EXPECT_EQ(wxString::FromUTF8("Logout Zo\xC3\xAB"), d.GetWelcomeButton()->GetLabel())
            << "kept, hidden with the header";
    }
}

TEST_F(LobbyDialogTest, ClosingLoggedOffEndsWithCancelAndSendsNothing)
{
    QueueRecorder logoff(m_host->GetServiceServer(), kLogoffQueue);
    DlgLobby& d = Make();
    const int code = RunModal([&d] { d.Close(); });
    EXPECT_EQ(wxID_CANCEL, code);
    // wxID_CANCEL has the value 5101 in wxWidgets; the check pins down the plain number as well.
    EXPECT_EQ(5101, code);
    // A request sent by mistake would need time to travel through the broker, so the zero means
    // something only after this wait.
    guitest::PumpFor(500);
    EXPECT_EQ(0u, logoff.Count());
}

TEST_F(LobbyDialogTest, ClosingLoggedOnLogsOffOnceHidesAndEndsWith16After2500Ms)
{
    // No reply ever comes.
    QueueRecorder logoff(m_host->GetServiceServer(), kLogoffQueue);
    // With no reply to wait for, the dialog has to end by its own timer.
    logoff.Silence();
    const std::string activateQueue = "Game0000000000000001.SERVICE.MEMBER.ACTIVATE";
    QueueRecorder activate(m_host->GetServiceServer(), activateQueue);
    wxEvtHandler gameReplies;
    // Gives the host a sender for the activation queue of a game, as if the player were a member
    // of one. gameReplies is its event sink and has to live until the dialog is destroyed further
    // down, after which the server has no senders left.
    m_host->memberActivate =
        m_host->GetLobbyServer().CreateSenderEvt(&gameReplies, activateQueue, false);

    DlgLobby& d = Make();
    LoggedOn();
    bool hiddenAtOnce = false;
    bool modalWhileHidden = false;
    wxStopWatch sinceClose;
    const int code = RunModal([&] {
        // The clock starts right before the close, so the time taken to show the dialog does not
        // count.
        sinceClose.Start();
        d.Close();
        hiddenAtOnce = !d.IsShown();
        // The dialog is hidden but its modal loop still runs, so ShowModal does not return before
        // the delay is over.
        modalWhileHidden = d.IsModal();
        d.Close();  // a second request changes nothing
    });
    const long elapsed = sinceClose.Time();
    // 16 tells the caller that a logged-on player closed the lobby; closing it while logged off
    // gives wxID_CANCEL.
    EXPECT_EQ(16, code);
    EXPECT_TRUE(hiddenAtOnce);
    EXPECT_TRUE(modalWhileHidden) << "the loop went on while the dialog was out of sight";
    // The lower bound leaves 50 ms of tolerance below the 2500, the upper one leaves room for a
    // busy machine.
    EXPECT_GE(elapsed, 2450);
    EXPECT_LT(elapsed, 4000);
    EXPECT_TRUE(m_host->player.playerId.IsEmpty());
    EXPECT_EQ(TTID(), m_host->player.playerId) << "all bytes zero";
    ASSERT_TRUE(guitest::WaitUntil([&] { return activate.Count() == 1; }, 3000));
    // The extra time gives a duplicate caused by the second Close the chance to arrive before the
    // counts are checked.
    guitest::PumpFor(300);
    EXPECT_EQ(1u, logoff.Count()) << "exactly one log-off";
    EXPECT_EQ(1u, activate.Count());
    // The game's queue receives the same fields as the log-off queue, so the members of the game
    // learn of the departure too.
    EXPECT_EQ(FieldsOf(logoff.Requests().at(0)), FieldsOf(activate.Requests().at(0)));
    EXPECT_EQ(kTestPlayer.str(), StringOf(activate.Requests().at(0), "PLAYER_ID"));

    // Destroyed here and not in TearDown, so that the host is still there to be asked about the
    // shutdown and the remaining senders.
    m_dialog.reset();
    EXPECT_EQ(1, m_host->shutdowns) << "the dialog shut the lobby connection down";
    EXPECT_EQ(nullptr, m_host->GetLobbyConnection());
    EXPECT_EQ(0u, m_host->GetLobbyServer().GetSenderEvtCount());
}

TEST_F(LobbyDialogTest, FriendsListOfTheLoggedOnPlayerReachesTheFriendsPanel)
{
    // The list's name contains the player's id, so the subscription depends on who is logged on.
    const std::string listName = "LOBBY.LIST." + kTestPlayer.str() + ".FRIENDS";
    NetListSend published("FRIEND_ID");
    NetMsg row;
    row.addString("FRIEND_ID", "Fr1end00000000000001");
    row.addString("STATUS", "F");
    published.AddItem(row);
    // The list is published before the dialog exists, so its row can reach the panel only as part
    // of what a new subscriber is sent.
    ASSERT_TRUE(published.Start(&m_host->GetServiceConnection(), listName));

    DlgLobby& d = Make();
    std::vector<std::string> seen;
    LobbyPageFriends* friends = Pages().GetFriendsPage();
    // A handler bound here runs before the panel's own. Skip passes the event on, so the panel
    // still gets it.
    friends->Bind(EVT_NET_LIST_ITEM, [&seen](NetListEvent& e) {
        // An event need not carry a new item, and the pointer is null then.
        if (e.GetNewItem())
            seen.push_back(StringOf(*e.GetNewItem(), "FRIEND_ID"));
        e.Skip();
    });
    LoggedOn();
    d.SetFriendsList(true);
    NetListEventReceive* receiver = d.GetFriendsListReceiver();
    ASSERT_NE(nullptr, receiver);
    EXPECT_EQ(listName, receiver->GetName());
    EXPECT_EQ(friends, receiver->GetSink());
    // Asking again while subscribed keeps the same receiver; a second one would deliver the rows
    // twice.
    d.SetFriendsList(true);
    EXPECT_EQ(receiver, d.GetFriendsListReceiver()) << "one subscription";
    ASSERT_TRUE(guitest::WaitUntil([&] { return !seen.empty(); }, 5000));
    EXPECT_EQ(std::vector<std::string>{"Fr1end00000000000001"}, seen);

    d.SetFriendsList(false);
    EXPECT_EQ(nullptr, d.GetFriendsListReceiver());
    published.BeginBatch();
    NetMsg second;
    second.addString("FRIEND_ID", "Fr1end00000000000002");
    published.AddItem(second);
    published.CommitBatch();
    // The second row goes out after the subscription has ended. The wait gives it time to arrive,
    // so a count that stays at 1 shows that nothing follows the list any more.
    guitest::PumpFor(500);
    EXPECT_EQ(1u, seen.size()) << "no longer followed";

    // An id that cannot name a list subscribes to nothing.
    m_host->player.playerId = TTID("bad*id");
    {
        // The refused name writes an error to the log. The inner block confines the tolerance to
        // this one call, so errors before and after it still count.
        guitest::ScopedExpectLogErrors expected;
        d.SetFriendsList(true);
    }
    EXPECT_EQ(nullptr, d.GetFriendsListReceiver());
    published.Stop();
}

namespace {

// One start of the dialog: what the settings file holds beforehand, and what the two fields and
// the two boxes have to show afterwards.
struct Remembered
{
    const char* name;
    const char* lines;  // the settings file before the start
    bool sealPassword;  // "Password" stored sealed as "s3cret Pw1"
    const char* account;
    const char* password;
    bool accountTicked;
    bool passwordTicked;
};

// GoogleTest finds this function through the namespace of Remembered and prints the name in place
// of the raw bytes.
void PrintTo(const Remembered& c, std::ostream* out)
{
    *out << c.name;
}

class RememberedTest : public LobbyDialogTest, public ::testing::WithParamInterface<Remembered>
{
};

}  // namespace

TEST_P(RememberedTest, FillTheLoginFieldsAtTheStart)
{
    const Remembered& c = GetParam();
    // The order matters: writing the text replaces the file, so the sealed password is added after
    // it. ReloadConfig then makes the host read the result before the dialog is built and fills
    // its fields.
    ASSERT_TRUE(WriteTextFile(m_host->GetSettingsFile().utf8_string(), c.lines));
    if (c.sealPassword) {
        ASSERT_TRUE(m_host->ReopenConfig()->WriteProtected("Password", "s3cret Pw1"));
    }
    m_host->ReloadConfig();
    Make();
    LobbyPageLogin* login = Pages().GetLoginPage();
    auto* account = dynamic_cast<wxTextCtrl*>(login->FindWindow(ID_LOBBY_ACCOUNT_NAME));
    auto* password = dynamic_cast<wxTextCtrl*>(login->FindWindow(ID_LOBBY_PASSWORD));
    auto* rememberAccount =
        dynamic_cast<CheckBoxBkgd*>(login->FindWindow(ID_LOBBY_REMEMBER_ACCOUNT));
    auto* rememberPassword =
        dynamic_cast<CheckBoxBkgd*>(login->FindWindow(ID_LOBBY_REMEMBER_PASSWORD));
    // FindWindow gives null for an unknown id and the cast gives null for another kind of control;
    // either one stops the test before the pointers are used.
    ASSERT_TRUE(account && password && rememberAccount && rememberPassword);
    EXPECT_EQ(c.account, account->GetValue());
    EXPECT_EQ(c.password, password->GetValue());
    EXPECT_TRUE(password->HasFlag(wxTE_PASSWORD));
    EXPECT_EQ(c.accountTicked, rememberAccount->GetValue());
    EXPECT_EQ(c.passwordTicked, rememberPassword->GetValue());
}

// The tick decides, not the stored value: in "PasswordNotRemembered" and "AccountNotRemembered"
// the file holds a value whose field stays empty. In "SealedElsewhere" the box stays ticked
// although the password cannot be read. The names given to the cases become part of the test
// names, so they hold letters alone.
INSTANTIATE_TEST_SUITE_P(
    Settings, RememberedTest,
    ::testing::Values(Remembered{"Nothing", "", false, "", "", false, false},
                      Remembered{"Both",
                                 "Remember-Username=1\nUsername=zoe_account\nRemember-Password=1\n",
                                 true, "zoe_account", "s3cret Pw1", true, true},
                      Remembered{"PasswordNotRemembered",
                                 "Remember-Username=1\nUsername=zoe_account\nRemember-Password=0\n",
                                 true, "zoe_account", "", true, false},
                      Remembered{"AccountNotRemembered",
                                 "Remember-Username=0\nUsername=zoe_account\n", false, "", "",
                                 false, false},
                      // Written in clear text by an earlier version: still read.
                      Remembered{"ClearTextPassword", "Remember-Password=1\nPassword=Old Clear1\n",
                                 false, "", "Old Clear1", false, true},
                      // Sealed under another key name: unreadable, so not filled in.
                      Remembered{"SealedElsewhere", "Remember-Password=1\nPassword=aesgcm1:AAAA\n",
                                 false, "", "", false, true}),
    [](const ::testing::TestParamInfo<Remembered>& info) { return info.param.name; });

TEST_F(LobbyDialogTest, HidingTheLoginPageStoresTheValuesLastTakenFromTheFields)
{
    ASSERT_TRUE(WriteTextFile(m_host->GetSettingsFile().utf8_string(),
                              "Remember-Username=1\nUsername=first_name\nRemember-Password=1\n"
                              "Password=Old Clear1\n"));
    m_host->ReloadConfig();
    DlgLobby& d = Make();
    LobbyPageLogin* login = Pages().GetLoginPage();
    auto* account = dynamic_cast<wxTextCtrl*>(login->FindWindow(ID_LOBBY_ACCOUNT_NAME));
    auto* rememberPassword =
        dynamic_cast<CheckBoxBkgd*>(login->FindWindow(ID_LOBBY_REMEMBER_PASSWORD));
    ASSERT_TRUE(account && rememberPassword);
    // ChangeValue sets the text without sending a text event. Nothing presses LOG IN afterwards,
    // so this text must not reach the settings.
    account->ChangeValue("typed_not_sent");

    // "Create Account" hides the page: the name read at the start is
    // stored, and the clear-text password is stored sealed.
    dynamic_cast<ButtonBkgd*>(login->FindWindow(ID_LOBBY_CREATE_ACCOUNT))->OnClicked();
    ASSERT_TRUE(guitest::WaitUntil([&] { return Visible() == "new"; }, 2000));
    // The values are read through a newly opened configuration, which shows what reached the file
    // and not what the host still holds in memory.
    std::unique_ptr<AppConfig> stored = m_host->ReopenConfig();
    EXPECT_EQ("first_name", stored->ReadString("Username"));
    const wxString sealed = stored->ReadString("Password");
    EXPECT_TRUE(AppSecretStore::IsSealedForm(ttToUtf8(sealed))) << sealed.utf8_string();
    // The sealed text has to open to the old password, and the check after this one makes sure
    // that no clear copy is left anywhere in the file.
    EXPECT_EQ("Old Clear1", stored->ReadProtected("Password"));
    EXPECT_EQ(std::string::npos,
              ReadTextFile(m_host->GetSettingsFile().utf8_string()).find("Old Clear1"));

    // Unticked, the password is forgotten the next time the page hides.
    d.ShowPage(LobbyPageId::Login);
    rememberPassword->SetValue(false);
    // Leaving the login page is what stores the settings; the unticked box has no effect on the
    // file until then.
    d.ShowPage(LobbyPageId::NewPlayer);
    stored = m_host->ReopenConfig();
    // The default is the opposite of what is expected, so a missing entry fails the check.
    EXPECT_FALSE(stored->ReadBool("Remember-Password", true));
    EXPECT_EQ("", stored->ReadString("Password"));
    // Forgetting the password leaves the account name alone.
    EXPECT_EQ("first_name", stored->ReadString("Username"));
}

TEST_F(LobbyDialogTest, NothingIsWrittenWhileNothingChanges)
{
    DlgLobby& d = Make();
    // The login page is hidden twice, by the new-player page and by the waiting state. The host
    // starts without a settings file, and hiding the page must not create one as long as the
    // values are the same.
    d.ShowPage(LobbyPageId::NewPlayer);
    d.ShowPage(LobbyPageId::Login);
    d.ShowWaiting();
    EXPECT_FALSE(wxFileExists(m_host->GetSettingsFile()));
}

TEST_F(LobbyDialogTest, LogOnToAStoppedServiceShowsTheTimeOutTextAndTheLoginPage)
{
    // The log-on queue is there, and nobody serves it any more: the broker
    // sees a service that has stopped.
    std::make_unique<QueueRecorder>(m_host->GetServiceServer(), kLogonQueue).reset();
    DlgLobby& d = Make();
    LobbyPageLogin* login = Pages().GetLoginPage();
    auto* account = dynamic_cast<wxTextCtrl*>(login->FindWindow(ID_LOBBY_ACCOUNT_NAME));
    auto* password = dynamic_cast<wxTextCtrl*>(login->FindWindow(ID_LOBBY_PASSWORD));
    // The letter outside ASCII checks that the name survives the way through the settings file.
    account->ChangeValue(wxString::FromUTF8("Zo\xC3\xAB_player"));
    password->ChangeValue("Secret Pw1");
    dynamic_cast<CheckBoxBkgd*>(login->FindWindow(ID_LOBBY_REMEMBER_ACCOUNT))->SetValue(true);
    dynamic_cast<CheckBoxBkgd*>(login->FindWindow(ID_LOBBY_REMEMBER_PASSWORD))->SetValue(true);
    wxStopWatch clock;
    const int code = RunModal([&] {
        dynamic_cast<ButtonBkgd*>(login->FindWindow(ID_LOBBY_LOGIN))->OnClicked();
        // Nobody is logged on and the friends panel is closed, so waiting leaves none of the named
        // windows visible.
        EXPECT_TRUE(guitest::WaitUntil([&] { return Visible().empty(); }, 2000)) << "waiting";
        // The pause is bounded on both sides: the box has to come within these 9 s, and the clock
        // is checked for at least 6.9 s at the end.
        EXPECT_TRUE(guitest::WaitUntil([&] { return !m_boxes.empty(); }, 9000));
        EXPECT_TRUE(guitest::WaitUntil([&] { return Visible() == "login"; }, 1000));
        // A failed log-on leaves the lobby open, so the test has to end the loop itself; the code
        // checked below is the one passed here.
        d.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(wxID_CANCEL, code);
    ASSERT_EQ(1u, m_boxes.size());
    EXPECT_EQ("Cannot Log In!", m_boxes[0].title);
    EXPECT_EQ("Cannot reach the Login Server!  Are you connected to the Internet?",
              m_boxes[0].message);
    EXPECT_GE(clock.Time(), 6900);
    EXPECT_TRUE(m_host->player.playerId.IsEmpty());

    // The page was hidden by LOG IN: what was typed is remembered, the
    // password only sealed.
    std::unique_ptr<AppConfig> stored = m_host->ReopenConfig();
    // LOG IN takes the values from the fields before the page hides, unlike "Create Account" in
    // the test above, so here the typed name is the one stored.
    EXPECT_TRUE(stored->ReadBool("Remember-Username", false));
    EXPECT_EQ(wxString::FromUTF8("Zo\xC3\xAB_player"), stored->ReadString("Username"));
    EXPECT_TRUE(stored->ReadBool("Remember-Password", false));
    EXPECT_EQ("Secret Pw1", stored->ReadProtected("Password"));
    EXPECT_EQ(std::string::npos,
              ReadTextFile(m_host->GetSettingsFile().utf8_string()).find("Secret Pw1"));
}

TEST_F(LobbyDialogTest, ForgottenPasswordSendsTheTypedIdAndThePassPhraseButLogsNoPhrase)
{
    QueueRecorder reset(m_host->GetServiceServer(), kPasswordQueue);
    DlgLobby& d = Make();
    ButtonBkgd* forgotten =
        dynamic_cast<ButtonBkgd*>(Pages().GetLoginPage()->FindWindow(ID_LOBBY_FORGOTTEN_PASSWORD));
    ASSERT_NE(nullptr, forgotten);
    // Capturing starts before the first click so that the log lines of all three attempts are
    // searched at the end.
    LogCapture log;
    RunModal([&] {
        // Cancelled: nothing is sent.
        m_entry = nullptr;
        forgotten->OnClicked();
        EXPECT_TRUE(guitest::WaitUntil([&] { return m_boxes.size() == 1; }, 2000));
        // The box is recorded before its answer takes effect, so some time has to pass before the
        // missing request proves anything.
        guitest::PumpFor(300);
        EXPECT_EQ(0u, reset.Count());

        // OK with nothing typed: an empty id; the reply's box follows.
        m_entry = "";
        forgotten->OnClicked();
        // The count rises from 1 to 3: the text entry itself and the box that reports the result.
        EXPECT_TRUE(guitest::WaitUntil([&] { return m_boxes.size() == 3; }, 5000));
        EXPECT_EQ("login", Visible()) << "no waiting";

        // A refusal shows the service's reason.
        reset.Answer(5, "No such player");
        // The recorder now answers with an error, so the third attempt adds its entry and a box
        // with the refusal, 5 in all.
        m_entry = "Pl4yer0000Zoe0000001";
        forgotten->OnClicked();
        EXPECT_TRUE(guitest::WaitUntil([&] { return m_boxes.size() == 5; }, 5000));
        d.EndModal(wxID_CANCEL);
    });
    // Indexes 0, 1 and 3 are the text entries, 2 and 4 the results that followed them.
    ASSERT_EQ(5u, m_boxes.size());
    EXPECT_EQ("Input Text", m_boxes[0].title);
    EXPECT_EQ("Enter player id code.  Email Orlen to get it.", m_boxes[0].message);
    EXPECT_EQ("Your password has been reset.", m_boxes[2].title);
    EXPECT_EQ("SUCCESS!", m_boxes[2].message);
    EXPECT_EQ("Could not change password!\r\nProbably the player id was incorrect.",
              m_boxes[4].title);
    EXPECT_EQ("No such player", m_boxes[4].message);

    const std::vector<NetMsg> requests = reset.Requests();
    // Three clicks give two requests, because the cancelled one sends nothing.
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ((std::vector<std::string>{"PLAYER_ID:0x81", "PASSWORD:0x81"}), FieldsOf(requests[0]));
    // An empty entry is not held back: the field is present in the request and holds an empty
    // text.
    EXPECT_EQ("", StringOf(requests[0], "PLAYER_ID"));
    // The user is asked for the id alone; the pass phrase comes from the page's constant.
    EXPECT_EQ(LobbyPageLogin::kDefaultResetPassPhrase, StringOf(requests[0], "PASSWORD"));
    EXPECT_EQ("Pl4yer0000Zoe0000001", StringOf(requests[1], "PLAYER_ID"));
    // The prefix includes the start of the typed id, so the attempt with the empty id does not
    // match and one line remains.
    EXPECT_EQ(1u, log.TextsStartingWith("Resetting password for player_id Pl4yer0000Zoe").size());
    // Searches every captured line, not just the one about the reset, since the phrase could also
    // slip out where a request is logged.
    for (const LoggedLine& line : log.Lines())
        EXPECT_EQ(std::string::npos, line.text.find(LobbyPageLogin::kDefaultResetPassPhrase))
            << line.text;
}
