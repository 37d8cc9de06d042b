// The token image cache: the eight orientations of an asymmetric picture
// pixel by pixel with their offsets, sets made once per size and bounded,
// the placeholder for what is not held or not allowed, and the header sizes
// read before anything is decoded.
#include "DurodIve/session/TokenImageCache.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "DurodIve/campaign/AppResourceStore.h"

namespace {

// wxImage starts with only a BMP handler, so PNG and JPEG data can be neither written nor read
// until SetUp has run. Googletest calls it once, before the first test.
class ImageHandlers : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        wxImage::AddHandler(new wxPNGHandler);
        wxImage::AddHandler(new wxJPEGHandler);
    }
};

// Runs during static initialization, before RUN_ALL_TESTS can start. Googletest owns the
// environment afterwards; the variable only lets the call stand at namespace scope.
const auto* const g_handlers = ::testing::AddGlobalTestEnvironment(new ImageHandlers);

const TTID kToken("Tok00000000000000001");

// w x h pixels, each with its own colour (x * 40, y * 40, 7).
wxImage Asymmetric(int w, int h)
{
    wxImage image(w, h);
    // The casts keep the low byte: column 6 gives 240, column 7 gives 280 - 256 = 24. Colours
    // repeat after 32 columns or rows, so comparing single pixels needs a small picture.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.SetRGB(x, y, uint8_t(x * 40), uint8_t(y * 40), 7);
    return image;
}

std::vector<uint8_t> Encode(const wxImage& image, wxBitmapType type)
{
    wxMemoryOutputStream out;
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and this
    // function must return one.
    EXPECT_TRUE(image.SaveFile(out, type));
    std::vector<uint8_t> bytes(out.GetLength());
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// While it lives, it is the active wxWidgets log target and keeps the records as text. The
// destructor puts the former target back, so later messages do not go to a dead object.
struct TraceCount : wxLog
{
    std::vector<std::string> lines;
    wxLog* previous;
    TraceCount()
    {
        wxLog::SetLogLevel(wxLOG_Max);
        previous = wxLog::SetActiveTarget(this);
    }
    ~TraceCount() override { wxLog::SetActiveTarget(previous); }
    void DoLogRecord(wxLogLevel, const wxString& msg, const wxLogRecordInfo&) override
    {
        lines.push_back(msg.utf8_string());
    }
    int Count(const std::string& text) const
    {
        int n = 0;
        for (const std::string& l : lines)
            n += l.find(text) != std::string::npos;
        return n;
    }
};

TEST(TokenImageCache, ExactTurnsPixelByPixel)
{
    const int w = 3, h = 2;
    const wxImage picture = Asymmetric(w, h);
    const TokenImageSet set = TokenImageCache::Turn(picture);
    // Where old pixel (x, y) lands in orientations 0, 2 (90 degrees
    // counter-clockwise), 4 and 6 (90 degrees clockwise).
    struct Turn
    {
        int index;
        int width, height;
        // For the 3 x 2 picture, pixel (0, 0) goes to (0, 2) in orientation 2 and to (1, 0) in
        // orientation 6.
        std::function<wxPoint(int, int)> to;
    } turns[] = {
        {0, w, h, [](int x, int y) { return wxPoint(x, y); }},
        {2, h, w, [=](int x, int y) { return wxPoint(y, w - 1 - x); }},
        {4, w, h, [=](int x, int y) { return wxPoint(w - 1 - x, h - 1 - y); }},
        {6, h, w, [=](int x, int y) { return wxPoint(h - 1 - y, x); }},
    };
    for (const Turn& t : turns) {
        const wxImage& image = set.images[t.index];
        // The size must hold before pixels are read, as a mapped position could otherwise lie
        // outside the turned image.
        ASSERT_EQ(wxSize(t.width, t.height), image.GetSize()) << t.index;
        EXPECT_EQ(wxPoint(0, 0), set.offsets[t.index]) << t.index;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const wxPoint p = t.to(x, y);
                EXPECT_EQ(picture.GetRed(x, y), image.GetRed(p.x, p.y)) << t.index;
                EXPECT_EQ(picture.GetGreen(x, y), image.GetGreen(p.x, p.y)) << t.index;
            }
    }
}

TEST(TokenImageCache, FreeTurnsGrowAndMoveUpLeft)
{
    const TokenImageSet square = TokenImageCache::Turn(Asymmetric(64, 64));
    // A 64 x 64 square turned by 45 degrees needs a box of about 91 x 91 (64 times the square root
    // of 2), so its corner moves by about -13 and the centre stays near -13 + 45 = 32.
    for (int i : {1, 3, 5, 7}) {
        EXPECT_GT(square.images[i].GetWidth(), 64) << i;
        EXPECT_GT(square.images[i].GetHeight(), 64) << i;
        EXPECT_LT(square.offsets[i].x, 0) << i;
        EXPECT_LT(square.offsets[i].y, 0) << i;
        // The picture's centre stays where it was.
        EXPECT_NEAR(32, square.offsets[i].x + square.images[i].GetWidth() / 2, 1) << i;
    }
    const TokenImageSet wide = TokenImageCache::Turn(Asymmetric(64, 32));
    EXPECT_EQ(wxSize(32, 64), wide.images[2].GetSize());
    EXPECT_EQ(wxSize(32, 64), wide.images[6].GetSize());
    EXPECT_EQ(wxPoint(0, 0), wide.offsets[6]);
}

TEST(TokenImageCache, SetsAreMadeOncePerSizeAndBounded)
{
    AppResourceStore store;
    const std::vector<uint8_t> png = Encode(Asymmetric(40, 20), wxBITMAP_TYPE_PNG);
    store.AddResource(kToken, 1, 1, ResourceSubtypePng, "t", png.data(), png.size());
    TokenImageCache cache(store, Asymmetric(5, 5));
    TraceCount log;
    wxPoint offset;
    EXPECT_EQ(wxSize(40, 20), cache.GetTokenImage(kToken, 0, 40, 20, offset).GetSize());
    EXPECT_EQ(0, log.Count("Rescaled token"));
    // The size asked for is that of the unturned picture: 20 x 10 in orientation 2 comes back as
    // 10 x 20.
    EXPECT_EQ(wxSize(10, 20), cache.GetTokenImage(kToken, 2, 20, 10, offset).GetSize());
    // Orientation 8 is one past the last and gives the unturned shape, as 0 does.
    EXPECT_EQ(wxSize(20, 10), cache.GetTokenImage(kToken, 8, 20, 10, offset).GetSize());
    // Two requests at 20 x 10 but one rescale: the second was answered from the set already held.
    EXPECT_EQ(1, log.Count("Rescaled token Tok00000000000000001 to scale (20,10)"));
    EXPECT_EQ(1, log.Count("Loaded token Tok00000000000000001, scale (40,20)"));

    // Zoom steps do not grow memory without end.
    for (int s = 1; s <= 20; ++s)
        cache.GetTokenImage(kToken, 0, 10 + s, 10 + s, offset);
    EXPECT_EQ(TokenImageCache::kMaxSizesPerPicture, cache.SizesHeld(kToken));
}

TEST(TokenImageCache, PlaceholderUntilTheResourceArrives)
{
    AppResourceStore store;
    const wxImage placeholder = Asymmetric(5, 5);
    TokenImageCache cache(store, placeholder);
    wxLogNull quiet;
    wxPoint offset;
    EXPECT_EQ(wxSize(5, 5), cache.GetTokenImage(kToken, 0, 5, 5, offset).GetSize());
    const std::vector<uint8_t> png = Encode(Asymmetric(8, 6), wxBITMAP_TYPE_PNG);
    store.AddResource(kToken, 1, 1, ResourceSubtypePng, "t", png.data(), png.size());
    EXPECT_EQ(wxSize(5, 5), cache.GetTokenImage(kToken, 0, 5, 5, offset).GetSize());
    cache.Drop(kToken);
    EXPECT_EQ(wxSize(8, 6), cache.GetTokenImage(kToken, 0, 8, 6, offset).GetSize());

    // Sizes of 0 and pictures that are not allowed give the placeholder.
    EXPECT_EQ(wxSize(5, 5), cache.GetTokenImage(kToken, 3, 0, 10, offset).GetSize());
    std::vector<uint8_t> huge = png;
    // A PNG stores its width big-endian at byte 16, after the 8-byte signature and the length and
    // type of the first chunk; 0x000186A0 is 100000.
    huge[16] = 0x00, huge[17] = 0x01, huge[18] = 0x86, huge[19] = 0xA0;  // 100000 wide
    // The bytes, the dimensions or the subtype can each be the reason: a PNG labelled TIFF gives
    // the placeholder, and so does a BMP labelled PNG.
    const std::pair<std::vector<uint8_t>, uint16_t> refused[] = {
        {std::vector<uint8_t>{'n', 'o', 'p', 'e'}, ResourceSubtypePng},
        {huge, ResourceSubtypePng},
        {png, ResourceSubtypeTiff},
        {Encode(Asymmetric(8, 6), wxBITMAP_TYPE_BMP), ResourceSubtypePng},
    };
    for (const auto& r : refused) {
        // Each case gets a new store and cache, since they share one token and a set held from one
        // case could answer for the next.
        AppResourceStore other;
        other.AddResource(kToken, 1, 1, r.second, "t", r.first.data(), r.first.size());
        TokenImageCache c(other, placeholder);
        EXPECT_EQ(wxSize(5, 5), c.GetTokenImage(kToken, 0, 5, 5, offset).GetSize());
    }
}

TEST(TokenImageCache, HeaderSizes)
{
    const wxImage picture = Asymmetric(33, 17);
    // Width and height are little-endian 16-bit numbers after the six signature bytes. No image
    // data follows, so the size can only come from the header.
    const uint8_t gif[] = {'G', 'I', 'F', '8', '9', 'a', 33, 0, 17, 0, 0, 0, 0};
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        uint16_t subtype;
        bool known;
    } cases[] = {
        {"png", Encode(picture, wxBITMAP_TYPE_PNG), ResourceSubtypePng, true},
        {"png as any", Encode(picture, wxBITMAP_TYPE_PNG), ResourceSubtypeAny, true},
        {"jpeg", Encode(picture, wxBITMAP_TYPE_JPEG), ResourceSubtypeJpeg, true},
        {"bmp", Encode(picture, wxBITMAP_TYPE_BMP), ResourceSubtypeBmp, true},
        {"gif", std::vector<uint8_t>(std::begin(gif), std::end(gif)), ResourceSubtypeGif, true},
        {"png named jpeg", Encode(picture, wxBITMAP_TYPE_PNG), ResourceSubtypeJpeg, false},
        {"cut png", std::vector<uint8_t>(10, 0x89), ResourceSubtypePng, false},
        {"pcx", std::vector<uint8_t>(200, 10), ResourceSubtypePcx, false},
    };
    for (const Case& c : cases) {
        const auto size = PeekImageSize(c.bytes.data(), c.bytes.size(), c.subtype);
        EXPECT_EQ(c.known, size.has_value()) << c.what;
        // After a failed expectation above, size may be empty; this condition keeps it from being
        // dereferenced.
        if (c.known && size) {
            EXPECT_EQ(wxSize(33, 17), *size) << c.what;
        }
    }
}

}  // namespace
