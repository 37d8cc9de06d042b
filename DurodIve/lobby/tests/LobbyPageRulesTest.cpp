// What the new-account and join pages decide without a window: the live
// hints and the order of the account checks at CREATE, the fields and their
// order in the join requests, and the small icon of a game record.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/image.h>

#include "DurodIve/lobby/DlgLobbyJoinGame.h"
#include "DurodIve/lobby/DlgLobbyNewPlayer.h"
#include "DurodIve/lobby/LobbyGameInfo.h"
#include "TtGameLib/NetMsg.h"

namespace {

// Tables of literal inputs go through the page-rule functions, and each result is compared with
// the exact text expected, where an empty text means that nothing is wrong. The join tests build a
// game and a player record, turn them into requests, list the field names through Names and read
// single values back. The icon test puts pictures of several shapes into a fresh record and reads
// the scaled size and the offset. The tests share no changing state, so they can run in any order.
const char kTooShort[] = "Your username must be at least\r\nsix (6) characters long.";
const char kTooLong[] = "Your username cannot be more than\r\ntwenty-four (24) characters long.";
const char kStart[] = "Your username must start with a\r\nletter (a-z or A-Z).";
const char kUnderscore[] =
    "For reasons lost in time, your username\r\ncannot end with an underscore (_).";
const char kSymbols[] = "Your username cannot contain any\r\nspecial symbols or punctuation.";

TEST(LobbyPageRulesTest, UserNameHintNamesTheFirstBrokenRule)
{
    // A final underscore alone is accepted ("abcdef_" expects no hint), so in this table
    // kUnderscore appears just for a name that is refused anyway, as "abcde!_" is for its symbol.
    // The last name is split into two literals because a hex escape takes in all hex digits that
    // follow it, and "abc" would be read as part of \xAB.
    const struct
    {
        const char* name;
        const char* hint;
    } cases[] = {
        {"abc.de-f", ""},      // dots and dashes do not count for the rule
        {"abcdef_", ""},       // six letters and a final underscore
        {"-abcdef", ""},       // a leading dash is taken out
        {"Zoe_Player99", ""},  //
        {"abcde", kTooShort},  //
        {"a.b-c", kTooShort},  // five characters, dots and dashes included
        {"", kTooShort},       //
        {"abcdefghijklmnopqrstuvwxy", kTooLong},
        {"1abcdef", kStart},       //
        {"_abcdef", kStart},       //
        {"+abcdef", kStart},       //
        {"-1abcde", kStart},       // the dash counts as a number's start
        {"abcde!_", kUnderscore},  // the underscore is judged before the symbol
        {"abc def", kSymbols},     //
        {"Zo\xC3\xAB"
         "abc",
         kSymbols},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wxString(c.hint), UserNameHint(wxString::FromUTF8(c.name))) << c.name;
}

TEST(LobbyPageRulesTest, PasswordHintFollowsThePasswordRule)
{
    // The accepted password has exactly eight characters with an upper-case letter, lower-case
    // letters and a digit. The refused ones are only checked for having some hint, not for its
    // wording.
    EXPECT_EQ("", PasswordRuleHint("Abcdefg1"));
    EXPECT_NE("", PasswordRuleHint("abcdefg1"));  // no upper-case letter
    EXPECT_NE("", PasswordRuleHint("Abcdef1"));   // seven characters
}

TEST(LobbyPageRulesTest, CreateChecksEmailSpacesPasswordMatchAndNameInThatOrder)
{
    const wxString email =
        "You must include a valid email address, as a confirmation code will "
        "be sent there.\r\nWe will never share your address or send you spam "
        "or marketing material.\r\nPlease re-enter and try again.";
    const wxString space =
        "Your password must not include a space.  Please re-enter and try again.";
    const wxString rule =
        "Your password must be at least eight (8) characters, include a digit (0-9),\r\nand "
        "have at least one UPPERCASE and one lowercase letter.  Please re-enter and try again.";
    const wxString match = "Your passwords do not match.  Please re-enter and try again.";
    const wxString name =
        "Your user name must be between 6 and 24 characters long and start with a "
        "letter.\r\nIt can includes digits, upper and lower case, and the underscore character "
        "(_).  Please re-enter and try again.";
    // The rows repair one entry after the other while the later ones stay wrong, so each row shows
    // which check comes next. "Abc defg1" would satisfy the password rule with its nine
    // characters, which leaves the space as the reason for refusal. The problem member is a
    // reference to one of the texts above, which must live as long as the table.
    const struct
    {
        const char* email;
        const char* password;
        const char* repeated;
        const char* user;
        const wxString& problem;
    } cases[] = {
        // Everything wrong: the e-mail address is named.
        {"no-address", "a b", "x", "1", email},
        // A blank or tab is refused before the password rule is looked at.
        {"a@b.cd", "Abc defg1", "x", "1", space},
        {"a@b.cd", "ab\t", "x", "1", space},
        {"a@b.cd", "abcdefg1", "abcdefg1", "1", rule},
        {"a@b.cd", "Abcdefg1", "Abcdefg2", "1", match},
        {"a@b.cd", "Abcdefg1", "Abcdefg1", "1abcdef", name},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.problem, AccountProblem(c.email, c.password, c.repeated, c.user)) << c.password;
    // A dot in the user name is no problem here: "zoe.player" still has nine letters without it.
    EXPECT_EQ("", AccountProblem("a@b.cd", "Abcdefg1", "Abcdefg1", "zoe.player"));
}

// Lists the field names by index, so comparing the result with a vector checks the order and also
// that no field is missing or extra.
std::vector<std::string> Names(const NetMsg& m)
{
    std::vector<std::string> names;
    for (uint32_t i = 0; i < m.getFieldCount(); ++i)
        names.push_back(m.fieldAt(i).getName());
    return names;
}

TEST(LobbyPageRulesTest, JoinRequestsCarryTheirFieldsInOrder)
{
    // The player's name holds a letter beyond ASCII, so the request has to carry it as UTF-8 for
    // the PLAYER_NAME check to hold.
    PlayerIdentity player;
    player.playerId = TTID("Pl4yer0000Zoe0000001");
    player.name = wxString::FromUTF8("Zo\xC3\xAB");
    player.location = "Here";
    LobbyGameInfo game(TTID("Game0000000000000001"), TTID("Ref00000000000000001"), 'P', "Sample",
                       "A game", "tcp://127.0.0.1:1", "db-token", "", TTID(), "", wxDateTime());

    const NetMsg join = GameJoinRequest(game, player);
    EXPECT_EQ((std::vector<std::string>{"GAME_ID", "PLAYER_ID", "LOCATION", "CHARACTER_NAME",
                                        "PLAYER_NAME", "DB_CONNECT", "NPC_FLAG"}),
              Names(join));
    EXPECT_EQ("Game0000000000000001", join.getValueText("GAME_ID", ""));
    EXPECT_EQ("Zo\xC3\xAB", join.getValueText("PLAYER_NAME", ""));
    // The fallback differs from the expected empty text, which tells a field that is present but
    // empty from one that is absent.
    EXPECT_EQ("", join.getValueText("CHARACTER_NAME", "<none>"));
    EXPECT_EQ("db-token", join.getValueText("DB_CONNECT", ""));
    // Starts as true so that a read which leaves the variable untouched cannot pass for the
    // expected false.
    bool npc = true;
    ASSERT_EQ(NETMSG_OK, join.getBool("NPC_FLAG", npc));
    EXPECT_FALSE(npc);

    // The reply holds GAME_ID before DB_CONNECT, while the request must put DB_CONNECT first: the
    // order is the request's own and not taken over from the reply.
    NetMsg redeemed;
    redeemed.addString("GAME_ID", "Game0000000000000002");
    redeemed.addString("DB_CONNECT", "db-2");
    const NetMsg after = JoinAfterRedeemRequest(redeemed, player);
    EXPECT_EQ((std::vector<std::string>{"DB_CONNECT", "GAME_ID", "PLAYER_ID", "CHARACTER_NAME",
                                        "LOCATION", "PLAYER_NAME"}),
              Names(after));
    EXPECT_EQ("Not Set", after.getValueText("CHARACTER_NAME", ""));
    EXPECT_EQ("Game0000000000000002", after.getValueText("GAME_ID", ""));

    // A reply without DB_CONNECT leaves the field out of the request instead of sending it empty,
    // so GAME_ID moves to the front.
    NetMsg withoutDb;
    withoutDb.addString("GAME_ID", "Game0000000000000002");
    EXPECT_EQ("GAME_ID", Names(JoinAfterRedeemRequest(withoutDb, player)).front());
}

TEST(LobbyPageRulesTest, SmallIconFillsTheBoxWithItsLongerSideAndIsCentred)
{
    // The box is 64 by 64. For 200x100 the scale is 64/200, which gives 64x32, and half of the 32
    // free rows is the offset of 16. For 30x120 the width becomes 30 * 64/120 = 16, and (64 - 16)
    // / 2 = 24 columns stay free on the left.
    const struct
    {
        int w, h;
        wxSize small;
        wxPoint offset;
    } cases[] = {
        {256, 256, wxSize(64, 64), wxPoint(0, 0)},
        {200, 100, wxSize(64, 32), wxPoint(0, 16)},
        {30, 120, wxSize(16, 64), wxPoint(24, 0)},
        {10, 10, wxSize(64, 64), wxPoint(0, 0)},  // a small picture grows
    };
    for (const auto& c : cases) {
        LobbyGameInfo game;
        game.SetIcon(wxImage(c.w, c.h));
        // SetIcon keeps the picture in its full size next to the scaled one.
        EXPECT_EQ(wxSize(c.w, c.h), game.icon.GetSize());
        EXPECT_EQ(c.small, game.smallIcon.GetSize()) << c.w << "x" << c.h;
        EXPECT_EQ(c.offset, game.smallIconOffset) << c.w << "x" << c.h;
    }
}

}  // namespace
