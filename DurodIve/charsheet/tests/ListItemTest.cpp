// List rows and columns: column type words, "header" elements, sort texts,
// text form and row order.
#include "DurodIve/charsheet/ttListItem.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/xml/xml.h>

#include "TtGameLib/tests/support/TestSupport.h"
#include "TtGameLib/tests/support/XmlTestSupport.h"

namespace {

// The data pointer is null and the Id empty, so rows made here differ in cells and key alone. The
// key defaults to a non-empty text because GetKey reports an empty one as a failed assertion; the
// test that wants this report passes "" itself.
ttListItem row(std::vector<const char*> cells, const char* key = "k")
{
    wxArrayString a;
    // Decoded as UTF-8 by name, since a plain const char* would by default go through the current
    // locale.
    for (const char* c : cells)
        a.Add(wxString::FromUTF8(c));
    return ttListItem(a, "", key, nullptr);
}

// Sets the type alone, which decides whether CompareBy treats a cell of this column as a number or
// as text.
ttHeaderItem column(int type)
{
    ttHeaderItem h;
    h.Type = type;
    return h;
}

// A word has to match as a whole: "link" gives 3 but "links" gives 1, and a blank before or after
// "int" also drops it to 1, the result for unknown words. The expected types are written as
// numbers, so the test also fails if the returned values are renumbered.
TEST(ListItemTest, ParseColumnType)
{
    struct Case
    {
        const char* word;
        int type;
    };
    const Case cases[] = {
        {"Checkbox", 2}, {"BOOL", 2},   {"boolean", 2}, {"link", 3},  {"Link", 3},
        {"integer", 4},  {"INT", 4},    {"float", 5},   {"Real", 5},  {"ttid", 6},
        {"KEY", 6},      {"yoink", 7},  {"PickMe", 7},  {"links", 1}, {"number", 1},
        {"", 1},         {"string", 1}, {" int", 1},    {"int ", 1},
    };
    for (const Case& c : cases) {
        // Names the word in a failure message, as the cases share one check.
        SCOPED_TRACE(c.word);
        EXPECT_EQ(ttHeaderItem::ParseColumnType(wxString::FromUTF8(c.word)), c.type);
    }
}

TEST(ListItemTest, HeaderFromXml)
{
    auto doc = ParseXml(
        "<headers>"
        "<header name='Weapon' node='name' extra='3' width='120px' pad='4' width-guide='Longsword'"
        " type='Integer' align='right'/>"
        "<header align='Right'/>"
        "<header align='centre' width=''/>"
        "<header align='center' type='checkbox'/>"
        "<column name='ignored' width='5' type='int'/>"
        "</headers>");
    ASSERT_TRUE(doc);
    std::vector<ttHeaderItem> h;
    for (wxXmlNode* n = doc->GetRoot()->GetChildren(); n; n = n->GetNext())
        h.push_back(ttHeaderItem::FromXml(n));
    // The string pieces join without blanks between the elements, so h[i] belongs to the i-th
    // element above.
    ASSERT_EQ(h.size(), 5u);

    EXPECT_EQ(u8(h[0].Title), "Weapon");
    EXPECT_EQ(u8(h[0].Node), "name");
    EXPECT_EQ(h[0].Extra, 3);
    // The leading digits of "120px" count and the unit is dropped.
    EXPECT_EQ(h[0].Width, 120);
    EXPECT_EQ(h[0].Pad, 4);
    EXPECT_EQ(u8(h[0].WidthGuide), "Longsword");
    EXPECT_EQ(h[0].Type, TT_COLUMN_INT);
    EXPECT_EQ(h[0].Alignment, wxALIGN_RIGHT);
    EXPECT_FALSE(h[0].SortKey);
    EXPECT_FALSE(h[0].Ascending);

    EXPECT_EQ(h[1].Alignment, 0);  // align words are case-sensitive
    // A missing width must stay distinct from the 0 of an empty one: -1 is what the list control
    // replaces with a width worked out from the guide text or the row height.
    EXPECT_EQ(h[1].Width, -1);     // no width attribute
    EXPECT_EQ(h[1].Type, TT_COLUMN_TEXT);
    EXPECT_EQ(h[2].Alignment, wxALIGN_CENTER);
    EXPECT_EQ(h[2].Width, 0);  // an empty width reads as 0
    EXPECT_EQ(h[3].Alignment, wxALIGN_CENTER);
    EXPECT_EQ(h[3].Type, TT_COLUMN_BOOL);

    // Any element but "header" gives the defaults.
    EXPECT_EQ(u8(h[4].Title), "");
    EXPECT_EQ(u8(h[4].Node), "");
    // The element does carry width 5 and type int, so the defaults show that its attributes were
    // not taken over.
    EXPECT_EQ(h[4].Width, -1);
    EXPECT_EQ(h[4].Pad, 0);
    EXPECT_EQ(h[4].Type, TT_COLUMN_TEXT);
    EXPECT_EQ(h[4].Alignment, 0);
    // A null node is accepted and leaves the width unset too.
    EXPECT_EQ(ttHeaderItem::FromXml(nullptr).Width, -1);
}

TEST(ListItemTest, HeaderAnswersTheHeaderControl)
{
    ttHeaderItem h;
    h.Title = "Name";
    h.Width = 80;
    h.Alignment = wxALIGN_RIGHT;
    h.SortKey = true;
    h.Ascending = true;
    // Read through the base class, the interface by which wxHeaderCtrl asks for its columns.
    const wxHeaderColumn& c = h;
    EXPECT_EQ(u8(c.GetTitle()), "Name");
    EXPECT_EQ(c.GetWidth(), 80);
    EXPECT_EQ(c.GetMinWidth(), 20);
    EXPECT_EQ(c.GetAlignment(), wxALIGN_RIGHT);
    // 5 is wxCOL_RESIZABLE (1) plus wxCOL_REORDERABLE (4); the sortable (2) and hidden (8) bits
    // are clear, which the next four checks confirm one by one.
    EXPECT_EQ(c.GetFlags(), 5);
    EXPECT_TRUE(c.IsResizeable());
    EXPECT_TRUE(c.IsReorderable());
    EXPECT_FALSE(c.IsSortable());
    EXPECT_FALSE(c.IsHidden());
    // Being the sort key is separate from the sortable flag, which is false for this same column.
    EXPECT_TRUE(c.IsSortKey());
    EXPECT_TRUE(c.IsSortOrderAscending());
    EXPECT_FALSE(c.GetBitmap().IsOk());
}

TEST(ListItemTest, RowBasics)
{
    const ttListItem empty;
    EXPECT_EQ(empty.GetCount(), 0u);
    EXPECT_EQ(u8(empty.Id), "");
    EXPECT_EQ(empty.Data, nullptr);
    EXPECT_FALSE(empty.Checked);
    EXPECT_EQ(u8(empty.ToText()), "");

    int record = 0;
    wxArrayString cells;
    cells.Add("Dagger");
    cells.Add("1d4");
    cells.Add("");
    ttListItem r(cells, "id1", "key1", &record);
    // Each cell is followed by a bar, the last one included, so three cells give three bars and
    // the empty third cell still shows.
    EXPECT_EQ(u8(r.ToText()), "Dagger|1d4||");
    EXPECT_EQ(u8(r.GetAt(1)), "1d4");
    EXPECT_EQ(u8(r.GetKey()), "key1");
    EXPECT_EQ(r.Data, &record);
    const ttListItem copy = r;
    EXPECT_EQ(u8(copy.ToText()), "Dagger|1d4||");
    EXPECT_EQ(u8(copy.Id), "id1");
    // The copy points to the same record. The record lives on the stack here, so rows only borrow
    // it and must not free it.
    EXPECT_EQ(copy.Data, &record);
}

// The rules read a list's chart columns and make its rows as plain records;
// the list control's column and row are made of them unchanged.
TEST(ListItemTest, RulesRecordsBecomeColumnsAndRows)
{
    auto doc = ParseXml("<header name='Cost' node='cost' width='40' type='int' align='center'/>");
    ASSERT_TRUE(doc);
    ListColumn read = ListColumn::FromXml(doc->GetRoot());
    // Set by hand after the XML is read, to show that the conversion carries the sort state along
    // with the fields read from attributes.
    read.SortKey = true;
    const ttHeaderItem h(read);
    EXPECT_EQ(u8(h.Title), "Cost");
    EXPECT_EQ(u8(h.Node), "cost");
    EXPECT_EQ(h.Type, TT_COLUMN_INT);
    EXPECT_EQ(h.Alignment, wxALIGN_CENTER);
    const wxHeaderColumn& c = h;
    EXPECT_EQ(u8(c.GetTitle()), "Cost");
    EXPECT_EQ(c.GetWidth(), 40);
    EXPECT_TRUE(c.IsSortKey());

    wxArrayString cells;
    cells.Add("Rope");
    cells.Add("1");
    ListRow made(cells, "", "");
    // Key and Id are filled in after construction, so the conversion has to use the fields as they
    // stand at that moment.
    made.Key = "Rope";
    made.Id = "ThingRope";
    int record = 0;
    const ttListItem r(made, &record);
    EXPECT_EQ(u8(r.ToText()), "Rope|1|");
    EXPECT_EQ(u8(r.GetKey()), "Rope");
    EXPECT_EQ(u8(r.Id), "ThingRope");
    EXPECT_EQ(r.Data, &record);
    EXPECT_FALSE(r.Checked);
}

TEST(ListItemTest, OutOfRangeCellsAndEmptyKeysAreReported)
{
    // Has to exist before the calls below, because it collects the assertions they raise.
    AssertCatcher asserts;
    const ttListItem r = row({"a"}, "");
    EXPECT_EQ(u8(r.GetAt(1)), "");
    EXPECT_EQ(u8(r.GetAt(-1)), "");
    EXPECT_EQ(u8(r.GetAtAs(5, TT_COLUMN_INT)), "");
    EXPECT_EQ(u8(r.GetKey()), "");
    // One message per call, in call order: index 1, index -1, index 5, then the empty key. GetAtAs
    // therefore may report a bad index only once.
    ASSERT_EQ(asserts.messages().size(), 4u);
    EXPECT_EQ(asserts.messages()[0], "Index must be within bounds");
    EXPECT_EQ(asserts.messages()[2], "Index must be within bounds");
    EXPECT_EQ(asserts.messages()[3], "!Key.IsEmpty()");
}

// Numbers are padded with zeros to at least 12 characters, sign and decimals included, so that "9"
// sorts before "10" as text. The 12 is a minimum: 1e12 needs 16 characters and is not cut. Parsing
// skips a leading blank and stops at the first character that does not fit, so " -5x" is -5 and
// "abc" is 0. -2.125 is an exact tie in binary, and the expected text takes the even digit. Other
// column types return the cell unchanged.
TEST(ListItemTest, SortTexts)
{
    struct Case
    {
        const char* cell;
        int type;
        const char* text;
    };
    const Case cases[] = {
        {"9", TT_COLUMN_INT, "000000000009"},
        {"10", TT_COLUMN_INT, "000000000010"},
        {" -5x", TT_COLUMN_INT, "-00000000005"},
        {"", TT_COLUMN_INT, "000000000000"},
        {"3.5", TT_COLUMN_REAL, "000000003.50"},
        {"abc", TT_COLUMN_REAL, "000000000.00"},
        {"-2.125", TT_COLUMN_REAL, "-00000002.12"},
        {"1e12", TT_COLUMN_REAL, "1000000000000.00"},
        {"10", TT_COLUMN_TEXT, "10"},
        {"Abc", TT_COLUMN_LINK, "Abc"},
        {"1", TT_COLUMN_BOOL, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(u8(row({c.cell}).GetAtAs(0, c.type)), c.text);
    }
}

TEST(ListItemTest, CompareByColumn)
{
    const std::vector<ttHeaderItem> textCols = {column(TT_COLUMN_TEXT), column(TT_COLUMN_TEXT)};
    const std::vector<ttHeaderItem> intCols = {column(TT_COLUMN_TEXT), column(TT_COLUMN_INT)};
    const std::vector<ttHeaderItem> realCols = {column(TT_COLUMN_TEXT), column(TT_COLUMN_REAL)};

    // Integer column: 9 before 10; as text 10 before 9.
    EXPECT_TRUE(ttListItem::CompareBy(row({"x", "9"}), row({"x", "10"}), 1, true, intCols));
    EXPECT_FALSE(ttListItem::CompareBy(row({"x", "10"}), row({"x", "9"}), 1, true, intCols));
    // As texts, '1' is below '9', so the same two cells change places when the column is not
    // numeric.
    EXPECT_TRUE(ttListItem::CompareBy(row({"x", "10"}), row({"x", "9"}), 1, true, textCols));
    EXPECT_TRUE(ttListItem::CompareBy(row({"x", "2.5"}), row({"x", "10"}), 1, true, realCols));
    // Negative numbers order by value, not by their padded sort texts.
    EXPECT_TRUE(ttListItem::CompareBy(row({"x", "-10"}), row({"x", "-5"}), 1, true, intCols));
    EXPECT_TRUE(ttListItem::CompareBy(row({"x", "-5"}), row({"x", "3"}), 1, true, intCols));
    // The padded texts would order these the wrong way round: "-00000000.50" is below
    // "-00000002.50" as text.
    EXPECT_TRUE(ttListItem::CompareBy(row({"x", "-2.5"}), row({"x", "-0.5"}), 1, true, realCols));
    EXPECT_TRUE(ttListItem::CompareBy(row({"x", "-0.5"}), row({"x", "-2.5"}), 1, false, realCols));

    // Equal sort-column texts: column 0 decides.
    EXPECT_TRUE(ttListItem::CompareBy(row({"a", "5"}), row({"b", "5"}), 1, true, intCols));
    EXPECT_FALSE(ttListItem::CompareBy(row({"b", "5"}), row({"a", "5"}), 1, true, intCols));

    // Text column: "ab"+"zzz" is greater than "abc"+"aaa".
    EXPECT_TRUE(ttListItem::CompareBy(row({"aaa", "abc"}), row({"zzz", "ab"}), 1, true, textCols));
    // The sort cell and column 0 are compared as one joined text with no separator: "abcaaa"
    // against "abzzz", where 'c' is below 'z' at the third character. Comparing cell by cell would
    // put "ab" first and fail here.
    EXPECT_FALSE(ttListItem::CompareBy(row({"zzz", "ab"}), row({"aaa", "abc"}), 1, true, textCols));

    // Comparison by character code: upper case before lower case.
    EXPECT_TRUE(ttListItem::CompareBy(row({"Z"}), row({"a"}), 0, true, textCols));

    // Equal texts: neither comes first, in either direction.
    EXPECT_FALSE(ttListItem::CompareBy(row({"a", "1"}), row({"a", "1"}), 1, true, intCols));
    // std::sort needs a strict order. A descending order made by negating the ascending result
    // would return true for equal rows and break that.
    EXPECT_FALSE(ttListItem::CompareBy(row({"a", "1"}), row({"a", "1"}), 1, false, intCols));

    // A missing number cell counts as 0 like an empty one; a missing text
    // cell sorts as the empty text.
    EXPECT_TRUE(ttListItem::CompareBy(row({"a", ""}), row({"b"}), 1, true, intCols));
    EXPECT_TRUE(ttListItem::CompareBy(row({"b"}), row({"c", "x"}), 1, true, textCols));
}

// Column -1 sorts by key. The cells are ordered against the keys, so a comparison that looked at
// them would give the opposite answer.
TEST(ListItemTest, CompareByKey)
{
    const std::vector<ttHeaderItem> cols = {column(TT_COLUMN_TEXT)};
    EXPECT_TRUE(ttListItem::CompareBy(row({"z"}, "a"), row({"a"}, "b"), -1, true, cols));
    EXPECT_FALSE(ttListItem::CompareBy(row({"z"}, "a"), row({"a"}, "b"), -1, false, cols));
    // Keys stand alone, with no column 0 text joined on: "abz" against "abca" would put the second
    // row first.
    EXPECT_TRUE(ttListItem::CompareBy(row({"z"}, "ab"), row({"a"}, "abc"), -1, true, cols));
}

TEST(ListItemTest, DescendingReversesAscending)
{
    const std::vector<ttHeaderItem> cols = {column(TT_COLUMN_TEXT), column(TT_COLUMN_INT)};
    // The two rows with 3 are told apart by column 0, so no two rows compare equal and std::sort,
    // which is not stable, can give only one result.
    std::vector<ttListItem> rows = {row({"d", "3"}), row({"a", "10"}), row({"c", "-1"}),
                                    row({"b", "3"}), row({"e", ""})};
    auto sorted = [&](bool ascending) {
        std::vector<ttListItem> r = rows;
        std::sort(r.begin(), r.end(), [&](const ttListItem& x, const ttListItem& y) {
            return ttListItem::CompareBy(x, y, 1, ascending, cols);
        });
        std::vector<std::string> names;
        for (const ttListItem& i : r)
            names.push_back(u8(i.GetAt(0)));
        return names;
    };
    const std::vector<std::string> up = sorted(true);
    // By value: c is -1, e is empty and counts as 0, b and d tie at 3 and go by name, a is 10.
    EXPECT_EQ(up, (std::vector<std::string>{"c", "e", "b", "d", "a"}));
    std::vector<std::string> down = sorted(false);
    std::reverse(down.begin(), down.end());
    // The match holds only if the tie between b and d is reversed as well, giving a, d, b, e, c
    // when descending.
    EXPECT_EQ(down, up);
}

}  // namespace
