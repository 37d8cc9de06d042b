// Durodive record: save and load, image folders, defaults for missing or bad
// elements, failed writes, the object hooks, area look-ups and copying.
#include "TtGameLib/DurodIveFile.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

#include "ScratchDir.h"
#include "TtGameLib/XmlHelpers.h"
#include "TtGameLib/tests/support/TestSupport.h"
#include "TtGameLib/tests/support/XmlTestSupport.h"

namespace {

// The declaration with which a saved file starts, line break included. Tests use it both as the
// beginning of expected output and as input with no element in it.
const char kDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Makes an area with a new id on each call and with texts derived from the label, so that swapped
// areas or swapped text fields show in a comparison. Cr and Experience are the same for all.
DurodIveArea area(const char* label, std::vector<ttRect> rects, bool fog)
{
    DurodIveArea a(TTID::Generate(), label, wxString("Narration of ") + label,
                   wxString("Notes on ") + label);
    a.Cr = "5";
    a.Experience = "1800";
    a.Fog = fog;
    a.Rects = std::move(rects);
    return a;
}

// Fills a record that survives saving and loading unchanged. The file holds one directory for both
// image and thumbnail, so the thumbnail is placed beside the image. IsHandout stays false, because
// Save does not write it.
DurodIveFile sampleRecord(const wxString& imageFile)
{
    DurodIveFile d;
    d.ImageId = TTID("ImageImageImageImage");
    d.DurodIveId = TTID("DurodiveDurodive0001");
    d.ImageFile = imageFile;
    d.ImageName = wxFileName(imageFile).GetName();
    d.ThumbnailFile = wxFileName(imageFile).GetPath() + "/thumb.jpg";
    d.HasMask = true;
    d.IsHexagonal = true;
    d.StartFogged = true;
    d.Name = wxString::FromUTF8("Crypt of the Lich \u00e9 \u4e2d");
    d.Attribution = "Someone";
    // These characters have a meaning in XML, so the round trip also covers their escaping.
    d.Description = "A & B <c>";
    d.Tags = "undead,crypt";
    d.ImageOrigin = ttPoint(-5, 7);
    d.GridSize = ttSize(50, 52);
    d.GridOffset = ttPoint(3, -4);
    d.MapSize = ttSize(30, 20);
    d.MapLayout.push_back(area("Entry", {ttRect(0, 0, 10, 20), ttRect(-1, 2, 3, 4)}, true));
    d.MapLayout.push_back(area("Hall", {ttRect(5, 6, 7, 8)}, false));
    // The area without rectangles must not be fogged: fog is stored with the rectangles and would
    // come back as false.
    d.MapLayout.push_back(area("Void", {}, false));
    // Starts out as modified, so that the tests can see a successful Save clear the flag and a
    // failed one keep it.
    d.Modified = true;
    return d;
}

// Compares the stored fields. Area ids, CurrentArea and Modified are left out, as they do not come
// back from a file; callers check them where they matter.
void expectSameRecord(const DurodIveFile& a, const DurodIveFile& b)
{
    EXPECT_EQ(a.ImageId, b.ImageId);
    EXPECT_EQ(u8(a.ImageName), u8(b.ImageName));
    EXPECT_EQ(u8(a.ImageFile), u8(b.ImageFile));
    EXPECT_EQ(u8(a.ThumbnailFile), u8(b.ThumbnailFile));
    EXPECT_EQ(a.DurodIveId, b.DurodIveId);
    EXPECT_EQ(a.IsHandout, b.IsHandout);
    EXPECT_EQ(a.HasMask, b.HasMask);
    EXPECT_EQ(a.IsHexagonal, b.IsHexagonal);
    EXPECT_EQ(a.StartFogged, b.StartFogged);
    EXPECT_EQ(u8(a.Name), u8(b.Name));
    EXPECT_EQ(u8(a.Attribution), u8(b.Attribution));
    EXPECT_EQ(u8(a.Description), u8(b.Description));
    EXPECT_EQ(u8(a.Tags), u8(b.Tags));
    EXPECT_EQ(a.ImageOrigin, b.ImageOrigin);
    EXPECT_EQ(a.GridSize, b.GridSize);
    EXPECT_EQ(a.GridOffset, b.GridOffset);
    EXPECT_EQ(a.MapSize, b.MapSize);
    // Must be an ASSERT, because the loop indexes both lists with the size of the first. It leaves
    // only this helper, and the calling test goes on.
    ASSERT_EQ(a.MapLayout.size(), b.MapLayout.size());
    for (size_t i = 0; i < a.MapLayout.size(); ++i) {
        SCOPED_TRACE(i);
        const DurodIveArea& x = a.MapLayout[i];
        const DurodIveArea& y = b.MapLayout[i];
        EXPECT_EQ(x.Index, y.Index);
        EXPECT_EQ(u8(x.Label), u8(y.Label));
        EXPECT_EQ(u8(x.Narrate), u8(y.Narrate));
        EXPECT_EQ(u8(x.GmNotes), u8(y.GmNotes));
        EXPECT_EQ(u8(x.Cr), u8(y.Cr));
        EXPECT_EQ(u8(x.Experience), u8(y.Experience));
        EXPECT_EQ(x.Fog, y.Fog);
        EXPECT_EQ(x.Rects, y.Rects);
    }
}

// Loads a durodive file made of the given text into a fresh record.
bool loadText(const ScratchDir& dir, const std::string& xml, DurodIveFile& out)
{
    // Silences the toolkit's log until the function returns, since many of the texts passed in are
    // broken on purpose.
    wxLogNull quiet;
    return out.Load(dir.Write("in.xml", xml));
}

TEST(DurodIveFileTest, ConstructionAndReset)
{
    DurodIveFile d;
    EXPECT_FALSE(d.Modified);
    EXPECT_FALSE(d.ImageId.IsEmpty());
    EXPECT_FALSE(d.DurodIveId.IsEmpty());
    EXPECT_NE(d.ImageId, d.DurodIveId);
    // An origin that was never set differs from the (-32768, -32768) that ParsePoint gives for
    // unreadable text, so the tests can tell a missing element from a malformed one.
    EXPECT_EQ(d.ImageOrigin, ttPoint(-32767, 32768));
    EXPECT_EQ(d.GridSize, ttSize(0, 0));
    EXPECT_EQ(d.MapSize, ttSize(0, 0));
    EXPECT_EQ(d.CurrentArea, TTID_NONE);

    d.Name = "kept";
    d.MapLayout.push_back(area("A", {}, false));
    d.HasMask = d.IsHandout = d.IsHexagonal = d.StartFogged = d.Modified = true;
    d.GridSize = ttSize(1, 1);
    d.CurrentArea = TTID("x");
    const TTID oldImage = d.ImageId;
    // Reset makes new ids and clears the flags, the grid size and the current area, but keeps Name
    // and MapLayout. A caller reusing a record has to clear those itself, since Load appends areas
    // to the list.
    d.Reset();
    EXPECT_NE(d.ImageId, oldImage);
    EXPECT_FALSE(d.HasMask || d.IsHandout || d.IsHexagonal || d.StartFogged || d.Modified);
    EXPECT_EQ(d.GridSize, ttSize(0, 0));
    EXPECT_EQ(d.CurrentArea, TTID_NONE);
    EXPECT_EQ(u8(d.Name), "kept");
    EXPECT_EQ(d.MapLayout.size(), 1u);
}

TEST(DurodIveFileTest, SaveAndLoadKeepEveryField)
{
    ScratchDir dir;
    DurodIveFile d = sampleRecord(dir.File("map.png"));
    ASSERT_TRUE(d.Save(dir.File("d.xml")));
    // Save is not const: on success it clears Modified, and it is the same record that is compared
    // below.
    EXPECT_FALSE(d.Modified);

    DurodIveFile back;
    ASSERT_TRUE(back.Load(dir.File("d.xml")));
    EXPECT_FALSE(back.Modified);
    expectSameRecord(d, back);
    // Area ids are not stored: every load makes new ones.
    for (size_t i = 0; i < back.MapLayout.size(); ++i)
        EXPECT_NE(back.MapLayout[i].AreaId, d.MapLayout[i].AreaId);
    EXPECT_FALSE(back.MapLayout[0].AreaId.IsEmpty());

    // And the file saved again is the same document.
    ASSERT_TRUE(back.Save(dir.File("again.xml")));
    // Comparing the bytes also catches a value that is written differently after loading, which
    // the comparison of fields could miss.
    EXPECT_EQ(dir.Read("again.xml"), dir.Read("d.xml"));
}

TEST(DurodIveFileTest, LoadFromBytesReadsAsTheFileDoes)
{
    ScratchDir dir;
    dir.MakeDir("maps/img");
    DurodIveFile d = sampleRecord(dir.File("maps/img/map.png"));
    ASSERT_TRUE(d.Save(dir.File("maps/d.xml")));
    const std::string bytes = dir.Read("maps/d.xml");

    DurodIveFile fromFile;
    ASSERT_TRUE(fromFile.Load(dir.File("maps/d.xml")));
    DurodIveFile fromBytes;
    // The stream reads from the string's own buffer without copying it, so the string has to
    // outlive the stream.
    wxMemoryInputStream in(bytes.data(), bytes.size());
    // A stream has no location, so the folder is passed in. Relative image folders are resolved
    // against it, as Load does with the folder of the file when given a path.
    ASSERT_TRUE(fromBytes.Load(in, dir.File("maps")));
    expectSameRecord(fromFile, fromBytes);

    // Bytes that are no XML document leave the record as it was.
    DurodIveFile untouched;
    untouched.Name = "kept";
    const std::string broken = "<ttasset><durodive>";
    wxMemoryInputStream bad(broken.data(), broken.size());
    wxLogNull quiet;
    // A failed load must not reset the record first, or the name set above would still be there
    // while ids and sizes were lost; UnreadableFilesLeaveTheRecordUnchanged checks those.
    EXPECT_FALSE(untouched.Load(bad, dir.Path()));
    EXPECT_EQ("kept", u8(untouched.Name));
}

TEST(DurodIveFileTest, WrittenDocument)
{
    ScratchDir dir;
    DurodIveFile d;
    d.ImageId = TTID("IIIIIIIIIIIIIIIIIIII");
    d.DurodIveId = TTID("DDDDDDDDDDDDDDDDDDDD");
    d.ImageFile = dir.File("img/map.png");
    d.Name = "N";
    d.GridSize = ttSize(50, 50);
    // An area without rectangles, to show that the dimensions element is then left out altogether.
    d.MapLayout.push_back(DurodIveArea(TTID("a"), "Room", "x < y", ""));
    d.MapLayout.push_back(area("R2", {ttRect(1, 2, 3, 4)}, true));
    d.MapLayout.back().Cr = "";
    ASSERT_TRUE(d.Save(dir.File("d.xml")));
    // Pins the whole file, down to order and indentation. ImageName was not set, so the name "map"
    // comes from the image file. The layout repeats the durodive id, and the mask flag is written
    // both as an attribute and as an element. Empty attribution, description and tags leave no
    // element, while an empty gm-notes is written. Area ids do not appear.
    const std::string expected = std::string(kDecl) +
                                 "<ttasset>\n"
                                 "  <durodive id=\"DDDDDDDDDDDDDDDDDDDD\" has_mask=\"false\" "
                                 "fog=\"false\">\n"
                                 "    <image id=\"IIIIIIIIIIIIIIIIIIII\" name=\"map\" "
                                 "directory=\"img\" file=\"map.png\"/>\n"
                                 "    <has_mask>false</has_mask>\n"
                                 "    <is_hexagonal>false</is_hexagonal>\n"
                                 "    <name>N</name>\n"
                                 "    <image_origin>-32767,32768</image_origin>\n"
                                 "    <grid_size>50,50</grid_size>\n"
                                 "    <grid_offset>0,0</grid_offset>\n"
                                 "    <map_size>0,0</map_size>\n"
                                 "    <layout id=\"DDDDDDDDDDDDDDDDDDDD\">\n"
                                 "      <area label=\"Room\" cr=\"\" experience=\"\">\n"
                                 "        <narrate>x &lt; y</narrate>\n"
                                 "        <gm-notes></gm-notes>\n"
                                 "      </area>\n"
                                 "      <area label=\"R2\" cr=\"\" experience=\"1800\">\n"
                                 "        <narrate>Narration of R2</narrate>\n"
                                 "        <gm-notes>Notes on R2</gm-notes>\n"
                                 "        <dimensions fog=\"true\">\n"
                                 "          <rect x=\"1\" y=\"2\" width=\"3\" height=\"4\"/>\n"
                                 "        </dimensions>\n"
                                 "      </area>\n"
                                 "    </layout>\n"
                                 "    <objects/>\n"
                                 "  </durodive>\n"
                                 "</ttasset>\n";
    EXPECT_EQ(dir.Read("d.xml"), expected);
}

TEST(DurodIveFileTest, NoLayoutWithoutAreasAndEmptyIdsAsInvalid)
{
    ScratchDir dir;
    DurodIveFile d;
    d.DurodIveId = TTID();
    d.ImageFile = dir.File("map.png");
    d.IsHandout = true;
    ASSERT_TRUE(d.Save(dir.File("d.xml")));
    const std::string text = dir.Read("d.xml");
    // Optional parts are absent rather than empty: no layout without areas, and no directory
    // attribute when the image lies beside the durodive file.
    EXPECT_EQ(text.find("<layout"), std::string::npos);
    EXPECT_EQ(text.find("directory="), std::string::npos);
    EXPECT_EQ(text.find("thumbnail="), std::string::npos);
    EXPECT_EQ(text.find("<attribution"), std::string::npos);
    EXPECT_NE(text.find("<durodive id=\"(invalid)\""), std::string::npos);
    EXPECT_EQ(text.find("handout"), std::string::npos);

    DurodIveFile back;
    ASSERT_TRUE(back.Load(dir.File("d.xml")));
    // As with attack records, the placeholder is read as plain characters, so the empty id does
    // not come back empty.
    EXPECT_EQ(back.DurodIveId.str(), "(invalid)");
    // The flag is not part of the written durodive element. Load sets it when it meets a handout
    // element.
    EXPECT_FALSE(back.IsHandout);
    EXPECT_TRUE(back.MapLayout.empty());
}

TEST(DurodIveFileTest, ImageFolderIsRelativeToTheDurodiveFile)
{
    struct Case
    {
        const char* name;
        const char* imageDir;   // inside the scratch directory; "" for its top
        const char* savedIn;    // folder of the durodive file inside the scratch directory
        const char* directory;  // expected attribute, null for none
    };
    // The directory is the path from the folder of the durodive file to that of the image, going
    // up with ".." where needed: from maps to images it is "../images". For the same folder the
    // attribute is missing.
    const Case cases[] = {
        {"same folder", "maps", "maps", nullptr},
        {"sub-folder", "maps/img", "maps", "img"},
        {"deeper sub-folder", "maps/img/big", "maps", "img/big"},
        {"sibling folder", "images", "maps", "../images"},
        {"parent folder", "", "maps", ".."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each entry, so files of an earlier one cannot make a later one pass.
        ScratchDir dir;
        dir.MakeDir(c.imageDir);
        dir.MakeDir(c.savedIn);
        const wxString image = dir.File(wxString(c.imageDir) + "/map.png");
        DurodIveFile d = sampleRecord(image);
        const wxString path = dir.File(wxString(c.savedIn) + "/d.xml");
        ASSERT_TRUE(d.Save(path));

        // Reads the file with the toolkit directly, to check what was written rather than what
        // Load makes of it.
        wxXmlDocument doc(path);
        ASSERT_TRUE(doc.IsOk());
        wxXmlNode* img = FindXmlNode("image", doc.GetRoot());
        ASSERT_NE(img, nullptr);
        wxString directory;
        // This overload tells a missing attribute from an empty one through its return value.
        const bool has = img->GetAttribute("directory", &directory);
        EXPECT_EQ(has, c.directory != nullptr);
        if (c.directory) {
            EXPECT_EQ(u8(directory), c.directory);
        }
        EXPECT_EQ(u8(img->GetAttribute("file")), "map.png");
        EXPECT_EQ(u8(img->GetAttribute("name")), "map");
        EXPECT_EQ(u8(img->GetAttribute("thumbnail")), "thumb.jpg");

        DurodIveFile back;
        ASSERT_TRUE(back.Load(path));
        // SameAs normalises both paths before comparing. The texts may differ, as the loaded path
        // can still contain "..".
        EXPECT_TRUE(wxFileName(back.ImageFile).SameAs(wxFileName(image)))
            << u8(back.ImageFile) << " vs " << u8(image);
        EXPECT_TRUE(wxFileName(back.ThumbnailFile)
                        .SameAs(wxFileName(dir.File(wxString(c.imageDir) + "/thumb.jpg"))));
    }
}

TEST(DurodIveFileTest, RelativeImageFolderMovesWithTheDurodive)
{
    ScratchDir dir;
    dir.MakeDir("camp/maps/img");
    DurodIveFile d = sampleRecord(dir.File("camp/maps/img/map.png"));
    ASSERT_TRUE(d.Save(dir.File("camp/maps/d.xml")));
    // Renames the folder above both files, so their position relative to each other stays the same
    // while every absolute path changes.
    std::filesystem::rename(dir.File("camp").utf8_string(), dir.File("moved").utf8_string());

    DurodIveFile back;
    ASSERT_TRUE(back.Load(dir.File("moved/maps/d.xml")));
    // The stored folder is "img", which is joined to the new place of the durodive file. An
    // absolute path in the file would still point into "camp".
    EXPECT_EQ(u8(back.ImageFile), u8(dir.File("moved/maps/img/map.png")));
}

TEST(DurodIveFileTest, AbsoluteImageFolderIsTakenAsItStands)
{
    ScratchDir dir;
    DurodIveFile d;
    ASSERT_TRUE(loadText(dir,
                         "<ttasset><durodive id='x'><image id='i' name='Map' "
                         "directory='/srv/maps' file='m.png' thumbnail='t.png'/></durodive>"
                         "</ttasset>",
                         d));
    // An absolute folder is not joined to that of the loaded file, and it holds for the thumbnail
    // as well.
    EXPECT_EQ(u8(d.ImageFile), "/srv/maps/m.png");
    EXPECT_EQ(u8(d.ThumbnailFile), "/srv/maps/t.png");
    EXPECT_EQ(u8(d.ImageName), "Map");
    EXPECT_EQ(d.ImageId, TTID("i"));
}

TEST(DurodIveFileTest, OlderImageElementUnderTheRoot)
{
    ScratchDir dir;
    DurodIveFile d;
    d.ImageFile = "unchanged";
    ASSERT_TRUE(loadText(dir,
                         "<ttasset><image id='old'><name>Old map</name>"
                         "<file>maps.png</file><thumbnail>t.png</thumbnail></image></ttasset>",
                         d));
    // In this form the image stands beside, not inside, a durodive element, and carries its name
    // and files as child elements. Without a directory they are resolved against the folder of the
    // loaded file.
    EXPECT_EQ(d.ImageId, TTID("old"));
    EXPECT_EQ(u8(d.ImageName), "Old map");
    EXPECT_EQ(u8(d.ImageFile), u8(dir.File("maps.png")));
    EXPECT_EQ(u8(d.ThumbnailFile), u8(dir.File("t.png")));

    DurodIveFile e;
    ASSERT_TRUE(loadText(dir,
                         "<ttasset><image directory='sub'><file>/abs/where.png</file></image>"
                         "</ttasset>",
                         e));
    // An image element without an id empties the id that Reset made. Only a file with no image
    // element at all keeps that one.
    EXPECT_TRUE(e.ImageId.IsEmpty());
    EXPECT_EQ(u8(e.ImageFile), "/abs/where.png");  // a file with a folder stands as it is
}

TEST(DurodIveFileTest, MissingOrMalformedElementsTakeTheDefaults)
{
    ScratchDir dir;
    DurodIveFile d;
    // The name of the root element does not matter; the text is searched for the elements it
    // knows.
    ASSERT_TRUE(loadText(dir,
                         "<anything><durodive has_mask='false'>"
                         "<grid_size>12</grid_size><map_size>a,b</map_size>"
                         "<grid_offset> 4, 5 </grid_offset><image_origin></image_origin>"
                         "<has_mask> YES </has_mask><is_hexagonal>maybe</is_hexagonal>"
                         "<name></name><unknown>x</unknown>"
                         "<layout><!-- no area --><room/>text"
                         "<area label='L'><dimensions fog='1'><rect x='1' y='2' height='4'/>"
                         "<rect x='  7px' y='-3' width='w' height='9'/><other/></dimensions>"
                         "</area></layout>"
                         "</durodive></anything>",
                         d));
    // Both numbers are needed: "12" has one and "a,b" none, and either gives the pair that
    // ParseSize uses for unreadable text, not the (0,0) of a new record.
    EXPECT_EQ(d.GridSize, ttSize(-32768, -32768));
    EXPECT_EQ(d.MapSize, ttSize(-32768, -32768));
    EXPECT_EQ(d.GridOffset, ttPoint(4, 5));
    // An empty element counts as malformed, not as missing, so the origin is not the (-32767,
    // 32768) set by Reset.
    EXPECT_EQ(d.ImageOrigin, ttPoint(-32768, -32768));
    EXPECT_TRUE(d.HasMask);  // the child overrides the attribute
    EXPECT_FALSE(d.IsHexagonal);
    EXPECT_FALSE(d.StartFogged);
    EXPECT_TRUE(d.DurodIveId.IsEmpty());
    EXPECT_EQ(u8(d.Name), "");
    // Comments, text and other elements inside the layout are skipped, so one area remains.
    ASSERT_EQ(d.MapLayout.size(), 1u);
    const DurodIveArea& a = d.MapLayout[0];
    EXPECT_EQ(u8(a.Label), "L");
    EXPECT_EQ(u8(a.Cr), "");
    EXPECT_EQ(u8(a.Narrate), "");
    EXPECT_TRUE(a.Fog);
    // An area without an id gets a generated one, whereas the durodive element without an id above
    // leaves DurodIveId empty.
    EXPECT_FALSE(a.AreaId.IsEmpty());
    // A missing or unreadable number becomes 0 and does not drop the rectangle: "  7px" is read as
    // 7, "w" as 0. The element that is no rect is ignored.
    EXPECT_EQ(a.Rects, (std::vector<ttRect>{ttRect(1, 2, 0, 4), ttRect(7, -3, 0, 9)}));
}

TEST(DurodIveFileTest, EmptyDurodiveElementGivesTheResetRecord)
{
    ScratchDir dir;
    DurodIveFile d;
    d.Name = "kept";
    ASSERT_TRUE(loadText(dir, "<ttasset><durodive/></ttasset>", d));
    EXPECT_EQ(u8(d.Name), "kept");
    // Fields whose elements are missing keep what Reset gave them, unlike those with empty
    // elements in the test above.
    EXPECT_EQ(d.ImageOrigin, ttPoint(-32767, 32768));
    EXPECT_EQ(d.GridSize, ttSize(0, 0));
    EXPECT_FALSE(d.ImageId.IsEmpty());  // no image element: the id from Reset
    EXPECT_TRUE(d.DurodIveId.IsEmpty());
}

TEST(DurodIveFileTest, UnreadableFilesLeaveTheRecordUnchanged)
{
    // The binary entry is built with an explicit length because it begins with a zero byte; as a
    // plain literal it would end there and repeat the empty file.
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"declaration only", kDecl},
        {"comment only", std::string(kDecl) + "<!-- nothing -->"},
        {"unclosed", "<ttasset><durodive>"},
        {"binary", std::string("\x00\xff\xfe<\x01>", 6)},
        {"mismatched tags", "<ttasset></durodive>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        DurodIveFile d;
        d.Name = "before";
        // The flag and the grid size are values that Reset would clear, and the two ids would be
        // replaced. That they survive shows that the text is parsed before the record is touched.
        d.Modified = true;
        d.GridSize = ttSize(3, 3);
        const TTID id = d.DurodIveId;
        const TTID image = d.ImageId;
        EXPECT_FALSE(loadText(dir, c.bytes, d));
        EXPECT_EQ(u8(d.Name), "before");
        EXPECT_TRUE(d.Modified);
        EXPECT_EQ(d.GridSize, ttSize(3, 3));
        EXPECT_EQ(d.DurodIveId, id);
        EXPECT_EQ(d.ImageId, image);
    }
    wxLogNull quiet;
    DurodIveFile missing;
    EXPECT_FALSE(missing.Load("/nonexistent/durodive.xml"));
    DurodIveFile constructed("/nonexistent/durodive.xml");
    // The constructor cannot report failure; it leaves a record with the values of a new one, and
    // a caller who needs to know has to use Load.
    EXPECT_EQ(constructed.ImageOrigin, ttPoint(-32767, 32768));
}

TEST(DurodIveFileTest, HandoutElementAndLaterElementsOverride)
{
    ScratchDir dir;
    DurodIveFile d;
    ASSERT_TRUE(loadText(dir,
                         "<ttasset><durodive id='first'><name>One</name>"
                         "<layout><area label='a1'/></layout></durodive>"
                         "<handout id='second' fog='true'><layout><area label='a2'/></layout>"
                         "</handout></ttasset>",
                         d));
    // A handout element is read like a durodive element and also sets the flag. Both elements here
    // go into the same record, in document order.
    EXPECT_TRUE(d.IsHandout);
    EXPECT_EQ(d.DurodIveId, TTID("second"));
    EXPECT_TRUE(d.StartFogged);
    // The second element has no name, so the first one's stays. Single values are replaced only
    // where the later element has them, while areas are added to the list.
    EXPECT_EQ(u8(d.Name), "One");
    ASSERT_EQ(d.MapLayout.size(), 2u);
    EXPECT_EQ(u8(d.MapLayout[1].Label), "a2");
}

TEST(DurodIveFileTest, NarrationIsReadAsMarkup)
{
    ScratchDir dir;
    DurodIveFile d;
    ASSERT_TRUE(loadText(dir,
                         "<ttasset><durodive><layout><area id='AreaAreaAreaAreaArea'>"
                         "<narrate>You   see <b class='x'>a\n dragon</b> &lt;3</narrate>"
                         "<gm-notes>  </gm-notes></area></layout></durodive></ttasset>",
                         d));
    ASSERT_EQ(d.MapLayout.size(), 1u);
    // A stored area id is used when there is one, although Save does not write any.
    EXPECT_EQ(d.MapLayout[0].AreaId, TTID("AreaAreaAreaAreaArea"));
    // The element's children are turned back into markup, as XmlNodeToPlainText does: tags are
    // kept, attributes get double quotes, "<" in text becomes "&lt;", and each run of white space,
    // the line break included, becomes one blank.
    EXPECT_EQ(u8(d.MapLayout[0].Narrate), "You see <b class=\"x\">a dragon</b> &lt;3");
    // Two blanks become one and are not trimmed away, which also shows that text made of white
    // space alone survives the parser.
    EXPECT_EQ(u8(d.MapLayout[0].GmNotes), " ");

    // A "<" in the narration comes back escaped, and stays so.
    DurodIveFile e;
    e.MapLayout.push_back(DurodIveArea(TTID("a"), "L", "a < b   c", ""));
    ASSERT_TRUE(e.Save(dir.File("e.xml")));
    DurodIveFile once;
    ASSERT_TRUE(once.Load(dir.File("e.xml")));
    // The first round changes the text twice, "<" to "&lt;" and three blanks to one.
    EXPECT_EQ(u8(once.MapLayout[0].Narrate), "a &lt; b c");
    ASSERT_TRUE(once.Save(dir.File("f.xml")));
    DurodIveFile twice;
    ASSERT_TRUE(twice.Load(dir.File("f.xml")));
    // The second round finds nothing left to change. It relies on "&" being kept as it is when the
    // markup is rebuilt; otherwise each load would lengthen the text, to "&amp;lt;" and so on.
    EXPECT_EQ(u8(twice.MapLayout[0].Narrate), "a &lt; b c");
}

TEST(DurodIveFileTest, AreaFogNeedsRectangles)
{
    ScratchDir dir;
    DurodIveFile d;
    d.MapLayout.push_back(area("no rects", {}, true));
    ASSERT_TRUE(d.Save(dir.File("d.xml")));
    EXPECT_EQ(dir.Read("d.xml").find("<dimensions"), std::string::npos);
    DurodIveFile back;
    ASSERT_TRUE(back.Load(dir.File("d.xml")));
    ASSERT_EQ(back.MapLayout.size(), 1u);
    // Fog is an attribute of the dimensions element, which is written only for an area with
    // rectangles, so the flag is lost here.
    EXPECT_FALSE(back.MapLayout[0].Fog);
}

TEST(DurodIveFileTest, FailedSaveReportsFailureAndStaysModified)
{
    ScratchDir dir;
    DurodIveFile d = sampleRecord(dir.File("map.png"));
    wxLogNull quiet;
    EXPECT_FALSE(d.Save(dir.File("missing/sub/d.xml")));
    // The flag may be cleared only once the file is written, or changes that never reached the
    // disk would count as saved.
    EXPECT_TRUE(d.Modified);
    // Save does not create missing folders.
    EXPECT_FALSE(wxFileName::Exists(dir.File("missing")));
    EXPECT_FALSE(d.Save(dir.Path()));  // a directory, not a file
    EXPECT_TRUE(d.Modified);
    EXPECT_FALSE(d.Save(""));
    EXPECT_TRUE(d.Modified);
}

TEST(DurodIveFileTest, SaveReplacesAnExistingFileWhole)
{
    ScratchDir dir;
    // The old file is far longer than the new one, so writing over it without cutting it off would
    // leave a tail of x characters behind.
    dir.Write("d.xml", std::string(100000, 'x'));
    DurodIveFile d = sampleRecord(dir.File("map.png"));
    ASSERT_TRUE(d.Save(dir.File("d.xml")));
    const std::string text = dir.Read("d.xml");
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the text begins with the declaration.
    EXPECT_EQ(text.rfind(kDecl, 0), 0u);
    // Looks for eleven x characters in a row, which nothing in the sample record contains.
    EXPECT_EQ(text.find('x' + std::string(10, 'x')), std::string::npos);
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path().utf8_string())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1u);  // no temporary file left behind
}

// A durodive with objects, as the durodive window's record keeps them.
class RecordingDurodIve : public DurodIveFile
{
  public:
    // What ReadObject was given, as "name:id" in the order of the calls.
    std::vector<std::string> read;
    // The result of WriteObjects, which decides whether Save keeps the objects element.
    bool writeThem = true;

    // Called by Load for each element inside the objects element. The reference belongs to the
    // document being read, so only texts are kept here, not the node.
    void ReadObject(const wxXmlNode& element) override
    {
        read.push_back(u8(element.GetName()) + ":" + u8(element.GetAttribute("id")));
    }
    // Fills the element before returning, even when the result is false, so the test can show that
    // Save then drops the element together with its children.
    bool WriteObjects(wxXmlNode& objects) override
    {
        wxXmlNode* t = new wxXmlNode(wxXML_ELEMENT_NODE, "token");
        // The nodes added here pass to the objects element, which deletes them; nothing is freed
        // in this class.
        t->AddAttribute("id", "t1");
        objects.AddChild(t);
        AddXmlTextChild(&objects, "annotation", "note");
        return writeThem;
    }
};

TEST(DurodIveFileTest, ObjectHooks)
{
    ScratchDir dir;
    RecordingDurodIve d;
    ASSERT_TRUE(d.Save(dir.File("d.xml")));
    const std::string text = dir.Read("d.xml");
    EXPECT_NE(text.find("<objects>\n      <token id=\"t1\"/>\n      <annotation>note</annotation>"
                        "\n    </objects>"),
              std::string::npos)
        << text;
    EXPECT_LT(text.find("<map_size>"), text.find("<objects>"));

    RecordingDurodIve back;
    ASSERT_TRUE(back.Load(dir.File("d.xml")));
    // The annotation has no id attribute, so nothing follows its colon.
    EXPECT_EQ(back.read, (std::vector<std::string>{"token:t1", "annotation:"}));

    RecordingDurodIve none;
    none.writeThem = false;
    ASSERT_TRUE(none.Save(dir.File("n.xml")));
    // A false result removes the objects element itself, not just its content.
    EXPECT_EQ(dir.Read("n.xml").find("objects"), std::string::npos);

    // The base record writes an empty element and ignores what it reads.
    DurodIveFile plain;
    ASSERT_TRUE(plain.Load(dir.File("d.xml")));
    // Objects are not preserved by the base class: loading a file that has some and saving it
    // again loses them.
    ASSERT_TRUE(plain.Save(dir.File("p.xml")));
    EXPECT_NE(dir.Read("p.xml").find("<objects/>"), std::string::npos);
}

TEST(DurodIveFileTest, AreaLookUps)
{
    DurodIveFile d;
    d.MapLayout.push_back(DurodIveArea(TTID("one"), "1", "", ""));
    d.MapLayout.push_back(DurodIveArea(TTID("two"), "2", "", ""));
    d.MapLayout.push_back(DurodIveArea(TTID("two"), "dup", "", ""));
    // The id occurs twice, and the first match wins.
    EXPECT_EQ(d.AreaIdToIndex(TTID("two")), 1);
    EXPECT_EQ(d.AreaIdToIndex(TTID("three")), -1);
    // Ids are compared whole, so the beginning of one does not match.
    EXPECT_EQ(d.AreaIdToIndex(TTID("tw")), -1);
    EXPECT_EQ(d.IndexToAreaId(0), TTID("one"));
    {
        // Collects the assertion messages while it is in scope, so the two bad indexes below can
        // be tested without stopping the run.
        AssertCatcher asserts;
        EXPECT_TRUE(d.IndexToAreaId(3).IsEmpty());
        EXPECT_TRUE(d.IndexToAreaId(-1).IsEmpty());
        ASSERT_EQ(asserts.messages().size(), 2u);
        // The message is the text of the asserted condition, so rewording that condition in
        // IndexToAreaId breaks this line.
        EXPECT_EQ(asserts.messages()[0], "area >= 0 && area < MapLayout.size()");
    }
    ASSERT_NE(d.FindArea(TTID("two")), nullptr);
    EXPECT_EQ(u8(d.FindArea(TTID("two"))->Label), "2");
    EXPECT_EQ(d.FindArea(TTID_NONE), nullptr);  // CurrentArea is TTID_NONE, no such area
    // TTID_NONE stands for the current area in FindArea. Above, CurrentArea was itself TTID_NONE
    // and matched no area; now the same call finds "one".
    d.CurrentArea = TTID("one");
    ASSERT_NE(d.FindArea(TTID_NONE), nullptr);
    EXPECT_EQ(u8(d.FindArea(TTID_NONE)->Label), "1");
    // The const reference selects the look-up as available on a record that must not be changed.
    const DurodIveFile& c = d;
    EXPECT_EQ(c.FindArea(TTID("nope")), nullptr);
}

TEST(DurodIveFileTest, CopyingAndTheCurrentArea)
{
    ScratchDir dir;
    DurodIveFile source = sampleRecord(dir.File("map.png"));
    source.CurrentArea = TTID("source-area");
    const DurodIveFile copy(source);
    expectSameRecord(source, copy);
    // A copied record takes over the current area and the Modified flag, and its areas keep their
    // ids, unlike those that have been through a file.
    EXPECT_EQ(copy.CurrentArea, TTID("source-area"));
    EXPECT_TRUE(copy.Modified);
    EXPECT_EQ(copy.MapLayout[0].AreaId, source.MapLayout[0].AreaId);

    DurodIveFile open;
    open.CurrentArea = TTID("open-area");
    open = source;
    expectSameRecord(source, open);
    // Assignment replaces the stored fields but keeps the target's own CurrentArea, which is where
    // it differs from the copy constructor. Code that assigns a record must set the current area
    // itself if the old id is not in the new layout.
    EXPECT_EQ(open.CurrentArea, TTID("open-area"));
}

}  // namespace
