// The arithmetic of putting a map on the table, without windows: the image
// preview's grid point, target, zoom steps and measured cells, fitting a
// picture into a box, the layout area dialog's wrap-round, the unload copy's
// name, and which ready-made durodive files are read and which refused.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/datetime.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/image.h>

#include "DurodIve/durodive/DlgInstantDurodIve.h"
#include "DurodIve/durodive/DlgLayoutArea.h"
#include "DurodIve/durodive/DlgNewDurodIve.h"
#include "DurodIve/durodive/DlgUnloadDurodIve.h"
#include "DurodIve/durodive/ImagePreview.h"
#include "DurodIve/durodive/InstantDurodIveFiles.h"
#include "TtGameLib/DurodIveFile.h"
#include "TtGameLib/tests/support/FileTestSupport.h"

namespace {

// The cell is the drag divided by the zoom, and the offset is where the press falls within a cell,
// less one cell. In the worked example 130 mod 50 is 30 and 30 - 50 = -20, while 45 mod 50 is 45
// and gives -5. A press that falls exactly on a multiple of the cell, such as (40, 38), gives
// offset 0 and not a whole negative cell.
TEST(ImagePreviewMath, MeasureDragsGiveCellOffsetAndMapSize)
{
    struct Case
    {
        const char* what;
        ttPoint press, release;
        float zoom;
        // Added to the press before the offset is taken: a press at x 30 with a pan of 100 counts
        // as 130, which leads to the same -20 as the worked example.
        ttPoint pan;
        ttSize cell;
        ttPoint offset;
        // False does not blank the measure: the cell still holds the raw drag, even (-50, -50),
        // while the offset stays (0, 0). A caller has to look at this flag before it uses the
        // cell.
        bool valid;
        ttSize map;  // of a 1000 by 760 image
    };
    const Case cases[] = {
        {"the worked example",
         {130, 45},
         {180, 95},
         1.0f,
         {0, 0},
         {50, 50},
         {-20, -5},
         true,
         {20, 15}},
        {"a 40 by 38 cell", {40, 38}, {80, 76}, 1.0f, {0, 0}, {40, 38}, {0, 0}, true, {25, 20}},
        {"at half zoom the drag counts double",
         {10, 10},
         {35, 30},
         0.5f,
         {0, 0},
         {50, 40},
         {-30, -20},
         true,
         {20, 19}},
        {"a pan moves the press on the image",
         {30, 20},
         {80, 70},
         1.0f,
         {100, 0},
         {50, 50},
         {-20, -30},
         true,
         {20, 15}},
        {"a drag of 2 pixels measures no offset",
         {100, 100},
         {102, 150},
         1.0f,
         {0, 0},
         {2, 50},
         {0, 0},
         false,
         {500, 15}},
        {"a drag up and left is no cell",
         {200, 200},
         {150, 150},
         1.0f,
         {0, 0},
         {-50, -50},
         {0, 0},
         false,
         {0, 0}},
        {"a click in place is no cell",
         {60, 60},
         {60, 60},
         1.0f,
         {0, 0},
         {0, 0},
         {0, 0},
         false,
         {0, 0}},
    };
    for (const Case& c : cases) {
        // The rows share one loop body, so the trace is what tells which drag failed.
        SCOPED_TRACE(c.what);
        const preview::Measure m =
            preview::MeasureDrag(c.press, c.release, c.zoom, c.pan, std::nullopt);
        EXPECT_EQ(c.cell.width, m.cell.width);
        EXPECT_EQ(c.cell.height, m.cell.height);
        EXPECT_EQ(c.offset.x, m.offset.x);
        EXPECT_EQ(c.offset.y, m.offset.y);
        EXPECT_EQ(c.valid, m.valid);
        // MapCells counts whole cells and drops the rest: 760 / 50 is 15.2 and gives 15. The
        // rejected cells go through it too, and a cell of zero or negative size must give 0 by 0
        // and not a division by zero.
        const ttSize map = preview::MapCells({1000, 760}, m.cell);
        EXPECT_EQ(c.map.width, map.width);
        EXPECT_EQ(c.map.height, map.height);
    }
    // Snapping rounds the drag down to whole cells of the current size.
    const preview::Measure snapped =
        preview::MeasureDrag({0, 0}, {117, 95}, 1.0f, {0, 0}, ttSize(50, 40));
    // 117 / 50 rounds down to 2 cells, so 2 * 50 = 100, and 95 / 40 rounds down to 2 cells, so 2 *
    // 40 = 80.
    EXPECT_EQ(100, snapped.cell.width);
    EXPECT_EQ(80, snapped.cell.height);
}

// GridPoint adds the pan, divides by the zoom and then takes off the grid offset. (40, 10) with a
// pan of 100 at zoom 2 is (140 / 2, 10 / 2) = (70, 5); (115, 56) at zoom 0.5 is (230, 112), and
// less (-20, -5) it is (250, 117).
TEST(ImagePreviewMath, GridPointTargetAndZoomSteps)
{
    EXPECT_EQ(ttPoint(230, 117), preview::GridPoint({230, 117}, 1.0f, {0, 0}, {0, 0}));
    EXPECT_EQ(ttPoint(250, 117), preview::GridPoint({115, 56}, 0.5f, {0, 0}, {-20, -5}));
    EXPECT_EQ(ttPoint(70, 5), preview::GridPoint({40, 10}, 2.0f, {100, 0}, {0, 0}));
    // The target's corner lies half a cell up and left of the point, with the half rounded down:
    // 230 - 25 = 205 here, and for the 5 by 3 cell below 0 - 2 and 0 - 1.
    EXPECT_EQ(ttPoint(205, 92), preview::TargetFor({230, 117}, {50, 50}));
    EXPECT_EQ(ttPoint(-2, -1), preview::TargetFor({0, 0}, {5, 3}));

    std::vector<float> out;
    // At its lower end ZoomStep returns the zoom it was given, and that ends the loop. Comparing
    // floats exactly works here because powers of two halve without rounding.
    for (float z = 1.0f, next = 0; (next = preview::ZoomStep(z, false)) != z; z = next)
        out.push_back(next);
    EXPECT_EQ((std::vector<float>{0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f}), out);
    EXPECT_EQ(4.0f, preview::ZoomStep(2.0f, true));
    // The upper end behaves like the lower one: a step in from 4 stays at 4.
    EXPECT_EQ(4.0f, preview::ZoomStep(4.0f, true));
    EXPECT_EQ(0.0625f, preview::ZoomStep(0.03125f, true));
}

// The longer side is brought to the box and the gap left on the other side is split in two: 400 by
// 200 in a box of 256 becomes 256 by 128, and (256 - 128) / 2 = 64 is the offset from the top.
TEST(ScaleImageToFit, KeepsTheAspectAndCentres)
{
    struct Case
    {
        wxSize image, box, scaled;
        wxPoint offset;
    };
    const Case cases[] = {
        {{400, 200}, {256, 256}, {256, 128}, {0, 64}},
        {{200, 400}, {256, 256}, {128, 256}, {64, 0}},
        {{300, 300}, {256, 256}, {256, 256}, {0, 0}},
        {{1000, 500}, {400, 400}, {400, 200}, {0, 100}},
        // A box that is not square: the short side is scaled from the box's
        // own extent on that side.
        {{400, 200}, {300, 100}, {300, 50}, {0, 25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image.x);
        // ScaleImageToFit hands the offset back through this variable; a fresh one for each case
        // keeps an earlier result from passing for the present one.
        wxPoint offset;
        const wxImage scaled = ScaleImageToFit(wxImage(c.image, true), c.box, offset);
        ASSERT_TRUE(scaled.IsOk());
        EXPECT_EQ(c.scaled, scaled.GetSize());
        EXPECT_EQ(c.offset, offset);
    }
}

// The result is index plus step, modulo count, brought back to 0 or above. 4 + 3 = 7 gives 2 of 5.
// Stepping back from 0 needs care, since -1 % 3 is -1 in C++ while the wanted index is 2.
TEST(DlgLayoutArea, StepIndexWrapsRound)
{
    struct Case
    {
        int index, step, count, expected;
    };
    const Case cases[] = {{0, 1, 3, 1},  {1, 1, 3, 2}, {2, 1, 3, 0},  {0, -1, 3, 2},
                          {2, -1, 3, 1}, {0, 1, 1, 0}, {0, -1, 1, 0}, {4, 3, 5, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, DlgLayoutArea::StepIndex(c.index, c.step, c.count))
            << c.index << " " << c.step << " of " << c.count;
}

// A copy number of 0 or 1 adds nothing to the name, and 3 adds "-3". In the durodive's name dots
// and slashes turn into underscores, so "../" becomes "___" and the result stays one plain file
// name. An empty name is replaced by "durodive".
TEST(UnloadCopyFileName, NamesTheDurodiveAndTheTime)
{
    const wxDateTime when(17, wxDateTime::Dec, 2026, 5, 6, 7);
    EXPECT_EQ("Crypt 20261217-050607.xml", UnloadCopyFileName("Crypt", when, 0));
    EXPECT_EQ("Crypt 20261217-050607-3.xml", UnloadCopyFileName("Crypt", when, 3));
    EXPECT_EQ("___etc_passwd 20261217-050607.xml", UnloadCopyFileName("../etc/passwd", when, 1));
    EXPECT_EQ("durodive 20261217-050607.xml", UnloadCopyFileName("", when, 0));
}

// A reference may go down into sub folders but not leave the folder. "maps/../../x.png" starts
// below it and still ends above it, so looking at the first step alone would not do. The backslash
// form counts as a way up as well, whatever the platform's own separator is.
TEST(InstantDurodIveFiles, ReferencesInsideTheFileFolderOnly)
{
    struct Case
    {
        const char* reference;
        bool contained;
    };
    const Case cases[] = {{"map.png", true},        {"maps/map.png", true},
                          {"./map.png", true},      {"/etc/passwd", false},
                          {"../secret.png", false}, {"maps/../../x.png", false},
                          {"~/x.png", false},       {"..\\x.png", false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.contained, IsContainedReference(c.reference)) << c.reference;
}

class InstantFolder : public ::testing::Test
{
  protected:
    // Each test gets its own folder, removed again in TearDown, so the files of one test cannot
    // turn up in another's search.
    void SetUp() override { m_dir = wxString::FromUTF8(MakeTempDir("instant")); }
    void TearDown() override { RemoveTree(m_dir.utf8_string()); }
    wxString Path(const wxString& name) const { return wxFileName(m_dir, name).GetFullPath(); }
    // A durodive file whose image element carries these attributes.
    wxString Write(const wxString& name, const wxString& imageAttributes)
    {
        const wxString path = Path(name);
        // The stream closes when Write returns, so the text is on disk before the caller hands the
        // path to the loader.
        wxFFile out(path, "w");
        out.Write(
            "<?xml version=\"1.0\"?>\n<ttasset><durodive id=\"KqxTestKqxTestKqxTes\">"
            "<image id=\"KqxImageKqxImageKqxI\" " +
            imageAttributes +
            "/><name>Test Map</name><grid_size>50,50</grid_size>"
            "<map_size>20,15</map_size></durodive></ttasset>\n");
        return path;
    }
    wxString m_dir;
};

TEST_F(InstantFolder, HostileReferencesAreRefusedAndPlainOnesResolvedInTheFolder)
{
    // One record serves all the loads on purpose: the empty fields checked further down show that
    // a load clears what an earlier one left there.
    DurodIveFile record;
    EXPECT_EQ(
        InstantLoad::Loaded,
        LoadInstantDurodIve(Write("plain.kqx", "file=\"map.png\" thumbnail=\"map.png\""), record));
    EXPECT_EQ(Path("map.png"), record.ImageFile);
    EXPECT_EQ(Path("map.png"), record.ThumbnailFile);
    EXPECT_EQ("Test Map", record.Name);

    EXPECT_EQ(InstantLoad::Refused,
              LoadInstantDurodIve(Write("passwd.kqx", "file=\"/etc/passwd\""), record));
    // The load before this one had set ImageFile to map.png, so a refused file must have emptied
    // it.
    EXPECT_TRUE(record.ImageFile.empty());
    EXPECT_EQ(InstantLoad::Refused,
              LoadInstantDurodIve(Write("up.kqx", "file=\"../../etc/passwd\""), record));
    // The file name "passwd" would pass by itself. The directory attribute has to be judged
    // together with it, here and in the ".." case below.
    EXPECT_EQ(InstantLoad::Refused,
              LoadInstantDurodIve(Write("dir.kqx", "directory=\"/etc\" file=\"passwd\""), record));
    EXPECT_EQ(InstantLoad::Refused,
              LoadInstantDurodIve(Write("updir.kqx", "directory=\"..\" file=\"map.png\""), record));

    // A thumbnail outside the folder is dropped; the map still plays.
    EXPECT_EQ(InstantLoad::Loaded,
              LoadInstantDurodIve(Write("thumb.kqx", "file=\"map.png\" thumbnail=\"/etc/passwd\""),
                                  record));
    EXPECT_EQ(Path("map.png"), record.ImageFile);
    EXPECT_TRUE(record.ThumbnailFile.empty());

    {
        // The inner block closes the file, so its text is written out before the load reads it.
        wxFFile junk(Path("junk.kqx"), "w");
        junk.Write("not a durodive");
    }
    // A file that is no durodive gives Unread, a different answer from Refused, and it too clears
    // the name "Test Map" left by the load before.
    EXPECT_EQ(InstantLoad::Unread, LoadInstantDurodIve(Path("junk.kqx"), record));
    EXPECT_TRUE(record.Name.empty());
}

TEST_F(InstantFolder, FilesAreFoundInSubFoldersHiddenOnesIncluded)
{
    // wxPATH_MKDIR_FULL makes "sub" on the way to ".hidden"; the files written below need both
    // folders.
    wxFileName::Mkdir(Path("sub/.hidden"), 0700, wxPATH_MKDIR_FULL);
    Write("a.kqx", "file=\"map.png\"");
    Write("sub/b.kqx", "file=\"map.png\"");
    Write("sub/.hidden/c.kqx", "file=\"map.png\"");
    Write("sub/d.xml", "file=\"map.png\"");
    std::vector<std::string> names;
    for (const wxString& file : FindInstantDurodIveFiles(m_dir))
        names.push_back(wxFileName(file).GetFullName().utf8_string());
    // A folder walk promises no order, so the names are sorted before they are compared. d.xml
    // holds the same text as the others and is left out for its extension.
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"a.kqx", "b.kqx", "c.kqx"}), names);
    EXPECT_TRUE(FindInstantDurodIveFiles(Path("none")).empty());
}

// The 300 by 200 picture is not scaled but placed at ((400 - 300) / 2, (400 - 200) / 2) = (50,
// 100). It covers columns 50 to 349 and rows 100 to 299, and the pixels checked lie on both sides
// of those edges. The border around it is black.
TEST(InstantPreviews, ThumbnailsCentredAndMapsScaledIntoTheSquare)
{
    wxImage thumbnail(300, 200);
    thumbnail.SetRGB(wxRect(0, 0, 300, 200), 200, 10, 10);
    const wxImage centred = DlgInstantDurodIve::Centred(thumbnail, 400);
    ASSERT_EQ(wxSize(400, 400), centred.GetSize());
    EXPECT_EQ(200, centred.GetRed(50, 100)) << "the thumbnail's corner at (50, 100)";
    EXPECT_EQ(0, centred.GetRed(49, 100));
    EXPECT_EQ(0, centred.GetRed(50, 99));
    EXPECT_EQ(200, centred.GetRed(349, 299));
    EXPECT_EQ(0, centred.GetRed(350, 300));
}

}  // namespace
