// Bit grid: stride, packed form and bit order, bounds.
#include "TtGameLib/BitGrid.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The buffer is four bytes larger than needed, so the length returned comes from Pack and not from
// the room offered, and the pointer is valid for an empty grid too. A refusal (-1) is reported as
// a failure and gives an empty vector instead of a huge size.
std::vector<uint8_t> packed(const BitGrid& g)
{
    std::vector<uint8_t> out(g.PackedSize() + 4, 0xEE);
    const int n = g.Pack(out.data(), out.size());
    EXPECT_GE(n, 0);
    out.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return out;
}

// Turns the exception into its text, so that tests can tell a bad row from a bad column.
// Exceptions of other types pass through and fail the test.
std::string whatOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::out_of_range& e) {
        return e.what();
    }
    return "(no exception)";
}

TEST(BitGridTest, StrideAndPackedSizes)
{
    struct Case
    {
        int width;
        int rows;
        int stride;
        size_t packedSize;
    };
    // The stride is the width rounded up to a multiple of eight, and the packed size is stride / 8
    // * rows: width 10 gives stride 16, so three rows take 2 * 3 = 6 bytes.
    const Case cases[] = {
        {10, 3, 16, 6}, {8, 2, 8, 2}, {1, 1, 8, 1}, {0, 5, 0, 0}, {17, 0, 24, 0}, {16, 4, 16, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.rows));
        BitGrid g(c.width, c.rows, false);
        EXPECT_EQ(g.GetStride(), c.stride);
        EXPECT_EQ(g.PackedSize(), c.packedSize);
        EXPECT_EQ(packed(g).size(), c.packedSize);
    }
}

TEST(BitGridTest, PackNeedsRoomForTheWholeGrid)
{
    BitGrid g(10, 3, true);
    uint8_t buf[8];
    std::fill(std::begin(buf), std::end(buf), 0x11);
    // A buffer that is too short is refused before the first byte is written. A longer one is
    // accepted, and the bytes after the sixth are left alone.
    EXPECT_EQ(g.Pack(buf, 5), -1);
    EXPECT_EQ(buf[0], 0x11);  // nothing written
    EXPECT_EQ(g.Pack(buf, 6), 6);
    EXPECT_EQ(g.Pack(buf, 8), 6);
    EXPECT_EQ(buf[6], 0x11);
}

TEST(BitGridTest, BitOrderIsMostSignificantFirst)
{
    BitGrid g(10, 3, true);
    EXPECT_EQ(packed(g), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    // Row 1 starts at byte 2 and column 9 lies in its second byte, so byte 3 changes. Column 9 is
    // the second bit from the top there, 0x40, and 0xFF without it is 0xBF.
    g.Set(9, 1, false);
    EXPECT_EQ(packed(g), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xBF, 0xFF, 0xFF}));

    BitGrid h(16, 2, false);
    // Column 0 is the top bit of the first byte (0x80) and column 15 the lowest bit of the second
    // (0x01). In row 1, columns 3 and 12 give 0x10 and 0x08.
    h.Set(0, 0, true);
    h.Set(15, 0, true);
    h.Set(3, 1, true);
    h.Set(12, 1, true);
    EXPECT_EQ(packed(h), (std::vector<uint8_t>{0x80, 0x01, 0x10, 0x08}));
    // The dump shows eight cells at a time, a star for a set one, with a blank after each group;
    // two more blanks separate the cells from the same bytes in hex.
    EXPECT_EQ(h.DumpRow(0),
              "*        "
              "       * "
              "  "
              "80 01 ");
    EXPECT_EQ(h.DumpRow(1),
              "   *     "
              "    *    "
              "  "
              "10 08 ");
}

TEST(BitGridTest, UnpackNeedsTheExactLength)
{
    BitGrid g(10, 3, false);
    g.Set(2, 2, true);
    const std::vector<uint8_t> seven(7, 0xFF);
    // Pack accepts spare room, but Unpack wants exactly PackedSize bytes. A refused call leaves
    // the cells as they were: (2,2) stays set and (3,2) stays clear.
    EXPECT_FALSE(g.Unpack(seven.data(), 5));
    EXPECT_FALSE(g.Unpack(seven.data(), 7));
    EXPECT_TRUE(g.Get(2, 2));
    EXPECT_FALSE(g.Get(3, 2));
    EXPECT_TRUE(g.Unpack(seven.data(), 6));
    EXPECT_TRUE(g.Get(3, 2));
    EXPECT_TRUE(g.Get(15, 0));  // spare cells come from the bytes too
}

TEST(BitGridTest, PackThenUnpackReproducesEveryCell)
{
    BitGrid a(21, 5, false);
    // The inner loop runs to the stride of 24, not the width of 21, so the spare cells take part
    // in the pattern as well.
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < a.GetStride(); ++c)
            a.Set(c, r, (c * 7 + r * 3) % 5 == 0);
    const std::vector<uint8_t> bytes = packed(a);
    // Starts with all cells set, so a cell that Unpack missed would differ from the clear ones in
    // the first grid. Cell (23,4) is one of those: (23 * 7 + 4 * 3) % 5 is 3, not 0.
    BitGrid b(21, 5, true);
    ASSERT_TRUE(b.Unpack(bytes.data(), bytes.size()));
    EXPECT_EQ(a, b);
    EXPECT_TRUE(b.Get(23, 4) == a.Get(23, 4));  // a spare cell
}

TEST(BitGridTest, EmptyGrids)
{
    BitGrid none(10, 0, true);
    // No bytes are needed without rows or columns, so a null pointer with length 0 is a success.
    // The result is 0 bytes, not the -1 of a refusal.
    EXPECT_EQ(none.Pack(nullptr, 0), 0);
    EXPECT_TRUE(none.Unpack(nullptr, 0));
    BitGrid narrow(0, 3, true);
    uint8_t b = 0;
    EXPECT_EQ(narrow.Pack(&b, 1), 0);
    EXPECT_TRUE(narrow.Unpack(&b, 0));
    EXPECT_FALSE(narrow.Unpack(&b, 1));
}

TEST(BitGridTest, GetChecksBounds)
{
    BitGrid g(10, 3, false);
    g.Set(15, 2, true);
    EXPECT_TRUE(g.Get(15, 2));  // spare cell
    // The column limit is the stride of 16, not the width of 10. The row is checked first, so a
    // call with both out of range, as (99,99) below, reports the row.
    EXPECT_EQ(whatOf([&] { g.Get(16, 0); }), "invalid vector<bool> subscript");
    EXPECT_EQ(whatOf([&] { g.Get(-1, 0); }), "invalid vector<bool> subscript");
    EXPECT_EQ(whatOf([&] { g.Get(0, 3); }), "invalid vector subscript");
    EXPECT_EQ(whatOf([&] { g.Get(0, -1); }), "invalid vector subscript");
    EXPECT_EQ(whatOf([&] { g.Get(99, 99); }), "invalid vector subscript");
    EXPECT_EQ(whatOf([&] { g.DumpRow(3); }), "invalid vector subscript");
}

TEST(BitGridTest, SetOutsideTheGridChangesNothing)
{
    BitGrid g(10, 3, false);
    const BitGrid before = g;
    // Unlike Get, Set ignores cells outside the grid without throwing.
    g.Set(16, 0, true);
    g.Set(-1, 0, true);
    g.Set(0, 3, true);
    g.Set(0, -1, true);
    g.Set(1000000, 1000000, true);
    EXPECT_EQ(g, before);
    EXPECT_EQ(packed(g), std::vector<uint8_t>(6, 0));
}

TEST(BitGridTest, ResizeRefillsEveryCell)
{
    BitGrid g(10, 3, false);
    g.Set(1, 1, true);
    // Old cells are not carried over, not even when the size stays the same: the cell set above is
    // clear afterwards.
    g.Resize(10, 3, false);
    EXPECT_EQ(packed(g), std::vector<uint8_t>(6, 0));
    g.Resize(9, 2, true);
    EXPECT_EQ(g.GetStride(), 16);
    EXPECT_EQ(packed(g), std::vector<uint8_t>(4, 0xFF));
    g.Resize(3, 5, false);
    EXPECT_EQ(g.GetRowCount(), 5);
    EXPECT_EQ(packed(g), std::vector<uint8_t>(5, 0));
}

}  // namespace
