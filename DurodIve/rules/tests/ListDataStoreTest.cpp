// Value kinds and the list data store.
#include "DurodIve/rules/ListDataStore.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <wx/xml/xml.h>

#include "DurodIve/rules/TreatAs.h"
#include "TtGameLib/tests/support/XmlTestSupport.h"

namespace {

TEST(TreatAsTest, FromName)
{
    struct Case
    {
        const char* name;
        TreatAs kind;
    };
    // The near misses pin exact matching: a capital letter, the shortened "bool" and the trailing
    // space in "int " are neither folded nor trimmed. "invalid" is no recognised name either; it
    // gives TREAT_AS_INVALID through the same fallback as other unknown text.
    const Case cases[] = {
        {"int", TREAT_AS_INT},         {"string", TREAT_AS_STRING}, {"real", TREAT_AS_REAL},
        {"boolean", TREAT_AS_BOOLEAN}, {"Int", TREAT_AS_INVALID},   {"REAL", TREAT_AS_INVALID},
        {"", TREAT_AS_INVALID},        {"bool", TREAT_AS_INVALID},  {"int ", TREAT_AS_INVALID},
        {"invalid", TREAT_AS_INVALID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TreatAsFromName(c.name), c.kind);
    }
}

TEST(TreatAsTest, Name)
{
    EXPECT_EQ(u8(TreatAsName(1)), "int");
    EXPECT_EQ(u8(TreatAsName(2)), "string");
    EXPECT_EQ(u8(TreatAsName(3)), "real");
    EXPECT_EQ(u8(TreatAsName(4)), "boolean");
    // One code just below the named kinds, one just above, a negative and a large one, all of
    // which must reach the default branch.
    for (int code : {0, 5, -1, 1000}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(u8(TreatAsName(code)), "invalid");
    }
    // The round trip starts at 0 on purpose: 0 becomes "invalid", which no comparison knows, and
    // so falls back to 0.
    for (int code = 0; code <= 4; ++code)
        EXPECT_EQ(TreatAsFromName(TreatAsName(code)), code);
}

TEST(ListDataStoreTest, FieldFromDataElement)
{
    struct Case
    {
        const char* xml;
        const char* node;
        int columnType;
        const char* name;
        int storeKind;
    };
    // Defaults and bad values differ here. Without a store attribute the field is remote, but an
    // unknown store gives LIST_STORE_NONE, and "Remote" with a capital counts as unknown. An
    // unknown type such as "links" falls back to column type 1. A missing name is taken from the
    // node, while name='' stays empty.
    const Case cases[] = {
        {"<data node='hp'/>", "hp", 1, "hp", LIST_STORE_REMOTE},
        {"<data node='prepared' type='checkbox' store='local'/>", "prepared", 2, "prepared",
         LIST_STORE_LOCAL},
        {"<data node='id' type='TTID' name='key' store='external'/>", "id", 6, "key",
         LIST_STORE_EXTERNAL},
        {"<data type='Integer' name='level'/>", "", 4, "level", LIST_STORE_REMOTE},
        {"<data node='n' store='Remote'/>", "n", 1, "n", LIST_STORE_NONE},
        {"<data node='n' store='cloud' type='links'/>", "n", 1, "n", LIST_STORE_NONE},
        {"<other node='x' type='real' name=''/>", "x", 5, "", LIST_STORE_REMOTE},
        {"<data/>", "", 1, "", LIST_STORE_REMOTE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        auto doc = ParseXml(c.xml);
        // Stops the test here, since the root is dereferenced on the next line.
        ASSERT_TRUE(doc);
        const ListDataField f(*doc->GetRoot());
        EXPECT_EQ(u8(f.Node), c.node);
        EXPECT_EQ(f.ColumnType, c.columnType);
        EXPECT_EQ(u8(f.Name), c.name);
        EXPECT_EQ(f.StoreKind, c.storeKind);
    }
}

TEST(ListDataStoreTest, FirstFieldOfANameIsIndexed)
{
    // The third element is named "name" like the first, so two fields compete for one index entry.
    auto doc = ParseXml(
        "<data-store><data node='name'/><data node='level' type='int'/>"
        "<data node='other' name='name'/><data node='id' type='ttid'/></data-store>");
    ASSERT_TRUE(doc);
    ListDataStore store;
    EXPECT_TRUE(store.IsEmpty());
    // A miss is -1, not 0, because 0 is the position of the first field.
    EXPECT_EQ(store.FindField("name"), -1);
    for (wxXmlNode* n = doc->GetRoot()->GetChildren(); n; n = n->GetNext())
        store.Add(ListDataField(*n));
    ASSERT_EQ(store.Count(), 4u);
    EXPECT_EQ(u8(store.Fields()[2].Node), "other");  // appended, though unreachable by name
    EXPECT_EQ(store.FindField("name"), 0);
    EXPECT_EQ(store.FindField("level"), 1);
    EXPECT_EQ(store.FindField("id"), 3);
    EXPECT_EQ(store.FindField("other"), -1);  // indexed by name, not node
    EXPECT_EQ(store.FindField("Name"), -1);

    // The copy must bring the name index along with the fields, or the look-up would miss while
    // the field itself is present.
    const ListDataStore copy = store;
    EXPECT_EQ(copy.FindField("id"), 3);
    EXPECT_EQ(copy.Fields()[1].ColumnType, 4);
}

}  // namespace
