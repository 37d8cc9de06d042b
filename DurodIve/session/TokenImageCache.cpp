// TokenImageCache: decoding, turning and rescaling token pictures.
#include "DurodIve/session/TokenImageCache.h"

#include <cstring>

#include <wx/log.h>
#include <wx/mstream.h>

#include "DurodIve/app/AppFrameTypes.h"
#include "DurodIve/campaign/AppResourceStore.h"
#include "TtGameLib/ttText.h"

namespace {

uint32_t Be16(const uint8_t* p)
{
    return uint32_t(p[0]) << 8 | p[1];
}
uint32_t Be32(const uint8_t* p)
{
    return Be16(p) << 16 | Be16(p + 2);
}
uint32_t Le16(const uint8_t* p)
{
    return uint32_t(p[1]) << 8 | p[0];
}
int32_t Le32(const uint8_t* p)
{
    return int32_t(Le16(p + 2) << 16 | Le16(p));
}

std::optional<wxSize> PngSize(const uint8_t* d, size_t n)
{
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (n < 24 || std::memcmp(d, kSignature, 8) != 0 || std::memcmp(d + 12, "IHDR", 4) != 0)
        return std::nullopt;
    return wxSize(int(Be32(d + 16) & 0x7FFFFFFF), int(Be32(d + 20) & 0x7FFFFFFF));
}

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
    if (w <= 0 || h == 0 || h == INT32_MIN)
        return std::nullopt;
    return wxSize(int(w), int(h < 0 ? -h : h));
}

// The frame header of a JPEG stream (any start-of-frame marker).
std::optional<wxSize> JpegSize(const uint8_t* d, size_t n)
{
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return std::nullopt;
    size_t i = 2;
    while (i + 4 <= n) {
        if (d[i] != 0xFF)
            return std::nullopt;
        const uint8_t marker = d[i + 1];
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            i += 2;
            continue;
        }
        const size_t length = Be16(d + i + 2);
        if (length < 2)
            return std::nullopt;
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (i + 9 > n)
                return std::nullopt;
            return wxSize(int(Be16(d + i + 7)), int(Be16(d + i + 5)));
        }
        i += 2 + length;
    }
    return std::nullopt;
}

uint64_t SizeKey(int width, int height)
{
    return uint64_t(uint32_t(width)) << 32 | uint32_t(height);
}

}  // namespace

wxBitmapType ImageTypeOf(const uint8_t* d, size_t n, uint16_t subtype)
{
    if (subtype == ResourceSubtypeAny) {
        if (PngSize(d, n))
            return wxBITMAP_TYPE_PNG;
        if (JpegSize(d, n))
            return wxBITMAP_TYPE_JPEG;
        if (GifSize(d, n))
            return wxBITMAP_TYPE_GIF;
        if (BmpSize(d, n))
            return wxBITMAP_TYPE_BMP;
        return wxBITMAP_TYPE_INVALID;
    }
    switch (subtype) {
        case ResourceSubtypePng:
            return wxBITMAP_TYPE_PNG;
        case ResourceSubtypeJpeg:
            return wxBITMAP_TYPE_JPEG;
        case ResourceSubtypeGif:
            return wxBITMAP_TYPE_GIF;
        case ResourceSubtypeBmp:
            return wxBITMAP_TYPE_BMP;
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

TokenImageCache::TokenImageCache(const AppResourceStore& store, const wxImage& placeholder)
    : m_store(store), m_placeholder(placeholder)
{
}

size_t TokenImageCache::SizesHeld(const TTID& id) const
{
    auto it = m_entries.find(id);
    return it == m_entries.end() ? 0 : it->second.sizes.size();
}

TokenImageSet TokenImageCache::Turn(const wxImage& picture)
{
    const TokenImageEntry entry(TTID(), picture);
    TokenImageSet set;
    for (int i = 0; i < 8; ++i)
        set.images[size_t(i)] = entry.images[i];
    for (int i = 0; i < 4; ++i)
        set.offsets[size_t(2 * i + 1)] = entry.offsets[i];
    return set;
}

wxImage TokenImageCache::Decode(const TTID& id) const
{
    const AppResourcePtr resource = m_store.GetResource(id);
    if (!resource)
        return m_placeholder;
    const uint8_t* data = resource->data.data();
    const size_t length = resource->data.size();
    const auto size = PeekImageSize(data, length, resource->subtype);
    if (!size || size->x <= 0 || size->y <= 0 || size->x > kMaxSide || size->y > kMaxSide ||
        int64_t(size->x) * size->y > kMaxPixels) {
        wxLogGeneric(wxLOG_Warning, "Token picture %s is not an allowed image",
                     ttFromUtf8(id.ToText()));
        return m_placeholder;
    }
    wxMemoryInputStream stream(data, length);
    wxImage picture;
    {
        wxLogNull quiet;
        if (!picture.LoadFile(stream, ImageTypeOf(data, length, resource->subtype)) ||
            !picture.IsOk() || picture.GetSize() != *size)
            return m_placeholder;
    }
    return picture;
}

wxImage TokenImageCache::GetTokenImage(const TTID& id, int orientation, int width, int height,
                                       wxPoint& offset)
{
    const int turn = ((orientation % 8) + 8) % 8;
    auto it = m_entries.find(id);
    if (it == m_entries.end()) {
        wxImage picture = Decode(id);
        if (!picture.IsOk())  // no placeholder either
            picture.Create(1, 1);
        Entry entry;
        entry.own = Turn(picture);
        it = m_entries.emplace(id, std::move(entry)).first;
        wxLogGeneric(wxLOG_Trace, "Loaded token %s, scale (%d,%d)", ttFromUtf8(id.ToText()),
                     picture.GetWidth(), picture.GetHeight());
    }
    Entry& entry = it->second;
    const wxImage& own = entry.own.images[0];
    if (width == own.GetWidth() && height == own.GetHeight()) {
        offset = entry.own.offsets[turn];
        return entry.own.images[turn];
    }
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
        offset = wxPoint();
        return m_placeholder.IsOk() ? m_placeholder : own;
    }
    const uint64_t key = SizeKey(width, height);
    auto found = entry.sizes.find(key);
    if (found == entry.sizes.end()) {
        wxLogGeneric(wxLOG_Trace, "Rescaled token %s to scale (%d,%d)", ttFromUtf8(id.ToText()),
                     width, height);
        found =
            entry.sizes.emplace(key, Turn(own.Scale(width, height, wxIMAGE_QUALITY_HIGH))).first;
        entry.recent.push_front(key);
        while (entry.sizes.size() > kMaxSizesPerPicture) {
            entry.sizes.erase(entry.recent.back());
            entry.recent.pop_back();
        }
    } else {
        entry.recent.remove(key);
        entry.recent.push_front(key);
    }
    offset = found->second.offsets[turn];
    return found->second.images[turn];
}
