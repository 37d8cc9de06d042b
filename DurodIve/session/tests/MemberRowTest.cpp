// The members list's rows as the frame reads them, who calls whom, which
// addresses may be dialled, the voice step of a row, and the "&Players"
// menu's ids.
#include <string>

#include <gtest/gtest.h>

#include "DurodIve/session/MemberRow.h"
#include "DurodIve/session/PlayersMenuIds.h"
#include "TtGameLib/NetMsg.h"

namespace {

const std::string kDomain = "voice.test";

TEST(MemberRowTest, AbsentFieldsKeepTheirDefaults)
{
    NetMsg row;
    row.addString("PLAYER_ID", "aaaaaaaaaaaaaaaaaaa1");
    const MemberRow m = ReadMemberRow(row);
    EXPECT_EQ(TTID("aaaaaaaaaaaaaaaaaaa1"), m.playerId);
    EXPECT_FALSE(m.active);
    EXPECT_FALSE(m.npc);
    EXPECT_EQ("Unknown (Unknown)", m.Label());
    EXPECT_EQ("Unknown", m.location);
    EXPECT_EQ(0u, m.colour);
    EXPECT_FALSE(m.tokenId.has_value());
    EXPECT_FALSE(m.sipAddress.has_value());
}

TEST(MemberRowTest, FieldsAreReadAndColourTakesAnyIntegerType)
{
    NetMsg row;
    row.addString("PLAYER_ID", "aaaaaaaaaaaaaaaaaaa1-and-more");
    row.addBool("ACTIVE", true);
    row.addBool("NPC_FLAG", true);
    row.addString("PLAYER_NAME", "Ann");
    row.addString("CHARACTER_NAME", "Grünhild");
    row.addU32("COLOUR", 0x00FF8040u);
    row.addString("TOKEN_ID", "tttttttttttttttttttt");
    row.addString("SIP_ADDRESS", "");
    const MemberRow m = ReadMemberRow(row);
    EXPECT_EQ(TTID("aaaaaaaaaaaaaaaaaaa1"), m.playerId) << "the first 20 characters";
    EXPECT_TRUE(m.active);
    EXPECT_TRUE(m.npc);
    EXPECT_EQ(wxString::FromUTF8("Grünhild (Ann)"), m.Label());
    EXPECT_EQ(0x00FF8040u, m.colour);
    ASSERT_TRUE(m.tokenId.has_value());
    ASSERT_TRUE(m.sipAddress.has_value()) << "an empty address is still present";

    for (auto add : {+[](NetMsg& r) { r.addI16("COLOUR", 0x1234); },
                     +[](NetMsg& r) { r.addI64("COLOUR", 0x1234); },
                     +[](NetMsg& r) { r.addU8("COLOUR", 0x34); }}) {
        NetMsg other;
        add(other);
        EXPECT_NE(0u, ReadMemberRow(other).colour);
    }
    NetMsg text;
    text.addString("COLOUR", "red");
    EXPECT_EQ(0u, ReadMemberRow(text).colour) << "a text is no colour";
}

// Ids that differ in one byte of 0x80 or above: signed bytes would put them
// the other way round.
TEST(MemberRowTest, TheGreaterIdCallsByUnsignedBytes)
{
    const TTID low("aaaaaaaaaaaaaaaaaaaa");
    const TTID high(
        "\xC3\xA9"
        "aaaaaaaaaaaaaaaaaa");  // begins with a byte above 0x7F
    const TTID lastByteLow("aaaaaaaaaaaaaaaaaaa\x7F");
    const TTID lastByteHigh("aaaaaaaaaaaaaaaaaaa\x80");
    struct Case
    {
        const char* name;
        TTID own, member;
        bool npc;
        bool calls;
    } cases[] = {
        {"greater calls lower", high, low, false, true},
        {"lower waits", low, high, false, false},
        {"last byte 0x80 above 0x7F", lastByteHigh, lastByteLow, false, true},
        {"last byte 0x7F below 0x80", lastByteLow, lastByteHigh, false, false},
        {"never itself", high, high, false, false},
        {"never an NPC", high, low, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.calls, IsVoiceCaller(c.own, c.member, c.npc)) << c.name;
}

TEST(MemberRowTest, OnlyTheMembersOwnAddressInTheVoiceDomainIsDialled)
{
    const TTID member("bbbbbbbbbbbbbbbbbbb2");
    struct Case
    {
        const char* address;
        bool ok;
    } cases[] = {
        {"sip:bbbbbbbbbbbbbbbbbbb2@voice.test", true},
        {"sip:bbbbbbbbbbbbbbbbbbb2@VOICE.test", true},
        {"sip:aaaaaaaaaaaaaaaaaaa1@voice.test", false},       // another member's
        {"sip:bbbbbbbbbbbbbbbbbbb2@evil.test", false},        // another domain
        {"sip:bbbbbbbbbbbbbbbbbbb2@voice.test:5070", false},  // another port
        {"sip:bbbbbbbbbbbbbbbbbbb2-too@voice.test", false},   // only begins with the id
        {"sips:bbbbbbbbbbbbbbbbbbb2@voice.test", false},
        {"x sip:bbbbbbbbbbbbbbbbbbb2@voice.test", false},
        {"sip:bbbbbbbbbbbbbbbbbbb2", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.ok, IsMemberAddress(member, c.address, kDomain)) << c.address;
    EXPECT_FALSE(IsMemberAddress(member, "sip:bbbbbbbbbbbbbbbbbbb2@", ""))
        << "no voice domain, no calls";
}

TEST(MemberRowTest, VoiceStepOfARow)
{
    const TTID own("mmmmmmmmmmmmmmmmmmmm");
    const std::string lowerAddress = "sip:aaaaaaaaaaaaaaaaaaa1@voice.test";
    auto row = [](const char* id, bool active, bool npc, std::optional<std::string> address) {
        MemberRow m;
        m.playerId = TTID(id);
        m.active = active;
        m.npc = npc;
        m.sipAddress = std::move(address);
        return m;
    };
    using S = MemberVoiceStep;
    struct Case
    {
        const char* name;
        MemberRow row;
        bool callExists;
        S step;
    } cases[] = {
        {"present, registered: call", row("aaaaaaaaaaaaaaaaaaa1", true, false, lowerAddress), false,
         S::Call},
        {"a call is up: no second", row("aaaaaaaaaaaaaaaaaaa1", true, false, lowerAddress), true,
         S::None},
        {"not registered yet", row("aaaaaaaaaaaaaaaaaaa1", true, false, std::nullopt), false,
         S::None},
        {"empty address", row("aaaaaaaaaaaaaaaaaaa1", true, false, std::string()), false, S::None},
        {"planted address",
         row("aaaaaaaaaaaaaaaaaaa1", true, false,
             std::string("sip:zzzzzzzzzzzzzzzzzzz9@voice.test")),
         false, S::None},
        {"inactive with a call: hang up", row("aaaaaaaaaaaaaaaaaaa1", false, false, lowerAddress),
         true, S::HangUp},
        {"inactive without a call", row("aaaaaaaaaaaaaaaaaaa1", false, false, lowerAddress), false,
         S::None},
        {"NPC", row("aaaaaaaaaaaaaaaaaaa1", true, true, lowerAddress), false, S::None},
        {"greater id: it calls us",
         row("zzzzzzzzzzzzzzzzzzz9", true, false,
             std::string("sip:zzzzzzzzzzzzzzzzzzz9@voice.test")),
         false, S::None},
        {"greater id leaving: its own hang-up",
         row("zzzzzzzzzzzzzzzzzzz9", false, false, std::nullopt), true, S::None},
        {"own row",
         row("mmmmmmmmmmmmmmmmmmmm", true, false,
             std::string("sip:mmmmmmmmmmmmmmmmmmmm@voice.test")),
         false, S::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.step, MemberVoiceStepOf(own, c.row, c.callExists, kDomain)) << c.name;
}

TEST(PlayersMenuIdsTest, IdsCountOnAndTheFirstEntryOfAMemberWins)
{
    const TTID a("aaaaaaaaaaaaaaaaaaa1"), b("bbbbbbbbbbbbbbbbbbb2");
    PlayersMenuIds ids;
    EXPECT_EQ(6565, ids.Insert(a));
    EXPECT_EQ(6566, ids.Insert(b));
    EXPECT_EQ(6567, ids.Insert(a)) << "inserted again after a delete: a further entry";
    EXPECT_EQ(6565, ids.EntryOf(a));
    EXPECT_EQ(a, ids.MemberOf(6567));
    EXPECT_EQ(b, ids.MemberOf(6566));
    EXPECT_FALSE(ids.MemberOf(6568).has_value());
    EXPECT_FALSE(ids.EntryOf(TTID("cccccccccccccccccccc")).has_value());
}

TEST(PlayersMenuIdsTest, TheMenuEndsAt101EntriesBeforeAnotherCommandsId)
{
    PlayersMenuIds ids;
    for (int n = 0; n < 101; ++n)
        ASSERT_TRUE(ids.Insert(TTID(std::to_string(100000 + n))).has_value());
    EXPECT_EQ(TTID("100100"), ids.MemberOf(6665));
    EXPECT_FALSE(ids.Insert(TTID("the 102nd")).has_value()) << "6666 belongs to another command";
    EXPECT_FALSE(ids.MemberOf(6666).has_value());
    EXPECT_FALSE(ids.EntryOf(TTID("the 102nd")).has_value());
    EXPECT_EQ(101u, ids.Entries().size());
}

}  // namespace
