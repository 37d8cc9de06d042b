// Tokens and notes in their two forms (the object message and the durodive
// file element) over the edge cases of owners, conditions, headings and
// colours, the access rule and the screen geometry.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/gdicmn.h>
#include <wx/xml/xml.h>

#include "DurodIve/durodive/DurodIveState.h"
#include "DurodIve/durodive/ObjectAnnotation.h"
#include "DurodIve/durodive/ObjectToken.h"
#include "DurodIveTestHost.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/XmlHelpers.h"
#include "TtGameLib/tests/support/TestSupport.h"
#include "TtGameLib/tests/support/XmlTestSupport.h"

namespace {

using durodivetest::TestHost;

// Colour names need the toolkit's colour table, which a program without
// windows does not make by itself.
class ColourTableEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        // A table that is already there is kept; making the stock lists twice would replace
        // objects others may hold.
        if (!wxTheColourDatabase)
            wxInitializeStockLists();
    }
};
// The initialiser of this variable registers the environment before the tests are run, and the
// variable has no other use. googletest owns the environment and deletes it.
const auto* const g_colours = ::testing::AddGlobalTestEnvironment(new ColourTableEnvironment);

const TTID kOther("OtherOtherOtherOther");

// The window may be null, and then the token has no owner. The numbers differ from one another so
// that two fields swapped in writing or reading show up in a comparison.
ObjectToken SampleToken(DurodIveState* window)
{
    ObjectToken t(TTID("TokenTokenTokenToken"), window, TTID("ImageImageImageImage"),
                  ttPoint(140, -35), ttSize(70, 105), TTID("AssetAssetAssetAsset"), 6,
                  wxString::FromUTF8("Grüner Ork"));
    t.SetArmourClass(15);
    t.SetHitPoints(7, 20);
    t.SetMove(30);
    t.SetSpellDC(13);
    t.SetInitiative(18);
    t.SetExtraPairA(1, 2);
    t.SetExtraPairB(3, 4);
    t.Conditions.push_back({TTID("CondCondCondCondCond"), true, false, true, false, 3, 2});
    return t;
}

// The names of a message's fields in order.
std::vector<std::string> FieldNames(const NetMsg& msg)
{
    std::vector<std::string> names;
    for (uint32_t i = 0; i < msg.getFieldCount(); ++i)
        names.push_back(msg.fieldAt(i).getName());
    return names;
}

std::unique_ptr<wxXmlDocument> RoundTripDocument(const ttObject& object)
{
    auto doc = std::make_unique<wxXmlDocument>();
    // wxXmlDocument deletes its root node, so the node has to be released from its unique_ptr
    // here.
    doc->SetRoot(object.WriteXml().release());
    return doc;
}

// Initiative, both extra pairs and the conditions are set on the sample but are not among the
// encoded fields. After decoding they are back at their defaults, and so the test compares them
// with zero and not with the sample.
TEST(ObjectMessage, TokenKeepsItsFieldsAndLosesWhatIsKeptInMemory)
{
    TestHost host;
    DurodIveParameters& record = host.AddRecord(4, 4, false);
    DurodIveState window(host, record.DurodIveId);
    const ObjectToken token = SampleToken(&window);
    NetMsg msg;
    token.MsgEncode(msg);
    // The order counts too: the token's own fields come first, then those that all objects share
    // from TYPE to HEADING, and last the two ids that come from the window.
    EXPECT_EQ(FieldNames(msg), (std::vector<std::string>{
                                   "LABEL", "RESOURCE_ID", "PARENT_ASSET_ID", "ARMOUR_CLASS",
                                   "HITPOINTS_CURRENT", "HITPOINTS_MAXIMUM", "MOVE", "SPELL_DC",
                                   "TYPE", "FLAGS", "OBJECT_ID", "LOCATION_X", "LOCATION_Y",
                                   "SIZE_X", "SIZE_Y", "HEADING", "PLAYER_ID", "DURODIVE_ID"}));
    EXPECT_EQ(msg.findField("HEADING")->getType(), NETMSG_U8);
    const char* durodive = nullptr;
    ASSERT_EQ(msg.getString("DURODIVE_ID", durodive), NETMSG_OK);
    EXPECT_EQ(std::string(durodive), record.DurodIveId.str());

    const std::unique_ptr<ObjectToken> back = ObjectToken::MsgDecode(msg);
    // A decoded object belongs to no window; whoever takes it in has to set Window afterwards.
    EXPECT_EQ(back->Window, nullptr);
    EXPECT_EQ(back->Label, "Grüner Ork");
    EXPECT_EQ(back->Id, token.Id);
    EXPECT_EQ(back->ResourceId, token.ResourceId);
    EXPECT_EQ(back->ParentAssetId, token.ParentAssetId);
    // SampleToken set no owner. The constructor took the host's player through the window, and the
    // message carried it over as PLAYER_ID.
    EXPECT_EQ(back->Owner, host.player);
    EXPECT_EQ(back->Type, ttObject::TYPE_TOKEN);
    EXPECT_EQ(back->Flags, ttObject::FLAGS_NEW);
    EXPECT_EQ(back->Heading, 6);
    EXPECT_EQ(back->Position, ttPoint(140, -35));
    EXPECT_EQ(back->Size, ttSize(70, 105));
    EXPECT_EQ(std::vector<int>({back->ArmourClass, back->HitPointsCurrent, back->HitPointsMaximum,
                                back->Move, back->SpellDC}),
              std::vector<int>({15, 7, 20, 30, 13}));
    // Parentheses matter in the expected value: std::vector<int>(5, 0) is five zeros, while braces
    // would make the two numbers 5 and 0.
    EXPECT_EQ(std::vector<int>(
                  {back->Initiative, back->ExtraA, back->ExtraAMax, back->ExtraB, back->ExtraBMax}),
              std::vector<int>(5, 0));
    EXPECT_TRUE(back->Conditions.empty());
}

TEST(ObjectMessage, EmptyIdsAndOwnersAndTheCommonFieldsAlone)
{
    // Without a window there is no owner and no durodive id.
    ObjectToken token(TTID(), nullptr, TTID(), ttPoint(1, 2), ttSize(3, 4), TTID(), 255);
    NetMsg msg;
    token.MsgEncode(msg);
    const char* text = nullptr;
    EXPECT_EQ(msg.getString("RESOURCE_ID", text), NETMSG_OK);
    // Empty ids take two forms in a message: the resource and the parent asset are written
    // "(invalid)", the object's own id as an empty string.
    EXPECT_STREQ(text, "(invalid)");
    EXPECT_EQ(msg.getString("PARENT_ASSET_ID", text), NETMSG_OK);
    EXPECT_STREQ(text, "(invalid)");
    EXPECT_EQ(msg.getString("OBJECT_ID", text), NETMSG_OK);
    EXPECT_STREQ(text, "");
    // A missing owner or durodive is shown by leaving the field out, not by an empty value, so a
    // reader has to test for the field.
    EXPECT_FALSE(msg.hasField("PLAYER_ID"));
    EXPECT_FALSE(msg.hasField("DURODIVE_ID"));
    EXPECT_FALSE(msg.hasField("CONDITIONS"));

    ttObject plain(TTID("PlainPlainPlainPlain"), nullptr, ttObject::TYPE_OBJECT, 0);
    NetMsg common;
    plain.MsgEncode(common);
    // These eight are the fields that stand between SPELL_DC and PLAYER_ID in a token's message.
    EXPECT_EQ(FieldNames(common),
              (std::vector<std::string>{"TYPE", "FLAGS", "OBJECT_ID", "LOCATION_X", "LOCATION_Y",
                                        "SIZE_X", "SIZE_Y", "HEADING"}));
}

TEST(ObjectMessage, DecodesRowsWithTheirDefaults)
{
    // No HEADING gives 0; an unsigned 32-bit number is refused and keeps 0;
    // ids are cut at 20 characters.
    NetMsg row;
    row.addString("OBJECT_ID", "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    row.addU32("ARMOUR_CLASS", 12);
    // An unsigned 8-bit number is accepted where the unsigned 32-bit one above is not: 200 arrives
    // as the x position.
    row.addU8("LOCATION_X", 200);
    const std::unique_ptr<ObjectToken> t = ObjectToken::MsgDecode(row);
    EXPECT_EQ(t->Heading, 0);
    EXPECT_EQ(t->ArmourClass, 0);
    EXPECT_EQ(t->Position.x, 200);
    EXPECT_EQ(t->Id.str(), "ABCDEFGHIJKLMNOPQRST");
    // The row has no TYPE; decoding it as an ObjectToken is enough to make it a token.
    EXPECT_EQ(t->Type, ttObject::TYPE_TOKEN);
}

// Each condition on top is put in front of those already read, so P followed by Q ends as Q, P. R
// is not on top and goes to the end.
TEST(ObjectMessage, ConditionsOnTopGoFirstAndOddEntriesAreSkipped)
{
    auto condition = [](const char* id, bool onTop) {
        NetMsg c;
        c.addString("CONDITION_ID", id);
        c.addBool("ON_TOP_FLAG", onTop);
        return c;
    };
    NetMsg list;
    list.addMsg("1", condition("PPPPPPPPPPPPPPPPPPPP", true));
    list.addMsg("2", condition("QQQQQQQQQQQQQQQQQQQQ", true));
    list.addI32("3", 5);  // not a nested message
    NetMsg noId;
    noId.addBool("ON_TOP_FLAG", true);
    // An entry without an id is passed over silently. The single assertion counted below belongs
    // to the number in entry "3".
    list.addMsg("4", noId);
    NetMsg r = condition("RRRRRRRRRRRRRRRRRRRR", false);
    r.addBool("STACK_LEFT_FLAG", true);
    r.addI32("TIMER_MAX", 9);
    list.addMsg("5", r);
    NetMsg row;
    row.addMsg("CONDITIONS", list);

    // Has to exist before the decoding starts, since it collects the assertion that entry "3"
    // raises.
    AssertCatcher asserts;
    const std::unique_ptr<ObjectToken> t = ObjectToken::MsgDecode(row);
    ASSERT_EQ(asserts.messages().size(), 1u);
    EXPECT_NE(asserts.messages()[0].find("f.getType() == 0xa0"), std::string::npos);
    ASSERT_EQ(t->Conditions.size(), 3u);
    EXPECT_EQ(t->Conditions[0].ConditionId.str(), "QQQQQQQQQQQQQQQQQQQQ");
    EXPECT_EQ(t->Conditions[1].ConditionId.str(), "PPPPPPPPPPPPPPPPPPPP");
    EXPECT_EQ(t->Conditions[2].ConditionId.str(), "RRRRRRRRRRRRRRRRRRRR");
    EXPECT_TRUE(t->Conditions[2].StackLeft);
    EXPECT_EQ(t->Conditions[2].TimerMax, 9);
    // R carries TIMER_MAX but no current value, and a message without that field leaves -1.
    EXPECT_EQ(t->Conditions[2].TimerCurrent, -1);
    EXPECT_TRUE(t->HasCondition(TTID("PPPPPPPPPPPPPPPPPPPP")));
    EXPECT_FALSE(t->HasCondition(kOther));
}

TEST(ObjectMessage, NoteColourTravelsPackedAndComesBackOpaque)
{
    const struct
    {
        // From the highest byte down: alpha, blue, green, red. 0xFF102030 is therefore blue 0x10,
        // green 0x20 and red 0x30. The alpha byte is dropped in decoding, and the colour is opaque
        // whatever it was.
        uint64_t packed;
        wxColour expected;
    } cases[] = {
        {0x80FF0000u, wxColour(0, 0, 255, 255)},  // alpha 128, blue 255
        {0x00000000u, wxColour(0, 0, 0, 255)},
        {0xFF102030u, wxColour(0x30, 0x20, 0x10, 255)},
    };
    for (const auto& c : cases) {
        NetMsg row;
        row.addU64("COLOUR", c.packed);
        EXPECT_EQ(ObjectAnnotation::MsgDecode(row)->Colour, c.expected);
    }
    ObjectAnnotation note(TTID("NoteNoteNoteNoteNote"), nullptr, wxColour(1, 2, 3, 4),
                          ttRect(5, 6, 7, 8), "Trap here", true, 2, 3);
    NetMsg msg;
    note.MsgEncode(msg);
    EXPECT_EQ(FieldNames(msg)[0], "NOTE");
    // The note is written with 32 bits, while the rows above offered the colour with 64; decoding
    // takes both widths.
    EXPECT_EQ(msg.findField("COLOUR")->getType(), NETMSG_U32);
    // Red 1, green 2, blue 3 and alpha 4 pack to 4 << 24 | 3 << 16 | 2 << 8 | 1. The alpha does
    // travel, and is lost when the note is read back.
    EXPECT_EQ(msg.findField("COLOUR")->unsignedValue(), 0x04030201u);
    const std::unique_ptr<ObjectAnnotation> back = ObjectAnnotation::MsgDecode(msg);
    EXPECT_EQ(back->Note, "Trap here");
    EXPECT_EQ(back->Colour, wxColour(1, 2, 3, 255));
    // 15 comes from the constructor's true, which makes the note private; the access test sets the
    // same value by hand.
    EXPECT_EQ(back->Flags, 15u);
    EXPECT_EQ(back->SymbolCode, 2);
    EXPECT_EQ(back->FontCode, 3);
    EXPECT_EQ(back->Position, ttPoint(5, 6));
    EXPECT_EQ(back->Size, ttSize(7, 8));
}

TEST(ObjectFile, TokenRoundTripKeepsConditionsInOrder)
{
    ObjectToken token = SampleToken(nullptr);
    // With no window the owner starts out empty, so it is set by hand to have something to carry
    // through the file.
    token.Owner = kOther;
    token.Conditions.push_back({TTID("SecondSecondSecondSe"), true, true, false, true, 0, 0});
    const auto doc = RoundTripDocument(token);
    EXPECT_EQ(doc->GetRoot()->GetName(), "token");
    // The file element keeps the conditions, which the object message leaves out.
    const ObjectToken back(*doc->GetRoot());
    EXPECT_EQ(back.Id, token.Id);
    EXPECT_EQ(back.Label, token.Label);
    EXPECT_EQ(back.Owner, kOther);
    EXPECT_EQ(back.Heading, 6);
    EXPECT_EQ(back.Flags, 7u);
    EXPECT_EQ(back.Position, token.Position);
    EXPECT_EQ(back.Size, token.Size);
    EXPECT_EQ(back.HitPointsCurrent, 7);
    EXPECT_EQ(back.HitPointsMaximum, 20);
    EXPECT_EQ(back.ResourceId, token.ResourceId);
    ASSERT_EQ(back.Conditions.size(), 2u);
    // Written in list order; the second is on top and is read to the front.
    EXPECT_EQ(back.Conditions[0].ConditionId, token.Conditions[1].ConditionId);
    EXPECT_TRUE(back.Conditions[0].OnTop);
    EXPECT_TRUE(back.Conditions[0].GmOnly);
    EXPECT_TRUE(back.Conditions[0].Timed);
    EXPECT_EQ(back.Conditions[1].ConditionId, token.Conditions[0].ConditionId);
    EXPECT_TRUE(back.Conditions[1].StackLeft);
    EXPECT_FALSE(back.Conditions[1].OnTop);
    EXPECT_EQ(back.Conditions[1].TimerMax, 3);
    EXPECT_EQ(back.Conditions[1].TimerCurrent, 2);
}

TEST(ObjectFile, OwnersHeadingsAndUnreadableValues)
{
    // An empty owner is written "(invalid)" and read back as no owner.
    ObjectAnnotation note(TTID("NoteNoteNoteNoteNote"), nullptr, *wxBLUE, ttRect(1, 2, 3, 4), "x",
                          false, 0, 1);
    ASSERT_TRUE(note.Owner.IsEmpty());
    auto doc = RoundTripDocument(note);
    EXPECT_EQ(u8(FindXmlNodeText("owner-id", doc->GetRoot()->GetChildren(), "")), "(invalid)");
    EXPECT_EQ(u8(FindXmlNodeText("colour", doc->GetRoot()->GetChildren(), "")), "blue");
    const ObjectAnnotation back(*doc->GetRoot());
    EXPECT_TRUE(back.Owner.IsEmpty());
    NetMsg msg;
    back.MsgEncode(msg);
    // "(invalid)" must be read back as an empty id and not as an id of that text; otherwise the
    // note would now send a PLAYER_ID.
    EXPECT_FALSE(msg.hasField("PLAYER_ID"));
    EXPECT_EQ(back.Colour, *wxBLUE);
    EXPECT_EQ(back.FontCode, 1);

    // Missing heading: none; other names ignored; unreadable numbers 0 and
    // points (-32768, -32768); a condition without an id skipped; no id: a
    // new one.
    doc = ParseXml(
        "<token><position>x</position><flags>12abc</flags><hp-current>?</hp-current>"
        "<label>Bat</label><wings>2</wings><conditions>"
        "<condition on-top='true'/><condition id='KeptKeptKeptKeptKept'/>"
        "</conditions></token>");
    ASSERT_TRUE(doc);
    const ObjectToken bat(*doc->GetRoot());
    // The two forms differ here: a file element without a heading gives NO_HEADING, while a
    // message row without one gives 0.
    EXPECT_EQ(bat.Heading, ttObject::NO_HEADING);
    EXPECT_EQ(bat.Position, ttPoint(-32768, -32768));
    // Reading stops at the first character that is no digit, so "12abc" still counts as 12, while
    // "?" has no digits and gives 0.
    EXPECT_EQ(bat.Flags, 12u);
    EXPECT_EQ(bat.HitPointsCurrent, 0);
    EXPECT_EQ(bat.Label, "Bat");
    EXPECT_FALSE(bat.Id.IsEmpty());
    ASSERT_EQ(bat.Conditions.size(), 1u);
    EXPECT_EQ(bat.Conditions[0].ConditionId.str(), "KeptKeptKeptKeptKept");
    EXPECT_EQ(bat.Conditions[0].TimerMax, 0);

    doc = ParseXml(
        "<annotation id='A'><colour>rgb(1, 2, 3)</colour><heading>300</heading>"
        "</annotation>");
    const ObjectAnnotation odd(*doc->GetRoot());
    EXPECT_EQ(odd.Colour, wxColour(1, 2, 3));
    // The heading is kept in 8 bits, so 300 wraps to 300 - 256 = 44.
    EXPECT_EQ(odd.Heading, 300 & 0xff);
    EXPECT_EQ(odd.Id.str(), "A");

    EXPECT_STREQ(ttObject::TypeElementName(0), "object");
    EXPECT_STREQ(ttObject::TypeElementName(1), "annotation");
    EXPECT_STREQ(ttObject::TypeElementName(2), "token");
    // A type number outside the three known ones falls back to "object".
    EXPECT_STREQ(ttObject::TypeElementName(7), "object");
}

TEST(ObjectAccess, NotesAndTokensOfOthers)
{
    TestHost host;
    DurodIveParameters& record = host.AddRecord(4, 4, true);
    DurodIveState window(host, record.DurodIveId);
    // The access checks below depend on the record's fog, so the window must have its parameters
    // first.
    ASSERT_TRUE(window.LoadParameters());

    ObjectAnnotation note(TTID("NoteNoteNoteNoteNote"), &window, *wxBLACK, ttRect(0, 0, 9, 9), "n",
                          false, 0, 0);
    EXPECT_TRUE(note.CanAccess());  // own
    note.Owner = kOther;
    EXPECT_TRUE(note.CanAccess());  // another's public note
    // Notes are judged by owner and flags, tokens by owner and fog. The fog does not come into it
    // for a note.
    note.Flags = 15;
    EXPECT_FALSE(note.CanAccess());  // another's private note

    ObjectToken token = SampleToken(&window);
    // The token covers 70 to 139 both ways, all of it under fog at first.
    token.Position = ttPoint(70, 70);
    token.Size = ttSize(70, 70);
    EXPECT_TRUE(token.CanAccess());  // own, under fog
    token.Owner = kOther;
    EXPECT_FALSE(token.CanAccess());  // another's, wholly under fog
    // The referee sees the token although nothing is revealed. The role is taken back before the
    // fog is opened, so the last check rests on the fog alone.
    host.referee = true;
    EXPECT_TRUE(token.CanAccess());
    host.referee = false;
    // Opens 105 to 139 both ways, the lower right quarter of the token; a part is enough to give
    // access.
    window.RevealRect(105, 105, 35, 35, true);
    EXPECT_TRUE(token.CanAccess());  // part of it shows
}

TEST(ObjectGeometry, ScreenAndMapRectanglesAndHits)
{
    TestHost host;
    DurodIveState window(host, TTID("DuroDuroDuroDuroDuro"));
    window.View().Client = ttSize(200, 100);
    // The centre is half the client size, so at zoom 1 screen and map coordinates are the same and
    // the first checks can be read directly.
    window.View().Centre = {100, 50};
    ObjectToken token(TTID("T"), &window, TTID(), ttPoint(10, 20), ttSize(30, 40), TTID(), 0);
    EXPECT_EQ(token.GetRect(true), ttRect(10, 20, 30, 40));
    // The screen rectangle takes Position as the corner, the map rectangle takes it as the middle:
    // (10 - 30 / 2, 20 - 40 / 2) = (-5, 0).
    EXPECT_EQ(token.GetRect(false), ttRect(-5, 0, 30, 40));
    EXPECT_TRUE(token.HitTest({10, 20}));
    EXPECT_TRUE(token.HitTest({39, 59}));
    // The right and bottom edges are outside: 10 + 30 = 40 misses while 39 hits, and 20 + 40 = 60
    // misses while 59 hits.
    EXPECT_FALSE(token.HitTest({40, 20}));
    EXPECT_FALSE(token.HitTest({10, 60}));
    window.View().Zoom = 2.0f;
    // A screen point is (map - centre) * zoom + client / 2. For x that is (10 - 100) * 2 + 100 =
    // -80, for y (20 - 50) * 2 + 50 = -10, and the size doubles.
    EXPECT_EQ(token.GetRect(true), ttRect(-80, -10, 60, 80));
    EXPECT_TRUE(token.HitTest({-80, -10}));
    EXPECT_FALSE(token.HitTest({-20, -10}));

    token.SetHitPoints(5, -1);
    // A negative maximum becomes 0, and the current value is not cut down to that maximum.
    EXPECT_EQ(token.HitPointsCurrent, 5);
    EXPECT_EQ(token.HitPointsMaximum, 0);
    std::unique_ptr<ttObject> copy = token.Clone();
    // Cloning through the base pointer must give a whole token again, and unlike a trip through a
    // message it keeps the window.
    ASSERT_NE(dynamic_cast<ObjectToken*>(copy.get()), nullptr);
    EXPECT_EQ(copy->Window, &window);
}

}  // namespace
