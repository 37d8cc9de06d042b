// Doodle and ping messages: the requests' fields, types and order, the
// colour and point encodings, and what a reader believes of a received
// message (own id, count against the points present, colours drawn opaque).
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DurodIve/session/DurodIveMarks.h"

namespace {

const TTID kAnn("aaaaaaaaaaaaaaaaaaa1");
const TTID kCave("cccccccccccccccccccc");
const wxColour kRed(255, 0, 0);

// "NAME:type" of every field, in order.
std::string Fields(const NetMsg& message)
{
    std::string fields;
    for (uint32_t i = 0; i < message.getFieldCount(); ++i) {
        char type[8];
        std::snprintf(type, sizeof type, ":%02x", message.fieldAt(i).getType());
        fields += std::string(fields.empty() ? "" : " ") + message.fieldAt(i).getName() + type;
    }
    return fields;
}

std::string Text(const NetMsg& message, const char* name)
{
    const char* text = nullptr;
    return message.getString(name, text) == NETMSG_OK ? text : "<none>";
}

TEST(DurodIveMarksTest, RequestsCarryTheirFieldsInOrderWithTheirTypes)
{
    const std::vector<ttPoint> three = {{1, 2}, {-32767, 32768}, {30, 40}};
    struct Case
    {
        const char* name;
        NetMsg message;
        const char* fields;
    } const cases[] = {
        {"doodle", BuildDoodleMsg(kAnn, kCave, kRed, three),
         "PLAYER_ID:81 DURODIVE_ID:81 COUNT:30 COLOUR:31 POINT_X000:30 POINT_Y000:30 "
         "POINT_X001:30 POINT_Y001:30 POINT_X002:30 POINT_Y002:30"},
        {"ping", BuildPingMsg(kAnn, kCave, kRed, {{5, 6}, {7, 8}}, NetMsgDt(1700000000, 25)),
         "PLAYER_ID:81 DURODIVE_ID:81 UPDATE_TIME:60 COUNT:30 POINT_X000:30 POINT_Y000:30 "
         "POINT_X001:30 POINT_Y001:30 COLOUR:31 FORCE_LOCATE:e0"},
        {"empty doodle", BuildDoodleMsg(kAnn, kCave, kRed, {}),
         "PLAYER_ID:81 DURODIVE_ID:81 COUNT:30 COLOUR:31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Fields(c.message), c.fields);
        EXPECT_EQ(Text(c.message, "PLAYER_ID"), kAnn.str());
        EXPECT_EQ(Text(c.message, "DURODIVE_ID"), kCave.str());
        uint32_t colour = 0;
        ASSERT_EQ(c.message.getU32("COLOUR", colour), NETMSG_OK);
        EXPECT_EQ(colour, 0xFF0000FFu);  // opaque red: red lowest, alpha highest
    }
    const NetMsg doodle = BuildDoodleMsg(kAnn, kCave, kRed, three);
    int32_t value = 0;
    ASSERT_EQ(doodle.getI32("COUNT", value), NETMSG_OK);
    EXPECT_EQ(value, 3);
    ASSERT_EQ(doodle.getI32("POINT_X001", value), NETMSG_OK);
    EXPECT_EQ(value, -32767);  // the pen lift travels as it is
    ASSERT_EQ(doodle.getI32("POINT_Y001", value), NETMSG_OK);
    EXPECT_EQ(value, 32768);
    const NetMsg ping = BuildPingMsg(kAnn, kCave, kRed, {}, NetMsgDt(1700000000, 25));
    NetMsgDt when;
    ASSERT_EQ(ping.getDt("UPDATE_TIME", when), NETMSG_OK);
    EXPECT_EQ(when.seconds, 1700000000);
    EXPECT_EQ(when.micros, 25);
    bool locate = true;
    ASSERT_EQ(ping.getBool("FORCE_LOCATE", locate), NETMSG_OK);
    EXPECT_FALSE(locate);
}

TEST(DurodIveMarksTest, EmptyIdsUnsetColoursAndLongStrokes)
{
    // An empty own id is "(invalid)"; an empty durodive only in the ping.
    EXPECT_EQ(Text(BuildDoodleMsg(TTID(), TTID(), kRed, {}), "PLAYER_ID"), "(invalid)");
    EXPECT_EQ(Text(BuildDoodleMsg(TTID(), TTID(), kRed, {}), "DURODIVE_ID"), "");
    EXPECT_EQ(Text(BuildPingMsg(TTID(), TTID(), kRed, {}, NetMsgDt()), "DURODIVE_ID"), "(invalid)");
    EXPECT_EQ(MarkColourToWire(wxColour()), 0u);
    EXPECT_EQ(MarkColourToWire(wxColour(1, 2, 3, 4)), 0x04030201u);
    EXPECT_EQ(MarkPointField('X', 7), "POINT_X007");
    EXPECT_EQ(MarkPointField('Y', 999), "POINT_Y999");
    EXPECT_EQ(MarkPointField('X', 1000), "POINT_X1000");
    const std::vector<ttPoint> stroke(1001, ttPoint(3, 4));
    const NetMsg doodle = BuildDoodleMsg(kAnn, kCave, kRed, stroke);
    DurodIveMark mark;
    ASSERT_TRUE(ReadDurodIveMark(doodle, mark));
    EXPECT_EQ(mark.points, stroke);
}

// A received mark with the count and the point coordinates given.
NetMsg Received(const char* countType, int64_t count, const std::vector<const char*>& fields)
{
    NetMsg message;
    message.addString("PLAYER_ID", kAnn.str());
    message.addString("DURODIVE_ID", kCave.str());
    if (std::string(countType) == "i32")
        message.addI32("COUNT", static_cast<int32_t>(count));
    else if (std::string(countType) == "i16")
        message.addI16("COUNT", static_cast<int16_t>(count));
    int32_t value = 10;
    for (const char* field : fields)
        message.addI32(field, value++);
    return message;
}

TEST(DurodIveMarksTest, TheCountIsBelievedOnlyAsFarAsPointsArePresent)
{
    struct Case
    {
        const char* name;
        NetMsg message;
        std::vector<ttPoint> points;
    } const cases[] = {
        {"as many as counted",
         Received("i32", 2, {"POINT_X000", "POINT_Y000", "POINT_X001", "POINT_Y001"}),
         {{10, 11}, {12, 13}}},
        {"fewer counted than present",
         Received("i32", 1, {"POINT_X000", "POINT_Y000", "POINT_X001", "POINT_Y001"}),
         {{10, 11}}},
        {"a coordinate missing reads 0",
         Received("i32", 2, {"POINT_X000", "POINT_Y000", "POINT_Y001"}),
         {{10, 11}, {0, 12}}},
        {"counted past the points", Received("i32", 2, {"POINT_X000", "POINT_Y000"}), {{10, 11}}},
        {"a forged huge count",
         Received("i32", INT32_MAX, {"POINT_X000", "POINT_Y000"}),
         {{10, 11}}},
        {"a negative count", Received("i32", -5, {"POINT_X000", "POINT_Y000"}), {}},
        {"no count", Received("none", 0, {"POINT_X000", "POINT_Y000"}), {}},
        {"a narrow count", Received("i16", 1, {"POINT_X000", "POINT_Y000"}), {{10, 11}}},
        {"a gap ends the points",
         Received("i32", 3, {"POINT_X000", "POINT_Y000", "POINT_X002", "POINT_Y002"}),
         {{10, 11}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DurodIveMark mark;
        mark.points = {{99, 99}};  // whatever was there before goes
        ASSERT_TRUE(ReadDurodIveMark(c.message, mark));
        EXPECT_EQ(mark.points, c.points);
        EXPECT_EQ(mark.player, kAnn);
        EXPECT_EQ(mark.durodive, kCave);
    }
    NetMsg anonymous;
    anonymous.addI32("COUNT", 0);
    DurodIveMark mark;
    EXPECT_FALSE(ReadDurodIveMark(anonymous, mark));
}

TEST(DurodIveMarksTest, ColoursAreReadFromAnyIntegerAndDrawnOpaque)
{
    struct Case
    {
        const char* name;
        NetMsg message;
        wxColour colour;
    };
    std::vector<Case> cases;
    const auto with = [](auto add) {
        NetMsg m = Received("i32", 0, {});
        add(m);
        return m;
    };
    cases.push_back(
        {"opaque red as sent", BuildDoodleMsg(kAnn, kCave, kRed, {}), wxColour(255, 0, 0, 255)});
    cases.push_back({"alpha 0 drawn opaque",
                     with([](NetMsg& m) { m.addU32("COLOUR", 0x0000FF00u); }),
                     wxColour(0, 255, 0, 255)});
    cases.push_back({"a 64-bit colour", with([](NetMsg& m) { m.addU64("COLOUR", 0x80FF0000ull); }),
                     wxColour(0, 0, 255, 255)});
    cases.push_back({"a signed colour", with([](NetMsg& m) { m.addI32("COLOUR", -1); }),
                     wxColour(255, 255, 255, 255)});
    cases.push_back({"no colour", Received("i32", 0, {}), wxColour(0, 0, 0, 255)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DurodIveMark mark;
        ASSERT_TRUE(ReadDurodIveMark(c.message, mark));
        EXPECT_EQ(mark.colour, c.colour);
        EXPECT_EQ(mark.colour.Alpha(), 255);
    }
}

}  // namespace
