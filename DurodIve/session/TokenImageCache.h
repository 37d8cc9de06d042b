// TokenImageCache: the one source of token pictures. Per image resource id
// it keeps the picture decoded once from the resource store, turned into
// eight orientations (steps of 45 degrees counter-clockwise), and the sets
// rescaled to the sizes asked for, a bounded number per picture (the least
// recently asked set goes first). Pictures come from other participants, so
// they are decoded as shared pictures (DecodePicture: the allowed formats and
// the bounds of every picture). A resource not held yet, a picture that does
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

#include "DurodIve/app/SharedPicture.h"
#include "DurodIve/campaign/FileShareEvent.h"
#include "TtGameLib/TTID.h"
#include "TtGameLib/ttBounds.h"

class AppResourceStore;

// A picture in its eight orientations, with each turned picture's top-left
// corner relative to the unturned one's.
struct TokenImageSet
{
    std::array<wxImage, 8> images;
    std::array<wxPoint, 8> offsets;
};

class TokenImageCache
{
  public:
    static constexpr size_t kMaxSizesPerPicture = 6;
    static constexpr int kMaxSide = int(kMaxPictureSide);
    static constexpr int64_t kMaxPixels = kMaxPicturePixels;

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
