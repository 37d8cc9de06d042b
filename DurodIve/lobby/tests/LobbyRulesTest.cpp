// The account rules as tables, the relative-time boundaries (also where a
// daylight-saving change lies between the stamp and now) and the game record
// of a directory row.
#include <cstdlib>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include <wx/datetime.h>

#include "DurodIve/lobby/LobbyFriendInfo.h"
#include "DurodIve/lobby/LobbyGameInfo.h"
#include "DurodIve/lobby/LobbyValidation.h"
#include "TtGameLib/NetMsg.h"

namespace {

// Rows of a text and its verdict are run through the validators for e-mail addresses, user names,
// passwords and gamer tags. The relative-time test makes fixed instants with Utc, switches the
// process to several time zones with ZoneScope and counts each stamp back from an instant in
// milliseconds, so that the text may depend on nothing but the elapsed time. The record tests
// build message rows field by field and check what the game and friend records make of them, down
// to missing, wrongly typed and out-of-range dates.
struct Rule
{
    const char* text;
    bool valid;
};

TEST(LobbyRulesTest, EmailAddresses)
{
    // The rows accept two and four letters after the last dot and refuse one and five. Nothing is
    // trimmed: a blank before or after an otherwise good address makes it invalid.
    const Rule cases[] = {
        {"a@b.cd", true},
        {"first.last+tag_1%x@mail-host.example.info", true},
        {"Zo\xC3\xAB@example.com", false},  // a letter beyond ASCII
        {"a@b.c", false},                   // one letter after the last dot
        {"a@b.abcde", false},               // five
        {"a b@example.com", false},
        {"ab@example.com ", false},
        {" ab@example.com", false},
        {"ab@example", false},
        {"@example.com", false},
        {"ab@@example.com", false},
        {"ab@example.c0m", false},
        {"", false},
    };
    for (const Rule& c : cases)
        EXPECT_EQ(c.valid, IsValidEmail(wxString::FromUTF8(c.text))) << c.text;
}

TEST(LobbyRulesTest, UserNames)
{
    // The length is counted after dots and dashes are taken out. The long row with a dot between
    // its letters has 47 characters but counts as 24 and is valid, while "ab.cd-e" has seven and
    // counts as 5.
    const Rule cases[] = {
        {"abcdef", true},                    // 6
        {"abcde", false},                    // 5
        {"abc.d-ef", true},                  // dots and dashes do not count
        {"ab.cd-e", false},                  // 5 once they are out
        {"-abcdef", true},                   // nor at the start
        {"abcdefghijklmnopqrstuvwx", true},  // 24
        {"abcdefghijklmnopqrstuvwxy", false},
        {"a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p.q.r.s.t.u.v.w.x", true},
        {"1abcdef", false},
        {"_abcdef", false},
        {"abcdef_", true},
        {"abc_d9", true},
        {"abc def", false},
        {"abcd!f", false},
        {"abcd\xC3\xABz", false},  // non-ASCII
        {"", false},
    };
    for (const Rule& c : cases)
        EXPECT_EQ(c.valid, IsValidUserName(wxString::FromUTF8(c.text))) << c.text;
}

TEST(LobbyRulesTest, Passwords)
{
    // A space is no obstacle for this rule: "Ab1 !?-+" has eight characters and the three required
    // kinds. Letters beyond ASCII count for the length but not as upper or lower case, so six of
    // them with "a1" reach eight characters and still lack an upper-case letter. Those literals
    // are split because "a1" would otherwise be read as part of the hex escape before it.
    const Rule cases[] = {
        {"Abcdefg1", true},
        {"Abcdef1", false},   // 7 characters
        {"abcdefg1", false},  // no upper case
        {"ABCDEFG1", false},  // no lower case
        {"Abcdefgh", false},  // no digit
        {"Ab1 !?-+", true},   // others count for the length
        {"\xC3\x84\xC3\xB6\xC3\xBC\xC3\x9F\xC3\xA9\xC3\xA8"
         "a1",
         false},  // non-ASCII are none
        {"\xC3\x84\xC3\xB6\xC3\xBC\xC3\x9F\xC3\xA9\xC3\xA8"
         "aB1",
         true},
        {"", false},
    };
    for (const Rule& c : cases)
        EXPECT_EQ(c.valid, IsValidPassword(wxString::FromUTF8(c.text))) << c.text;
}

TEST(LobbyRulesTest, GamerTags)
{
    // A tag is a valid user name, one '#' and a signed 32-bit number in its plain decimal form.
    // Leading zeros, a plus sign, blanks and trailing characters are refused, and so is
    // 2147483648, one more than the largest such number.
    const Rule cases[] = {
        {"abcdef#1122", true},
        {"abcdef#0", true},
        {"abcdef#-5", true},
        {"abcdef#2147483647", true},
        {"abcdef#-2147483648", true},
        {"abcdef#2147483648", false},  // beyond 32 bits
        {"abcdef#", false},
        {"abcdef#01", false},
        {"abcdef#+1", false},
        {"abcdef#12a", false},
        {"abcdef# 12", false},
        {"abcdef#12#3", false},
        {"abc#12", false},  // not a user name
        {"abcdef", false},
        {"ab.cd-ef#7", true},
    };
    for (const Rule& c : cases)
        EXPECT_EQ(c.valid, IsValidGamerTag(wxString::FromUTF8(c.text))) << c.text;
}

// The instant of a UTC calendar time (month 1 to 12).
wxDateTime Utc(int year, int month, int day, int hour, int minute)
{
    // Zeroing the structure also sets the seconds and the daylight-saving flag to 0.
    std::tm tm = {};
    // The structure counts years from 1900 and months from 0, so March 2024 is stored as 124 and
    // 2.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    // Unlike mktime, timegm reads the fields as UTC whatever TZ says, so the instants are the same
    // on each machine.
    return wxDateTime(static_cast<time_t>(timegm(&tm)));
}

// Sets the TZ variable for the life of the object and puts the former state back at its end. The
// variable belongs to the whole process, so a zone left behind would change the local times of
// later tests.
class ZoneScope
{
  public:
    explicit ZoneScope(const char* zone)
    {
        // The value is copied before setenv, which may invalidate the pointer that getenv
        // returned.
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        setenv("TZ", zone, 1);
        // The C library takes over the changed variable for local times here.
        tzset();
    }
    ~ZoneScope()
    {
        if (m_old.empty())
            unsetenv("TZ");
        else
            setenv("TZ", m_old.c_str(), 1);
        tzset();
    }

  private:
    std::string m_old;
};

TEST(LobbyRulesTest, RelativeTimeBoundariesAlsoAcrossADaylightSavingChange)
{
    // Each row is an age in milliseconds. Units are rounded down: 1439 minutes are 23 full hours,
    // and 10079 minutes fall one short of the 7 days that make a week. Minutes begin at 61 seconds
    // and run up to 119, hours begin at two. A year is 52 weeks: 524160 minutes are 364 days.
    const struct
    {
        long long ms;
        const char* text;
    } cases[] = {
        {0, "Just now"},
        {60999, "Just now"},
        {61000, "1 minute ago"},
        {119 * 60000LL + 59000, "119 minutes ago"},
        {120 * 60000LL, "2 hours ago"},
        {1439 * 60000LL, "23 hours ago"},
        {1440 * 60000LL, "1 day ago"},
        {2880 * 60000LL, "2 days ago"},
        {10079 * 60000LL, "6 days ago"},
        {10080 * 60000LL, "1 week ago"},
        {20160 * 60000LL, "2 weeks ago"},
        {524159 * 60000LL, "51 weeks ago"},
        {524160 * 60000LL, "1 year ago"},
        {1048320 * 60000LL, "2 years ago"},
        {-3600000LL, "Just now"},  // an hour in the future
    };
    // Now just after the clocks went forward (Berlin, 31 March 2024, 01:00
    // UTC) and just after they went back (27 October 2024, 01:00 UTC): the
    // stamps of the hours and days lie on the other side of the change.
    const char* zones[] = {"UTC", "Europe/Berlin", "America/New_York"};
    // New York's changes: 10 March 2024, 07:00 UTC, and 3 November, 06:00.
    const wxDateTime nows[] = {Utc(2024, 3, 31, 1, 30), Utc(2024, 10, 27, 1, 30),
                               Utc(2024, 3, 10, 7, 30), Utc(2024, 11, 3, 6, 30)};
    for (const char* zone : zones) {
        // Lives for one pass of the loop, so the former zone is back before the next one is set.
        ZoneScope scope(zone);
        for (const wxDateTime& now : nows) {
            for (const auto& c : cases) {
                // Subtracting plain milliseconds keeps the elapsed time exact across a clock
                // change. In Berlin on 31 March, 01:30 UTC is 03:30 local time and two hours
                // earlier is 00:30, three hours apart on the wall clock, yet the text must say "2
                // hours ago".
                const wxDateTime stamp(now.GetValue() - wxLongLong(c.ms));
                EXPECT_EQ(c.text, RelativeTimeText(stamp, now))
                    << zone << " " << now.FormatISOCombined().utf8_string() << " - " << c.ms
                    << " ms";
            }
        }
    }
    EXPECT_EQ("Never", RelativeTimeText(wxInvalidDateTime, nows[0]));
}

TEST(LobbyRulesTest, RelativeTimeAgainstTheClock)
{
    // The one-argument form takes the current time itself, slightly later than this. The stamps
    // lie an hour ahead and 3 hours 1 minute back, so a short delay moves neither into another
    // unit.
    const wxDateTime now = wxDateTime::Now();
    EXPECT_EQ("Never", RelativeTimeText(wxInvalidDateTime));
    EXPECT_EQ("Just now", RelativeTimeText(now + wxTimeSpan::Hour()));
    EXPECT_EQ("3 hours ago", RelativeTimeText(now - wxTimeSpan::Hours(3) - wxTimeSpan::Minutes(1)));
}

TEST(LobbyGameInfoTest, DefaultRecordStandsForNoGame)
{
    const LobbyGameInfo none;
    // A record made from a directory row is valid even if the row holds little more than an id,
    // which sets it apart from this one.
    EXPECT_FALSE(none.valid);
    EXPECT_EQ(0, none.statusCode);
    EXPECT_EQ(-1, none.rowHeight);
    EXPECT_FALSE(none.lastSession.IsValid());
    EXPECT_FALSE(none.icon.IsOk());
    EXPECT_FALSE(none.smallIcon.IsOk());
    EXPECT_TRUE(none.gameId.IsEmpty());
    EXPECT_EQ(wxPoint(0, 0), none.smallIconOffset);
}

TEST(LobbyGameInfoTest, DirectoryRows)
{
    NetMsg full;
    // The id is cut to its first 20 characters, so the trailing "XYZ" is missing from the expected
    // value below.
    full.addString("GAME_ID", "Ab3dEfGh1jKlMn0pQrStXYZ");  // more than 20 characters
    full.addString("REFEREE_ID", "rrrrrrrrrrrrrrrrrrr2");
    full.addString("RULE_SYSTEM_ID", "fixture");
    // The role arrives as a word and is kept as a single character, here 'R'.
    full.addString("STATUS_CODE", "Referee");
    full.addString("LABEL", "Zo\xC3\xAB's table");
    full.addString("MQ_CONNECT", "tcp://127.0.0.1:61616");
    full.addString("DB_CONNECT", "db-token");
    full.addString("INVITE_CODE", "INV1TE");
    full.addString("DESCRIPTION", "A long campaign");
    full.addDt("LAST_SESSION", NetMsgDt(1700000000, 999999));
    const LobbyGameInfo game = LobbyGameInfo::FromDirectoryRow(full);
    EXPECT_TRUE(game.valid);
    EXPECT_EQ(-1, game.rowHeight);
    EXPECT_EQ(TTID("Ab3dEfGh1jKlMn0pQrSt"), game.gameId);
    EXPECT_EQ(TTID("rrrrrrrrrrrrrrrrrrr2"), game.refereeId);
    EXPECT_EQ("fixture", game.ruleSystemId);
    EXPECT_EQ('R', game.statusCode);
    EXPECT_EQ(wxString::FromUTF8("Zo\xC3\xAB's table"), game.label);
    EXPECT_EQ("tcp://127.0.0.1:61616", game.brokerConnection);
    EXPECT_EQ("db-token", game.databaseConnection);
    EXPECT_EQ("INV1TE", game.inviteCode);
    EXPECT_EQ("A long campaign", game.description);
    EXPECT_TRUE(game.imageId.IsEmpty());
    // The stamp has seconds and microseconds, the record milliseconds. The 999999 microseconds are
    // dropped and do not show up as 999 ms.
    EXPECT_EQ(wxLongLong(1700000000) * 1000, game.lastSession.GetValue()) << "no microseconds";

    // The smallest row used here; the rows below are copies of it with one date field added, so a
    // different result comes from that field alone.
    NetMsg bare;
    bare.addString("GAME_ID", "Ab3dEfGh1jKlMn0pQrSt");
    bare.addString("LABEL", "Bare");
    const LobbyGameInfo plain = LobbyGameInfo::FromDirectoryRow(bare);
    EXPECT_TRUE(plain.valid);
    EXPECT_EQ(0, plain.statusCode) << "no role";
    EXPECT_TRUE(plain.refereeId.IsEmpty());
    EXPECT_FALSE(plain.lastSession.IsValid());

    NetMsg never = bare;
    never.addDt("LAST_SESSION", NetMsgDt(-1, 0));
    EXPECT_FALSE(LobbyGameInfo::FromDirectoryRow(never).lastSession.IsValid());
    // A text where a date belongs is treated like a missing date, and the row is still read.
    NetMsg wrongType = bare;
    wrongType.addString("LAST_SESSION", "yesterday");
    EXPECT_FALSE(LobbyGameInfo::FromDirectoryRow(wrongType).lastSession.IsValid());
    // Seconds whose milliseconds would overflow: no date, on the friends
    // list too.
    for (const int64_t seconds : {int64_t(1) << 60, -(int64_t(1) << 57), int64_t(253402300800)}) {
        // Times 1000, 2^60 and -2^57 leave the range of 64 bits. The third value would fit, but it
        // is one second above the largest one accepted, which is tested after the loop.
        NetMsg far = bare;
        far.addDt("LAST_SESSION", NetMsgDt(seconds, 0));
        EXPECT_FALSE(LobbyGameInfo::FromDirectoryRow(far).lastSession.IsValid()) << seconds;
        NetMsg friendRow;
        friendRow.addString("FRIEND_ID", "FriendFriendFriendFr");
        friendRow.addDt("LAST_PING_DATE", NetMsgDt(seconds, 0));
        EXPECT_FALSE(LobbyFriendInfo::FromRow(friendRow).lastPing.IsValid()) << seconds;
    }
    NetMsg last = bare;
    last.addDt("LAST_SESSION", NetMsgDt(253402300799, 0));
    EXPECT_TRUE(LobbyGameInfo::FromDirectoryRow(last).lastSession.IsValid());
}

TEST(LobbyGameInfoTest, CopiesShareTheirImages)
{
    LobbyGameInfo game;
    // wxImage counts references, so copying a record copies a handle and no pixels. IsSameAs
    // compares the shared data and not the picture's content.
    game.icon = wxImage(8, 8);
    const LobbyGameInfo copy = game;
    EXPECT_TRUE(copy.icon.IsSameAs(game.icon));
}

}  // namespace
