// XML helpers: element search, markup and plain text, booleans, pairs, text
// children, walking and deleting, id texts.
#include "TtGameLib/XmlHelpers.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

#include "ScratchDir.h"
#include "TtGameLib/DurodIveFile.h"
#include "TtGameLib/tests/support/XmlTestSupport.h"

namespace {

TEST(XmlHelpersTest, FindXmlNodeChecksSiblingsBeforeChildren)
{
    auto doc = ParseXmlKeepingWhitespace("<r><a><b id='child'/></a><b id='sibling'/></r>");
    ASSERT_TRUE(doc);
    // The search starts at the first child of r. The b inside a comes first in the document, but
    // the one at the starting level wins.
    wxXmlNode* found = FindXmlNode("b", doc->GetRoot()->GetChildren());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(u8(found->GetAttribute("id")), "sibling");
}

TEST(XmlHelpersTest, FindXmlNodeSearchesDepthFirstAndExactly)
{
    auto doc = ParseXmlKeepingWhitespace("<r><a><x><deep/></x></a><c><deep id='2'/></c>text</r>");
    ASSERT_TRUE(doc);
    wxXmlNode* first = doc->GetRoot()->GetChildren();
    // Two elements match: one two levels below a, without an id, and one directly below c. The
    // subtree of a is finished before c is entered, so the lower depth of the second does not help
    // it.
    wxXmlNode* deep = FindXmlNode("deep", first);
    ASSERT_NE(deep, nullptr);
    EXPECT_FALSE(deep->HasAttribute("id"));  // below the first sibling before the second's child
    // Names compare with case, and a null start node gives null.
    EXPECT_EQ(FindXmlNode("Deep", first), nullptr);
    EXPECT_EQ(FindXmlNode("deep", nullptr), nullptr);
    // The toolkit names text nodes "text"; only elements match.
    EXPECT_EQ(FindXmlNode("text", first), nullptr);
    // The start node itself can be the match.
    EXPECT_EQ(FindXmlNode("r", doc->GetRoot()), doc->GetRoot());
}

TEST(XmlHelpersTest, FindXmlNodeTextAndAttribute)
{
    auto doc = ParseXmlKeepingWhitespace("<r><a k='1' k2='2'>hello</a><e/></r>");
    ASSERT_TRUE(doc);
    wxXmlNode* first = doc->GetRoot()->GetChildren();
    // The default stands in both for a missing element and for one without text, such as e.
    EXPECT_EQ(u8(FindXmlNodeText("a", first, "dflt")), "hello");
    EXPECT_EQ(u8(FindXmlNodeText("e", first, "dflt")), "dflt");
    EXPECT_EQ(u8(FindXmlNodeText("missing", first, "dflt")), "dflt");
    wxXmlAttribute* k2 = FindXmlAttribute(first, "k2");
    ASSERT_NE(k2, nullptr);
    EXPECT_EQ(u8(k2->GetValue()), "2");
    EXPECT_EQ(FindXmlAttribute(first, "K2"), nullptr);
    EXPECT_EQ(FindXmlAttribute(nullptr, "k"), nullptr);
}

TEST(XmlHelpersTest, XmlNodeToMarkup)
{
    struct Case
    {
        const char* name;
        const char* xml;  // the contents of <r> are converted
        const char* markup;
    };
    // The parser has already decoded the entities, and only angle brackets in text are escaped
    // again. An ampersand and attribute values go out raw, so b='&quot;q&gt;' becomes b=""q>"" and
    // the markup need not parse again.
    const Case cases[] = {
        {"escapes angle brackets only", "<r><p x=\"1\">a&lt;b &amp; c</p></r>",
         "<p x=\"1\">a&lt;b & c</p>"},
        {"empty element gets an end tag", "<r><br/></r>", "<br></br>"},
        {"attributes in order, values unescaped", "<r><i a='1' b='&quot;q&gt;'/></r>",
         "<i a=\"1\" b=\"\"q>\"></i>"},
        {"comments and processing instructions skipped", "<r>x<!-- note --><?pi data?>y</r>", "xy"},
        {"nested", "<r>one <b>two <i>three</i></b> four</r>", "one <b>two <i>three</i></b> four"},
        {"greater-than in text", "<r>a &gt; b</r>", "a &gt; b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = ParseXmlKeepingWhitespace(c.xml);
        ASSERT_TRUE(doc);
        // A new accumulator for each case, because the conversion appends to what is there.
        wxString acc;
        EXPECT_EQ(u8(XmlNodeToMarkup(doc->GetRoot()->GetChildren(), acc)), c.markup);
        EXPECT_EQ(u8(acc), c.markup);
    }
}

TEST(XmlHelpersTest, XmlNodeToMarkupAppendsToTheAccumulator)
{
    auto doc = ParseXmlKeepingWhitespace("<r><a/></r>");
    ASSERT_TRUE(doc);
    wxString acc = "before:";
    EXPECT_EQ(u8(XmlNodeToMarkup(doc->GetRoot()->GetChildren(), acc)), "before:<a></a>");
    // A null node adds nothing; the text from the call before is returned unchanged.
    EXPECT_EQ(u8(XmlNodeToMarkup(nullptr, acc)), "before:<a></a>");
}

// A run of spaces, tabs and line ends becomes one space, also at the start and end, where it is
// not trimmed away. Element tags stay in the result.
TEST(XmlHelpersTest, XmlNodeToPlainTextCollapsesWhiteSpace)
{
    wxXmlNode text(wxXML_TEXT_NODE, "text", "  two\n\tlines ");
    EXPECT_EQ(u8(XmlNodeToPlainText(&text)), " two lines ");

    // The document has to be parsed with its white space kept, or the runs around the b element
    // would be gone before the conversion sees them.
    auto doc = ParseXmlKeepingWhitespace("<r>\n  <b>bold</b>\r\n  text\t\t</r>");
    ASSERT_TRUE(doc);
    EXPECT_EQ(u8(XmlNodeToPlainText(doc->GetRoot()->GetChildren())), " <b>bold</b> text ");
    EXPECT_EQ(u8(XmlNodeToPlainText(nullptr)), "");
}

TEST(XmlHelpersTest, ParseBool)
{
    struct Case
    {
        const char* text;
        bool value;
    };
    // Surrounding white space and case do not matter, but the rest must be exactly true, yes or 1.
    // Anything else is false, including "on" and "2".
    const Case cases[] = {
        {"true", true}, {"TRUE", true},  {"  YES  ", true}, {"1", true},      {"\tTrue\n", true},
        {"yes", true},  {"on", false},   {"", false},       {"false", false}, {"0", false},
        {"2", false},   {"yess", false}, {"t rue", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseBool(c.text), c.value);
    }
}

TEST(XmlHelpersTest, ParsePointAndSize)
{
    struct Case
    {
        const char* text;
        int x;
        int y;
    };
    // A text that is not a pair gives this value in both coordinates, so a half-read "3," does not
    // come back as 3 and something.
    const int bad = -32768;
    // These follow the pair rules of the number reader: white space may precede a number but not
    // the comma, text after the second number is ignored, and large values stick at the int32_t
    // limits.
    const Case cases[] = {
        {"3,4", 3, 4},
        {"3, 4", 3, 4},
        {"  -3,+4", -3, 4},
        {"10,20,30", 10, 20},
        {"7,8px", 7, 8},
        {"3 ,4", bad, bad},
        {"3", bad, bad},
        {"12", bad, bad},
        {"", bad, bad},
        {"a,b", bad, bad},
        {"3,", bad, bad},
        {",4", bad, bad},
        {"99999999999,-99999999999", 2147483647, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParsePoint(c.text), ttPoint(c.x, c.y));
        EXPECT_EQ(ParseSize(c.text), ttSize(c.x, c.y));
    }
    EXPECT_EQ(u8(FormatPoint(ttPoint(-3, 4))), "-3,4");
    EXPECT_EQ(u8(FormatSize(ttSize(0, 12))), "0,12");
}

TEST(XmlHelpersTest, AddXmlTextChildAppendsTextElements)
{
    // The parent lives on the stack and owns the nodes added to it, so its destructor frees them.
    wxXmlNode parent(wxXML_ELEMENT_NODE, "p");
    wxXmlNode* a = AddXmlTextChild(&parent, "a", "one");
    wxXmlNode* empty = AddXmlTextChild(&parent, "empty", "");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(parent.GetChildren(), a);
    EXPECT_EQ(a->GetNext(), empty);
    EXPECT_EQ(empty->GetParent(), &parent);
    // An empty text still gets its own text node, so the element has one child with empty content
    // rather than none.
    ASSERT_NE(empty->GetChildren(), nullptr);
    EXPECT_EQ(empty->GetChildren()->GetType(), wxXML_TEXT_NODE);
    EXPECT_EQ(u8(empty->GetChildren()->GetContent()), "");
    EXPECT_EQ(empty->GetChildren()->GetNext(), nullptr);
    EXPECT_EQ(u8(a->GetNodeContent()), "one");

    // With an empty value this variant adds nothing and returns null. The check below that "set"
    // directly follows "empty" proves that no node was left behind.
    EXPECT_EQ(AddXmlTextChildIfSet(&parent, "skipped", ""), nullptr);
    wxXmlNode* set = AddXmlTextChildIfSet(&parent, "set", "v");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(empty->GetNext(), set);
    EXPECT_EQ(AddXmlTextChild(nullptr, "orphan", "x"), nullptr);
}

TEST(XmlHelpersTest, WalkXmlNodesVisitsInDocumentOrder)
{
    auto doc = ParseXmlKeepingWhitespace("<r><a><b/><c/></a><d><e/></d></r>");
    ASSERT_TRUE(doc);
    std::vector<std::string> names;
    // The callback captures nothing; the vector reaches it through the untyped data pointer and
    // has to be cast back to exactly the type passed in. A parent is visited before its children,
    // and a subtree before the next sibling.
    WalkXmlNodes(
        doc->GetRoot(),
        [](wxXmlNode* n, void* data) {
            static_cast<std::vector<std::string>*>(data)->push_back(n->GetName().utf8_string());
        },
        &names);
    EXPECT_EQ(names, (std::vector<std::string>{"r", "a", "b", "c", "d", "e"}));
}

TEST(XmlHelpersTest, DeleteXmlNodesDetachesAndDestroys)
{
    auto doc = ParseXmlKeepingWhitespace("<r><keep/><a><b/><c/></a><d/></r>");
    ASSERT_TRUE(doc);
    wxXmlNode* a = doc->GetRoot()->GetChildren()->GetNext();
    ASSERT_EQ(u8(a->GetName()), "a");
    // The pointer is dead after this call. The remaining tree must end at keep, which the markup
    // below checks by walking it again.
    DeleteXmlNodes(a);  // a and its following sibling d
    wxString acc;
    EXPECT_EQ(u8(XmlNodeToMarkup(doc->GetRoot(), acc)), "<r><keep></keep></r>");
}

TEST(XmlHelpersTest, TTIDToString)
{
    // The flag decides how an invalid id reads: false gives "(invalid)", true gives an empty text.
    // TTID_NONE counts as invalid too. An id of 25 characters comes out as its first 20.
    EXPECT_EQ(TTIDToString(TTID(), false), "(invalid)");
    EXPECT_EQ(TTIDToString(TTID(), true), "");
    EXPECT_EQ(TTIDToString(TTID_NONE, false), "(invalid)");
    EXPECT_EQ(TTIDToString(TTID("abc"), false), "abc");
    EXPECT_EQ(TTIDToString(TTID_GAME, true), "GameGameGameGameGame");
    EXPECT_EQ(TTIDToString(TTID("0123456789012345678901234"), false), "01234567890123456789");
}

}  // namespace

namespace {

// Wraps leaf in depth elements, so Nested(2, "<b/>") is "<a><a><b/></a></a>". Each level costs
// seven bytes, which makes a million levels the 7 MB used further down.
std::string Nested(int depth, const std::string& leaf = "")
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    text += leaf;
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

// An element counts as one level even when it is empty: Nested(2) with a leaf needs a limit of 3,
// and Nested(3) with a leaf is refused at 3. Brackets and slashes in comments, CDATA, instructions
// and quoted values do not count. An internal subset is refused whatever the limit, as an entity
// can bring in elements that the reference &e; does not show. UTF-16 input is refused too. Its
// samples pass an explicit length because a plain literal would end at the first zero byte.
TEST(XmlHelpersTest, NestingIsCountedOverTheMarkupAlone)
{
    struct Case
    {
        const char* what;
        std::string markup;
        int maxDepth;
        bool allowed;
    } cases[] = {
        {"at the depth", Nested(3), 3, true},
        {"one deeper", Nested(4), 3, false},
        {"an empty element one deeper", Nested(3, "<b/>"), 3, false},
        {"an empty element at the depth", Nested(2, "<b x='/'/>"), 3, true},
        {"siblings stay at their depth", "<r><a/><a></a><a><b/></a></r>", 3, true},
        {"markup in comments, CDATA and instructions",
         "<?xml version='1.0'?><r><!-- <a><a> -->"
         "<![CDATA[<a><a><a>]]><?pi <a><a>?></r>",
         1, true},
        {"'>' and '<' inside attribute values", "<r a='>' b=\"<c><c>\"><x/></r>", 2, true},
        {"a document type without a subset", "<!DOCTYPE r SYSTEM \"r.dtd\"><r/>", 1, true},
        {"an internal subset", "<!DOCTYPE r [<!ENTITY e \"<a><a>\">]><r>&e;</r>", 10, false},
        {"UTF-16 with its mark", std::string("\xFF\xFE<\0r\0/\0>\0", 10), 10, false},
        {"UTF-16 without a mark", std::string("<\0r\0/\0>\0", 8), 10, false},
        {"empty", "", 1, true},
    };
    // Data and size are passed separately so that the zero bytes of the UTF-16 samples are part of
    // the input.
    for (const Case& c : cases)
        EXPECT_EQ(c.allowed, XmlNestingAllowed(c.markup.data(), c.markup.size(), c.maxDepth))
            << c.what;
}

TEST(XmlHelpersTest, ADocumentNestedBeyondTheDepthBuildsNoTree)
{
    // A file of 7 MB nested a million deep: refused before the parser runs,
    // so no tree of that depth is ever built (or freed).
    ScratchDir dir;
    const wxString deep = dir.Write("deep.xml", Nested(1000000));
    wxXmlDocument doc;
    EXPECT_FALSE(LoadXmlDocument(doc, deep));
    EXPECT_EQ(nullptr, doc.GetRoot());

    // The r element is a level itself, so kMaxXmlDepth - 1 nested elements reach exactly the limit
    // and load; one more is refused below. The document that failed before can be loaded again.
    const wxString fine = dir.Write("fine.xml", "<r>" + Nested(kMaxXmlDepth - 1) + "</r>");
    ASSERT_TRUE(LoadXmlDocument(doc, fine));
    ASSERT_NE(nullptr, doc.GetRoot());
    EXPECT_EQ("r", doc.GetRoot()->GetName());
    const wxString over = dir.Write("over.xml", "<r>" + Nested(kMaxXmlDepth) + "</r>");
    wxXmlDocument refused;
    EXPECT_FALSE(LoadXmlDocument(refused, over));
    EXPECT_FALSE(LoadXmlDocument(refused, dir.File("missing.xml")));

    // A durodive file of that depth, from a file or from its bytes.
    const std::string durodive = "<ttasset><durodive>" + Nested(1000000) + "</durodive></ttasset>";
    DurodIveFile record;
    // A name set beforehand shows that a failed load, from either source, leaves the record's name
    // as it was.
    record.Name = "kept";
    EXPECT_FALSE(record.Load(dir.Write("deep-map.xml", durodive)));
    // The stream reads from the string's memory without copying it, so durodive has to outlive the
    // stream.
    wxMemoryInputStream in(durodive.data(), durodive.size());
    EXPECT_FALSE(record.Load(in, dir.Path()));
    EXPECT_EQ("kept", u8(record.Name));
}

}  // namespace
