// SharedPicture: the header checks and the decoding of pictures.
#include "DurodIve/app/SharedPicture.h"

#include <cstring>
#include <vector>

#include <wx/file.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "TtGameLib/ttBounds.h"

namespace {

// Decodes picture bytes with wxImage, but only after their headers have been read and checked.
// LoadPictureFile reads a file under a byte limit and passes it to DecodePicture, which takes the
// type from ImageTypeOf and the declared size from PeekImageSize, applies the bounds, walks the
// blocks of a GIF, and then lets the toolkit decode. That order matters, since each check comes
// before the step that would allocate for the picture. The byte readers at the top check no
// length, so their callers must.
uint32_t Be16(const uint8_t* p)
{
    return uint32_t(p[0]) << 8 | p[1];
}
// Be16 returns an unsigned 32-bit value, so shifting the high half by 16 cannot run into a sign
// bit.
uint32_t Be32(const uint8_t* p)
{
    return Be16(p) << 16 | Be16(p + 2);
}
uint32_t Le16(const uint8_t* p)
{
    return uint32_t(p[1]) << 8 | p[0];
}
// The result is signed because a BMP height may be negative: the bytes FE FF FF FF give -2.
int32_t Le32(const uint8_t* p)
{
    return int32_t(Le16(p + 2) << 16 | Le16(p));
}

// The signature fills bytes 0 to 7, the first chunk's length 8 to 11 and its name 12 to 15, so
// width and height start at 16 and 20 and 24 bytes are enough.
std::optional<wxSize> PngSize(const uint8_t* d, size_t n)
{
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (n < 24 || std::memcmp(d, kSignature, 8) != 0 || std::memcmp(d + 12, "IHDR", 4) != 0)
        return std::nullopt;
    // Dropping the top bit keeps the value from turning negative as an int.
    return wxSize(int(Be32(d + 16) & 0x7FFFFFFF), int(Be32(d + 20) & 0x7FFFFFFF));
}

// This is the size of the logical screen. Frames carry sizes of their own, which GifFramesAllowed
// compares with it.
std::optional<wxSize> GifSize(const uint8_t* d, size_t n)
{
    if (n < 10 || (std::memcmp(d, "GIF87a", 6) != 0 && std::memcmp(d, "GIF89a", 6) != 0))
        return std::nullopt;
    return wxSize(int(Le16(d + 6)), int(Le16(d + 8)));
}

std::optional<wxSize> BmpSize(const uint8_t* d, size_t n)
{
    if (n < 26 || d[0] != 'B' || d[1] != 'M')
        return std::nullopt;
    const int64_t w = Le32(d + 18);
    const int64_t h = Le32(d + 22);
    // A negative height marks rows stored from the top down, so only its sign is dropped below:
    // -480 gives 480. INT32_MIN is refused because its positive counterpart does not fit an int.
    if (w <= 0 || h == 0 || h == INT32_MIN)
        return std::nullopt;
    return wxSize(int(w), int(h < 0 ? -h : h));
}

// The frame header of a JPEG stream (any start-of-frame marker).
std::optional<wxSize> JpegSize(const uint8_t* d, size_t n)
{
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return std::nullopt;
    // From here i stands on the 0xFF of a marker at each turn. The loop needs four bytes there,
    // two for the marker and two for the segment length.
    size_t i = 2;
    while (i + 4 <= n) {
        if (d[i] != 0xFF)
            return std::nullopt;
        const uint8_t marker = d[i + 1];
        if (marker == 0xFF) {  // fill byte
            // Only one byte is skipped, as the next 0xFF may be the one that belongs to the real
            // marker.
            ++i;
            continue;
        }
        // These markers stand alone, without a length field. Reading one would take unrelated
        // bytes for a length and lose the place in the stream.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            i += 2;
            continue;
        }
        const size_t length = Be16(d + i + 2);
        // The length counts its own two bytes, so a smaller value can only come from damage.
        if (length < 2)
            return std::nullopt;
        // C4, C8 and CC lie in the range of the frame markers but do not start a frame, so they
        // are skipped like other segments.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // A precision byte follows the length, then the height at i + 5 and the width at i +
            // 7, so the last byte read is i + 8.
            if (i + 9 > n)
                return std::nullopt;
            return wxSize(int(Be16(d + i + 7)), int(Be16(d + i + 5)));
        }
        // The marker's two bytes are not part of the length: a segment of length 16 at i = 2 puts
        // the next marker at 20.
        i += 2 + length;
    }
    return std::nullopt;
}

// Skips GIF data sub-blocks from i: the index after the terminator and the
// data bytes they hold, or none when the bytes end first.
std::optional<size_t> SkipSubBlocks(const uint8_t* d, size_t n, size_t i, size_t* data = nullptr)
{
    // For the bytes 02 AA BB 00 from index 0, the block of two moves i to 3, the zero ends the
    // run, and the result is 4 with 2 bytes held. A length that leads past n ends the loop and
    // gives none.
    size_t held = 0;
    while (i < n) {
        const size_t length = d[i];
        ++i;
        if (length == 0) {
            if (data)
                *data = held;
            return i;
        }
        i += length;
        held += length;
    }
    return std::nullopt;
}

// A GIF the toolkit's decoder may be given: every block complete up to the
// trailer (the decoder reads past the end of a cut one), every frame with
// image data, inside its logical screen (which is within the bounds), all
// frames together within the pixels of one picture (the decoder keeps each
// frame it reads), and each frame's LZW code size one the format has (2 to 8
// bits): the decoder trusts the code size and the frame's place.
bool GifFramesAllowed(const uint8_t* d, size_t n)
{
    // The signature takes 6 bytes and the logical screen descriptor 7, so the first block or the
    // global colour table starts at 13.
    if (n < 13)
        return false;
    const int64_t screenW = Le16(d + 6);
    const int64_t screenH = Le16(d + 8);
    size_t i = 13;
    // The low three bits k stand for 2^(k+1) colours of three bytes each: k = 7 gives 3 << 8 = 768
    // bytes.
    if (d[10] & 0x80)
        i += size_t(3) << ((d[10] & 0x07) + 1);
    // The sum is compared with the limit after each frame, so it stops growing long before 64 bits
    // could overflow.
    int64_t pixels = 0;
    while (i < n) {
        switch (d[i]) {
            case 0x3B:  // trailer
                return true;
            case 0x21: {  // extension: label, then sub-blocks
                // The toolkit's decoder reads a graphic control extension
                // as its fixed eight bytes, not as sub-blocks: one of
                // another shape would be walked differently there.
                if (i + 1 < n && d[i + 1] == 0xF9 && (i + 8 > n || d[i + 2] != 4 || d[i + 7] != 0))
                    return false;
                const std::optional<size_t> next = SkipSubBlocks(d, n, i + 2);
                if (!next)
                    return false;
                i = *next;
                break;
            }
            case 0x2C: {  // image descriptor
                // Ten bytes of descriptor and at least the code size byte must follow. A local
                // colour table moves the code size further on, hence the second test of i below.
                if (i + 11 > n)
                    return false;
                const int64_t left = Le16(d + i + 1);
                const int64_t top = Le16(d + i + 3);
                const int64_t w = Le16(d + i + 5);
                const int64_t h = Le16(d + i + 7);
                pixels += w * h;
                if (w < 1 || h < 1 || left + w > screenW || top + h > screenH ||
                    pixels > kMaxPicturePixels)
                    return false;
                const uint8_t flags = d[i + 9];
                i += 10;
                if (flags & 0x80)
                    i += size_t(3) << ((flags & 0x07) + 1);
                if (i >= n || d[i] < 2 || d[i] > 8)
                    return false;
                size_t data = 0;
                const std::optional<size_t> next = SkipSubBlocks(d, n, i + 1, &data);
                if (!next || data == 0)
                    return false;
                i = *next;
                break;
            }
            default:
                return false;
        }
    }
    return false;  // no trailer
}

void SetReason(wxString* reason, const wxString& text)
{
    if (reason)
        *reason = text;
}

}  // namespace

// A subtype that names a format is not compared with the bytes. A mismatch shows up in
// PeekImageSize, where that format's header reader then finds nothing.
wxBitmapType ImageTypeOf(const uint8_t* d, size_t n, uint16_t subtype)
{
    switch (subtype) {
        case wxBITMAP_TYPE_ANY:
            if (PngSize(d, n))
                return wxBITMAP_TYPE_PNG;
            if (JpegSize(d, n))
                return wxBITMAP_TYPE_JPEG;
            if (GifSize(d, n))
                return wxBITMAP_TYPE_GIF;
            if (BmpSize(d, n))
                return wxBITMAP_TYPE_BMP;
            return wxBITMAP_TYPE_INVALID;
        case wxBITMAP_TYPE_PNG:
        case wxBITMAP_TYPE_JPEG:
        case wxBITMAP_TYPE_GIF:
        case wxBITMAP_TYPE_BMP:
            return static_cast<wxBitmapType>(subtype);
        default:
            return wxBITMAP_TYPE_INVALID;
    }
}

std::optional<wxSize> PeekImageSize(const uint8_t* data, size_t length, uint16_t subtype)
{
    if (!data)
        return std::nullopt;
    switch (ImageTypeOf(data, length, subtype)) {
        case wxBITMAP_TYPE_PNG:
            return PngSize(data, length);
        case wxBITMAP_TYPE_JPEG:
            return JpegSize(data, length);
        case wxBITMAP_TYPE_GIF:
            return GifSize(data, length);
        case wxBITMAP_TYPE_BMP:
            return BmpSize(data, length);
        default:
            return std::nullopt;
    }
}

wxImage DecodePicture(const uint8_t* data, size_t length, uint16_t subtype, wxString* reason)
{
    // ImageTypeOf has no null check of its own, so null data is turned into the invalid type here.
    const wxBitmapType type = data ? ImageTypeOf(data, length, subtype) : wxBITMAP_TYPE_INVALID;
    const std::optional<wxSize> size = PeekImageSize(data, length, subtype);
    if (type == wxBITMAP_TYPE_INVALID || !size) {
        SetReason(reason, "not a PNG, JPEG, GIF or BMP picture");
        return wxImage();
    }
    if (!PictureSizeAllowed(size->x, size->y)) {
        SetReason(reason, wxString::Format("a picture of %d x %d is beyond the bounds (%d a side, "
                                           "%lld pixels in all)",
                                           size->x, size->y, int(kMaxPictureSide),
                                           static_cast<long long>(kMaxPicturePixels)));
        return wxImage();
    }
    // This comes after the size check because the frames are measured against the logical screen,
    // which must itself be within the bounds first.
    if (type == wxBITMAP_TYPE_GIF && !GifFramesAllowed(data, length)) {
        SetReason(reason,
                  "a GIF frame lies outside the picture, its frames are beyond the "
                  "bounds together, or its code size is not one of the format's");
        return wxImage();
    }
    wxMemoryInputStream stream(data, length);
    wxImage picture;
    {
        // Silences the toolkit's own log messages while it decodes; the caller learns of a failure
        // through reason and the invalid image.
        wxLogNull quiet;
        if (!picture.LoadFile(stream, type) || !picture.IsOk()) {
            SetReason(reason, "the picture does not decode");
            return wxImage();
        }
    }
    // The bounds were applied to the declared size, so a picture that decodes to another size has
    // not been measured against them.
    if (picture.GetSize() != *size) {
        SetReason(reason, "the picture's size is not the one its header declares");
        return wxImage();
    }
    return picture;
}

wxImage LoadPictureFile(const wxString& path, wxString* reason)
{
    wxLogNull quiet;
    wxFile file;
    if (!file.Open(path)) {
        SetReason(reason, "the file cannot be read");
        return wxImage();
    }
    const wxFileOffset length = file.Length();
    // The sign is tested first, since a negative length would become a huge number in the unsigned
    // comparison.
    if (length < 0 || static_cast<unsigned long long>(length) > kMaxPictureFileBytes) {
        SetReason(reason, wxString::Format("the file is larger than %u MiB",
                                           unsigned(kMaxPictureFileBytes >> 20)));
        return wxImage();
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    // An empty file skips the read and reaches DecodePicture with no bytes, which match none of
    // the formats. A short read counts as a failure, so a partly filled buffer is not decoded.
    if (!bytes.empty() &&
        file.Read(bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        SetReason(reason, "the file cannot be read");
        return wxImage();
    }
    return DecodePicture(bytes.data(), bytes.size(), wxBITMAP_TYPE_ANY, reason);
}
