// Chat rows: the row a line is sent as, the entry read back from the list,
// which entries a client keeps, escaping, the HTML of a kept line, the
// grammar of typed lines and the chat list's refresh pacing.
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "DurodIve/session/ChatCommand.h"
#include "DurodIve/session/ChatRefreshPacer.h"
#include "DurodIve/session/ChatRow.h"

namespace {

const TTID kAnn("aaaaaaaaaaaaaaaaaaa1");
const TTID kBen("bbbbbbbbbbbbbbbbbbb2");
const TTID kRef("rrrrrrrrrrrrrrrrrrr3");

// The names of the fields of a row, in order.
std::string FieldNames(const NetMsg& row)
{
    // Joins the names with single spaces and none in front, so one string comparison checks
    // presence, absence and order of the fields.
    std::string names;
    for (uint32_t i = 0; i < row.getFieldCount(); ++i)
        names += std::string(names.empty() ? "" : " ") + row.fieldAt(i).getName();
    return names;
}

TEST(ChatRowTest, RowCarriesOnlyWhatTheLineHas)
{
    // Fills in every optional part, so that the row shows the complete field order. The cases
    // further down leave parts out and must lose exactly those fields.
    ChatSend full;
    full.sender = kAnn;
    full.addressee = kBen;
    full.playerId = kAnn;
    full.sourceToken = TTID("ssssssssssssssssssss");
    full.destToken = TTID("dddddddddddddddddddd");
    full.rolls = {{20, 17}, {6, 4}};
    full.damage = -3;
    full.attack = 12;
    full.tooltip = "tip";
    full.extra = "extra";
    full.message = "hit";
    full.content = 5;
    const NetMsg row = BuildChatRow(full);
    EXPECT_EQ(
        "FROM_ID TO_ID PLAYER_ID SOURCE_TOKEN_ID DEST_TOKEN_ID DICE_ROLLS DAMAGE ATTACK "
        "TOOLTIP EXTRA MESSAGE CONTENT_CODE",
        FieldNames(row));
    EXPECT_EQ("20,17;6,4;", row.getValueText("DICE_ROLLS", ""));
    int32_t number = 0;
    EXPECT_EQ(NETMSG_OK, row.getI32("DAMAGE", number));
    // The totals are signed, so a negative damage has to survive the trip through the row.
    EXPECT_EQ(-3, number);

    // Empty ids, TTID_NONE and, for the addressee, TTID_EVERYONE leave their field out. MESSAGE
    // and CONTENT_CODE remain even here, where the message is never set.
    struct Case
    {
        const char* name;
        TTID sender, addressee;
        std::string fields;
    } cases[] = {
        {"nothing but the line", TTID(), TTID(), "MESSAGE CONTENT_CODE"},
        {"to everyone", kAnn, TTID_EVERYONE, "FROM_ID MESSAGE CONTENT_CODE"},
        {"TTID_NONE counts as empty", TTID_NONE, TTID_NONE, "MESSAGE CONTENT_CODE"},
        {"a notice to oneself", TTID(), kAnn, "TO_ID MESSAGE CONTENT_CODE"},
    };
    for (const Case& c : cases) {
        ChatSend line;
        line.sender = c.sender;
        line.addressee = c.addressee;
        line.content = 2;
        EXPECT_EQ(c.fields, FieldNames(BuildChatRow(line))) << c.name;
    }
}

TEST(ChatRowTest, DiceAreSidesAndValuesInRollOrder)
{
    // Equal dice are neither merged nor sorted, and each pair ends with a semicolon, the last one
    // included. Without dice the text is empty.
    EXPECT_EQ("8,1;8,8;8,5;", FormatDiceRolls({{8, 1}, {8, 8}, {8, 5}}));
    EXPECT_EQ("", FormatDiceRolls({}));
}

TEST(ChatRowTest, ReadRowBackWithDefaults)
{
    ChatSend line;
    line.sender = kAnn;
    line.rolls = {{20, 17}};
    // A name with a letter outside ASCII shows that the text comes back unchanged after its
    // conversion for the row and back.
    line.message = wxString::FromUTF8("Grünhild has rolled");
    line.content = 1;
    const ChatEntry back = ReadChatRow(BuildChatRow(line));
    EXPECT_EQ(kAnn, back.fromId);
    // A row without TO_ID reads back as an empty addressee, which is how KeepsChatEntry recognises
    // a line to everyone.
    EXPECT_TRUE(back.toId.IsEmpty());
    EXPECT_EQ(line.message, back.message);
    EXPECT_EQ("20,17;", back.diceRolls);
    EXPECT_EQ(0, back.damage) << "absent totals read as 0";
    EXPECT_EQ(0, back.attack);
    EXPECT_EQ(1, back.content);
    // BuildChatRow writes no timestamp field, so the time seen here is filled in while reading.
    EXPECT_GT(back.timestamp.seconds, 0) << "stamped on arrival";

    // Has neither message nor code. Reading must still give a usable entry, with a placeholder
    // text and code 0, instead of failing.
    NetMsg bare;
    bare.addI32("INDEX", 7);
    bare.addString("TIMESTAMP", "2026-01-01 00:00:00");
    const ChatEntry empty = ReadChatRow(bare);
    EXPECT_EQ("Unknown", empty.message);
    EXPECT_EQ(0, empty.content);
    EXPECT_TRUE(empty.fromId.IsEmpty());
}

TEST(ChatRowTest, EachClientKeepsLinesToAllToItselfAndItsOwn)
{
    auto entry = [](const TTID& from, const TTID& to) {
        ChatEntry e;
        e.fromId = from;
        e.toId = to;
        return e;
    };
    // The three flags say which client keeps the entry. A client keeps it if it has no addressee,
    // or if the client is the addressee or the sender. The hidden roll has no sender, so only the
    // referee passes; with a sender that player would keep the roll too.
    struct Case
    {
        const char* name;
        ChatEntry entry;
        bool ann, ben, ref;
    } cases[] = {
        {"to everyone", entry(kAnn, TTID()), true, true, true},
        {"Ann whispers Ben", entry(kAnn, kBen), true, true, false},
        {"the referee's hidden roll", entry(TTID(), kRef), false, false, true},
        {"a system line", entry(TTID(), TTID()), true, true, true},
        {"Ben to the referee", entry(kBen, kRef), false, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.ann, KeepsChatEntry(c.entry, kAnn)) << c.name;
        EXPECT_EQ(c.ben, KeepsChatEntry(c.entry, kBen)) << c.name;
        EXPECT_EQ(c.ref, KeepsChatEntry(c.entry, kRef)) << c.name;
    }
}

TEST(ChatRowTest, TypedTextIsEscaped)
{
    // An ampersand is escaped even where it already begins an entity, so the reader sees exactly
    // what was typed. Quotes stay as they are.
    EXPECT_EQ("&lt;b&gt;x&lt;/b&gt; &amp;amp; \"q\"", EscapeChatText("<b>x</b> &amp; \"q\""));
}

TEST(ChatRowTest, FormatChatLine)
{
    // Ben's name contains markup on purpose: it must come out escaped in the prefix.
    const std::map<TTID, wxString> names = {{kAnn, "Grim"}, {kBen, "Bo<b>"}, {kRef, "Referee"}};
    // Gives no value for an unknown id, which the formatter has to tell apart from a name.
    const ChatNameLookup nameOf = [&](const TTID& id) -> std::optional<wxString> {
        const auto it = names.find(id);
        if (it == names.end())
            return std::nullopt;
        return it->second;
    };
    // An id that the name table lacks: as a sender it shows as System, as an addressee it is
    // dropped together with the italics.
    const TTID stranger("ssssssssssssssssssss");
    auto entry = [](const TTID& from, const TTID& to, const char* message) {
        ChatEntry e;
        e.fromId = from;
        e.toId = to;
        e.message = message;
        return e;
    };
    // The speaker's name is cut only from the start of the message, so "ask Grim" keeps it. For
    // Ben the message is already escaped, so the escaped name is the one that has to match. A
    // notice has no sender, and its prefix then begins with the addressee. Stripping takes out the
    // opening link tag with its attributes and leaves the link text.
    struct Case
    {
        const char* name;
        ChatEntry entry;
        bool strip;
        const char* shown;
    } cases[] = {
        {"a plain line", entry(kAnn, TTID(), "hello"), false, "<b>Grim</b>: hello"},
        {"a roll names the roller once", entry(kAnn, TTID(), "Grim has rolled <b>17</b>"), false,
         "<b>Grim</b>:  has rolled <b>17</b>"},
        {"the name elsewhere stays", entry(kAnn, TTID(), "ask Grim"), false,
         "<b>Grim</b>: ask Grim"},
        {"an unknown sender is the system", entry(stranger, TTID(), "Grim x"), false,
         "<b>System</b>: Grim x"},
        {"a private line", entry(kAnn, kRef, "psst"), false,
         "<i><b>Grim</b> (to <b>Referee</b>): psst</i>"},
        {"an unknown addressee: no italics", entry(kAnn, stranger, "psst"), false,
         "<b>Grim</b>: psst"},
        {"a notice", entry(TTID(), kAnn, "note"), false, "<i> (to <b>Grim</b>): note</i>"},
        {"a system line has no prefix", entry(TTID(), TTID(), "Round 1"), false, "Round 1"},
        {"names are escaped", entry(kBen, TTID(), "Bo&lt;b&gt; has rolled"), false,
         "<b>Bo&lt;b&gt;</b>:  has rolled"},
        {"links kept", entry(kAnn, TTID(), "<a href=\"roll:d20\">d20</a>"), false,
         "<b>Grim</b>: <a href=\"roll:d20\">d20</a>"},
        {"links stripped", entry(kAnn, TTID(), "<a href=\"roll:d20\" class=x>d20</a> go"), true,
         "<b>Grim</b>: d20</a> go"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wxString(c.shown), FormatChatLine(c.entry, c.strip, nameOf)) << c.name;
}

TEST(ChatCommandTest, Grammar)
{
    using K = ChatCommandKind;
    // Outer blanks go first, then exactly one space is taken off after a roll prefix, so "/r  1d20
    // + 2" keeps one in front. "/rolld8" has no space and is plain text. The sip and var words
    // count only when they stand alone; with more behind them the whole rest is evaluated. The
    // xlist command reads one word and ignores what follows.
    struct Case
    {
        const char* typed;  // as the user types it: two backslashes are two characters
        K kind;
        const char* text;
        bool toReferee;
    } cases[] = {
        {"", K::Nothing, "", false},
        {"   \t ", K::Nothing, "", false},
        {"  /r 2d6+3  ", K::Roll, "2d6+3", false},
        {"/r  1d20 + 2", K::Roll, " 1d20 + 2", false},
        {"/roll d8", K::Roll, "d8", false},
        {"/R 1d20", K::Line, "/R 1d20", false},
        {"/roll", K::Line, "/roll", false},
        {"/r", K::Line, "/r", false},
        {"/rolld8", K::Line, "/rolld8", false},
        {"/gmhello", K::Line, "hello", true},
        {"/gm hello", K::Line, " hello", true},
        {"/dm x", K::Line, " x", true},
        {"/GM x", K::Line, "/GM x", false},
        {"hello <b>", K::Line, "hello <b>", false},
        {"\\\\sip", K::VoiceDetails, "", false},
        {"\\\\sip more", K::Evaluate, "sip more", false},
        {"\\\\var", K::ListVariables, "", false},
        {"\\\\var x", K::Evaluate, "var x", false},
        {"\\\\1+2", K::Evaluate, "1+2", false},
        {"\\\\xlist", K::ListDump, "", false},
        {"\\\\xlist chat", K::ListDump, "chat", false},
        {"\\\\xlist logins more", K::ListDump, "logins", false},
        {"\\\\xlist nothing", K::ListDump, "nothing", false},
        {"\\1+2", K::Line, "\\1+2", false},
    };
    for (const Case& c : cases) {
        const ChatCommand command = ParseChatCommand(c.typed);
        EXPECT_EQ(c.kind, command.kind) << c.typed;
        EXPECT_EQ(wxString(c.text), command.text) << c.typed;
        EXPECT_EQ(c.toReferee, command.toReferee) << c.typed;
    }
    // The typed word is not always the name of the list: logins means the members and tables the
    // durodive pages.
    EXPECT_EQ(GAME_LIST_CHAT, ParseChatCommand("\\\\xlist chat").list);
    EXPECT_EQ(GAME_LIST_MEMBERS, ParseChatCommand("\\\\xlist logins").list);
    EXPECT_EQ(GAME_LIST_DURODIVES, ParseChatCommand("\\\\xlist tables").list);
    EXPECT_FALSE(ParseChatCommand("\\\\xlist").list.has_value());
    // An unknown word gives no list, but it is still there as the command's text, as the table
    // above shows.
    EXPECT_FALSE(ParseChatCommand("\\\\xlist nothing").list.has_value());
}

TEST(ChatRefreshPacerTest, RowsCloseTogetherRefreshOnceButNeverLaterThan500ms)
{
    ChatRefreshPacer pacer;
    // The first entry starts a limit of 500 ms, here until 1500, and each wait is the shorter of
    // 100 ms and the time left. At 1390 there are 110 ms left, so the full 100 still fit; at 1440
    // only 60 are left.
    EXPECT_EQ(100, pacer.OnEntry(1000));
    EXPECT_EQ(100, pacer.OnEntry(1050)) << "restarted while rows come close together";
    EXPECT_EQ(100, pacer.OnEntry(1390));
    EXPECT_EQ(60, pacer.OnEntry(1440)) << "the refresh is due 500 ms after the first row";
    // Nothing is left at 1500, so the timer must not be set again. No value means that the caller
    // leaves the running one alone.
    EXPECT_FALSE(pacer.OnEntry(1500).has_value()) << "the running timer fires in time";
    pacer.OnRefreshed();
    // OnRefreshed forgets the old first entry. Otherwise 1510 would already lie past the limit of
    // 1500.
    EXPECT_EQ(100, pacer.OnEntry(1510)) << "a new wait begins";
}

}  // namespace
