// The chat commands against recording queues, members and a list replica:
// what each typed line sends or shows (errors included), a roll's line and
// dice, the referee's dice visibility, the voice call details and one die.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/log.h>

#include "DurodIve/rules/PickListStore.h"
#include "DurodIve/session/ChatCommands.h"
#include "DurodIve/session/ChatLog.h"
#include "DurodIve/session/GameMembers.h"
#include "DurodIve/session/tests/RecordingMembersView.h"
#include "DurodIve/session/tests/RecordingSenders.h"
#include "DurodIve/session/tests/ReplicaLink.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/ttText.h"

namespace {

const TTID kOwn("Player00000000000001");
const TTID kOther("Player00000000000002");
const TTID kReferee("Referee0000000000009");

// Stands in for the window behind the commands: it counts the notices of kept local lines and
// answers a voice call with made-up details, so a test can compare both without a real call.
class RecordingCommandsView : public ChatCommandsView
{
  public:
    void LocalLineKept() override { ++kept; }
    std::optional<std::vector<wxString>> CallDetails(int32_t callId) override
    {
        // Call 7 is the call without details. VoiceDetailsAreNoticesPerCall adds one with this
        // number to reach the fallback line; another number gets two lines.
        if (callId == 7)
            return std::nullopt;
        return std::vector<wxString>{wxString::Format("Call %d", callId), "media active"};
    }
    int kept = 0;
};

// One chat row as a line of text: code, sender, addressee, message and dice.
std::string Describe(const NetMsg& row)
{
    // Starts at -1, which no expected line here uses, so a row without a readable code fails the
    // comparison instead of passing for another kind of line.
    int32_t code = -1;
    (void)row.getI32("CONTENT_CODE", code);
    // A missing field shows as the absent marker that Text returns, so the expected strings also
    // pin down which fields a row must not have.
    return std::to_string(code) + " " + Text(row, "FROM_ID") + " -> " + Text(row, "TO_ID") + " [" +
           Text(row, "MESSAGE") + "] " + Text(row, "DICE_ROLLS");
}

class ChatCommandsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The objects below are built before SetUp runs, and tests change the identity again
        // later. They must therefore read it when a command runs and not copy it when they are
        // constructed.
        identity_.player = kOwn;
        identity_.referee = kReferee;
        // With everyone as recipient a typed line carries no TO_ID, which is why the expected rows
        // show an absent addressee.
        identity_.chatRecipient = TTID_EVERYONE;
        Join(kOwn, "Grim");
        Join(kOther, "Lia");
        Join(kReferee, "Keeper");
    }
    void Join(const TTID& id, const char* character)
    {
        NetMsg row;
        row.addString("PLAYER_ID", id.str());
        row.addBool("ACTIVE", true);
        // The player name is built from the first letter of the id: both players become P-P and
        // the referee P-R. The voice test expects P-P for the other player.
        row.addString("PLAYER_NAME", "P-" + id.str().substr(0, 1));
        row.addString("CHARACTER_NAME", character);
        // Joining goes through the list event, so the member and the evaluator that GetCharParser
        // returns are there before the first command runs.
        members_.OnListRow(NetListEventAdded, &row, nullptr);
    }
    // Play the referee, who has the own player's evaluator and row.
    void BecomeReferee() { identity_.referee = kOwn; }
    std::vector<std::string> Sent() const
    {
        std::vector<std::string> rows;
        // The recorder keeps what was sent earlier in the test, so a test that wants only the
        // latest rows has to reset senders_ first.
        for (const NetMsg& row : senders_.On(GameQueue::Chat))
            rows.push_back(Describe(row));
        return rows;
    }
    std::vector<std::string> Local() const
    {
        std::vector<std::string> lines;
        // Local lines read as code and text, for example 10 and an error message, in the order
        // they were kept.
        for (size_t i = 0; i < chat_.Count(); ++i)
            lines.push_back(std::to_string(chat_.Entry(i).content) + " " +
                            ttToUtf8(chat_.Entry(i).message));
        return lines;
    }
    // The text form of an expression, as the roll line quotes it.
    std::string TextForm(const char* expression)
    {
        // Asks the own player's evaluator and escapes the result, so the expected roll lines do
        // not depend on how the evaluator writes out an expression.
        return ttToUtf8(EscapeChatText(members_.GetCharParser(kOwn)->EvaluateText(expression)));
    }

    // The order of these fields matters: the later ones are constructed from the earlier ones, and
    // commands_, which uses most of them, comes last and is destroyed first.
    RecordingSenders senders_;
    GameIdentity identity_;
    RecordingView view_;
    PickListStore pickLists_;
    GameMembers members_{view_, pickLists_, identity_};
    ChatLog chat_{senders_, identity_};
    ReplicaLink link_;
    RecordingCommandsView commandsView_;
    ChatCommands commands_{chat_, members_, identity_, view_, link_, commandsView_};
};

TEST_F(ChatCommandsTest, EachTypedLineSendsOrShowsWhatItAsksFor)
{
    NetMsg chatRow;
    chatRow.addString("MESSAGE", "kept in the replica");
    // Gives the list dump a row to go through. The xlist cases then show that a dump neither sends
    // nor shows a chat line, whether the list name is known or not.
    link_.AddRow(GAME_LIST_CHAT, "1", chatRow);
    const std::string own = kOwn.str();
    // One-sided dice make the roll predictable: 2d1+3 is 1 + 1 + 3 = 5, and the dice field has one
    // pair of sides and value per die.
    const std::string roll =
        "1 " + own + " -> <absent> [Grim has rolled <b>5</b> (" + TextForm("2d1+3") + ")] 1,1;1,1;";
    // The typed line is trimmed first, and an empty rest does nothing. The private prefixes need
    // no space after them and keep one that is there, so "/dm hello" sends " hello". The roll
    // prefixes are lower case and need an expression; otherwise the line goes out as plain chat.
    struct Case
    {
        const char* typed;
        std::vector<std::string> sent;
        std::vector<std::string> local;
    } cases[] = {
        {"", {}, {}},
        {"   \t ", {}, {}},
        {"  hello there  ", {"2 " + own + " -> <absent> [hello there] <absent>"}, {}},
        {"a<b & c>", {"2 " + own + " -> <absent> [a&lt;b &amp; c&gt;] <absent>"}, {}},
        {"/gmhello", {"2 " + own + " -> " + kReferee.str() + " [hello] <absent>"}, {}},
        {"/dm hello", {"2 " + own + " -> " + kReferee.str() + " [ hello] <absent>"}, {}},
        {"/R 2d1+3", {"2 " + own + " -> <absent> [/R 2d1+3] <absent>"}, {}},
        {"/roll", {"2 " + own + " -> <absent> [/roll] <absent>"}, {}},
        {"/r", {"2 " + own + " -> <absent> [/r] <absent>"}, {}},
        {"  /r 2d1+3 ", {roll}, {}},
        {"/roll 2d1+3", {roll}, {}},
        {R"(\\xlist chat)", {}, {}},
        {R"(\\xlist nothing)", {}, {}},
        {R"(\\var)", {}, {"10 !Select a character sheet before parsing."}},
        {R"(\\1+2)", {}, {"10 !Select a character sheet before parsing."}},
    };
    for (const Case& c : cases) {
        RecordingSenders fresh;
        // Assigning keeps the senders_ object itself in place, as chat_ was built with it, and
        // only drops the rows of the previous case.
        senders_ = fresh;
        // The chat log is not reset between cases, so the lines and notices from before the
        // command are counted and left out of the comparison.
        const size_t before = chat_.Count();
        const int keptBefore = commandsView_.kept;
        commands_.Run(c.typed, REFEREE_DICE_SHOWN);
        EXPECT_EQ(c.sent, Sent()) << c.typed;
        std::vector<std::string> local = Local();
        local.erase(local.begin(), local.begin() + before);
        EXPECT_EQ(c.local, local) << c.typed;
        // The view must hear of a kept local line exactly once per line, and not at all for a line
        // that is only sent.
        EXPECT_EQ(int(c.local.size()), commandsView_.kept - keptBefore) << c.typed;
    }
}

TEST_F(ChatCommandsTest, LinesGoToTheChosenRecipientAndNowhereWithoutAGame)
{
    identity_.chatRecipient = kOther;
    commands_.Run("psst", REFEREE_DICE_SHOWN);
    ASSERT_EQ(1u, senders_.Sent().size());
    EXPECT_EQ(kOther.str(), Text(senders_.Sent()[0].message, "TO_ID"));
    EXPECT_TRUE(senders_.Sent()[0].delayed);

    // Takes the queues away but leaves the record of what was sent, so the count below stays at
    // the one line from before. Neither the line nor the roll leaves a local entry or an error.
    senders_.RemoveAll();
    commands_.Run("lost", REFEREE_DICE_SHOWN);
    commands_.Run("/r 1d1", REFEREE_DICE_SHOWN);
    EXPECT_EQ(1u, senders_.Sent().size());
    EXPECT_EQ(0u, chat_.Count());
}

TEST_F(ChatCommandsTest, AFailedRollShowsItsErrorToTheRollerAlone)
{
    // The expression ends after the plus sign, so it cannot be evaluated. The error goes into the
    // local log and no row reaches the other players.
    commands_.Run("/r 2d1+", REFEREE_DICE_SHOWN);
    EXPECT_TRUE(Sent().empty());
    ASSERT_EQ(1u, chat_.Count());
    EXPECT_EQ(CHAT_CONTENT_LOCAL, chat_.Entry(0).content);
    // Only checked for being there, as the wording of the error belongs to the evaluator.
    EXPECT_FALSE(chat_.Entry(0).message.empty());
    EXPECT_EQ(1, commandsView_.kept);

    // No evaluator: nothing at all.
    EXPECT_FALSE(commands_.Roll("1d1", TTID("Nobody00000000000000"), REFEREE_DICE_SHOWN));
    // Roll reports false here, and the log still holds just the one entry of the failed roll
    // above: an unknown roller does not even get an error line.
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(1u, chat_.Count());
}

TEST_F(ChatCommandsTest, EachRollCarriesOnlyItsOwnDiceAndTheRollersName)
{
    // One die, then two, then one again: dice left over from an earlier roll would show up as
    // extra pairs in the second or third row.
    commands_.Run("/r 1d1", REFEREE_DICE_SHOWN);
    commands_.Run("/r 1d1+1d1", REFEREE_DICE_SHOWN);
    // A roll with another member's evaluator still names the own character.
    EXPECT_TRUE(commands_.Roll("1d1", kOther, REFEREE_DICE_SHOWN));
    const std::vector<NetMsg> rows = senders_.On(GameQueue::Chat);
    ASSERT_EQ(3u, rows.size());
    EXPECT_EQ("1,1;", Text(rows[0], "DICE_ROLLS"));
    EXPECT_EQ("1,1;1,1;", Text(rows[1], "DICE_ROLLS"));
    EXPECT_EQ("1,1;", Text(rows[2], "DICE_ROLLS"));
    // Searching backwards from position 0 can only match at the very start, so a result of 0 means
    // that the text begins with this prefix.
    EXPECT_EQ(0u, Text(rows[2], "MESSAGE").rfind("Grim has rolled <b>1</b>", 0));

    // Without the own players-panel row nobody can be named: shown locally.
    view_.rows.erase(kOwn);
    // An empty id still rolls and reports success. The row count stays at three, and the line is
    // kept locally with "You have" in place of a character name.
    EXPECT_TRUE(commands_.Roll("1d1", TTID(), REFEREE_DICE_SHOWN));
    EXPECT_EQ(3u, senders_.On(GameQueue::Chat).size());
    ASSERT_EQ(1u, chat_.Count());
    EXPECT_EQ(0u, ttToUtf8(chat_.Entry(0).message).rfind("You have rolled <b>1</b>", 0));
}

TEST_F(ChatCommandsTest, TheRefereesDiceFollowTheVisibilitySetting)
{
    const std::string own = kOwn.str();
    const std::string full = "[Grim has rolled <b>1</b> (" + TextForm("1d1") + ")] 1,1;";
    const std::string publicRow = "1 " + own + " -> <absent> " + full;
    // The private row has no sender and is addressed to the referee himself, who is the own player
    // in those cases. Its message and dice are the same as in the public row.
    const std::string privateRow = "1 <absent> -> " + own + " " + full;
    // A hidden result sends two rows, in this order: a public one with only the expression,
    // without total or dice, then the private one in full. A visibility that is none of the known
    // values, such as 7, counts as shown.
    struct Case
    {
        bool referee;
        int visibility;
        std::vector<std::string> sent;
    } cases[] = {
        {true, REFEREE_DICE_SHOWN, {publicRow}},
        {true, 7, {publicRow}},
        {true, REFEREE_DICE_HIDDEN, {privateRow}},
        {true,
         REFEREE_DICE_RESULT_HIDDEN,
         {"1 " + own + " -> <absent> [Grim has rolled " + TextForm("1d1") + "] <absent>",
          privateRow}},
        // The setting is the referee's: a player's rolls are always shown.
        {false, REFEREE_DICE_HIDDEN, {publicRow}},
        {false, REFEREE_DICE_RESULT_HIDDEN, {publicRow}},
    };
    for (const Case& c : cases) {
        // The setting matters only when the own player is the referee, so the cases switch who
        // that is and leave the player alone.
        identity_.referee = c.referee ? kOwn : kReferee;
        RecordingSenders fresh;
        senders_ = fresh;
        commands_.Run("/r 1d1", c.visibility);
        EXPECT_EQ(c.sent, Sent()) << c.referee << " " << c.visibility;
    }
}

TEST_F(ChatCommandsTest, VoiceDetailsAreNoticesPerCall)
{
    // Without a voice call the command shows nothing, not even a heading.
    commands_.Run(R"(\\sip)", REFEREE_DICE_SHOWN);
    EXPECT_EQ(0u, chat_.Count());

    members_.Calls().Add(kOther, 5);
    // This id never joined as a member, so its heading says Unknown, and call 7 has no details, so
    // the fallback line follows.
    members_.Calls().Add(TTID("Stranger000000000000"), 7);
    commands_.Run(R"(\\sip)", REFEREE_DICE_SHOWN);
    const std::vector<std::string> expected = {
        "3 Player: P-P (" + kOther.str() + ")  Audio Details:",
        "3 Call 5",
        "3 media active",
        "3 Player: Unknown (Stranger000000000000)  Audio Details:",
        "3 ??? No details!",
    };
    EXPECT_EQ(expected, Local());
    // One notice to the view per line: two headings, two detail lines and one fallback make five.
    EXPECT_EQ(5, commandsView_.kept);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(ChatCommandsTest, OneDieLiesBetweenOneAndItsSides)
{
    wxLogNull quiet;  // a trace line per die
    // Indexed by the value itself, so slot 0 stays unused for a six-sided die.
    bool seen[7] = {};
    // With 600 rolls of a fair die the chance that a face never comes up is far below one in a
    // billion billion, so the check on the faces does not fail by luck.
    for (int i = 0; i < 600; ++i) {
        const int value = commands_.Roll1d(6);
        // These two stop the test on a failure because the value is used as an index right after.
        ASSERT_GE(value, 1);
        ASSERT_LE(value, 6);
        seen[value] = true;
    }
    for (int face = 1; face <= 6; ++face)
        EXPECT_TRUE(seen[face]) << face;
    // The other tests rely on this: a one-sided die gives 1 and makes their rolls predictable.
    EXPECT_EQ(1, commands_.Roll1d(1));

    // A die without sides gives 0 and one local error. The count of one also shows that the valid
    // rolls above left nothing in the log.
    EXPECT_EQ(0, commands_.Roll1d(0));
    ASSERT_EQ(1u, chat_.Count());
    EXPECT_EQ("10 A die needs at least one side, not 0.", Local()[0]);
}

}  // namespace
