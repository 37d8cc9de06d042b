// The objects of a map view kept drawn in a transparent bitmap of the view's
// size, so that a frame in which few of them changed costs what changed, not
// every object on the screen: the parts where something changed since the
// frame before are drawn again in the bitmap, which is then laid over what
// lies under the objects. A view of few objects, or one in which nearly
// everything moved (a pan, a zoom), is drawn straight into the frame instead.
// GUI thread.
#pragma once

#include <functional>
#include <vector>

#include <wx/bitmap.h>
#include <wx/gdicmn.h>

#include "TtGameLib/TTID.h"

class ttObject;
class wxDC;

class ObjectLayer
{
  public:
    // What one object puts on the screen in this frame, in window pixels:
    // either a picture at the top-left of bounds (told apart from the
    // frame before by the picture's identity), or, without a picture, what
    // the object's own drawing puts within bounds, drawn again every frame.
    struct Item
    {
        TTID id;
        wxRect bounds;
        wxBitmap picture;
        const ttObject* object = nullptr;  // read only while the frame is drawn
    };
    // Draws the object of an item without a picture within its bounds,
    // leaving the clipping of the DC as it found it.
    using DrawObject = std::function<void(wxDC&, const ttObject&)>;

    // The fewest items for which the objects are kept in the bitmap: fewer
    // are drawn faster into the frame than the bitmap is laid over it.
    static constexpr size_t kFewestKept = 128;

    // This frame's items, emptied, for the caller to fill in drawing order
    // with the ids ascending.
    std::vector<Item>& Begin();
    // Draws the items filled since Begin into dc, whose drawable size is
    // client.
    void Draw(wxDC& dc, const wxSize& client, const DrawObject& drawObject);
    // Lets the bitmap go; the next frame is drawn straight into the frame.
    void Clear();
    // Whether the last frame was laid from the bitmap.
    bool WasKept() const { return m_kept; }

  private:
    // Adds the parts of the screen where this frame differs from the one
    // before to m_dirty; false when they are too many or too large to be
    // worth mending.
    bool collectChanges(const wxSize& client);
    void addDirty(const wxRect& r, const wxSize& client);
    // Brings the bitmap up to this frame's items (made and drawn whole when
    // it held nothing valid); false where it cannot be kept.
    bool keep(const wxSize& client, const DrawObject& drawObject);
    void drawItem(wxDC& dc, const Item& item, const DrawObject& drawObject) const;
    // Empties rect of the bitmap and draws there again the items that reach
    // into it, in order.
    void mend(wxDC& into, const wxRect& rect, const DrawObject& drawObject) const;

    std::vector<Item> m_items;
    std::vector<Item> m_previous;
    std::vector<wxRect> m_dirty;
    long long m_dirtyArea = 0;
    wxBitmap m_bitmap;
    bool m_valid = false;  // the bitmap holds what m_previous drew
    bool m_kept = false;
};
