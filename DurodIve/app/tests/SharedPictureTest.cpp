// Shared pictures: one rule for every picture, read from the headers before
// anything is decoded: what decodes, what is refused and why, and the files
// read as pictures.
#include "DurodIve/app/SharedPicture.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include "TtGameLib/ttBounds.h"

namespace {

class ImageHandlers : public ::testing::Environment
{
  public:
    // Registers the image formats with wxWidgets before the first test runs. Without them, neither
    // Encode nor the decoding under test could handle PNG, JPEG or TIFF.
    void SetUp() override { wxInitAllImageHandlers(); }
};

// The variable exists only so that the call runs during static initialisation, before the tests
// start. The test framework takes ownership of the environment and deletes it.
const auto* const g_handlers = ::testing::AddGlobalTestEnvironment(new ImageHandlers);

std::vector<uint8_t> Encode(const wxImage& image, wxBitmapType type)
{
    wxMemoryOutputStream out;
    EXPECT_TRUE(image.SaveFile(out, type));
    std::vector<uint8_t> bytes(out.GetLength());
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// Writes the value with its highest byte first, as PNG stores numbers: 8000 is 0x1F40 and becomes
// 00 00 1F 40. The four bytes from at onwards must already exist.
void Be32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (24 - 8 * i));
}

// A small real PNG whose header declares width x height: the header is all
// that is read before the picture is refused.
std::vector<uint8_t> PngDeclaring(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> bytes = Encode(wxImage(4, 4), wxBITMAP_TYPE_PNG);
    // In a PNG the width follows the 8-byte signature and the 4-byte length and 4-byte type of the
    // first chunk, so it starts at 16, and the height at 20. The chunk's checksum is left as it
    // was and no longer fits the changed sizes.
    Be32(bytes, 16, width);
    Be32(bytes, 20, height);
    return bytes;
}

// A GIF of a screen of screenW x screenH whose frames (each w x h at the
// top left, no colour table, one empty data block) follow one another.
std::vector<uint8_t> GifFrames(int screenW, int screenH,
                               const std::vector<std::pair<int, int>>& frames, int codeSize = 2)
{
    // GIF stores its numbers with the low byte first: a width of 9000, 0x2328, becomes 28 23. The
    // zero after the sizes says that there is no global colour table.
    std::vector<uint8_t> bytes = {'G',
                                  'I',
                                  'F',
                                  '8',
                                  '9',
                                  'a',
                                  uint8_t(screenW),
                                  uint8_t(screenW >> 8),
                                  uint8_t(screenH),
                                  uint8_t(screenH >> 8),
                                  0,
                                  0,
                                  0};
    for (const auto& [w, h] : frames) {
        // 0x2C opens a frame, followed by its left and top position, both 0, its size, and a zero
        // for no local colour table. The code size comes next, and the final zero ends the data at
        // once.
        const uint8_t descriptor[] = {0x2C,
                                      0,
                                      0,
                                      0,
                                      0,
                                      uint8_t(w),
                                      uint8_t(w >> 8),
                                      uint8_t(h),
                                      uint8_t(h >> 8),
                                      0,
                                      uint8_t(codeSize),
                                      0};
        bytes.insert(bytes.end(), std::begin(descriptor), std::end(descriptor));
    }
    // 0x3B is the trailer that ends a GIF.
    bytes.push_back(0x3B);
    return bytes;
}

TEST(SharedPictureTest, EveryPictureIsBoundedByItsHeaderBeforeItIsDecoded)
{
    // The limits in numbers: 4096 x 4096 is 16777216 pixels. 4097 x 4096 exceeds that by 4096
    // although both sides are below 8192, while 8193 x 16 has few pixels but too long a side. The
    // three GIF frames have 8000000 pixels each, which is allowed alone, but 24000000 together.
    wxImage small(33, 17);
    small.SetRGB(wxRect(0, 0, 33, 17), 10, 200, 30);
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        uint16_t subtype;
        bool decodes;
        const char* reason;  // a part of the reason of a refusal
    } cases[] = {
        {"png", Encode(small, wxBITMAP_TYPE_PNG), wxBITMAP_TYPE_PNG, true, ""},
        {"png found from its bytes", Encode(small, wxBITMAP_TYPE_PNG), wxBITMAP_TYPE_ANY, true, ""},
        {"jpeg", Encode(small, wxBITMAP_TYPE_JPEG), wxBITMAP_TYPE_JPEG, true, ""},
        {"bmp", Encode(small, wxBITMAP_TYPE_BMP), wxBITMAP_TYPE_BMP, true, ""},
        {"tiff is not a shared format", Encode(small, wxBITMAP_TYPE_TIFF), wxBITMAP_TYPE_TIFF,
         false, "not a PNG"},
        {"png named jpeg", Encode(small, wxBITMAP_TYPE_PNG), wxBITMAP_TYPE_JPEG, false,
         "not a PNG"},
        {"a map declaring 8000 x 8000", PngDeclaring(8000, 8000), wxBITMAP_TYPE_ANY, false,
         "8000 x 8000 is beyond"},
        {"a side beyond 8192", PngDeclaring(8193, 16), wxBITMAP_TYPE_PNG, false, "beyond"},
        {"one pixel beyond 4096 x 4096", PngDeclaring(4097, 4096), wxBITMAP_TYPE_PNG, false,
         "beyond"},
        {"a header that lies about a small picture", PngDeclaring(5, 4), wxBITMAP_TYPE_PNG, false,
         "does not decode"},
        {"a gif frame beyond its screen", GifFrames(2, 2, {{2, 2}, {9000, 9000}}),
         wxBITMAP_TYPE_GIF, false, "GIF frame"},
        {"gif frames beyond the pixels together",
         GifFrames(4000, 2000, std::vector<std::pair<int, int>>(3, {4000, 2000})),
         wxBITMAP_TYPE_ANY, false, "GIF frame"},
        {"a gif code size the format has not", GifFrames(2, 2, {{2, 2}}, 95), wxBITMAP_TYPE_GIF,
         false, "GIF frame"},
        {"no bytes", {}, wxBITMAP_TYPE_ANY, false, "not a PNG"},
    };
    for (const Case& c : cases) {
        wxString reason;
        const wxImage picture = DecodePicture(c.bytes.data(), c.bytes.size(), c.subtype, &reason);
        EXPECT_EQ(c.decodes, picture.IsOk()) << c.what << ": " << reason;
        if (c.decodes) {
            EXPECT_EQ(wxSize(33, 17), picture.GetSize()) << c.what;
        } else {
            EXPECT_NE(wxNOT_FOUND, reason.Find(c.reason)) << c.what << ": " << reason;
        }
    }
    // Both sizes come to exactly 16777216 pixels, so the limit itself is still allowed, as is a
    // side of exactly 8192.
    EXPECT_TRUE(PictureSizeAllowed(4096, 4096));
    EXPECT_TRUE(PictureSizeAllowed(8192, 2048));
    EXPECT_FALSE(PictureSizeAllowed(0, 10));
}

TEST(SharedPictureTest, FilesAreReadAsPicturesOfTheSameRule)
{
    const wxString folder = wxFileName::CreateTempFileName("shared-picture");
    // CreateTempFileName has created a file to reserve the name. It must go before a folder can be
    // made under the same name.
    wxRemoveFile(folder);
    ASSERT_TRUE(wxFileName::Mkdir(folder, 0700));
    // The file is closed when the lambda returns, so the loader finds it complete. The path is
    // returned so that writing and loading fit into one expression.
    const auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
        const wxString path = folder + "/" + name;
        wxFile file(path, wxFile::write);
        EXPECT_TRUE(bytes.empty() || file.Write(bytes.data(), bytes.size()) == bytes.size());
        return path;
    };
    wxImage small(6, 3);
    EXPECT_EQ(wxSize(6, 3),
              LoadPictureFile(write("a.png", Encode(small, wxBITMAP_TYPE_PNG))).GetSize());
    wxString reason;
    EXPECT_FALSE(LoadPictureFile(write("big.png", PngDeclaring(8000, 8000)), &reason).IsOk());
    EXPECT_NE(wxNOT_FOUND, reason.Find("beyond")) << reason;
    EXPECT_FALSE(LoadPictureFile(folder + "/missing.png", &reason).IsOk());
    EXPECT_NE(wxNOT_FOUND, reason.Find("cannot be read")) << reason;
    // A file beyond the largest picture file is not read at all.
    {
        wxFile huge(folder + "/huge.png", wxFile::write);
        ASSERT_TRUE(huge.IsOpened());
        // Writing a single byte at this offset makes the file exactly one byte larger than
        // allowed, without having to write all the bytes before it. The enclosing block closes the
        // file before it is loaded.
        ASSERT_NE(wxInvalidOffset, huge.Seek(wxFileOffset(kMaxPictureFileBytes)));
        ASSERT_EQ(1u, huge.Write("x", 1));
    }
    EXPECT_FALSE(LoadPictureFile(folder + "/huge.png", &reason).IsOk());
    EXPECT_NE(wxNOT_FOUND, reason.Find("larger than")) << reason;
    wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
}

}  // namespace
