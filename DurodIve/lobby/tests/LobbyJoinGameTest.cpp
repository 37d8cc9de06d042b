// The join page against the stand-in: the directory of an invited, a
// player's and a referee's game with their badges and buttons, an invite
// code redeemed and the game joined, a game left, and Play ending the dialog
// with 5100 and the game's values for the game session; and against scripted
// directory replies: rows without a label or id, COUNT, and where the icon
// comes from; and a row drawn with and without its rule system's label.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/mstream.h>

#include "DurodIve/lobby/DlgLobby.h"
#include "DurodIve/lobby/DlgLobbyJoinGame.h"
#include "DurodIve/lobby/DlgLobbyLogin.h"
#include "DurodIve/lobby/DurodIveBkgd.h"
#include "DurodIve/lobby/LobbyGamesList.h"
#include "DurodIve/lobby/LobbyPageMain.h"
#include "GuiTestSupport.h"
#include "LobbyStandInFixture.h"
#include "TtGameLib/ttText.h"

namespace {

const char kUserName[] = "zoe_player";
const char kRefereeName[] = "oskar_ref";
// Long enough to wrap over several lines, so its row must become taller than one without a
// description.
const char kLongText[] =
    "A long campaign across the northern marches, where the old roads are lost under the snow "
    "and every village keeps a secret of its own. Expect travel, politics and cold nights; "
    "bring warm clothes and a good map, for the maps you will find are wrong on purpose.";

// Presses the button: its command event, handled now.
void Click(wxWindow* button)
{
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

NetMsg NewGame(const LobbySession& referee, const TTID& gameId, const char* label,
               const char* description)
{
    // The session's player is entered both as REFEREE_ID and as PLAYER_ID, so whoever makes the
    // game also takes part in it as its referee.
    NetMsg m;
    m.addString("GAME_ID", gameId.str());
    m.addString("REFEREE_ID", referee.playerId);
    m.addString("LABEL", label);
    m.addString("GAME_DESCRIPTION", description);
    m.addString("RULE_SYSTEM_ID", "Sample");
    m.addU32("COLOUR", 0x0000C0);
    m.addString("CHARACTER_NAME", "Dungeon Master");
    m.addString("PLAYER_ID", referee.playerId);
    m.addString("LOCATION", "Here");
    m.addString("PLAYER_NAME", "Referee");
    return m;
}

// Row n of the list drawn into a white picture of the row's size, as the
// list box draws it.
struct RowPicture : LobbyGamesList
{
    // No RowPicture object is made. Deriving from the list lets this function name OnDrawItem even
    // where it isn't public, and the member pointer then calls it on the list passed in.
    static wxImage Of(const LobbyGamesList& list, size_t n)
    {
        // The width is the list's visible width and the height the one stored for the row, so the
        // picture has the layout seen on screen.
        const wxRect rect(0, 0, list.GetClientSize().x, list.GetGame(n)->rowHeight);
        wxBitmap bitmap(rect.GetSize());
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        // A memory DC starts with its own font. The list's font is needed for text to have the
        // sizes the tests measure.
        dc.SetFont(list.GetFont());
        (list.*&RowPicture::OnDrawItem)(dc, rect, n);
        // The bitmap is released from the DC before it is converted, because wxWidgets wants it
        // selected out before other use.
        dc.SelectObject(wxNullBitmap);
        return bitmap.ConvertToImage();
    }
};

// The smallest rectangle holding every pixel in which the pictures differ.
wxRect Difference(const wxImage& a, const wxImage& b)
{
    // Starts empty, and the union with an empty rectangle is the other one, so equal pictures give
    // an empty result. Differences at (3,2) and (7,5) give x 3, y 2, width 5, height 4. Both
    // pictures must have the same size, as the loops use the first one's.
    wxRect box;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            if (a.GetRed(x, y) != b.GetRed(x, y) || a.GetGreen(x, y) != b.GetGreen(x, y) ||
                a.GetBlue(x, y) != b.GetBlue(x, y))
                box.Union(wxRect(x, y, 1, 1));
    return box;
}

class LobbyJoinGameTest : public LobbyStandInTest
{
  protected:
    // The game with that label, made by the session; its id.
    TTID MakeGame(LobbySession& referee, const char* label, const char* description)
    {
        // The id is made on this side and sent with the request, so it is known without reading
        // the reply.
        const TTID id = TTID::Generate();
        referee.Call("LOBBY.SERVICE.GAME.NEW", NewGame(referee, id, label, description));
        return id;
    }
    // The session's directory rows by label.
    std::map<std::string, NetMsg> Directory(LobbySession& s)
    {
        NetMsg request;
        request.addString("PLAYER_ID", s.playerId);
        const NetMsg reply = s.Call("LOBBY.SERVICE.GAME.DIRECTORY", request);
        std::map<std::string, NetMsg> rows;
        // Fields that are not messages are passed over. Two games of one label would leave only
        // the later row, so the tests give each game its own label.
        for (uint32_t i = 0; i < reply.getFieldCount(); ++i)
            if (const NetMsg* row = reply.fieldAt(i).msgValue())
                rows[row->getValueText("LABEL", "")] = *row;
        return rows;
    }
};

}  // namespace

TEST_F(LobbyJoinGameTest, DirectoryShowsRolesRedeemJoinsLeaveLeavesAndPlayHandsTheGameOver)
{
    // The names hold letters outside ASCII, written as UTF-8 bytes.
    const std::string userId = MakeAccount(kUserName, "Zo\xC3\xAB", "K\xC3\xB6ln");
    ASSERT_EQ(20u, MakeAccount(kRefereeName, "Oskar", "Oslo").size());
    std::unique_ptr<LobbySession> user = LogOnAs(kUserName);
    std::unique_ptr<LobbySession> referee = LogOnAs(kRefereeName);
    ASSERT_TRUE(user && referee);
    const TTID own = MakeGame(*user, "Northern Marches", kLongText);
    MakeGame(*referee, "Crypt of Oskar", "Short.");
    MakeGame(*referee, "Invited Isles", "");
    // The referee's directory is where the test gets the invite codes.
    std::map<std::string, NetMsg> refereeRows = Directory(*referee);
    const std::string cryptCode = StringOf(refereeRows["Crypt of Oskar"], "INVITE_CODE");
    const std::string islesCode = StringOf(refereeRows["Invited Isles"], "INVITE_CODE");
    // StringOf gives this text for a missing field, so the check makes sure that there is a code
    // to type later.
    ASSERT_NE("<none>", cryptCode);
    // Redeemed through the service alone, the code leaves the user invited, 'I'. The page's own
    // button goes on to join, which is why the other game ends at 'P' below.
    NetMsg redeem;
    redeem.addString("PLAYER_ID", user->playerId);
    redeem.addString("INVITE_CODE", islesCode);
    user->Call("LOBBY.SERVICE.GAME.REDEEM_INVITE", redeem);
    // Copied before the dialog opens, to compare the broker connection and invite code with the
    // start values at the end.
    const NetMsg ownRow = Directory(*user)["Northern Marches"];

    std::vector<LobbyGameInfo> published;
    // Records each selection the dialog publishes. The last entry shows what a listener outside
    // the dialog believes to be selected.
    m_host->selections.Bind(EVT_LOBBY_GAME_SELECT, [&published](LobbyGameSelectEvent& e) {
        published.push_back(e.GetGame());
    });
    DlgLobby& d = Make();
    LobbyPageJoinGame& page = *Pages().GetJoinGamePage();
    LobbyGamesList& list = *page.GetGamesList();
    ButtonBkgd* join = ButtonOf(&page, ID_LOBBY_JOIN_GAME);
    ButtonBkgd* edit = ButtonOf(&page, ID_LOBBY_EDIT_GAME);
    ButtonBkgd* leave = ButtonOf(&page, ID_LOBBY_LEAVE_GAME);
    const int code = RunModal([&] {
        LogOnThroughThePage(kUserName);
        // Two rows: the user's own game and the one redeemed above. The third game isn't listed
        // until its code is redeemed.
        ASSERT_TRUE(guitest::WaitUntil([&] { return list.GetGameCount() == 2; }, 8000));
        EXPECT_EQ("join header", Visible());
        EXPECT_FALSE(join->IsEnabled());

        // A code that opens no game says so in words and joins nothing.
        m_entry = "NOSUCHCODE";
        Click(ButtonOf(&page, ID_LOBBY_REDEEM_INVITE));
        // The first box is the one asking for the code, the second the answer to it.
        ASSERT_TRUE(guitest::WaitUntil([&] { return m_boxes.size() == 2; }, 8000));
        EXPECT_EQ("Cannot Join Game!", m_boxes[1].title);
        EXPECT_EQ("This invite code is not valid.", m_boxes[1].message);
        EXPECT_EQ(2u, list.GetGameCount());
        // Emptied so that the next attempt again counts to two, and so that the check after the
        // dialog sees that attempt's boxes alone.
        m_boxes.clear();

        // The invite code, typed in lower case, joins the game; the list is
        // fetched again and shows it with the player's role.
        const std::string typed = wxString(cryptCode).Lower().utf8_string();
        m_entry = typed.c_str();
        Click(ButtonOf(&page, ID_LOBBY_REDEEM_INVITE));
        ASSERT_TRUE(guitest::WaitUntil([&] { return m_boxes.size() == 2; }, 8000));
        ASSERT_TRUE(guitest::WaitUntil([&] { return list.GetGameCount() == 3; }, 8000));
        const struct
        {
            const char* label;
            char status;
            const char* badge;
            const char* button;
            bool edit;
        } roles[] = {
            {"Northern Marches", 'R', "Referee", "PLAY GAME", true},
            {"Crypt of Oskar", 'P', "Player", "PLAY GAME", false},
            {"Invited Isles", 'I', "Invited", "JOIN GAME", false},
        };
        for (const auto& r : roles) {
            // Looked up by label, so the test doesn't depend on the order of the rows.
            const int row = RowOfGame(list, r.label);
            ASSERT_GE(row, 0) << r.label;
            const LobbyGameInfo& game = *list.GetGame(row);
            EXPECT_EQ(r.status, game.statusCode) << r.label;
            EXPECT_EQ(r.badge, LobbyGamesList::RoleText(game.statusCode));
            SelectGame(list, row);
            ASSERT_TRUE(guitest::WaitUntil(
                [&] { return d.GetSelectedGame().gameId == game.gameId; }, 2000));
            EXPECT_EQ(r.button, join->GetLabel()) << r.label;
            EXPECT_TRUE(join->IsEnabled());
            EXPECT_EQ(r.edit, edit->IsShown()) << r.label;
            // Edit and Leave exclude each other: the referee sees Edit, an invited or joined
            // player sees Leave.
            EXPECT_EQ(!r.edit, leave->IsShown()) << r.label;
            ASSERT_FALSE(published.empty());
            EXPECT_EQ(game.gameId, published.back().gameId);
            // Row heights follow the descriptions, within 75 and 150.
            EXPECT_EQ(list.MeasureRow(game), game.rowHeight);
            EXPECT_GE(game.rowHeight, LobbyGamesList::kIconColumn);
            EXPECT_LE(game.rowHeight, 2 * LobbyGamesList::kIconColumn);
        }
        const int tall = list.GetGame(RowOfGame(list, "Northern Marches"))->rowHeight;
        const int empty = list.GetGame(RowOfGame(list, "Invited Isles"))->rowHeight;
        EXPECT_GT(tall, empty) << "the long description needs more room";
        SelectGame(list, RowOfGame(list, "Invited Isles"));
        guitest::PumpFor(400);
        guitest::SaveScreenshot(&d, "lobby-games-list");

        // Leaving the player's game: the list is fetched again without it.
        SelectGame(list, RowOfGame(list, "Crypt of Oskar"));
        ASSERT_TRUE(guitest::WaitUntil([&] { return leave->IsShown(); }, 2000));
        Click(leave);
        ASSERT_TRUE(guitest::WaitUntil(
            [&] { return list.GetGameCount() == 2 && RowOfGame(list, "Crypt of Oskar") < 0; },
            8000));
        EXPECT_FALSE(published.back().valid) << "a refresh publishes no selection";

        // PLAY on the own game ends the lobby with OK.
        SelectGame(list, RowOfGame(list, "Northern Marches"));
        // Edit showing means that the selection has reached the page. Pressing join before that
        // could act on the game selected earlier.
        ASSERT_TRUE(guitest::WaitUntil([&] { return edit->IsShown(); }, 2000));
        Click(join);
        EXPECT_EQ("", Visible()) << "waiting for the activation";
    });
    // In wxWidgets wxID_OK is 5100. The number is checked too, since code outside the dialog may
    // compare with it.
    EXPECT_EQ(wxID_OK, code);
    EXPECT_EQ(5100, code);
    // Both boxes come from redeeming the code, so neither leaving a game nor starting one has
    // opened a box.
    ASSERT_EQ(2u, m_boxes.size());
    EXPECT_EQ("Input Text", m_boxes[0].title);
    EXPECT_EQ("Enter your invite code", m_boxes[0].message);
    EXPECT_EQ("Select the game and press 'Play Game'", m_boxes[1].title);
    EXPECT_EQ("You have joined the game\r\nCrypt of Oskar\r\nBy Oskar", m_boxes[1].message);
    const GameStartInfo& start = d.GetStartInfo();
    EXPECT_EQ(own, start.gameId);
    // The user made this game and is therefore its referee.
    EXPECT_EQ(TTID(userId), start.refereeId);
    EXPECT_EQ("Sample", start.ruleSystemId);
    EXPECT_EQ("Northern Marches", start.label);
    EXPECT_EQ(StringOf(ownRow, "MQ_CONNECT"), start.brokerConnection.utf8_string());
    EXPECT_EQ(LobbyTestBrokerUrl(), start.brokerConnection.utf8_string());
    EXPECT_EQ(StringOf(ownRow, "INVITE_CODE"), start.inviteCode.utf8_string());
    // The log entry may arrive after the dialog has closed, hence the wait. It must be there once,
    // not twice.
    EXPECT_TRUE(guitest::WaitUntil(
        [&] { return LogCount(userId + " starts game " + own.str()) == 1; }, 3000));
}

TEST_F(LobbyJoinGameTest, ARowShowsItsRuleSystemsLabelCentredOnTheLastPlayedLine)
{
    ASSERT_EQ(20u, MakeAccount(kUserName, "Zo\xC3\xAB", "K\xC3\xB6ln").size());
    std::unique_ptr<LobbySession> user = LogOnAs(kUserName);
    ASSERT_TRUE(user);
    MakeGame(*user, "Northern Marches", "Short.");
    DlgLobby& d = Make();
    LobbyGamesList& list = *Pages().GetJoinGamePage()->GetGamesList();
    RunModal([&] {
        LogOnThroughThePage(kUserName);
        // The rule systems come with the log-on, as the create page fetches
        // them.
        ASSERT_TRUE(guitest::WaitUntil(
            [&] { return list.GetGameCount() == 1 && d.GetRuleSystems().count("Sample"); }, 8000));
        const LobbyGameInfo& game = *list.GetGame(0);
        ASSERT_EQ("Sample", game.ruleSystemId);
        const wxString label = d.GetRuleSystems().at("Sample").label;
        ASSERT_FALSE(label.empty());

        // Painted while the list still uses the dialog's own table, in which the game's rule
        // system is present.
        const wxImage withLabel = RowPicture::Of(list, 0);
        // A table that has an entry, but not for this game's rule system. The list gets its
        // address, so it has to be replaced before this variable goes out of scope.
        RuleSystemTable others;
        others["Other"].label = "Other Rules";
        list.SetRuleSystems(&others);
        const wxImage without = RowPicture::Of(list, 0);
        // No table at all must paint the same row as a table without a match.
        list.SetRuleSystems(nullptr);
        EXPECT_TRUE(Difference(without, RowPicture::Of(list, 0)).IsEmpty())
            << "a table without the game's rule system adds nothing";
        list.SetRuleSystems(&d.GetRuleSystems());

        // What the label adds: its text, centred over the text area (75
        // pixels in, 10 more on each side) on the line below the title.
        const wxRect drawn = Difference(withLabel, without);
        ASSERT_FALSE(drawn.IsEmpty()) << "the label is drawn";
        wxMemoryDC measure;
        measure.SetFont(list.GetFont());
        const wxSize text = measure.GetTextExtent(label);
        // The label's line starts below the title, so the title's height gives its top edge, after
        // 2 pixels of margin.
        const int line = measure.GetTextExtent(LobbyGamesList::TitleText(game)).y;
        const int column = LobbyGamesList::kIconColumn;
        // The middle of the text area. In a list 400 pixels wide: 75 + 10 + (400 - 75 - 20) / 2 =
        // 237, the half pixel dropped.
        const int centre = column + 10 + (list.GetClientSize().x - column - 20) / 2;
        EXPECT_NEAR(centre, drawn.x + drawn.width / 2, 2);
        // The inked pixels needn't fill the measured width exactly, so a few pixels of difference
        // are allowed.
        EXPECT_NEAR(text.x, drawn.width, 4);
        EXPECT_GE(drawn.y, 2 + line);
        EXPECT_LE(drawn.GetBottom(), 2 + line + text.y);
        d.EndModal(wxID_CANCEL);
    });
}

namespace {

// A scripted directory reply of the rows given.
NetMsg DirectoryReply(int count, const std::vector<NetMsg>& rows)
{
    NetMsg reply;
    // A negative count leaves COUNT out. The value isn't derived from the rows, so a reply can
    // claim a number that doesn't match them.
    if (count >= 0)
        reply.addI32("COUNT", count);
    // A field that isn't a message, which the page has to pass over without counting it as a game.
    reply.addString("NOT_A_ROW", "skipped");
    for (size_t i = 0; i < rows.size(); ++i)
        reply.addMsg(("GAME" + std::to_string(i)).c_str(), rows[i]);
    return reply;
}

NetMsg Row(const char* id, const char* label)
{
    NetMsg row;
    // A null id or label leaves the field out entirely, which is not the same as sending it empty.
    if (id)
        row.addString("GAME_ID", id);
    if (label)
        row.addString("LABEL", label);
    row.addString("STATUS_CODE", "P");
    return row;
}

std::vector<uint8_t> PngBytes(int w, int h)
{
    // SaveFile needs the PNG handler to be registered with wxWidgets already. Without it the
    // stream stays empty.
    wxImage image(w, h);
    wxMemoryOutputStream out;
    image.SaveFile(out, wxBITMAP_TYPE_PNG);
    std::vector<uint8_t> bytes(out.GetSize());
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

}  // namespace

TEST_F(LobbyDialogTest, DirectoryRowsNeedIdAndLabelACountAndTakeTheirIconFromThePictureFirst)
{
    QueueRecorder& directory = *m_directory;
    // Its size differs from that of the picture sent with a row, so an icon's size tells where it
    // came from.
    m_host->tokenImage = wxBitmap(wxImage(256, 128));
    const std::vector<uint8_t> png = PngBytes(32, 16);
    const uint8_t junk[] = {1, 2, 3, 4};

    // Carries both a picture and an image id. The picture must win, so the icon has to be 32 by 16
    // and not 256 by 128.
    NetMsg picture = Row("Game0000000000000001", "Picture");
    picture.addOpaque("IMAGE_DATA", png.data(), static_cast<uint32_t>(png.size()));
    picture.addString("IMAGE_ID", "Image000000000000001");
    // Its bytes are no image. The id beside them must not be used instead, so this row stays in
    // the list without an icon.
    NetMsg broken = Row("Game0000000000000002", "Broken picture");
    broken.addOpaque("IMAGE_DATA", junk, sizeof junk);
    broken.addString("IMAGE_ID", "Image000000000000001");
    NetMsg token = Row("Game0000000000000003", "Token");
    token.addString("DEFAULT_IMAGE_ID", "Image000000000000002");
    // COUNT is 5, yet three rows remain: one lacks a label and one lacks an id.
    const NetMsg rows = DirectoryReply(
        5, {picture, Row("Game0000000000000004", nullptr), Row(nullptr, "No id"), broken, token});

    DlgLobby& d = Make();
    LobbyPageJoinGame& page = *Pages().GetJoinGamePage();
    LobbyGamesList& list = *page.GetGamesList();
    wxWindow* edit = page.FindWindow(ID_LOBBY_EDIT_GAME);
    wxWindow* leave = page.FindWindow(ID_LOBBY_LEAVE_GAME);
    // Shows the page (which fetches the directory) and waits for the reply,
    // which forgets the dialog's selected game, hides Leave and shows Edit.
    const auto fetch = [&](const NetMsg& reply) {
        // The answer must be in place before ShowPage, because showing the page sends the request.
        directory.Answer(0, "", &reply);
        // Set by hand so that its turning false proves that this reply has been handled, even if
        // no game was selected before.
        d.GetSelectedGame().valid = true;
        d.ShowPage(LobbyPageId::JoinGame);
        return guitest::WaitUntil([&] { return !d.GetSelectedGame().valid; }, 8000) &&
               edit->IsShown() && !leave->IsShown();
    };
    RunModal([&] {
        // In the first two cases a complete row is present but must be ignored, because COUNT is 0
        // or absent. In the third the count is right and the row has no label.
        const struct
        {
            const char* name;
            NetMsg reply;
        } empty[] = {
            {"COUNT 0", DirectoryReply(0, {Row("Game0000000000000001", "A")})},
            {"no COUNT", DirectoryReply(-1, {Row("Game0000000000000001", "A")})},
            {"no LABEL, and no error line",
             DirectoryReply(1, {Row("Game0000000000000004", nullptr)})},
        };
        for (const auto& c : empty) {
            {
                // The row without an id logs an error, which is expected only while this object
                // lives. The block ends before the next fetch, where no error is expected.
                guitest::ScopedExpectLogErrors missingId;
                ASSERT_TRUE(fetch(rows));
                ASSERT_EQ(3u, list.GetGameCount());
            }
            // A selected row shows Leave, so the following fetch has something to hide again.
            SelectGame(list, 0);
            ASSERT_TRUE(guitest::WaitUntil([&] { return leave->IsShown(); }, 2000));
            EXPECT_TRUE(fetch(c.reply)) << c.name;
            EXPECT_EQ(0u, list.GetGameCount()) << c.name;
        }
        guitest::ScopedExpectLogErrors missingId;
        ASSERT_TRUE(fetch(rows));
        d.EndModal(wxID_CANCEL);
    });
    ASSERT_EQ(3u, list.GetGameCount());
    EXPECT_EQ("Picture", list.GetGame(0)->label);
    EXPECT_EQ(wxSize(32, 16), list.GetGame(0)->icon.GetSize()) << "the picture, not the token";
    // The small icon is scaled up as well as down: 32 by 16 becomes 64 by 32.
    EXPECT_EQ(wxSize(64, 32), list.GetGame(0)->smallIcon.GetSize());
    EXPECT_EQ("Broken picture", list.GetGame(1)->label);
    EXPECT_FALSE(list.GetGame(1)->icon.IsOk()) << "bytes that do not decode: no icon";
    EXPECT_EQ("Token", list.GetGame(2)->label);
    EXPECT_EQ(wxSize(256, 128), list.GetGame(2)->icon.GetSize());
    // 256 by 128 scaled to a width of 64 is 32 high, and (64 - 32) / 2 = 16 centres it in a square
    // of 64.
    EXPECT_EQ(wxPoint(0, 16), list.GetGame(2)->smallIconOffset);
    // Every request named the player.
    for (const NetMsg& request : directory.Requests())
        EXPECT_EQ((std::vector<std::string>{"PLAYER_ID:0x81"}), FieldsOf(request));
}

TEST_F(LobbyDialogTest, DoubleClickPlaysTheSelectedRowAndAFailedStartShowsThePageAgain)
{
    QueueRecorder activate(m_host->GetServiceServer(), "LOBBY.SERVICE.GAME.ACTIVATE");
    // A code other than 0 makes the request fail, and its text is what the message box has to
    // show.
    activate.Answer(7, "You are not a player of this game.");
    const NetMsg rows = DirectoryReply(
        2, {Row("Game0000000000000001", "First"), Row("Game0000000000000002", "Second")});
    m_directory->Answer(0, "", &rows);
    DlgLobby& d = Make();
    LobbyPageJoinGame& page = *Pages().GetJoinGamePage();
    LobbyGamesList& list = *page.GetGamesList();
    RunModal([&] {
        LoggedOn();
        ASSERT_TRUE(guitest::WaitUntil([&] { return list.GetGameCount() == 2; }, 8000));
        // Nothing selected: JOIN / PLAY sends nothing.
        Click(ButtonOf(&page, ID_LOBBY_JOIN_GAME));
        Click(ButtonOf(&page, ID_LOBBY_LEAVE_GAME));
        EXPECT_EQ("join header", Visible());

        // A double click on the second row plays the selected row.
        SelectGame(list, 1);
        // The event is made by hand and doesn't move the selection as a mouse click would, so the
        // row is selected first.
        wxCommandEvent twice(wxEVT_LISTBOX_DCLICK, list.GetId());
        twice.SetEventObject(&list);
        twice.SetInt(1);
        list.GetEventHandler()->ProcessEvent(twice);
        EXPECT_TRUE(guitest::WaitUntil([&] { return !m_boxes.empty(); }, 8000));
        // The page is hidden while the activation is pending, and the failure must bring it back.
        // The dialog stays open and has to be ended below.
        EXPECT_TRUE(guitest::WaitUntil([&] { return Visible() == "join header"; }, 2000));
        d.EndModal(wxID_CANCEL);
    });
    // One request in all: the press with nothing selected sent none, and the double click sent
    // one.
    ASSERT_EQ(1u, activate.Count());
    const NetMsg sent = activate.Requests()[0];
    EXPECT_EQ("Game0000000000000002", StringOf(sent, "GAME_ID"));
    EXPECT_EQ(kTestPlayer.str(), StringOf(sent, "PLAYER_ID"));
    ASSERT_EQ(1u, m_boxes.size());
    EXPECT_EQ("Cannot Start Game!", m_boxes[0].title);
    EXPECT_EQ("You are not a player of this game.", m_boxes[0].message);
    // The failed attempt's values stay until the next press.
    EXPECT_EQ(TTID("Game0000000000000002"), d.GetStartInfo().gameId);
}
