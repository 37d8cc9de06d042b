// The durodive and handout lists as the frame reads them: the rows with
// their defaults, who sees which durodive and how a handout follows its
// active flag, the menu entries' ids with their cap, and the durodive add
// request with its half-cell fog mask.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DurodIve/session/DurodIveAddRequest.h"
#include "DurodIve/session/DurodIveRow.h"
#include "DurodIve/session/PageMenuIds.h"
#include "TtGameLib/BitGrid.h"
#include "TtGameLib/NetMsg.h"

namespace {

const TTID kMap("MapMapMapMapMapMapM1");
const TTID kGame("GameIdGameIdGameId01");
const TTID kImage("ImageImageImageImag1");

using S = DurodIveRowStep;
using L = ListChange;

// Checks the decision as a plain function of the change, the role and the two active flags,
// without any pages or lists.
TEST(DurodIveRows, WhoSeesWhichRow)
{
    struct Case
    {
        L change;
        // The old flag means something only for a change. The third case sets it on an added row
        // to show that it is ignored there.
        bool referee, oldActive, newActive;
        S step;
    };
    // For a player the pair of flags picks the step: off to on shows, on to on updates, on to off
    // removes. For the referee each change gives Show, and whether an open page is then left alone
    // is not decided by this function.
    const Case cases[] = {
        // Players: only active rows, and the transitions between.
        {L::Added, false, false, false, S::Ignore},
        {L::Added, false, false, true, S::Show},
        {L::Added, false, true, true, S::Show},  // an added row was never active
        {L::Changed, false, false, false, S::Ignore},
        {L::Changed, false, false, true, S::Show},
        {L::Changed, false, true, true, S::Update},
        {L::Changed, false, true, false, S::Remove},
        {L::Deleted, false, true, true, S::Delete},
        // The referee: every added or changed row shows.
        {L::Added, true, false, false, S::Show},
        {L::Changed, true, true, false, S::Show},
        {L::Changed, true, true, true, S::Show},
        {L::Deleted, true, false, false, S::Delete},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.change) << " referee " << c.referee << " "
                                          << c.oldActive << "->" << c.newActive);
        EXPECT_EQ(c.step, DurodIveRowStepOf(c.change, c.referee, c.oldActive, c.newActive));
    }
}

// The function takes no role, so the referee and the players get the same steps.
TEST(DurodIveRows, HandoutsFollowTheirActiveFlag)
{
    using H = HandoutRowStep;
    struct Case
    {
        L change;
        bool oldActive, newActive, labelChanged;
        H step;
    };
    // Between two active rows only a new label counts, and a new label on an inactive row is
    // ignored. Without the label check each change to a shared handout would retitle it.
    const Case cases[] = {
        {L::Added, false, false, false, H::Ignore},  {L::Added, false, true, false, H::Show},
        {L::Changed, false, true, false, H::Show},    // shared after it was listed
        {L::Changed, true, false, false, H::Remove},  // withdrawn
        {L::Changed, true, true, true, H::Retitle},  {L::Changed, true, true, false, H::Ignore},
        {L::Changed, false, false, true, H::Ignore}, {L::Deleted, true, true, false, H::Remove},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.change) << " " << c.oldActive << "->"
                                          << c.newActive << " label " << c.labelChanged);
        EXPECT_EQ(c.step, HandoutRowStepOf(c.change, c.oldActive, c.newActive, c.labelChanged));
    }
}

// Reads three kinds of rows: one without an id, which gives no result at all, one with only the
// id, which gives the defaults, and one with each number in a different integer type.
TEST(DurodIveRows, AbsentFieldsTakeTheirDefaultsAndIntegersMayBeNarrow)
{
    NetMsg bare;
    bare.addString("LABEL", "No id");
    EXPECT_FALSE(ReadDurodIveRow(bare));
    EXPECT_FALSE(ReadHandoutRow(bare));

    NetMsg minimal;
    minimal.addString("DURODIVE_ID", kMap.str());
    const auto d = ReadDurodIveRow(minimal);
    ASSERT_TRUE(d);
    EXPECT_EQ(kMap, d->id);
    // The list label falls back to a text while the label itself stays unset, so a caller can
    // still tell a missing label from one that was sent.
    EXPECT_EQ("Not Set", d->ListLabel());
    EXPECT_FALSE(d->label);
    EXPECT_FALSE(d->active);
    EXPECT_TRUE(d->imageId.IsEmpty());
    EXPECT_EQ(ttPoint(0, 0), d->gridOffset);
    EXPECT_EQ(ttSize(50, 50), d->gridSize);
    EXPECT_EQ(ttSize(50, 50), d->mapSize);
    EXPECT_FALSE(d->hasMask);
    EXPECT_FALSE(d->mask);

    NetMsg full;
    full.addString("DURODIVE_ID", kMap.str());
    full.addString("LABEL", "Cellar \xc3\xa9");
    full.addBool("ACTIVE", true);
    full.addString("IMAGE_ID", kImage.str());
    // The six numbers come as six integer types, signed and unsigned, and all have to arrive as
    // plain values, the negative offset included.
    full.addI16("GRID_OFFSET_X", -3);
    full.addU8("GRID_OFFSET_Y", 4);
    full.addU16("GRID_SIZE_X", 70);
    full.addI32("GRID_SIZE_Y", 60);
    full.addI8("MAP_SIZE_X", 5);
    full.addU32("MAP_SIZE_Y", 7);
    full.addI64("HAS_MASK", 1);  // not a bool: the default stays
    const uint8_t mask[] = {0x80, 0x01};
    full.addOpaque("MASK_DATA", mask, sizeof mask);
    const auto f = ReadDurodIveRow(full);
    ASSERT_TRUE(f);
    EXPECT_EQ(wxString::FromUTF8("Cellar \xc3\xa9"), f->ListLabel());
    EXPECT_TRUE(f->active);
    EXPECT_EQ(kImage, f->imageId);
    EXPECT_EQ(ttPoint(-3, 4), f->gridOffset);
    EXPECT_EQ(ttSize(70, 60), f->gridSize);
    EXPECT_EQ(ttSize(5, 7), f->mapSize);
    // The mask below is read all the same: the flag and the mask bytes are independent, and having
    // one does not imply the other.
    EXPECT_FALSE(f->hasMask);
    ASSERT_TRUE(f->mask);
    EXPECT_EQ(std::vector<uint8_t>(mask, mask + 2), *f->mask);

    NetMsg handout;
    handout.addString("HANDOUT_ID", kMap.str());
    const auto h = ReadHandoutRow(handout);
    ASSERT_TRUE(h);
    // A handout's default label differs from a durodive's "Not Set".
    EXPECT_EQ("Unknown", h->label);
    EXPECT_FALSE(h->active);
}

// Uses up the whole handout range, 6975 to 7075, which is 101 ids, and then checks that removing
// an entry does not free its id.
TEST(PageMenuIds, EntriesCountOnceAndStopAtTheEndOfTheRange)
{
    PageMenuIds ids(PageMenuIds::kHandoutFirst, PageMenuIds::kHandoutLast);
    auto idOf = [](int n) {
        char text[21];
        std::snprintf(text, sizeof text, "Page%016d", n);
        return TTID(text);
    };
    EXPECT_EQ(6975, ids.Add(idOf(0)));
    EXPECT_FALSE(ids.Add(idOf(0))) << "one entry per page";
    // Pages 1 to 99 take 6976 to 7074, which leaves exactly one id for page 100.
    for (int n = 1; n < 100; ++n)
        ids.Add(idOf(n));
    EXPECT_EQ(7075, ids.Add(idOf(100))) << "the 101st entry";
    EXPECT_FALSE(ids.Add(idOf(101))) << "the 102nd would be another command's id";
    EXPECT_FALSE(ids.EntryOf(idOf(101)));

    EXPECT_EQ(6975, ids.Remove(idOf(0)));
    EXPECT_FALSE(ids.PageOf(6975));
    // Page 0 has no entry any more, so the refusal is not the rule of one entry per page: the
    // range is used up, and the freed 6975 is not given out again.
    EXPECT_FALSE(ids.Add(idOf(0))) << "ids are never used twice";
    EXPECT_EQ(idOf(100), ids.PageOf(7075));
    EXPECT_EQ(7075, ids.EntryOf(idOf(100)));
}

TEST(DurodIveAddRequest, MaskIsOneBitPerHalfCellAndFitsTheWindowsGrid)
{
    struct Case
    {
        int columns, rows;
        int bytes;  // -1: no mask
    };
    // Each row of half cells is rounded up to whole bytes. 5 x 5 cells are 10 x 10 half cells, so
    // 2 bytes a row times 10 rows give 20. 128 x 128 gives 32 times 256, or 8192, and one more
    // column is already refused, as are zero and negative sizes.
    const Case cases[] = {
        {1, 1, 2},        {3, 2, 4},      {5, 5, 20},     {4, 4, 8},  {7, 3, 12},
        {128, 128, 8192}, {129, 128, -1}, {300, 300, -1}, {0, 5, -1}, {5, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.columns << " x " << c.rows);
        const auto mask = UniformMask(ttSize(c.columns, c.rows), true);
        if (c.bytes < 0) {
            EXPECT_FALSE(mask);
            continue;
        }
        ASSERT_TRUE(mask);
        EXPECT_EQ(size_t(c.bytes), mask->size());
        // What a durodive window of that map does with it.
        BitGrid fog(2 * c.columns, 2 * c.rows, false);
        EXPECT_TRUE(fog.Unpack(mask->data(), mask->size()));
        // The last half cell of the last row is the one that is lost first if the mask is too
        // short or its rows are misaligned.
        EXPECT_TRUE(fog.Get(2 * c.columns - 1, 2 * c.rows - 1));
    }
    const auto hidden = UniformMask(ttSize(3, 1), false);
    ASSERT_TRUE(hidden);
    // 6 half cells fit into one byte, and one row of cells makes two rows of half cells, hence two
    // zero bytes.
    EXPECT_EQ(std::vector<uint8_t>(2, 0), *hidden);
}

// Compares the request field by field and by position, so adding or moving a field in the builder
// means changing the table here too.
TEST(DurodIveAddRequest, FieldsInOrderFromTheAssetsAttributes)
{
    AttributeMap a;
    a.SetTTID("image_id", kImage);
    a.SetString("name", wxString::FromUTF8("Crypt \xc3\xa9"));
    // Given in capitals to show that the flag is recognized in that form.
    a.SetString("is_hexagonal", "TRUE");
    a.SetString("grid_offset", "3,-4");
    a.SetString("grid_size", "70,60");
    a.SetString("map_size", "5,3");
    a.SetString("image_origin", "100,200");
    a.SetString("fog", "1");
    NetMsg resource;
    resource.addString("RESOURCE_ID", kImage.str());

    const NetMsg m = BuildDurodIveAdd(kGame, kMap, a, &resource);
    struct Field
    {
        const char* name;
        uint8_t type;
        // Empty for the mask and the resource, whose contents are not compared as text.
        std::string text;
    };
    // GAME_MASTER and ACTIVE are true although no attribute asks for it. Each pair such as "3,-4"
    // is split into an X and a Y field.
    const Field expected[] = {
        {"GAME_ID", NETMSG_STRING, kGame.str()},
        {"GAME_MASTER", NETMSG_BOOL, "true"},
        {"DURODIVE_ID", NETMSG_STRING, kMap.str()},
        {"IMAGE_ID", NETMSG_STRING, kImage.str()},
        {"HAS_MASK", NETMSG_BOOL, "true"},
        {"IS_HEXAGONAL", NETMSG_BOOL, "true"},
        {"LABEL", NETMSG_STRING, "Crypt \xc3\xa9"},
        {"GRID_OFFSET_X", NETMSG_I32, "3"},
        {"GRID_OFFSET_Y", NETMSG_I32, "-4"},
        {"GRID_SIZE_X", NETMSG_I32, "70"},
        {"GRID_SIZE_Y", NETMSG_I32, "60"},
        {"MAP_SIZE_X", NETMSG_I32, "5"},
        {"MAP_SIZE_Y", NETMSG_I32, "3"},
        {"IMAGE_ORIGIN_X", NETMSG_I32, "100"},
        {"IMAGE_ORIGIN_Y", NETMSG_I32, "200"},
        {"ACTIVE", NETMSG_BOOL, "true"},
        {"MASK_DATA", NETMSG_OPAQUE, ""},
        {"RESOURCE", NETMSG_MSG, ""},
    };
    // Stops the test if the counts differ, since the loop uses the message's field count to index
    // the table.
    ASSERT_EQ(std::size(expected), m.getFieldCount());
    for (uint32_t i = 0; i < m.getFieldCount(); ++i) {
        const Field& e = expected[i];
        SCOPED_TRACE(e.name);
        const NetMsgField& f = m.fieldAt(i);
        EXPECT_STREQ(e.name, f.getName());
        EXPECT_EQ(e.type, f.getType());
        if (!e.text.empty()) {
            EXPECT_EQ(e.text, m.getValueText(e.name, ""));
        }
    }
    const uint8_t* mask = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(NETMSG_OK, m.getOpaque("MASK_DATA", mask, length));
    EXPECT_EQ(6u * 2u, length) << "10 x 6 half cells, 2 bytes a row";
    EXPECT_EQ(0xff, mask[0]) << "\"fog\" set reveals every half cell";

    // Without attributes: the defaults, a hidden 100 x 100 half-cell mask,
    // and no resource.
    const NetMsg plain = BuildDurodIveAdd(kGame, kMap, AttributeMap(), nullptr);
    // The "?" would come back for a missing field, so this shows that the label is sent, but
    // empty.
    EXPECT_EQ("", plain.getValueText("LABEL", "?"));
    EXPECT_EQ("false", plain.getValueText("IS_HEXAGONAL", "?"));
    EXPECT_EQ("50", plain.getValueText("MAP_SIZE_X", "?"));
    EXPECT_EQ("50", plain.getValueText("GRID_SIZE_Y", "?"));
    EXPECT_EQ("-32767", plain.getValueText("IMAGE_ORIGIN_X", "?"));
    ASSERT_EQ(NETMSG_OK, plain.getOpaque("MASK_DATA", mask, length));
    // The default map of 50 x 50 cells has 100 half cells a row, which take 13 bytes, and 100 such
    // rows.
    EXPECT_EQ(100u * 13u, length);
    EXPECT_EQ(0, mask[0]);
    EXPECT_FALSE(plain.hasField("RESOURCE"));

    AttributeMap huge;
    // Only the mask is dropped: the builder still returns a request, and the size is not cut down
    // to one that would fit.
    huge.SetString("map_size", "400,400");
    EXPECT_FALSE(BuildDurodIveAdd(kGame, kMap, huge, nullptr).hasField("MASK_DATA"))
        << "a map whose mask the service cannot take sends none";
}

}  // namespace
