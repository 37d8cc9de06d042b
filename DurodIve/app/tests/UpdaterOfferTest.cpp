// The update offer of the lobby's version reply: which replies name a
// release, which numbers are refused, and which releases are newer.
#include <climits>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "DurodIve/app/AppUpdaterOffer.h"
#include "TtGameLib/NetMsg.h"

namespace {

// A reply as the lobby sends it, with the fields that fill sets in
// "VERSION_INFO" / "tavrinel".
NetMsg Reply(const std::function<void(NetMsg&)>& fill)
{
    // Nested from the inside out: each message has all its fields before it is added to the one
    // around it.
    NetMsg program;
    fill(program);
    NetMsg info;
    info.addMsg("tavrinel", program);
    NetMsg reply;
    reply.addMsg("VERSION_INFO", info);
    return reply;
}

NetMsg Numbers(int32_t major, int32_t minor, int32_t revision)
{
    // The numbers go in as signed 32-bit fields, so negative and extreme values reach
    // ReadVersionReply as they are. Tests that need other widths call Reply themselves.
    return Reply([=](NetMsg& m) {
        m.addString("COMPONENT", "tavrinel");
        m.addI32("MAJOR", major);
        m.addI32("MINOR", minor);
        m.addI32("REVISION", revision);
    });
}

}  // namespace

TEST(UpdaterOfferTest, ReadsTheReleaseOfAReply)
{
    const NetMsg reply = Reply([](NetMsg& m) {
        m.addString("COMPONENT", "tavrinel");
        // Three integer types on purpose: signed 32-bit, signed 16-bit and unsigned 8-bit fields
        // must all be read as numbers.
        m.addI32("MAJOR", 1);
        m.addI16("MINOR", 3);
        m.addU8("REVISION", 7);
        m.addString("DESCRIPTION", "Spring fixes \xc3\xa4");
        m.addString("DESTINATION_DIR", "/opt/t");
    });
    const std::optional<UpdateOffer> offer = ReadVersionReply(reply);
    ASSERT_TRUE(offer);
    EXPECT_EQ("tavrinel", offer->component);
    EXPECT_EQ(1, offer->major);
    EXPECT_EQ(3, offer->minor);
    EXPECT_EQ(7, offer->revision);
    // The two bytes c3 a4 are one character in UTF-8, so this fails if the description is taken
    // over byte by byte.
    EXPECT_EQ(wxString::FromUTF8("Spring fixes \xc3\xa4"), offer->description);
    EXPECT_EQ("/opt/t", offer->destinationDir);

    // Absent fields, or fields of other types, count as 0 and empty.
    const std::optional<UpdateOffer> sparse = ReadVersionReply(Reply([](NetMsg& m) {
        m.addString("MAJOR", "2");
        // An unsigned 32-bit field counts as another type, so this value above INT32_MAX reads as
        // 0 and does not make the reply invalid.
        m.addU32("MINOR", 4000000000u);
        m.addI32("COMPONENT", 5);
    }));
    // The nesting alone makes an offer, even when none of its fields can be used.
    ASSERT_TRUE(sparse);
    EXPECT_EQ(0, sparse->major);
    EXPECT_EQ(0, sparse->minor);
    EXPECT_EQ(0, sparse->revision);
    EXPECT_EQ("", sparse->component);
    EXPECT_EQ("", sparse->description);
}

TEST(UpdaterOfferTest, RefusesMissingNestingAndNumbersOutOfRange)
{
    NetMsg noInfo;
    // A number at the top level, outside the nesting, must not count as a release.
    noInfo.addI32("MAJOR", 9);
    NetMsg noProgram;
    NetMsg other;
    other.addI32("MAJOR", 9);
    // VERSION_INFO is there, but its number lies directly in it and not in a "tavrinel" message.
    noProgram.addMsg("VERSION_INFO", other);
    NetMsg infoNotNested;
    infoNotNested.addString("VERSION_INFO", "9.0.0");
    // The "wrapping major" row is 429497 x 1000000 = 429497000000, which 32-bit arithmetic would
    // reduce to 270400, below the 1020000 of 1.2.0. Such a number is refused on reading, before
    // any comparison.
    const struct
    {
        const char* what;
        NetMsg reply;
        bool read;
    } cases[] = {
        {"empty reply", NetMsg(), false},
        {"no VERSION_INFO", noInfo, false},
        {"no tavrinel inside", noProgram, false},
        {"VERSION_INFO of another type", infoNotNested, false},
        {"smallest numbers", Numbers(0, 0, 0), true},
        {"largest numbers", Numbers(kMaxVersionPart, kMaxVersionPart, kMaxVersionPart), true},
        {"negative major", Numbers(-1, 2, 0), false},
        {"negative minor", Numbers(1, -2, 0), false},
        {"negative revision", Numbers(1, 2, -1), false},
        {"lowest 32-bit revision", Numbers(1, 2, INT32_MIN), false},
        {"major past the range", Numbers(kMaxVersionPart + 1, 0, 0), false},
        {"revision past the range", Numbers(1, 2, 100000), false},
        {"wrapping major", Numbers(429497, 0, 0), false},
        {"highest 32-bit minor", Numbers(1, INT32_MAX, 0), false},
        {"negative 8-bit field", Reply([](NetMsg& m) { m.addI8("MAJOR", -3); }), false},
        {"negative 16-bit field", Reply([](NetMsg& m) { m.addI16("REVISION", -300); }), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<UpdateOffer> offer = ReadVersionReply(c.reply);
        EXPECT_EQ(c.read, offer.has_value());
    }
}

TEST(UpdaterOfferTest, NewerReleasesByTheirNumberWithoutWrapping)
{
    // A release weighs (major x 100 + minor) x 10000 + revision, so 1.2.0 is 1020000. 1.1.9999
    // gives 1019999, just below it, while 1.1.50000 is above it although its minor number is
    // smaller.
    const struct
    {
        int32_t major, minor, revision;
        bool newer;  // than 1.2.0
    } cases[] = {
        {1, 2, 0, false},
        {1, 2, 1, true},
        {0, 99, 99, false},   // (0 x 100 + 99) x 10000 + 99 < 1020000
        {1, 1, 50000, true},  // (100 + 1) x 10000 + 50000 = 1060000
        {1, 1, 9999, false},
        {2, 0, 0, true},
        // (4295 x 100) x 10000 passes 2^32: 32-bit arithmetic would wrap it
        // to 32704, below 1.2.0.
        {4295, 0, 0, true},
        {42950, 0, 0, true},
        {kMaxVersionPart, kMaxVersionPart, kMaxVersionPart, true},
        {0, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor) + "." +
                     std::to_string(c.revision));
        const std::optional<UpdateOffer> offer =
            ReadVersionReply(Numbers(c.major, c.minor, c.revision));
        // Each row is within the accepted range, so a missing offer is an error here; stopping
        // also keeps the lines below from dereferencing an empty optional.
        ASSERT_TRUE(offer);
        EXPECT_EQ(c.newer, IsNewerRelease(*offer, 1, 2, 0));
        // The comparison is strict: an equal release is not offered again, also at the largest
        // numbers.
        EXPECT_FALSE(IsNewerRelease(*offer, c.major, c.minor, c.revision)) << "not than itself";
    }
}
