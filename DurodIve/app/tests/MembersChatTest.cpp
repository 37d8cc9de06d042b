// The main frame's members and chat, fed with list events as the members
// and chat lists deliver them: the "&Players" menu, the players panel, the
// own colour and the voice calls against a recording dialer; the kept chat
// entries, their HTML and the chat panel's refresh; and the rows that typed
// lines, dice rolls and sheet actions send, caught on their way to the
// broker.
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cms/cms.h>
#include <wx/app.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/menu.h>

#include "AppFrameTestAccess.h"
#include "DurodIve/app/AppConfig.h"
#include "DurodIve/app/AppDurodIve.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/tests/support/FrameFixture.h"
#include "DurodIve/charsheet/CharSheetActionEvent.h"
#include "DurodIve/panels/AppPanelChat.h"
#include "DurodIve/panels/AppPanelPlayers.h"
#include "DurodIve/panels/PlayerEntry.h"
#include "DurodIve/session/ChatRow.h"
#include "DurodIve/session/tests/MemberCallSteps.h"
#include "GuiTestSupport.h"
#include "TtGameLib/NetEvents.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/NetSender.h"
#include "TtGameLib/NetServer.h"
#include "TtGameLib/tests/support/NetTestSupport.h"
#include "TtGameLib/ttRandom.h"

namespace {

const TTID kGame("GGGGGGGGGGGGGGGGGGG9");
// Serves twice: each frame is told this id as the game's referee, and a test that passes it to
// MakeFrame as the own id gets the referee's frame instead of a player's.
const TTID kReferee("rrrrrrrrrrrrrrrrrrr3");
using namespace membertest;

// Shared base of the member and chat tests. A test calls MakeFrame itself, because the own id
// decides whether it runs as player or referee, and then feeds member rows through Members as if a
// list had delivered them.
class FrameTest : public guitest::FrameFixture<>
{
  protected:
    // Hides the fixture's MakeFrame without arguments, hence the qualified call inside. Identity,
    // voice domain and dialer are set before the first member event, since such an event may
    // already lead to a call.
    void MakeFrame(const TTID& own)
    {
        frame_ = FrameFixture::MakeFrame();
        frame_->SetGameIdentity(kGame, own, kReferee);
        frame_->SetVoiceDomain(kDomain);
        auto dialer = std::make_unique<RecordingDialer>();
        // The raw pointer is taken before the move, because ownership goes to the frame. It is
        // good only as long as the frame keeps this dialer.
        dialer_ = dialer.get();
        frame_->SetVoiceDialer(std::move(dialer));
    }
    void TearDown() override
    {
        // A test that never made a frame has nothing to unlink. Otherwise the frame gets empty
        // links before the fixture takes it down.
        if (frame_)
            frame_->SetGameLinks(AppGameLinks());
        FrameFixture::TearDown();
    }

    // Builds the event a list would send and hands it straight to the frame, without the event
    // loop. An added row comes only as the new row, a deleted one only as the old row. A change
    // passes the same row as both, so the previous values can't be read from the event.
    void Members(int kind, const Member& m)
    {
        const NetMsg row = RowOf(m);
        NetListEvent event(kind, EVT_NET_LIST_ITEM, kind == NetListEventDeleted ? nullptr : &row,
                           kind == NetListEventAdded ? nullptr : &row);
        frame_->OnListLoginUpdate(event);
    }
    wxMenu& PlayersMenu() { return *AppFrameTestAccess::PlayersMenu(*frame_); }
    // The lock is held until the found pointer has been compared, as it points into the shared
    // player rows.
    bool HasPanelRow(const TTID& id)
    {
        std::unique_lock<std::mutex> lock = frame_->LockPlayers();
        return frame_->FindPlayer(id) != nullptr;
    }
    // Returns a copy, made while the lock is still held, so the caller never touches the shared
    // row. An unknown id gives a default entry; use HasPanelRow to tell whether the row exists.
    PlayerEntry PanelRow(const TTID& id)
    {
        std::unique_lock<std::mutex> lock = frame_->LockPlayers();
        const PlayerEntry* row = frame_->FindPlayer(id);
        return row ? *row : PlayerEntry();
    }

    AppFrame* frame_ = nullptr;
    // Not owned: the frame holds the dialer. Tests use it to read the recorded calls and to make
    // the next one fail.
    RecordingDialer* dialer_ = nullptr;
};

using MembersTest = FrameTest;

TEST_F(MembersTest, MemberEventsDriveMenuPanelAndCalls)
{
    MakeFrame(kOwn);
    // The steps and their checks on the calls are shared code. They reach this frame only through
    // the first lambda, which delivers an event, the recording dialer, and the last lambda, which
    // reads the calls the frame holds.
    membertest::WalkMemberCallSteps([this](int kind, const Member& m) { Members(kind, m); },
                                    *dialer_, [this] { return frame_->GetVoiceCalls().GetAll(); });

    EXPECT_EQ(wxColour(0x10, 0x20, 0x30, 255), frame_->GetOwnColour());
    // Menu ids in insert order; the first entry of a member is the one that
    // changes, and only the own entry is enabled for a player.
    struct Entry
    {
        int id;
        const char* label;
        bool enabled;
    } entries[] = {
        {6565, "Grim (P-m)", true},    {6566, "Lia the Bold (P-a)", false},
        {6567, "Goblin (P-a)", false}, {6568, "Zed (P-z)", false},
        {6569, "Bo (P-b)", false},     {6570, "Lia (P-a)", false},
    };
    for (const Entry& e : entries) {
        const wxMenuItem* item = PlayersMenu().FindItem(e.id);
        ASSERT_NE(nullptr, item) << e.id;
        EXPECT_EQ(e.label, item->GetItemLabelText()) << e.id;
        EXPECT_EQ(e.enabled, item->IsEnabled()) << e.id;
    }
    EXPECT_EQ(nullptr, PlayersMenu().FindItem(6571));
    // Six menu entries but five rows: Lia has two entries, 6566 and 6570, while the panel keeps
    // one row for her id.
    EXPECT_EQ(5u, AppFrameTestAccess::PlayersPanel(*frame_)->GetPlayerCount());
    EXPECT_EQ(wxString("Lia"), PanelRow(kLower).characterName);
    EXPECT_EQ(TTID_NONE, PanelRow(kLower).tokenId) << "a row without a token id clears it";
    // Stops the test here if the evaluator is missing, since the next check dereferences it.
    ASSERT_NE(nullptr, frame_->GetCharParser(kLower));
    EXPECT_EQ(wxString("Lia the Bold"),
              frame_->GetCharParser(kLower)->GetTextVariable("character_name", ""))
        << "the evaluator of the first insert stays and follows the changes";
    // An empty id stands for the own player, so both lookups must end at the same evaluator.
    EXPECT_EQ(frame_->GetCharParser(kOwn), frame_->GetCharParser(TTID()));
    AppPanelChat& chat = *AppFrameTestAccess::ChatPanel(*frame_);
    EXPECT_EQ(0, chat.GetRecipientUpdates()) << "the refill waits for the end of the burst";
    EXPECT_TRUE(guitest::WaitUntil([&] { return chat.GetRecipientUpdates() > 0; }, 5000));
    // Runs the event loop a little longer, so that a second refill still waiting would be counted
    // by the next check.
    guitest::PumpFor(20);
    EXPECT_EQ(1, chat.GetRecipientUpdates())
        << "the inserts and changes of one burst refill the recipients once";
}

// Sends 100000 inserts, 100000 changes and 10000 deletes without letting the event loop run in
// between, then expects the recipients to have been refilled once for the lot.
TEST_F(MembersTest, ASnapshotOfAHundredThousandRowsFillsThePanelAndTheRecipientsOnce)
{
    MakeFrame(kOwn);
    const guitest::ScopedExpectLogErrors menuIsFull;  // beyond its 101 entries
    constexpr int kRows = 100000;
    std::vector<TTID> ids;
    ids.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        // One letter, 19 digits and the terminator make 21 characters. Row 5 becomes "m", eighteen
        // zeros and "5", a full id of 20 characters.
        char text[21];
        std::snprintf(text, sizeof text, "m%019d", i);
        ids.emplace_back(text);
        // Every third row starts as absent and every seventh is an NPC. The second pass makes all
        // of them present but leaves the NPCs as they are.
        Members(NetListEventAdded, {ids.back(), i % 3 != 0, i % 7 == 0, "Member"});
    }
    // Every row changes once and a tenth go, as a second snapshot would.
    for (int i = 0; i < kRows; ++i)
        Members(NetListEventChanged, {ids[size_t(i)], true, i % 7 == 0, "Changed"});
    // Rows 0, 10, 20 and so on go, which leaves 90000. Hence row 0 must be missing below, while
    // rows 1 and 99999 must still be there with their changed name.
    for (int i = 0; i < kRows; i += 10)
        Members(NetListEventDeleted, {ids[size_t(i)]});
    AppPanelPlayers& panel = *AppFrameTestAccess::PlayersPanel(*frame_);
    EXPECT_EQ(size_t(kRows - kRows / 10), panel.GetPlayerCount());
    EXPECT_FALSE(HasPanelRow(ids[0]));
    EXPECT_EQ(wxString("Changed"), PanelRow(ids[1]).characterName);
    EXPECT_EQ(wxString("Changed"), PanelRow(ids[kRows - 1]).characterName);

    AppPanelChat& chat = *AppFrameTestAccess::ChatPanel(*frame_);
    // The long limit is for the work queued by so many rows; the wait ends as soon as the first
    // refill is seen.
    ASSERT_TRUE(guitest::WaitUntil([&] { return chat.GetRecipientUpdates() > 0; }, 60000));
    EXPECT_EQ(1, chat.GetRecipientUpdates());
    // Everyone, then the first 100 present players that are no NPCs.
    wxChoice& recipients = *chat.GetRecipients();
    // After the deletes 77143 rows are present and no NPCs, so the 101 entries come from the limit
    // and not from a lack of players.
    ASSERT_EQ(101u, recipients.GetCount());
    EXPECT_EQ(wxString("Everyone"), recipients.GetString(0));
    EXPECT_EQ(wxString("Changed"), recipients.GetString(100));
}

TEST_F(MembersTest, AFailedCallIsTriedAgainOnTheNextChange)
{
    MakeFrame(kOwn);
    // The recorder counts attempts: the failed call appears in its list, yet the frame must not
    // keep it as a running call.
    dialer_->failNext = true;
    // The string behind c_str() is a temporary that lives until the end of this statement. That is
    // long enough here because Members builds and delivers the row before it returns.
    Members(NetListEventAdded, {kLower, true, false, "Lia", AddressOf(kLower).c_str()});
    EXPECT_EQ(1u, dialer_->calls.size());
    EXPECT_TRUE(frame_->GetVoiceCalls().GetAll().empty());
    // The values are the same as in the insert, so the second attempt comes from the missing call
    // and not from a new address.
    Members(NetListEventChanged, {kLower, true, false, "Lia", AddressOf(kLower).c_str()});
    EXPECT_EQ(2u, dialer_->calls.size());
    EXPECT_EQ(100, frame_->GetVoiceCalls().Find(kLower));
}

TEST_F(MembersTest, TheRefereeMayOpenEverySheetAndTheMenuStopsAt101Entries)
{
    MakeFrame(kReferee);
    // Only the file names are compared, as the folder depends on where the program runs. The empty
    // id means the own sheet, which for the referee is a different one from a player's.
    EXPECT_EQ("dd5e-referee.xml", wxFileName(frame_->GetDefaultCharSheet(TTID())).GetFullName());
    EXPECT_EQ("dd5e-generic.xml", wxFileName(frame_->GetDefaultCharSheet(kLower)).GetFullName());
    guitest::ScopedExpectLogErrors full;  // the 102nd member is logged
    for (int n = 0; n < 102; ++n) {
        char id[32];
        // Three letters and 17 digits give an id of 20 characters again, different for each of the
        // 102 members.
        std::snprintf(id, sizeof id, "npc%017d", n);
        Members(NetListEventAdded, {TTID(id), true, true, "Orc"});
    }
    // 6565 to 6665 inclusive are 101 ids. For a player only the own entry is enabled; here each
    // one must be.
    for (int id = 6565; id <= 6665; ++id) {
        const wxMenuItem* item = PlayersMenu().FindItem(id);
        ASSERT_NE(nullptr, item) << id;
        EXPECT_TRUE(item->IsEnabled()) << id;
    }
    // Counting by label over the whole menu would also find a 102nd entry that had been added
    // under some other id.
    int orcs = 0;
    for (const wxMenuItem* item : PlayersMenu().GetMenuItems())
        orcs += item->GetItemLabelText() == "Orc (P-n)";
    EXPECT_EQ(101, orcs) << "the 102nd member gets no entry";
    EXPECT_EQ("Add Pet", PlayersMenu().FindItem(ID_ADD_PET)->GetItemLabelText())
        << "6666 stays the other command's";
    // The limit is the menu's alone: the panel takes the last member too.
    EXPECT_EQ(102u, AppFrameTestAccess::PlayersPanel(*frame_)->GetPlayerCount());
}

// The chat of a player (Grim) among Lia and the referee (Rita).
class ChatTest : public FrameTest
{
  protected:
    // Needs a running broker at the test address. The three members come first so that chat lines
    // can show their names. The send handler is bound on the application and does not skip the
    // event, so the row ends in sent_ instead of going on to other handlers.
    void StartChat(const TTID& own)
    {
        MakeFrame(own);
        Members(NetListEventAdded, {kOwn, true, false, "Grim"});
        Members(NetListEventAdded, {kLower, true, false, "Lia"});
        Members(NetListEventAdded, {kReferee, true, false, "Rita"});
        cms::ConnectionFactory factory(TestBrokerUrl());
        connection_ = factory.createConnection();
        connection_->start();
        game_.SetConnection(connection_.get());
        AppGameLinks links;
        links.chat = game_.CreateSenderEvt(frame_, "TEST.MembersChatTest.SERVICE.CHAT", false);
        frame_->SetGameLinks(links);
        wxTheApp->Bind(EVT_NET_DELAYED_SEND, &ChatTest::OnSend, this);
    }
    void TearDown() override
    {
        // Without a connection StartChat did not get far enough to have anything to undo. The
        // order matters: the frame gives up its links before DeleteAll runs, and the connection is
        // closed after that.
        if (connection_) {
            wxTheApp->Unbind(EVT_NET_DELAYED_SEND, &ChatTest::OnSend, this);
            frame_->SetGameLinks(AppGameLinks());
            game_.DeleteAll();
            connection_->close();
        }
        FrameTest::TearDown();
    }
    // Held back from the broker: the test reads what would go out.
    void OnSend(NetListEventDelayedSend& event) { sent_.push_back(*event.GetMsg()); }
    // The rows a typed line sends; a marker line after it shows that all
    // of them have been queued.
    std::vector<NetMsg> Typed(const wxString& line)
    {
        // Rows of an earlier line, its marker included, must go first, or the wait below could end
        // at once on the old marker.
        sent_.clear();
        frame_->ChatCommand(line);
        frame_->ChatCommand("marker");
        EXPECT_TRUE(guitest::WaitUntil(
            [&] { return !sent_.empty() && sent_.back().getValueText("MESSAGE", "") == "marker"; },
            5000));
        // Leaves out the marker, so an empty result means that the line itself sent nothing. If
        // nothing came at all, subtracting 0 keeps the range valid and the failed wait has already
        // been reported.
        std::vector<NetMsg> rows(sent_.begin(), sent_.end() - (sent_.empty() ? 0 : 1));
        return rows;
    }
    // Passes the row as the new one for a change and a delete as well. If the frame took either
    // for an insert, it would have a text to keep and the entry count would show it.
    void Arrives(const NetMsg& row, int kind = NetListEventAdded)
    {
        NetListEvent event(kind, EVT_NET_LIST_ITEM, &row,
                           kind == NetListEventAdded ? nullptr : &row);
        frame_->OnListChatUpdate(event);
    }
    // Needs at least one kept entry, as the index is the count less one.
    wxString LastLine()
    {
        return frame_->FormatChatMessage(frame_->GetChatEntryCount() - 1, false);
    }

    // Members are destroyed in reverse order, so this outlives connection_. That is why TearDown
    // calls DeleteAll on it while the connection still exists.
    NetServer game_;
    std::unique_ptr<cms::Connection> connection_;
    std::vector<NetMsg> sent_;
};

// Builds a row as a typed line would have it, with content code 2. An empty addressee makes it a
// line for everyone, an empty sender one that shows no name.
NetMsg Line(const TTID& from, const TTID& to, const char* message)
{
    ChatSend line;
    line.sender = from;
    line.addressee = to;
    line.message = message;
    line.content = 2;
    return BuildChatRow(line);
}

TEST_F(ChatTest, KeptEntriesTheirHtmlAndOneRefreshForABurst)
{
    StartChat(kOwn);
    Arrives(Line(kLower, TTID(), "hello"));
    Arrives(Line(kLower, kOwn, "psst"));
    Arrives(Line(kLower, kReferee, "not for Grim"));
    Arrives(Line(kOwn, kLower, "mine"));
    Arrives(Line(kLower, TTID(), "changed"), NetListEventChanged);
    Arrives(Line(kLower, TTID(), "deleted"), NetListEventDeleted);
    for (int n = 0; n < 40; ++n)
        Arrives(Line(TTID(), TTID(), "burst"));
    // 43 is "hello", "psst" and "mine" plus the 40 burst lines. The whisper between two others,
    // the change and the delete add nothing, so the first burst line has index 3.
    ASSERT_EQ(43u, frame_->GetChatEntryCount());
    EXPECT_EQ("<b>Lia</b>: hello", frame_->FormatChatMessage(0, false));
    EXPECT_EQ("<i><b>Lia</b> (to <b>Grim</b>): psst</i>", frame_->FormatChatMessage(1, false));
    EXPECT_EQ("<i><b>Grim</b> (to <b>Lia</b>): mine</i>", frame_->FormatChatMessage(2, false));
    EXPECT_EQ("burst", frame_->FormatChatMessage(3, false));

    AppPanelChat& panel = *AppFrameTestAccess::ChatPanel(*frame_);
    ASSERT_TRUE(guitest::WaitUntil([&] { return panel.GetRefreshCount() > 0; }, 3000));
    // Leaves time for a second refresh to happen, without which the count of one would prove
    // little.
    guitest::PumpFor(250);
    EXPECT_EQ(1, panel.GetRefreshCount()) << "rows arriving together refresh once";
    EXPECT_EQ(43u, panel.GetShownCount());
}

TEST_F(ChatTest, TypedLinesAndRollsOfAPlayer)
{
    StartChat(kOwn);
    {
        // The blanks at both ends go and the markup is escaped, so typed tags show as text in the
        // chat's HTML.
        const std::vector<NetMsg> rows = Typed("  <b>x</b> & co ");
        ASSERT_EQ(1u, rows.size());
        EXPECT_EQ("&lt;b&gt;x&lt;/b&gt; &amp; co", rows[0].getValueText("MESSAGE", ""));
        EXPECT_EQ(kOwn.str(), rows[0].getValueText("FROM_ID", ""));
        EXPECT_FALSE(rows[0].hasField("TO_ID"));
        EXPECT_EQ("2", rows[0].getValueText("CONTENT_CODE", ""));
    }
    {
        // No blank follows the command: "/gm" is recognised as a prefix and the rest of the line
        // is the message.
        const std::vector<NetMsg> rows = Typed("/gmhello");
        ASSERT_EQ(1u, rows.size());
        EXPECT_EQ("hello", rows[0].getValueText("MESSAGE", ""));
        EXPECT_EQ(kReferee.str(), rows[0].getValueText("TO_ID", ""));
    }
    {
        ttSrand(7);
        const std::vector<NetMsg> rows = Typed("/r 1d20");
        ASSERT_EQ(1u, rows.size());
        const NetMsg& roll = rows[0];
        const std::string dice = roll.getValueText("DICE_ROLLS", "");
        ASSERT_EQ(0u, dice.rfind("20,", 0)) << dice;
        // Cuts off the leading "20," and one closing character: from 6 characters it takes the 2
        // that start at position 3. The expected message is built from this value, so the check
        // holds whatever the die shows.
        const std::string value = dice.substr(3, dice.size() - 4);
        EXPECT_EQ("Grim has rolled <b>" + value + "</b> (1d20)", roll.getValueText("MESSAGE", ""));
        EXPECT_EQ("1", roll.getValueText("CONTENT_CODE", ""));
        EXPECT_EQ(kOwn.str(), roll.getValueText("FROM_ID", ""));
        EXPECT_FALSE(roll.hasField("TO_ID"));
        // OnSend caught the row, so the test delivers it itself to see how the roller's own frame
        // displays it.
        Arrives(roll);
        // The two blanks are right: "Grim" is taken off the front of the message, and the blank
        // that followed it joins the one after the colon.
        EXPECT_EQ(wxString("<b>Grim</b>:  has rolled <b>" + value + "</b> (1d20)"), LastLine())
            << "the roller's name shows once";
    }
    {
        const size_t before = frame_->GetChatEntryCount();
        EXPECT_TRUE(Typed("/r 1d20+").empty()) << "a failed roll sends nothing";
        ASSERT_EQ(before + 1, frame_->GetChatEntryCount());
        EXPECT_EQ(10, frame_->GetChatEntry(before).content) << "its error is a local line";
    }
    {
        const size_t before = frame_->GetChatEntryCount();
        // Each bad number of sides returns 0 and adds one local line, which makes the two entries
        // counted below.
        EXPECT_EQ(0, frame_->Roll1d(0));
        EXPECT_EQ(0, frame_->Roll1d(-3));
        EXPECT_EQ(before + 2, frame_->GetChatEntryCount()) << "no die without sides";
        for (int n = 0; n < 50; ++n) {
            const int value = frame_->Roll1d(6);
            ASSERT_TRUE(value >= 1 && value <= 6) << value;
        }
    }
    {
        // Stays the last block, because the own row is gone from here on and the rolls above need
        // it for the roller's name.
        AppFrameTestAccess::PlayersPanel(*frame_)->RemovePlayer(kOwn);
        const size_t before = frame_->GetChatEntryCount();
        EXPECT_TRUE(Typed("/r 2d6").empty());
        ASSERT_EQ(before + 1, frame_->GetChatEntryCount())
            << "a roll without an own row shows only here";
        EXPECT_TRUE(frame_->GetChatEntry(before).message.StartsWith("You have rolled <b>"));
    }
}

TEST_F(ChatTest, TheRefereesRollsFollowTheVisibilitySetting)
{
    StartChat(kReferee);
    AppOptions& options = wxGetApp().GetConfig().Options();
    // The options belong to the application and outlast this test, so the old value is put back at
    // the end.
    const int saved = options.gmAttackDiceVisibility;
    struct Case
    {
        int visibility;
        // Per row sent: FROM_ID ("-" none), TO_ID ("-" none), has dice.
        std::vector<std::string> rows;
    } cases[] = {
        {1, {"R - dice"}},
        {0, {"- R dice"}},
        {2, {"R - none", "- R dice"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.visibility);
        options.gmAttackDiceVisibility = c.visibility;
        std::vector<std::string> got;
        for (const NetMsg& row : Typed("/r 1d8")) {
            // Shortens the referee's id to "R" and leaves any other id whole, so a wrong sender or
            // addressee can be read in the failure text.
            auto who = [&](const char* field) {
                const std::string id = row.getValueText(field, "-");
                return id == kReferee.str() ? std::string("R") : id;
            };
            got.push_back(who("FROM_ID") + " " + who("TO_ID") + " " +
                          (row.hasField("DICE_ROLLS") ? "dice" : "none"));
        }
        EXPECT_EQ(c.rows, got);
    }
    options.gmAttackDiceVisibility = 2;
    const std::vector<NetMsg> rows = Typed("/r 1d8");
    // Restored before the ASSERT, which would leave the function on failure and skip anything
    // after it.
    options.gmAttackDiceVisibility = saved;
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ("Rita has rolled 1d8", rows[0].getValueText("MESSAGE", ""))
        << "players see only that the referee rolled";
}

TEST_F(ChatTest, EachKindOfSheetActionPostsItsRowAsTheSettingsHaveIt)
{
    StartChat(kReferee);
    AppOptions& options = wxGetApp().GetConfig().Options();
    const int savedAttack = options.gmAttackDiceVisibility;
    const int savedDamage = options.gmDamageDiceVisibility;
    // The two settings differ so that a row shows which one it followed: attacks go out openly
    // under the referee's id, damage goes to the referee alone without a sender.
    options.gmAttackDiceVisibility = 1;
    options.gmDamageDiceVisibility = 0;
    ttAttackListItem sword;
    sword.Name = "Sword";
    sword.AttackBonus = "2";
    sword.Damage = "1d6";
    sword.CriticalDamage = "2d6";
    sword.DamageType = "Slashing";
    struct Case
    {
        wxEventType type;
        // CONTENT_CODE FROM_ID TO_ID ("-" none), then the message's start.
        std::string row;
    } cases[] = {
        {EVT_CHARSHEET_ATTACK, "5 R - Rita rolled <b>"},
        {EVT_CHARSHEET_ATTACK_ADVANTAGE, "6 R - Rita rolled ("},
        {EVT_CHARSHEET_ATTACK_DISADVANTAGE, "7 R - Rita rolled ("},
        {EVT_CHARSHEET_DAMAGE, "8 - R Rita rolled <b>"},
        {EVT_CHARSHEET_CRITICAL_DAMAGE, "9 - R Rita rolled <b>"},
        {EVT_CHARSHEET_ACTION, "1 - R checked"},
        {EVT_CHARSHEET_ACTION_ADVANTAGE, "1 - R checked"},
        {EVT_CHARSHEET_ACTION_DISADVANTAGE, "1 - R checked"},
    };
    for (const Case& c : cases) {
        // The wait below ends as soon as sent_ holds a row, so one left from the previous case
        // would be taken for this one.
        sent_.clear();
        // As a sheet queues it: on a window below the frame.
        auto* event = new CharSheetActionEvent(sword, TTID(), TTID(), c.type);
        event->PlayerId = kReferee;
        // The text that the three plain actions post. The attack and damage cases carry it too,
        // but their expected rows start with the roll.
        event->Action = "?\"checked\";";
        // The queue takes ownership of the event. It is sent to the chat panel, so the row appears
        // only if the event travels up to the frame.
        wxQueueEvent(AppFrameTestAccess::ChatPanel(*frame_), event);
        ASSERT_TRUE(guitest::WaitUntil([&] { return !sent_.empty(); }, 5000)) << c.row;
        const NetMsg& row = sent_[0];
        auto who = [&](const char* field) {
            const std::string id = row.getValueText(field, "-");
            return id == kReferee.str() ? std::string("R") : id;
        };
        const std::string got = row.getValueText("CONTENT_CODE", "") + " " + who("FROM_ID") + " " +
                                who("TO_ID") + " " + row.getValueText("MESSAGE", "");
        // Only the start is compared, as the rolled numbers that follow vary.
        EXPECT_EQ(c.row, got.substr(0, c.row.size()));
    }
    options.gmAttackDiceVisibility = savedAttack;
    options.gmDamageDiceVisibility = savedDamage;
}

}  // namespace
