#include "DurodIve/durodive/ObjectLayer.h"

#include <cstring>

#include <wx/dcmemory.h>
#include <wx/image.h>

namespace {

// Beyond so many changed parts, or a quarter of the screen changed, the
// objects are drawn straight into the frame: mending would cost more.
constexpr size_t kMostMended = 64;

}  // namespace

std::vector<ObjectLayer::Item>& ObjectLayer::Begin()
{
    m_items.clear();
    return m_items;
}

void ObjectLayer::Clear()
{
    m_bitmap = wxBitmap();
    m_valid = false;
    m_previous.clear();
}

void ObjectLayer::Draw(wxDC& dc, const wxSize& client, const DrawObject& drawObject)
{
    if (m_bitmap.IsOk() && m_bitmap.GetSize() != client)
        m_bitmap = wxBitmap();  // made again, and drawn whole, by keep
    const bool mendable = collectChanges(client);
    m_kept = m_items.size() >= kFewestKept && mendable && client.x > 0 && client.y > 0 &&
             keep(client, drawObject);
    if (m_kept) {
        // Only the part that holds objects is laid over the frame.
        wxRect extent;
        for (const Item& item : m_items)
            extent.Union(item.bounds);
        const wxDCClipper clip(dc, extent.Intersect(wxRect(client)));
        dc.DrawBitmap(m_bitmap, 0, 0, false);
    } else {
        for (const Item& item : m_items)
            drawItem(dc, item, drawObject);
        if (m_items.size() < kFewestKept)
            m_bitmap = wxBitmap();  // few objects: no bitmap of the screen's size held
    }
    m_valid = m_kept;
    m_previous.swap(m_items);
}

bool ObjectLayer::keep(const wxSize& client, const DrawObject& drawObject)
{
    if (m_valid && m_dirty.empty())
        return true;
    if (!m_bitmap.IsOk()) {
        wxImage clear(client.x, client.y);
        clear.InitAlpha();
        std::memset(clear.GetAlpha(), 0, size_t(client.x) * size_t(client.y));
        m_bitmap = wxBitmap(clear, 32);
        m_valid = false;
    }
    wxMemoryDC into(m_bitmap);
    // Emptying a part of the bitmap again needs a drawing context that
    // composes with alpha; without one every frame is drawn straight.
    if (!into.IsOk() || !into.GetGraphicsContext()) {
        into.SelectObject(wxNullBitmap);
        m_bitmap = wxBitmap();
        return false;
    }
    if (!m_valid)
        mend(into, wxRect(client), drawObject);
    else
        for (const wxRect& r : m_dirty)
            mend(into, r, drawObject);
    return true;
}

bool ObjectLayer::collectChanges(const wxSize& client)
{
    m_dirty.clear();
    m_dirtyArea = 0;
    const long long most = static_cast<long long>(client.x) * client.y / 4;
    auto tooMuch = [&] { return m_dirty.size() > kMostMended || m_dirtyArea > most; };
    // Both lists run by ascending id: a merge finds what came, went and
    // changed.
    size_t i = 0;
    size_t j = 0;
    while ((i < m_previous.size() || j < m_items.size()) && !tooMuch()) {
        if (j == m_items.size() || (i < m_previous.size() && m_previous[i].id < m_items[j].id)) {
            addDirty(m_previous[i++].bounds, client);
            continue;
        }
        if (i == m_previous.size() || m_items[j].id < m_previous[i].id) {
            addDirty(m_items[j++].bounds, client);
            continue;
        }
        const Item& before = m_previous[i++];
        const Item& now = m_items[j++];
        if (now.picture.IsOk() && before.bounds == now.bounds &&
            before.picture.IsSameAs(now.picture))
            continue;
        if (before.bounds.Intersects(now.bounds)) {
            addDirty(before.bounds.Union(now.bounds), client);
        } else {
            addDirty(before.bounds, client);
            addDirty(now.bounds, client);
        }
    }
    return !tooMuch();
}

void ObjectLayer::addDirty(const wxRect& r, const wxSize& client)
{
    const wxRect part = r.Intersect(wxRect(client));
    if (part.IsEmpty())
        return;
    m_dirty.push_back(part);
    m_dirtyArea += static_cast<long long>(part.width) * part.height;
}

void ObjectLayer::drawItem(wxDC& dc, const Item& item, const DrawObject& drawObject) const
{
    if (item.picture.IsOk())
        dc.DrawBitmap(item.picture, item.bounds.GetTopLeft(), false);
    else if (item.object)
        drawObject(dc, *item.object);
}

void ObjectLayer::mend(wxDC& into, const wxRect& rect, const DrawObject& drawObject) const
{
    into.SetClippingRegion(rect);
    into.SetLogicalFunction(wxCLEAR);
    into.SetPen(*wxTRANSPARENT_PEN);
    into.SetBrush(*wxBLACK_BRUSH);
    into.DrawRectangle(rect);
    into.SetLogicalFunction(wxCOPY);
    for (const Item& item : m_items)
        if (item.bounds.Intersects(rect))
            drawItem(into, item, drawObject);
    into.DestroyClippingRegion();
}
