// The zip image archive: name rules, last entry wins, the missing-image
// picture, and the archive the build draws.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/artprov.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "DurodIve/app/ttZipResource.h"
#include "GuiTestSupport.h"

namespace {

// Every pixel gets the same colour, so reading one pixel back is enough to tell which entry an
// image came from.
wxImage Solid(unsigned char r, unsigned char g, unsigned char b, int size = 4)
{
    wxImage image(size, size);
    image.SetRGB(wxRect(0, 0, size, size), r, g, b);
    return image;
}

// Encodes in memory, without a temporary file. The string is sized to the stream's length first
// because CopyTo fills an existing buffer and does not grow it.
std::string Encode(const wxImage& image, wxBitmapType type)
{
    wxMemoryOutputStream out;
    image.SaveFile(out, type);
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(&bytes[0], bytes.size());
    return bytes;
}

// Writes a zip of (name, bytes) entries in order.
wxString MakeZip(const std::string& file,
                 const std::vector<std::pair<std::string, std::string>>& entries)
{
    const wxString path = guitest::ScratchDir() + "/" + file;
    wxFFileOutputStream out(path, "wb");
    // Declared after the file stream it writes through, so it is destroyed first.
    wxZipOutputStream zip(out);
    for (const auto& [name, bytes] : entries) {
        // Starting an entry also finishes the one before it. Names go in as given, so two that
        // differ only in case become two separate entries.
        zip.PutNextEntry(name);
        zip.Write(bytes.data(), bytes.size());
    }
    // Writes the zip's central directory, without which the file could not be read back as an
    // archive.
    zip.Close();
    return path;
}

// Samples pixel (1, 1), so the image must be at least 2 by 2. IsOk comes first because pixels of
// an invalid image must not be read. The match is exact, which suits PNG and BMP but not a lossy
// format such as JPEG.
bool IsColour(const wxImage& image, unsigned char r, unsigned char g, unsigned char b)
{
    return image.IsOk() && image.GetRed(1, 1) == r && image.GetGreen(1, 1) == g &&
           image.GetBlue(1, 1) == b;
}

// The picture's size depends on the platform's art, so the tests ask for it instead of fixing a
// number.
wxSize MissingImageSize()
{
    return wxArtProvider::GetBitmap(wxART_MISSING_IMAGE, wxART_TOOLBAR).GetSize();
}

}  // namespace

TEST(ArchiveTest, NamesAreNormalisedAndTheLastEntryOfANameWins)
{
    const wxString path =
        MakeZip("names.zip", {{"splash.png", Encode(Solid(255, 0, 0), wxBITMAP_TYPE_PNG)},
                              {"Folder/Pic.PNG", Encode(Solid(0, 255, 0), wxBITMAP_TYPE_PNG)},
                              {"dup.png", Encode(Solid(0, 0, 255), wxBITMAP_TYPE_PNG)},
                              {"DUP.png", Encode(Solid(255, 255, 0), wxBITMAP_TYPE_PNG)},
                              {"face.bmp", Encode(Solid(10, 20, 30), wxBITMAP_TYPE_BMP)}});
    ttZipResource archive(path);
    // Five entries were written, but dup.png and DUP.png fold into one name, which leaves four.
    EXPECT_EQ(4u, archive.EntryCount());

    for (const char* name : {"splash.png", "SPLASH.PNG", "Splash.Png"})
        EXPECT_TRUE(IsColour(archive.GetImage(name, wxBITMAP_TYPE_PNG), 255, 0, 0)) << name;
    // Either slash, a leading slash and a drive prefix must all lead to the same entry as the
    // stored Folder/Pic.PNG.
    for (const char* name : {"Folder/Pic.PNG", "folder\\pic.png", "/folder/pic.png",
                             "\\FOLDER\\PIC.PNG", "C:\\Folder\\Pic.png"})
        EXPECT_TRUE(IsColour(archive.GetImage(name, wxBITMAP_TYPE_PNG), 0, 255, 0)) << name;
    // Yellow was written after blue, so blue here would mean the first entry had won.
    EXPECT_TRUE(IsColour(archive.GetImage("dup.png", wxBITMAP_TYPE_PNG), 255, 255, 0));
    EXPECT_TRUE(IsColour(archive.GetImage("DUP.PNG", wxBITMAP_TYPE_PNG), 255, 255, 0));
    EXPECT_TRUE(IsColour(archive.GetImage("face.bmp", wxBITMAP_TYPE_BMP), 10, 20, 30));
    // Requests reposition the one stream: ask again in another order.
    EXPECT_TRUE(IsColour(archive.GetImage("splash.png", wxBITMAP_TYPE_PNG), 255, 0, 0));

    const wxBitmap bitmap = archive.GetBitmap("folder/pic.png", wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(bitmap.IsOk());
    EXPECT_EQ(wxSize(4, 4), bitmap.GetSize());
}

TEST(ArchiveTest, UnknownNamesAndBrokenArchivesGiveTheMissingImagePicture)
{
    const wxString path = MakeZip("one.zip", {{"a.png", Encode(Solid(1, 2, 3), wxBITMAP_TYPE_PNG)},
                                              {"broken.png", "this is not a picture"}});
    {
        ttZipResource archive(path);
        const wxImage missing = archive.GetImage("nothere.png", wxBITMAP_TYPE_PNG);
        ASSERT_TRUE(missing.IsOk());
        EXPECT_EQ(MissingImageSize(), missing.GetSize());
        EXPECT_TRUE(archive.GetBitmap("nothere.png", wxBITMAP_TYPE_PNG).IsOk());
        guitest::ScopedExpectLogErrors decoderComplaints;
        // Unlike an unknown name, an entry that exists gets no substitute picture when its bytes
        // fail to decode.
        EXPECT_FALSE(archive.GetImage("broken.png", wxBITMAP_TYPE_PNG).IsOk())
            << "an entry that cannot be decoded is an invalid image";
        // A failed decode must not spoil later requests to the same archive.
        EXPECT_TRUE(IsColour(archive.GetImage("a.png", wxBITMAP_TYPE_PNG), 1, 2, 3));
    }

    const wxString notZip = guitest::ScratchDir() + "/not.zip";
    // The unnamed stream is destroyed at the end of this statement, which closes the file before
    // the archive opens it. All 10 characters are written, without the terminating zero.
    wxFFileOutputStream(notZip, "wb").Write("PK garbage", 10);
    for (const wxString& file : {guitest::ScratchDir() + "/absent.zip", notZip}) {
        SCOPED_TRACE(file.utf8_string());
        ttZipResource archive(file);
        // An absent file and one that is no zip both behave as an empty archive that still answers
        // requests.
        EXPECT_EQ(0u, archive.EntryCount());
        const wxImage image = archive.GetImage("splash.png", wxBITMAP_TYPE_PNG);
        ASSERT_TRUE(image.IsOk());
        EXPECT_EQ(MissingImageSize(), image.GetSize());
    }
}

TEST(ArchiveTest, TheBuiltArchiveHoldsEveryPictureTheProgramAsksFor)
{
    ttZipResource archive(guitest::RuntimeDir() + "/tavrinel.zip");
    struct Entry
    {
        // The format travels with the name because GetImage has to be told it.
        std::string name;
        wxBitmapType type;
    };
    std::vector<Entry> entries = {
        {"splash.png", wxBITMAP_TYPE_PNG},
        {"lobby.jpg", wxBITMAP_TYPE_JPEG},
        {"cursor.png", wxBITMAP_TYPE_PNG},
        {"scribble.png", wxBITMAP_TYPE_PNG},
        {"text_local.png", wxBITMAP_TYPE_PNG},
        {"text_global.png", wxBITMAP_TYPE_PNG},
        {"reveal.png", wxBITMAP_TYPE_PNG},
        {"rectselect64.png", wxBITMAP_TYPE_PNG},
        {"fog.png", wxBITMAP_TYPE_PNG},
        {"chat64.png", wxBITMAP_TYPE_PNG},
        {"star.png", wxBITMAP_TYPE_PNG},
        {"loading.png", wxBITMAP_TYPE_PNG},
        {"image_loading.png", wxBITMAP_TYPE_PNG},
        {"target-32.png", wxBITMAP_TYPE_PNG},
        {"resize_grid.png", wxBITMAP_TYPE_PNG},
        {"mapicon16.png", wxBITMAP_TYPE_PNG},
        {"handout16.png", wxBITMAP_TYPE_PNG},
        {"globe16.png", wxBITMAP_TYPE_PNG},
        {"npc16.png", wxBITMAP_TYPE_PNG},
        {"monster16.png", wxBITMAP_TYPE_PNG},
        {"check.png", wxBITMAP_TYPE_PNG},
        {"ecks.png", wxBITMAP_TYPE_PNG},
        {"gear.png", wxBITMAP_TYPE_PNG},
        {"conditions.png", wxBITMAP_TYPE_PNG},
        {"target-advantage-32.png", wxBITMAP_TYPE_PNG},
        {"target-disadvantage-32.png", wxBITMAP_TYPE_PNG},
        {"blooddrop-32.png", wxBITMAP_TYPE_PNG},
        {"bloodsplat-32.png", wxBITMAP_TYPE_PNG},
    };
    // The voice icons of the players list.
    for (const char* kind : {"microphone", "speaker"}) {
        // Two kinds with nine states each add 18 names to the 28 above, making 46.
        for (const char* state : {"muted", "unavailable", "0", "1", "2", "3", "4", "5", "6"})
            entries.push_back({std::string(kind) + " - " + state + ".png", wxBITMAP_TYPE_PNG});
    }
    // The sides add up to 162 faces, plus one roller picture for each of the eight dice: 170 more
    // names, 216 in all. One repeats, so 215 distinct entries are expected.
    for (int sides : {2, 4, 6, 8, 10, 12, 20, 100}) {
        entries.push_back({"die-" + std::to_string(sides) + "-32.bmp", wxBITMAP_TYPE_BMP});
        for (int face = 1; face <= sides; ++face)
            entries.push_back({"die-" + std::to_string(sides) + "-" + std::to_string(face) + ".bmp",
                               wxBITMAP_TYPE_BMP});
    }
    // "die-100-32.bmp" is both the roller's picture and a face: one entry.
    EXPECT_EQ(entries.size() - 1, archive.EntryCount());
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        // GetImage returns a valid picture even for an unknown name, so its IsOk alone would not
        // show that the entry exists.
        EXPECT_TRUE(archive.Contains(e.name));
        EXPECT_TRUE(archive.GetImage(e.name, e.type).IsOk());
    }
    EXPECT_EQ(wxSize(16, 16), archive.GetImage("npc16.png", wxBITMAP_TYPE_PNG).GetSize());
    EXPECT_EQ(wxSize(32, 32), archive.GetImage("die-20-32.bmp", wxBITMAP_TYPE_BMP).GetSize());
    // Under the shared name the roller's 32 by 32 picture must be the one stored; the neighbouring
    // face 31 is 24 by 24.
    EXPECT_EQ(wxSize(32, 32), archive.GetImage("die-100-32.bmp", wxBITMAP_TYPE_BMP).GetSize());
    EXPECT_EQ(wxSize(24, 24), archive.GetImage("die-100-31.bmp", wxBITMAP_TYPE_BMP).GetSize());
    EXPECT_EQ(wxSize(800, 600), archive.GetImage("lobby.jpg", wxBITMAP_TYPE_JPEG).GetSize());
    EXPECT_TRUE(archive.GetImage("cursor.png", wxBITMAP_TYPE_PNG).HasAlpha());
}
