// The table's panels on their own: the chat rows' HTML (dice, icons, the
// line's markup cut down to the program's own, the damage menu's amounts),
// the players panel (initiative keys, sorting, the tick's dots and voice
// levels, what a double click does), the dice roller's layout and its
// remembered expressions, and the file-share bar of a record. The panels
// stand in frames that play the main frame's part.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/filesys.h>
#include <wx/frame.h>

#include "DurodIve/campaign/FileShareEvent.h"
#include "DurodIve/campaign/FileShareItem.h"
#include "DurodIve/charsheet/CharSheetActionEvent.h"
#include "DurodIve/panels/AppPanelChat.h"
#include "DurodIve/panels/AppPanelDiceRoll.h"
#include "DurodIve/panels/AppPanelFileShare.h"
#include "DurodIve/panels/AppPanelPlayers.h"
#include "DurodIve/panels/ChatListBox.h"
#include "DurodIve/panels/ChatRowHtml.h"
#include "DurodIve/panels/PlayerList.h"
#include "GuiTestSupport.h"
#include "TokenDragTestFrame.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/ttAttackListItem.h"

namespace {

using tokendragtest::DragHostFrame;

// Ids in these tests are 20 characters long. Links with a shorter one, such as "token:short", are
// used below as examples that must be refused.
const TTID kOwn("PlayerPlayerPlayer01");
const TTID kOther("OtherOtherOtherOthr2");
const TTID kToken("TokenTokenTokenToken");

// Lets the tests compare the toolkit's strings with plain literals, and makes a failed comparison
// readable in the log.
std::string Utf8(const wxString& text)
{
    return text.utf8_string();
}

// ---- chat rows -----------------------------------------------------------

TEST(ChatRows, DiceRollsSkipPiecesThatAreNotTwoNumbers)
{
    using Rolls = std::vector<std::pair<int32_t, int32_t>>;
    // The semicolon at the end leaves an empty piece behind, which must not count as a roll.
    EXPECT_EQ((Rolls{{20, 15}, {6, 3}}), ParseDiceRolls("20,15;6,3;"));
    // A bad piece drops out alone; the roll after it is still read.
    EXPECT_EQ((Rolls{{20, 15}, {6, 3}}), ParseDiceRolls("20,15;junk;6,3"));
    EXPECT_EQ(Rolls{}, ParseDiceRolls("not dice"));
    EXPECT_EQ(Rolls{}, ParseDiceRolls(""));
    // There is no picture of a seven-sided die, so 7 falls back to the two-sided one, while 100
    // and 20 keep their own.
    EXPECT_EQ(2, DiePictureSides(7));
    EXPECT_EQ(100, DiePictureSides(100));
    EXPECT_EQ(20, DiePictureSides(20));
    // The name joins colour, sides and number: 255, 0, 128 is ff0080 in hexadecimal, the 7 sides
    // become 2, and 5 is the number rolled.
    EXPECT_EQ("ff0080die-2-5.bmp",
              Utf8(DiePictureName(DieColourText(wxColour(255, 0, 128)), DiePictureSides(7), 5)));
}

TEST(ChatRows, AssemblyHasATableCellForEachPartPresent)
{
    // A message alone is returned as it is, without a table around it.
    EXPECT_EQ("M", Utf8(AssembleChatRow("M", "", "")));
    // The cells stand in a fixed order: icon, message, dice. The two cases below each leave one
    // out and expect no empty cell in its place.
    EXPECT_EQ("<table><tr valign=CENTER><td>I</td><td>M</td><td align=CENTER>D</td></tr></table>",
              Utf8(AssembleChatRow("M", "I", "D")));
    EXPECT_EQ("<table><tr valign=CENTER><td>I</td><td>M</td></tr></table>",
              Utf8(AssembleChatRow("M", "I", "")));
    EXPECT_EQ("<table><tr valign=CENTER><td>M</td><td align=CENTER>D</td></tr></table>",
              Utf8(AssembleChatRow("M", "", "D")));
}

TEST(ChatRows, IconsFollowTheRowAndTheRights)
{
    ttAttackListItem withDamage;
    withDamage.Name = "Sword";
    withDamage.Damage = "1d8";
    ttAttackListItem noDamage;
    noDamage.Name = "Shove";

    ChatEntry attack;
    attack.attack = 17;
    attack.content = 5;
    attack.extra = withDamage.ToText();
    // The checks below switch off one right at a time: the first governs the attack icon, the
    // second the damage icon.
    ChatIconRights may{true, true};
    // The whole HTML is compared once, to fix the link and the picture's size; the variants after
    // it look for the picture's name alone.
    EXPECT_EQ(
        "<a href=\"attack:\"><img src=\"memory:target-32.png\" width=\"32\" "
        "height=\"32\"></a>",
        Utf8(ChatIconHtml(attack, may)));
    attack.content = CHAT_CONTENT_ATTACK_DISADVANTAGE;
    EXPECT_NE(std::string::npos,
              Utf8(ChatIconHtml(attack, may)).find("target-disadvantage-32.png"));
    // The picture still follows the content, here advantage, although the attack has no damage to
    // roll.
    attack.extra = noDamage.ToText();
    attack.content = CHAT_CONTENT_ATTACK_ADVANTAGE;
    EXPECT_EQ("<img src=\"memory:target-advantage-32.png\" width=\"32\" height=\"32\">",
              Utf8(ChatIconHtml(attack, may)))
        << "no damage text: no link";
    // Without the right the icon goes altogether, not just its link.
    EXPECT_EQ("", Utf8(ChatIconHtml(attack, ChatIconRights{false, true})));

    ChatEntry damage;
    damage.damage = 9;
    damage.content = CHAT_CONTENT_DAMAGE_ICON;
    // The token hit and the amount both end up in the link, as "damage:<token id>/9", which is all
    // that a click has to go on.
    damage.destTokenId = kToken;
    EXPECT_EQ(
        "<a href=\"damage:TokenTokenTokenToken/9\"><img src=\"memory:blooddrop-32.png\" "
        "width=\"32\" height=\"32\"></a>",
        Utf8(ChatIconHtml(damage, may)));
    damage.content = CHAT_CONTENT_DAMAGE_ICON_2;
    EXPECT_NE(std::string::npos, Utf8(ChatIconHtml(damage, may)).find("bloodsplat-32.png"));
    EXPECT_EQ("", Utf8(ChatIconHtml(damage, ChatIconRights{true, false})))
        << "a player who may not act for the token's owner sees no icon";
}

TEST(ChatRows, OnlyTheProgramsOwnMarkupStaysMarkup)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    // The first five lines come back unchanged: the tags, spell links and token links the program
    // writes itself. Damage and attack links, pictures, tables and a link with a short id turn
    // into visible text. A link left open is closed at the end, and entities already in the line,
    // such as &amp; and &#38;, are not escaped a second time.
    const Case cases[] = {
        {"<b>Grim</b>:  has rolled <b>7</b> (1d8)", "<b>Grim</b>:  has rolled <b>7</b> (1d8)"},
        {"<i><b>A</b> (to <b>B</b>): hi</i>", "<i><b>A</b> (to <b>B</b>): hi</i>"},
        {"<b><font color=\"red\">20 [Critical Hit]</font></b>",
         "<b><font color=\"red\">20 [Critical Hit]</font></b>"},
        {"casts <a href=\"spell:SpellSpellSpellSpel1\">Light</a>",
         "casts <a href=\"spell:SpellSpellSpellSpel1\">Light</a>"},
        {"hits <a href=\"token:TokenTokenTokenToken\">Orc</a>",
         "hits <a href=\"token:TokenTokenTokenToken\">Orc</a>"},
        {"<a href=\"damage:TokenTokenTokenToken/50\">click</a>",
         "&lt;a href=\"damage:TokenTokenTokenToken/50\"&gt;click&lt;/a&gt;"},
        {"<a href=\"attack:\">x</a>", "&lt;a href=\"attack:\"&gt;x&lt;/a&gt;"},
        {"<img src=\"file:///etc/passwd\">", "&lt;img src=\"file:///etc/passwd\"&gt;"},
        {"<a href=\"token:short\">x</a>", "&lt;a href=\"token:short\"&gt;x&lt;/a&gt;"},
        {"open <a href=\"spell:SpellSpellSpellSpel1\">never closed",
         "open <a href=\"spell:SpellSpellSpellSpel1\">never closed</a>"},
        {"a < b & c > d &amp; &#38;", "a &lt; b &amp; c &gt; d &amp; &#38;"},
        {"<table><tr><td>x</td></tr></table>",
         "&lt;table&gt;&lt;tr&gt;&lt;td&gt;x&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.out, Utf8(SanitizeChatHtml(wxString::FromUTF8(c.in)))) << c.in;
}

TEST(ChatRows, DamageMenuAmountsLabelsAndNotice)
{
    struct Case
    {
        int32_t damage;
        int32_t full, half, quarter, twice;
    };
    // Halves and quarters round down, so 9 gives 4 and 2, but they do not go below 1: a quarter of
    // 3 is 1, and even damage 0 gives 1 for both. Full and double damage have no such minimum and
    // stay 0.
    for (const Case& c :
         {Case{3, 3, 1, 1, 6}, Case{4, 4, 2, 1, 8}, Case{9, 9, 4, 2, 18}, Case{0, 0, 1, 1, 0}}) {
        // Adds the damage to each failure message, since the four checks look alike for every
        // case.
        SCOPED_TRACE(c.damage);
        EXPECT_EQ(c.full, DamageAmount(kDamageFullId, c.damage));
        EXPECT_EQ(c.half, DamageAmount(kDamageHalfId, c.damage));
        EXPECT_EQ(c.quarter, DamageAmount(kDamageQuarterId, c.damage));
        EXPECT_EQ(c.twice, DamageAmount(kDamageDoubleId, c.damage));
    }
    // The amount is padded to four characters, so 4 and 18 line up on their last digit in the
    // menu.
    EXPECT_EQ("   4  (Half Damage", Utf8(DamageMenuLabel(kDamageHalfId, 9)));
    EXPECT_EQ("  18  (Double Damage)", Utf8(DamageMenuLabel(kDamageDoubleId, 9)));
    // One point reads "hp", other amounts "hps". The second notice also shows that a token's name
    // is escaped before it goes into the HTML.
    EXPECT_EQ("Subtracted 1 hp of 3 damage from <a href=\"token:TokenTokenTokenToken\">Orc</a>",
              Utf8(DamageNotice(1, 3, kToken, "Orc")));
    EXPECT_EQ(
        "Subtracted 2 hps of 4 damage from <a href=\"token:TokenTokenTokenToken\">"
        "&lt;Orc&gt;</a>",
        Utf8(DamageNotice(2, 4, kToken, "<Orc>")));

    TTID token;
    int32_t damage = 0;
    // The amount after the slash comes out as a number, the part before it as the token's id.
    EXPECT_TRUE(ChatDamageLink("damage:TokenTokenTokenToken/12", token, damage));
    EXPECT_EQ(kToken, token);
    EXPECT_EQ(12, damage);
    // Refused because "Token" is too short to be an id, although the amount is readable.
    EXPECT_FALSE(ChatDamageLink("damage:Token/12", token, damage));
    EXPECT_FALSE(ChatLinkId("Spell:SpellSpellSpellSpel1", "spell:", token)) << "case matters";
}

TEST(ChatRows, TheKeptDieOfACriticalTest)
{
    ttAttackListItem attack;
    // A range of 2 covers the two highest numbers of the die, 19 and 20. The second argument picks
    // the die that counts: 0 for a plain roll, -1 for the lower of two, 1 for the higher.
    attack.CriticalRange = 2;
    EXPECT_TRUE(attack.IsCriticalHit({19}, 0));
    EXPECT_FALSE(attack.IsCriticalHit({18}, 0));
    EXPECT_FALSE(attack.IsCriticalHit({20, 3}, -1)) << "disadvantage keeps the lower";
    EXPECT_TRUE(attack.IsCriticalHit({3, 20}, 1));
    EXPECT_TRUE(attack.IsCriticalHit({20}, -1)) << "one die: the first";
    // With no dice there is nothing to judge, so the answer is no rather than a read past the end.
    EXPECT_FALSE(attack.IsCriticalHit({}, 0));
    // A range of 0 covers no number, so not even a 20 is critical.
    attack.CriticalRange = 0;
    EXPECT_FALSE(attack.IsCriticalHit({20}, 0));
}

// ---- the chat list -------------------------------------------------------

// The main frame's part for the chat list: entries, members' colours, one
// token, and what the list sends.
class ChatHostFrame : public wxFrame, public ChatHost
{
  public:
    ChatHostFrame() : wxFrame(nullptr, wxID_ANY, "Chat", wxPoint(0, 0), wxSize(500, 400)) {}
    size_t GetChatEntryCount() const override { return entries.size(); }
    // at() throws on a wrong index, so a row asked for beyond the entries fails the test instead
    // of reading foreign memory.
    const ChatEntry& GetChatEntry(size_t index) const override { return entries.at(index); }
    // The flag is ignored and the stored text handed out as it is, which lets the tests write the
    // expected row by hand.
    wxString FormatChatMessage(size_t index, bool) override { return entries.at(index).message; }
    bool GetMemberColour(const TTID& playerId, wxColour& colour) override
    {
        auto it = colours.find(playerId);
        // An unknown member leaves colour as it was; the answer false is what makes the list fall
        // back to white.
        if (it == colours.end())
            return false;
        colour = it->second;
        return true;
    }
    // The referee controls every token, anyone else just their own; the tests switch referee to
    // change the rights in the middle of a run.
    bool CanControl(const TTID& owner) const override { return referee || owner == kOwn; }
    bool FindChatToken(const TTID& tokenId, ChatTokenInfo& info) override
    {
        // There is one token at most, kToken, and none until a test fills in the optional.
        if (!token || tokenId != kToken)
            return false;
        info = *token;
        return true;
    }
    void SetHover(const TTID&, const wxColour&) override {}
    bool CentreOnToken(const TTID& tokenId) override
    {
        centred.push_back(tokenId);
        return true;
    }
    bool DisplaySpellEntry(const TTID& id) override
    {
        spells.push_back(id);
        return true;
    }
    void ChatCommand(const wxString& text) override { typed.push_back(Utf8(text)); }
    void SendObjectUpdate(const NetMsg& update) override { updates.push_back(update); }
    void SendChatNotice(const wxString& message) override { notices.push_back(Utf8(message)); }

    std::vector<ChatEntry> entries;
    std::map<TTID, wxColour> colours;
    std::optional<ChatTokenInfo> token;
    bool referee = false;
    std::vector<TTID> centred;
    std::vector<TTID> spells;
    std::vector<std::string> typed;
    std::vector<NetMsg> updates;
    std::vector<std::string> notices;
};

// Gives each test a new frame with a chat panel in it. The damage menu is replaced by a function
// that notes the title and labels and then chooses the command in answer, so that a click on a
// link runs to its end without a user.
class ChatListTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The panel and the list are child windows of the frame, so the plain pointers need no
        // deletion of their own; destroying the frame takes them along.
        frame = new ChatHostFrame;
        panel = new AppPanelChat(frame, *frame, nullptr, wxID_ANY);
        list = panel->GetList();
        // The menu is answered with its command at once.
        list->SetMenuPopup([this](wxWindow& window, wxMenu& menu) {
            menuTitle = Utf8(menu.GetTitle());
            for (const wxMenuItem* item : menu.GetMenuItems())
                if (item->GetId() >= kDamageFullId && item->GetId() <= kDamageDoubleId)
                    menuLabels.push_back(Utf8(item->GetItemLabelText()));
            // An answer of 0 stands for a menu closed without a choice: labels are noted but no
            // command is sent.
            if (answer) {
                wxCommandEvent command(wxEVT_MENU, answer);
                command.SetEventObject(&window);
                // Handled before the popup function returns, so what the choice sends can be
                // checked straight after ClickLink.
                window.GetEventHandler()->ProcessEvent(command);
            }
        });
        frame->Show();
    }
    // Windows are destroyed through the toolkit instead of with delete, since events for them may
    // still be waiting.
    void TearDown() override { frame->Destroy(); }

    ChatEntry DamageRow(int32_t damage)
    {
        ChatEntry row;
        row.content = CHAT_CONTENT_DAMAGE_ICON;
        row.fromId = kOwn;
        row.destTokenId = kToken;
        row.damage = damage;
        // The text says 9 whatever the damage is; the amount in the link comes from the damage
        // field.
        row.message = "<b>Grim</b>: 9 damage";
        return row;
    }

    ChatHostFrame* frame = nullptr;
    AppPanelChat* panel = nullptr;
    ChatListBox* list = nullptr;
    int answer = 0;
    std::string menuTitle;
    std::vector<std::string> menuLabels;
};

TEST_F(ChatListTest, DiceAreDrawnInTheRollersColourIntoTheMemoryFileSystem)
{
    ChatEntry roll;
    roll.content = 1;
    roll.fromId = kOther;
    roll.message = "<b>Lia</b>: has rolled <b>18</b>";
    // The second roll has seven sides on purpose, so its picture below is the two-sided one,
    // "die-2-3".
    roll.diceRolls = "20,15;7,3;";
    frame->entries.push_back(roll);
    // 200, 16, 32 is c81020 in hexadecimal, the colour part of the picture names expected below.
    frame->colours[kOther] = wxColour(200, 16, 32);
    panel->ShowEntries(1);
    EXPECT_EQ(1u, list->GetItemCount());
    const std::string html = Utf8(list->RowHtml(0));
    EXPECT_EQ(
        "<table><tr valign=CENTER><td><b>Lia</b>: has rolled <b>18</b></td><td "
        "align=CENTER><img src=\"memory:c81020die-20-15.bmp\" width=\"32\" height=\"32\">"
        "<img src=\"memory:c81020die-2-3.bmp\" width=\"32\" height=\"32\"></td></tr></table>",
        html);
    wxFileSystem files;
    // Opened by name as the list's HTML would do it, so a name that differs from the stored
    // picture is noticed. The opened file belongs to the caller.
    std::unique_ptr<wxFSFile> picture(files.OpenFile("memory:c81020die-20-15.bmp"));
    ASSERT_TRUE(picture) << "the picture the row names is in the memory file system";
    wxImage image(*picture->GetStream(), wxBITMAP_TYPE_BMP);
    EXPECT_EQ(wxSize(32, 32), image.GetSize());

    // A roller not in the players list gets white numbers.
    frame->entries[0].fromId = TTID("NobodyNobodyNobodyNo");
    // The roller is no longer among the members' colours, hence ffffff in the name.
    EXPECT_NE(std::string::npos, Utf8(list->RowHtml(0)).find("memory:ffffffdie-20-15.bmp"));
}

TEST_F(ChatListTest, HalfDamageTakesHitPointsOffTheTokenAndTellsEveryone)
{
    frame->entries.push_back(DamageRow(9));
    // The token has 3 hit points, fewer than the 4 that half of 9 takes away.
    frame->token = ChatTokenInfo{kOwn, "Orc", 3, true};
    panel->ShowEntries(1);
    EXPECT_NE(std::string::npos, Utf8(list->RowHtml(0)).find("damage:TokenTokenTokenToken/9"));
    answer = kDamageHalfId;
    list->ClickLink(0, "damage:TokenTokenTokenToken/9");
    EXPECT_EQ("Damage on Orc", menuTitle);
    EXPECT_EQ((std::vector<std::string>{"   9  (Full Damage)", "   4  (Half Damage",
                                        "   2  (Quarter Damage)", "  18  (Double Damage)"}),
              menuLabels);
    // A single update is expected, and it carries the new total of hit points, not the amount
    // taken off.
    ASSERT_EQ(1u, frame->updates.size());
    int32_t hitPoints = 0;
    EXPECT_EQ(NETMSG_OK, frame->updates[0].getI32("HITPOINTS_CURRENT", hitPoints));
    EXPECT_EQ(3 - 4, hitPoints) << "hit points may become negative";
    const char* object = nullptr;
    EXPECT_EQ(NETMSG_OK, frame->updates[0].getString("OBJECT_ID", object));
    EXPECT_EQ(kToken, TTID(object));
    // The notice names both the amount chosen in the menu and the full damage of the row.
    EXPECT_EQ(
        (std::vector<std::string>{
            "Subtracted 4 hps of 9 damage from <a href=\"token:TokenTokenTokenToken\">Orc</a>"}),
        frame->notices);
}

TEST_F(ChatListTest, DamageLinksDoNothingUnlessTheRowsBuilderWroteThem)
{
    // A line of another player carrying its own damage anchor.
    ChatEntry forged;
    forged.content = 1;
    forged.fromId = kOther;
    // Looks just like the link of a real damage row, but it sits in the message of an ordinary
    // line.
    forged.message = "<a href=\"damage:TokenTokenTokenToken/50\">free loot</a>";
    frame->entries.push_back(forged);
    frame->token = ChatTokenInfo{kOther, "Orc", 30, true};
    // The referee may act for every token, so missing rights cannot be the reason that nothing
    // happens here.
    frame->referee = true;
    panel->ShowEntries(1);
    EXPECT_EQ(std::string::npos, Utf8(list->RowHtml(0)).find("<a href=\"damage:"))
        << "shown as text";
    // A choice is prepared so that a menu, if it did open, would send an update and be noticed.
    answer = kDamageDoubleId;
    list->ClickLink(0, "damage:TokenTokenTokenToken/50");
    // The replaced menu function stores the title, so an empty one means that no menu was opened.
    EXPECT_TRUE(menuTitle.empty());
    EXPECT_TRUE(frame->updates.empty());

    // A real damage row for a token of another player: a player who is not
    // the referee gets no icon and no menu.
    frame->entries.push_back(DamageRow(5));
    // The token still belongs to kOther, so without the referee's rights the local player cannot
    // control it.
    frame->referee = false;
    panel->ShowEntries(2);
    EXPECT_EQ(std::string::npos, Utf8(list->RowHtml(1)).find("damage:"));
    list->ClickLink(1, "damage:TokenTokenTokenToken/5");
    EXPECT_TRUE(frame->updates.empty());
    // The referee may.
    frame->referee = true;
    list->ClickLink(1, "damage:TokenTokenTokenToken/5");
    ASSERT_EQ(1u, frame->updates.size());
    int32_t hitPoints = 0;
    EXPECT_EQ(NETMSG_OK, frame->updates[0].getI32("HITPOINTS_CURRENT", hitPoints));
    // The prepared answer is still double damage: 2 x 5 = 10 off the 30 hit points.
    EXPECT_EQ(30 - 10, hitPoints);
}

TEST_F(ChatListTest, TheAttackIconRollsDamageJudgedOnTheAttacksOwnD20)
{
    std::vector<std::string> raised;
    // Both kinds of damage event go to one recorder, which notes the kind, whether the event came
    // from a chat row, and the player.
    for (const wxEventTypeTag<CharSheetActionEvent>& type :
         {EVT_CHARSHEET_DAMAGE, EVT_CHARSHEET_CRITICAL_DAMAGE})
        frame->Bind(type, [&](CharSheetActionEvent& event) {
            raised.push_back(
                std::string(event.GetEventType() == EVT_CHARSHEET_DAMAGE ? "damage" : "critical") +
                (event.FromChatRow ? " from the row" : "") + " by " + event.PlayerId.str());
        });
    ttAttackListItem attack;
    attack.AttackId = TTID("Sword000000000000001");
    attack.Name = "Sword";
    // The bonus is a die itself, so each evaluation of the attack leaves two rolls in the row:
    // first the d4, then the d20.
    attack.AttackBonus = "1d4";
    attack.Damage = "1d8";
    // Content 5 is a single evaluation, 6 keeps the higher d20 of two and 7 the lower. So 3 and 20
    // are critical under 6 but not under 7, where both must be 20. The d4 often shows its highest
    // number, 4, to make sure that it is not taken for the d20, and a 19 is not critical with the
    // attack's default range.
    struct Case
    {
        int32_t content;
        const char* dice;  // the bonus's d4 before the d20 of each evaluation
        const char* raised;
    } cases[] = {
        {5, "4,4;20,20;", "critical"},           {5, "4,3;20,19;", "damage"},
        {6, "4,4;20,3;4,1;20,20;", "critical"},  {7, "4,4;20,20;4,1;20,3;", "damage"},
        {7, "4,4;20,20;4,1;20,20;", "critical"},
    };
    for (const Case& c : cases) {
        ChatEntry row;
        row.content = c.content;
        row.fromId = kOwn;
        row.playerId = kOwn;
        row.attack = 12;
        row.diceRolls = c.dice;
        // The row carries the whole attack as text, which is where the click finds the damage to
        // roll.
        row.extra = attack.ToText();
        row.message = "Grim rolled for Sword attack";
        frame->entries = {row};
        panel->ShowEntries(1);
        raised.clear();
        list->ClickLink(0, "attack:");
        // The event need not have arrived when ClickLink returns, so the test waits for it. The
        // assertion also guards raised[0] below against an empty list.
        ASSERT_TRUE(guitest::WaitUntil([&] { return !raised.empty(); }, 5000)) << c.dice;
        EXPECT_EQ(std::string(c.raised) + " from the row by " + kOwn.str(), raised[0]) << c.dice;
    }
}

TEST_F(ChatListTest, SpellAndTokenLinksAndTheEntryBox)
{
    ChatEntry line;
    line.content = 1;
    line.message = "x";
    frame->entries.push_back(line);
    panel->ShowEntries(1);
    list->ClickLink(0, "spell:SpellSpellSpellSpel1");
    list->ClickLink(0, "token:TokenTokenTokenToken");
    // Its id is too short, so it must leave no trace: the list of centred tokens below has one
    // entry, from the link before.
    list->ClickLink(0, "token:short");
    EXPECT_EQ(std::vector<TTID>{TTID("SpellSpellSpellSpel1")}, frame->spells);
    EXPECT_EQ(std::vector<TTID>{kToken}, frame->centred);

    panel->GetChatEntry()->SetValue("/roll 3d6+2");
    // Stands for the Enter key; it carries the entry box's id and object so that the panel's
    // handler takes it as coming from the box.
    wxCommandEvent enter(wxEVT_TEXT_ENTER, AppPanelChat::kChatEntryId);
    enter.SetEventObject(panel->GetChatEntry());
    panel->GetChatEntry()->GetEventHandler()->ProcessEvent(enter);
    EXPECT_EQ(std::vector<std::string>{"/roll 3d6+2"}, frame->typed);
    // The box is emptied once the line has been handed on, ready for the next one.
    EXPECT_TRUE(panel->GetChatEntry()->GetValue().empty());
}

// ---- the players panel ---------------------------------------------------

PlayerEntry Member(const TTID& id, const char* character, uint32_t colour)
{
    PlayerEntry row;
    row.playerId = id;
    row.characterName = character;
    row.playerName = "someone";
    row.active = true;
    // Written as 0x00BBGGRR, so 0x0000FF is red.
    row.colour = colour;
    // Audio gives the row its voice part at the right end. The conference slot keeps its default,
    // which means no call until a test sets one.
    row.hasAudio = true;
    return row;
}

TEST(PlayerRows, InitiativeKeysVoiceLevelsAndRowParts)
{
    EXPECT_FLOAT_EQ(12.0003f, PlayerInitiativeKey("12", 3));
    EXPECT_FLOAT_EQ(12.0f, PlayerInitiativeKey("12", std::nullopt));
    EXPECT_FLOAT_EQ(12.0f, PlayerInitiativeKey("12", 0)) << "an absent secondary reads 0";
    EXPECT_FLOAT_EQ(0.5f, PlayerInitiativeKey("0.5", 3)) << "no tie-break below 1";
    // An empty value reads as 0, and at 0 the secondary value is not added.
    EXPECT_FLOAT_EQ(0.0f, PlayerInitiativeKey("", 3));

    EXPECT_EQ(0, PlayerVoiceLevel(0));
    // 1 / 255 x 6 + 1 is 1.02 and gives 1, 128 gives 4.01 and so 4, and 255 gives 7, which is held
    // at 6.
    EXPECT_EQ(1, PlayerVoiceLevel(1));
    EXPECT_EQ(4, PlayerVoiceLevel(128));
    EXPECT_EQ(6, PlayerVoiceLevel(255));

    // With rows 30 high the swatch takes x from 0 to 30 and the token 31 to 60. The voice part is
    // the square at the right end, from about 240 - 30 = 210, so 215 lies inside it.
    const int h = 30, w = 240;
    EXPECT_EQ(PlayerRowPart::Swatch, PlayerRowPartAt(0, h, w, true));
    EXPECT_EQ(PlayerRowPart::Swatch, PlayerRowPartAt(30, h, w, true));
    EXPECT_EQ(PlayerRowPart::Token, PlayerRowPartAt(31, h, w, true));
    EXPECT_EQ(PlayerRowPart::Token, PlayerRowPartAt(60, h, w, true));
    EXPECT_EQ(PlayerRowPart::Names, PlayerRowPartAt(61, h, w, true));
    EXPECT_EQ(PlayerRowPart::Voice, PlayerRowPartAt(215, h, w, true));
    EXPECT_EQ(PlayerRowPart::Names, PlayerRowPartAt(215, h, w, false))
        << "without audio the voice square is part of the names";
}

// Puts a players panel into a frame that plays the host. The tests fill the frame's values,
// signals and choices, and read back what the panel asked of it: initiative checks, member
// updates, mutes and centred tokens.
class PlayersPanelTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        frame = new DragHostFrame;
        // Decides which row counts as the user's own, and so what a double click may change.
        frame->player = kOwn;
        panel = new AppPanelPlayers(frame, *frame, nullptr);
        frame->SetSize(300, 300);
        frame->Show();
    }
    void TearDown() override { frame->Destroy(); }

    // The characters' names in the order of the rows, so that a sort can be checked in one
    // comparison.
    std::vector<std::string> Order()
    {
        std::vector<std::string> names;
        for (const PlayerEntry& row : panel->GetPlayers())
            names.push_back(Utf8(row.characterName));
        return names;
    }

    DragHostFrame* frame = nullptr;
    AppPanelPlayers* panel = nullptr;
};

TEST_F(PlayersPanelTest, InitiativeValuesSetKeysThatSortAndMarkTheTurn)
{
    // Set before the members are added, because a new row takes its initiative from the data
    // dictionary at that moment. Keys are the owner's id, a slash and the variable's name.
    frame->values[kOther.str() + "/initiative"] = "7";
    panel->AddPlayer(Member(kOwn, "Grim", 0x0000FF));
    panel->AddPlayer(Member(kOther, "Lia", 0x00FF00));
    EXPECT_EQ(2u, panel->GetList()->GetItemCount());
    EXPECT_FLOAT_EQ(7.0f, panel->GetPlayers()[1].initiativeKey) << "the integer initiative";

    // The game's setting names the variable that breaks ties, here "dex", and each member's own
    // value of it is the secondary: 12 with 3 gives 12.0003.
    frame->values[TTID_GAME.str() + "/initiative_secondary"] = "dex";
    frame->values[kOwn.str() + "/dex"] = "3";
    panel->OnDataDictionaryValue(kOwn, "initiative", "12");
    // Another variable, and next an initiative for someone who is no member: neither may change a
    // key or ask for a check, so one check is recorded in all.
    panel->OnDataDictionaryValue(kOwn, "strength", "99");
    panel->OnDataDictionaryValue(TTID("NobodyNobodyNobodyNo"), "initiative", "5");
    EXPECT_FLOAT_EQ(12.0003f, panel->GetPlayers()[0].initiativeKey);
    EXPECT_EQ(std::vector<std::string>{"Players Initiative Changed"}, frame->initiativeChecks);

    // True sorts upwards, 7 before 12.0003; false sorts downwards.
    panel->SortByInitiative(true);
    EXPECT_EQ((std::vector<std::string>{"Lia", "Grim"}), Order());
    panel->SortByInitiative(false);
    EXPECT_EQ((std::vector<std::string>{"Grim", "Lia"}), Order());

    // An update keeps the key; the turn follows the marker.
    PlayerEntry renamed = Member(kOther, "Lia the Bold", 0x00FF00);
    // The new entry comes without an initiative, yet the row has to hold on to its 7.
    panel->UpdatePlayer(renamed);
    EXPECT_FLOAT_EQ(7.0f, panel->GetPlayers()[1].initiativeKey);
    // The row is found by its key, so the marker 7 picks the second row and leaves the first
    // unmarked.
    panel->MarkTurn(7.0f, false);
    EXPECT_FALSE(panel->GetPlayers()[0].currentTurn);
    EXPECT_TRUE(panel->GetPlayers()[1].currentTurn);
    // With true as the second argument the mark is taken away again.
    panel->MarkTurn(0, true);
    EXPECT_FALSE(panel->GetPlayers()[1].currentTurn);

    panel->AddPlayer(Member(TTID("ThirdThirdThirdThird"), "Vex", 0xFF0000));
    panel->RemovePlayer(kOwn);
    // Removing an unknown id must leave the rows alone.
    panel->RemovePlayer(TTID("NobodyNobodyNobodyNo"));
    EXPECT_EQ((std::vector<std::string>{"Lia the Bold", "Vex"}), Order());
    EXPECT_EQ(2u, panel->GetList()->GetItemCount());
}

TEST_F(PlayersPanelTest, TheTickMovesTheDotsAndReadsTheVoiceLevels)
{
    PlayerEntry own = Member(kOwn, "Grim", 0x0000FF);
    PlayerEntry other = Member(kOther, "Lia", 0x00FF00);
    // The slot ties the member to a voice call; the third member has none and must stay at level 0
    // whatever the signals are.
    other.conferenceSlot = 3;
    PlayerEntry silent = Member(TTID("ThirdThirdThirdThird"), "Vex", 0xFF0000);
    panel->AddPlayer(own);
    panel->AddPlayer(other);
    panel->AddPlayer(silent);
    // Slot 0 is what the own microphone sends: 255 gives level 6. Slot 3 brings 40, and 40 / 255 x
    // 6 + 1 = 1.94 gives 1.
    frame->signals = {{0, 255}, {3, 40}};
    PlayerList& list = *panel->GetList();
    list.Tick();
    // The count is read instead of assumed to be 1, so the expected shades hold however many ticks
    // there have been.
    const uint32_t n = list.GetTickCount();
    // Each dot is one step of eight behind the dot to its left: after one tick the shades are 96,
    // 64 and 32, and after 7 x 32 = 224 a dot starts again at 0.
    EXPECT_EQ((std::array<int, 3>{int((n + 2) % 8) * 32, int((n + 1) % 8) * 32, int(n % 8) * 32}),
              list.GetDotShades());
    std::vector<int32_t> levels;
    for (const PlayerEntry& row : panel->GetPlayers())
        levels.push_back(row.voiceLevel);
    EXPECT_EQ((std::vector<int32_t>{6, 1, 0}), levels) << "own transmit, a call's slot, no call";

    // Chosen so that a reading would show: these signals would give levels 0, 6 and 0.
    frame->signals = {{0, 0}, {3, 255}};
    frame->noAudio = true;
    list.Tick();
    levels.clear();
    for (const PlayerEntry& row : panel->GetPlayers())
        levels.push_back(row.voiceLevel);
    EXPECT_EQ((std::vector<int32_t>{6, 1, 0}), levels) << "with no-audio the levels stay";
    // The tick itself still counts, so the waiting dots move on without audio.
    EXPECT_NE(n, list.GetTickCount());
}

TEST_F(PlayersPanelTest, DoubleClicksByPartOfTheRow)
{
    panel->AddPlayer(Member(kOwn, "Grim", 0x0000FF));
    PlayerEntry other = Member(kOther, "Lia", 0x00FF00);
    other.tokenId = kToken;
    panel->AddPlayer(other);
    PlayerList& list = *panel->GetList();
    std::vector<wxColour> offered;
    // Replaces the dialog, which would wait for a user; it notes the colour it was offered and
    // answers with a fixed one.
    list.SetColourChooser([&](wxWindow*, wxColour current) -> std::optional<wxColour> {
        offered.push_back(current);
        return wxColour(10, 20, 30);
    });
    const int h = list.GetRowHeight();

    list.ActOnRow(0, 1);  // own swatch
    ASSERT_EQ(1u, frame->memberUpdates.size());
    uint32_t colour = 0;
    EXPECT_EQ(NETMSG_OK, frame->memberUpdates[0].getU32("COLOUR", colour));
    // Red is in the low byte, then green, then blue: 10, 20, 30 make 0x1E140A.
    EXPECT_EQ(10u + 20u * 256u + 30u * 65536u, colour);
    EXPECT_EQ(wxColour(255, 0, 0), offered.at(0)) << "COLOUR 0x00BBGGRR: red in the low byte";

    list.ActOnRow(1, 1);  // another member's swatch, not the referee
    EXPECT_EQ(1u, frame->memberUpdates.size());
    // The chooser is not even opened for a row the user may not change, so the first offer is
    // still the only one.
    EXPECT_EQ(1u, offered.size());

    // Past the two squares of height h, so the point lies in the names.
    list.ActOnRow(1, 2 * h + 5);  // names: find the token
    EXPECT_EQ(std::vector<TTID>{kToken}, frame->centred);

    // Two pixels from the right edge, well inside the voice square of a row with audio. The first
    // double click turns the mute on.
    list.ActOnRow(0, list.GetClientSize().GetWidth() - 2);  // voice: mute
    EXPECT_EQ(std::vector<bool>{true}, frame->mutes);

    frame->chosenPicture = TTID("ImageImageImageImage");
    // The second square, between h and 2 h.
    list.ActOnRow(0, h + 5);  // token square: the picture chooser
    // The colour was the first update, so the picture must be the second; the clicks in between
    // sent none.
    ASSERT_EQ(2u, frame->memberUpdates.size());
    const char* image = nullptr;
    EXPECT_EQ(NETMSG_OK, frame->memberUpdates[1].getString("TOKEN_IMAGE_ID", image));
    EXPECT_EQ("ImageImageImageImage", std::string(image));
    EXPECT_FALSE(frame->memberUpdates[1].hasField("TOKEN_ID")) << "the own row has no token";
}

// ---- the dice roller -----------------------------------------------------

class DiceHostFrame : public wxFrame, public DiceRollHost
{
  public:
    DiceHostFrame() : wxFrame(nullptr, wxID_ANY, "Dice") {}
    void ClearCharParser() override { ++clears; }
    bool ChatDiceRoll(const wxString& expression, const TTID&) override
    {
        rolled.push_back(Utf8(expression));
        // Any expression with "bad" in it counts as one that could not be rolled.
        return expression.find("bad") == wxString::npos;
    }
    // The die shows what the test has set, which makes the coin predictable.
    int Roll1d(int) override { return die; }
    std::optional<wxString> OwnPlayerName() override { return name; }
    void SendPlainChat(const wxString& message) override { lines.push_back(Utf8(message)); }

    int clears = 0;
    int die = 1;
    std::optional<wxString> name = wxString("Ann");
    std::vector<std::string> rolled;
    std::vector<std::string> lines;
};

TEST(DiceRoller, ButtonsFlowInRowsOfWholeButtons)
{
    // Buttons are 40 pixels square. A list 79 wide has room for one in a row, so each goes below
    // the last. At 159 there are three and the button of index 3 opens the second row; one pixel
    // more lets it stay, at x = 120.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(wxPoint(0, 40 * i), DieButtonPlace(i, 79)) << i;
    EXPECT_EQ(wxPoint(80, 0), DieButtonPlace(2, 159));
    EXPECT_EQ(wxPoint(0, 40), DieButtonPlace(3, 159));
    EXPECT_EQ(wxPoint(120, 0), DieButtonPlace(3, 160));
    EXPECT_EQ(wxPoint(0, 40), DieButtonPlace(4, 160));
}

TEST(DiceRoller, ButtonsRollAndTheBoxRemembersWhatRolled)
{
    auto* frame = new DiceHostFrame;
    auto* panel = new AppPanelDiceRoll(frame, *frame, nullptr);
    frame->Show();
    // Button 6 is the d20. Button 0 is the coin, where a 1 means heads and a 2 tails, and it
    // writes a chat line instead of rolling an expression.
    panel->RollButton(6);
    EXPECT_EQ(std::vector<std::string>{"d20"}, frame->rolled);
    panel->RollButton(0);
    frame->die = 2;
    panel->RollButton(0);
    EXPECT_EQ((std::vector<std::string>{"Ann has flipped a coin: <b>heads</b>",
                                        "Ann has flipped a coin: <b>tails</b>"}),
              frame->lines);
    // The coin's line starts with the player's name, so without one nothing is sent.
    frame->name.reset();
    panel->RollButton(0);
    EXPECT_EQ(2u, frame->lines.size()) << "no coin without an own players row";

    wxComboBox& box = *panel->GetExpressionBox();
    panel->RollExpression("3d6+2");
    // Differs from the first in case alone, so the box must not list it a second time.
    panel->RollExpression("3D6+2");
    box.SetValue("bad(");
    panel->RollExpression("bad(");
    // One entry after three expressions: the repeated one is known already and the failed one is
    // not remembered.
    EXPECT_EQ(1u, box.GetCount());
    EXPECT_EQ("3d6+2", Utf8(box.GetString(0)));
    EXPECT_EQ("bad(", Utf8(box.GetValue())) << "a failed expression stays for correction";
    // Four button presses, the three coins included, and three expressions: each clears the parser
    // once.
    EXPECT_EQ(7, frame->clears);
    frame->Destroy();
}

// ---- the file-share panel ------------------------------------------------

FileShareItem Record(const TTID& source, uint32_t size)
{
    FileShareItem item;
    item.sourceId = source;
    item.resourceId = TTID("ResourceResourceRes1");
    item.label = "map.png";
    item.size = size;
    return item;
}

TEST(FileShareBars, PercentAndCellsByOwnerAndBlocks)
{
    // Blocks are 32768 bytes, so 40000 bytes need a second, partly filled one.
    FileShareItem own = Record(kOwn, 40000);  // two blocks
    own.serverBlocks = {{0, 0}, {1, 0}};
    FileShareBar bar = MakeFileShareBar(own, kOwn);
    EXPECT_TRUE(bar.own);
    EXPECT_FLOAT_EQ(100.0f, bar.percent);
    EXPECT_EQ((std::vector<bool>{true, true}), bar.cells);
    EXPECT_EQ(wxColour(32, 32, 150), FileShareFill(true, true));
    EXPECT_EQ(wxColour(32, 32, 200), FileShareOutline(true, true));
    EXPECT_EQ(wxColour(16, 65, 16), FileShareFill(false, false));
    EXPECT_EQ(wxColour(16, 80, 16), FileShareOutline(false, false));

    // A foreign resource complete on the server, nothing received here.
    FileShareItem foreign = own;
    // The percentage counts the blocks on the server, while the cells of a foreign resource show
    // what has arrived here. That is why 100 percent goes with two empty cells.
    foreign.sourceId = kOther;
    bar = MakeFileShareBar(foreign, kOwn);
    EXPECT_FLOAT_EQ(100.0f, bar.percent);
    EXPECT_EQ((std::vector<bool>{false, false}), bar.cells);
    foreign.receivedBlocks = {{1, 0}};
    EXPECT_EQ((std::vector<bool>{false, true}), MakeFileShareBar(foreign, kOwn).cells);

    // A size of 0 has no blocks; the percentage must come out as 0 instead of a division by zero.
    bar = MakeFileShareBar(Record(kOther, 0), kOwn);
    EXPECT_FLOAT_EQ(0.0f, bar.percent);
    EXPECT_TRUE(bar.cells.empty());
    // 0x200000 bytes are 64 blocks, and from this size on they are drawn in fewer cells, here 16.
    // One byte less still makes 64 blocks, each with a cell of its own.
    EXPECT_EQ(16u, MakeFileShareBar(Record(kOther, 0x200000), kOwn).cells.size());
    EXPECT_EQ(64u, MakeFileShareBar(Record(kOther, 0x200000 - 1), kOwn).cells.size());

    // Exactly two blocks, one of them on the server, hence the 50 percent below.
    FileShareItem half = Record(kOther, 65536);
    half.serverBlocks = {{0, 0}};
    EXPECT_EQ("map.png:ResourceResourceRes1=OtherOtherOtherOthr2  50%",
              Utf8(FileShareText(half, MakeFileShareBar(half, kOwn).percent)));
    EXPECT_EQ(
        "ID: \tResourceResourceRes1\nFile: \tmap.png\nType: 0/0\nSize: \t65536\n"
        "Blocks: \t2\n  Server Has: \t1\n  We Have: \t0\nBlock Size: \t32768\n"
        "Uploader: \tLia\n",
        Utf8(FileShareInformation(half, kOwn, wxString("Lia"))));
    // For an own resource the uploader is given as "Me!", without need of a member's name.
    EXPECT_NE(std::string::npos, Utf8(FileShareInformation(own, kOwn, std::nullopt)).find("Me!"));
}

// The main frame's part for the file-share list: one record, and what a
// reload asks.
class FileShareHostFrame : public wxFrame, public FileShareHost
{
  public:
    FileShareHostFrame() : wxFrame(nullptr, wxID_ANY, "Files") {}
    const FileShareItem* GetShareRecord(const TTID& id) override
    {
        auto it = records.find(id);
        return it == records.end() ? nullptr : &it->second;
    }
    const TTID& GetPlayerId() const override { return kOwn; }
    // Knows no names, so the information text has to fall back on the uploader's id.
    std::optional<wxString> MemberName(const TTID&) override { return std::nullopt; }
    bool HasResource(const TTID&) override { return stored; }
    void RefreshUpload(const TTID& id) override { refreshed.push_back(id); }
    void RequeueDownload(const TTID& id) override { queued.push_back(id); }

    std::map<TTID, FileShareItem> records;
    bool stored = true;
    std::vector<TTID> refreshed;
    std::vector<TTID> queued;
};

TEST(FileShareList, RowsComeOnceAndReloadAsksByOwnerAndStore)
{
    auto* frame = new FileShareHostFrame;
    // Plays the source of the share events. They carry just an id; the list fetches the record
    // itself from the frame.
    wxEvtHandler notifications;
    auto* panel = new AppPanelFileShare(frame, *frame, notifications);
    FileShareList& list = *panel->GetList();
    const TTID own("OwnOwnOwnOwnOwnOwn01"), foreign("ForeignForeignForei1");
    frame->records[own] = Record(kOwn, 1000);
    frame->records[foreign] = Record(kOther, 1000);
    FileShareEvent first(EVT_FILESHARE_UPDATED, own);
    notifications.ProcessEvent(first);
    // The same id again under another event type: the row exists, so none is added.
    FileShareEvent again(EVT_FILESHARE_PIECE_SENT, own);
    notifications.ProcessEvent(again);
    // A received piece is enough to bring in a new row, and it goes below the first.
    FileShareEvent other(EVT_FILESHARE_PIECE_RECEIVED, foreign);
    notifications.ProcessEvent(other);
    EXPECT_EQ((std::vector<TTID>{own, foreign}), list.GetIds());
    EXPECT_EQ(2u, list.GetItemCount());

    list.ReloadItem();  // no selection
    EXPECT_TRUE(frame->refreshed.empty() && frame->queued.empty());
    list.SetSelection(0);
    list.ReloadItem();
    EXPECT_EQ(std::vector<TTID>{own}, frame->refreshed) << "an own resource in the store";
    // With the resource gone from the store even an own one is queued for download, as the foreign
    // one is after it; the list of refreshed uploads is left behind.
    frame->stored = false;
    list.ReloadItem();
    list.SetSelection(1);
    list.ReloadItem();
    EXPECT_EQ((std::vector<TTID>{own, foreign}), frame->queued);

    std::string shown;
    // Catches the text in place of a message box, which would stop the test until someone closed
    // it.
    list.SetInformationBox([&](wxWindow&, const wxString& text) { shown = Utf8(text); });
    list.ShowInformation();
    EXPECT_NE(std::string::npos, shown.find("Uploader: \tOtherOtherOtherOthr2\n"));
    // The panel goes before the notifications' source it is bound to.
    panel->Destroy();
    frame->Destroy();
}

}  // namespace
