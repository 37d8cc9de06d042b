// TokenImageCache: decoding, turning and rescaling token pictures.
#include "DurodIve/session/TokenImageCache.h"

#include <wx/log.h>
#include <wx/mstream.h>

#include "DurodIve/app/AppFrameTypes.h"
#include "DurodIve/campaign/AppResourceStore.h"
#include "TtGameLib/ttText.h"

namespace {

// Puts the width in the upper 32 bits and the height in the lower, so 64 by 32 and 32 by 64 get
// different keys. Casting through uint32_t keeps a negative height from spreading into the width's
// bits.
uint64_t SizeKey(int width, int height)
{
    return uint64_t(uint32_t(width)) << 32 | uint32_t(height);
}

}  // namespace

TokenImageCache::TokenImageCache(const AppResourceStore& store, const wxImage& placeholder)
    : m_store(store), m_placeholder(placeholder)
{
}

// Counts rescaled sets only; a picture held just at its own size gives 0.
size_t TokenImageCache::SizesHeld(const TTID& id) const
{
    auto it = m_entries.find(id);
    return it == m_entries.end() ? 0 : it->second.sizes.size();
}

// TokenImageEntry supplies offsets for the odd orientations alone: its offsets[1] becomes
// offsets[3], the 135 degree turn. The even ones keep (0,0).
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

// GetTokenImage keeps whatever comes back, placeholder included, so a resource that arrives later
// shows only after Drop or Clear.
wxImage TokenImageCache::Decode(const TTID& id) const
{
    const AppResourcePtr resource = m_store.GetResource(id);
    if (!resource)
        return m_placeholder;
    wxString reason;
    wxImage picture =
        DecodePicture(resource->data.data(), resource->data.size(), resource->subtype, &reason);
    if (!picture.IsOk()) {
        wxLogGeneric(wxLOG_Warning, "Token picture %s is not an allowed image: %s",
                     ttFromUtf8(id.ToText()), reason);
        return m_placeholder;
    }
    return picture;
}

wxImage TokenImageCache::GetTokenImage(const TTID& id, int orientation, int width, int height,
                                       wxPoint& offset)
{
    // The remainder of a negative number is negative in C++, hence the added 8: -1 gives 7 and 9
    // gives 1.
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
    // The picture's own size is served from its own set and takes no place among the rescaled
    // ones.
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
        // Scales from the unturned original, not from another rescaled set, so quality loss does
        // not build up.
        found =
            entry.sizes.emplace(key, Turn(own.Scale(width, height, wxIMAGE_QUALITY_HIGH))).first;
        entry.recent.push_front(key);
        // The new key is already at the front, so the eviction from the back cannot remove the set
        // found points to. A seventh size drops the one unused longest.
        while (entry.sizes.size() > kMaxSizesPerPicture) {
            entry.sizes.erase(entry.recent.back());
            entry.recent.pop_back();
        }
    } else {
        // sizes and recent must hold the same keys, so the key is moved and not added twice.
        entry.recent.remove(key);
        entry.recent.push_front(key);
    }
    offset = found->second.offsets[turn];
    return found->second.images[turn];
}
