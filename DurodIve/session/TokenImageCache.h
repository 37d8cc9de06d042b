// TokenImageCache: the one source of token pictures. Per image resource id
// it keeps the picture decoded once from the resource store, turned into
// eight orientations (steps of 45 degrees counter-clockwise), and the sets
// rescaled to the sizes asked for, a bounded number per picture (the least
// recently asked set goes first). Pictures come from other participants, so
// only PNG, JPEG, GIF and BMP bytes are decoded, and only when the header
// gives a size within the caps. A resource not held yet, a picture that does
// not decode, or a size below 1 gives the placeholder. Pictures are handed
// out as (shared, copy-on-write) toolkit images. GUI thread only; no lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <optional>

#include <wx/event.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

#include "DurodIve/campaign/FileShareEvent.h"
#include "TtGameLib/TTID.h"

class AppResourceStore;

// A picture in its eight orientations, with each turned picture's top-left
// corner relative to the unturned one's.
struct TokenImageSet
{
    std::array<wxImage, 8> images;
    std::array<wxPoint, 8> offsets;
};

// The picture's size from its header, for the allowed formats (subtype PNG,
// JPEG, GIF or BMP, or "any" when the bytes are one of those); nothing for
// other formats or a damaged header.
std::optional<wxSize> PeekImageSize(const uint8_t* data, size_t length, uint16_t subtype);
// The toolkit's type to decode a picture of the allowed formats with (by the
// subtype, or by the bytes for "any"); invalid for any other.
wxBitmapType ImageTypeOf(const uint8_t* data, size_t length, uint16_t subtype);

class TokenImageCache
{
  public:
    static constexpr size_t kMaxSizesPerPicture = 6;
    static constexpr int kMaxSide = 8192;
    static constexpr int64_t kMaxPixels = 4096 * 4096;

    // store: not owned, outlives the cache.
    TokenImageCache(const AppResourceStore& store, const wxImage& placeholder);

    void SetPlaceholder(const wxImage& placeholder) { m_placeholder = placeholder; }

    // The picture of the id at that orientation (taken modulo 8) and size,
    // and its offset.
    wxImage GetTokenImage(const TTID& id, int orientation, int width, int height, wxPoint& offset);

    // Forgets the id's picture, so that the next request decodes it again.
    void Drop(const TTID& id) { m_entries.erase(id); }
    void Clear() { m_entries.clear(); }
    bool Holds(const TTID& id) const { return m_entries.count(id) != 0; }
    // The rescaled sets held for the id.
    size_t SizesHeld(const TTID& id) const;

    // The eight orientations of a picture.
    static TokenImageSet Turn(const wxImage& picture);

  private:
    struct Entry
    {
        TokenImageSet own;  // at the picture's own size
        std::map<uint64_t, TokenImageSet> sizes;
        std::list<uint64_t> recent;  // size keys, most recently asked first
    };

    wxImage Decode(const TTID& id) const;

    const AppResourceStore& m_store;
    wxImage m_placeholder;
    std::map<TTID, Entry> m_entries;
};
