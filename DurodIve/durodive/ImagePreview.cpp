// ImagePreview: the zoomable, pannable image with its grid, target and
// measuring tools.
#include "DurodIve/durodive/ImagePreview.h"

#include <algorithm>
#include <cmath>

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "DurodIve/app/ttZipResource.h"
#include "DurodIve/durodive/DurodIveView.h"

// Shows one image scaled by a zoom and shifted by a pan, and reports mouse actions as queued
// events. Render builds a scaled bitmap with the grid and target already drawn into it and OnPaint
// copies it, so a new cell size, grid offset, target, pen or subdivision count shows only after
// another Render. A press runs through OnLeftDown, OnMotion and EndPress, and m_mode decides what
// it means. Window points, scaled-image pixels (the pan) and image pixels (cells and offsets) are
// separate spaces; the preview functions convert between them.
wxDEFINE_EVENT(EVT_IMAGE_PREVIEW_ZOOM, ImagePreviewEvent);
wxDEFINE_EVENT(EVT_IMAGE_PREVIEW_TARGET, ImagePreviewEvent);
wxDEFINE_EVENT(EVT_IMAGE_PREVIEW_MEASURING, ImagePreviewEvent);
wxDEFINE_EVENT(EVT_IMAGE_PREVIEW_MEASURED, ImagePreviewEvent);
wxDEFINE_EVENT(EVT_IMAGE_PREVIEW_HOVER, ImagePreviewEvent);

namespace preview {

// Point plus pan is a scaled-image pixel; dividing by the zoom gives an image pixel, and taking
// off the offset a grid point. Point 100, pan 20, zoom 2 and offset -5 give 50 + 5 + 10 = 65.
// Truncation is towards zero, so results between -1 and 0 become 0.
ttPoint GridPoint(const ttPoint& p, float z, const ttPoint& pan, const ttPoint& offset)
{
    const float x = float(p.x) / z - float(offset.x) + float(pan.x) / z;
    const float y = float(p.y) / z - float(offset.y) + float(pan.y) / z;
    return {int32_t(std::trunc(x)), int32_t(std::trunc(y))};
}

// The bound is tested before the step: 0.0625 is above 0.05 and gives 0.03125, which then stays.
// An unchanged result tells Zoom that there is nothing to send or render.
float ZoomStep(float z, bool in)
{
    if (in)
        return z < 4.0f ? z * 2.0f : z;
    return z > 0.05f ? z * 0.5f : z;
}

// Centres a cell-sized icon on the press: grid point 60 with a cell of 50 gives 35.
ttPoint TargetFor(const ttPoint& p, const ttSize& cell)
{
    return {p.x - cell.width / 2, p.y - cell.height / 2};
}

// A drag to the left or upwards gives a negative size, which is still returned in cell but is not
// valid.
Measure MeasureDrag(const ttPoint& press, const ttPoint& current, float z, const ttPoint& pan,
                    const std::optional<ttSize>& snapTo)
{
    Measure m{};
    int32_t w = int32_t(std::trunc(float(current.x - press.x) / z));
    int32_t h = int32_t(std::trunc(float(current.y - press.y) / z));
    // A width of 75 snapped to 20 becomes 60; a drag shorter than one snap cell becomes 0 and thus
    // invalid. Sides of 0 are passed over, as the remainder would divide by zero.
    if (snapTo) {
        if (snapTo->width > 0)
            w -= w % snapTo->width;
        if (snapTo->height > 0)
            h -= h % snapTo->height;
    }
    m.cell = {w, h};
    m.offset = {0, 0};
    m.valid = w >= 4 && h >= 4;
    if (m.valid) {
        // Starts the grid on or before the image edge. Press 130 at zoom 1 without pan and a cell
        // of 60 leave r = 10 and offset -50, so lines fall at -50, 10, 70 and 130, the press
        // itself.
        const int32_t r = int32_t(std::trunc(float(press.x + pan.x) / z)) % w;
        const int32_t s = int32_t(std::trunc(float(press.y + pan.y) / z)) % h;
        m.offset = {r == 0 ? 0 : r - w, s == 0 ? 0 : s - h};
    }
    return m;
}

// Rounds to the nearest count: 1000 pixels in cells of 60 are 16.67, plus 0.5 and truncated 17.
// The guard also catches the zero or negative cells of a short or backward drag.
ttSize MapCells(const ttSize& image, const ttSize& cell)
{
    if (cell.width < 1 || cell.height < 1)
        return {0, 0};
    return {int32_t(std::trunc(float(image.width) / float(cell.width) + 0.5f)),
            int32_t(std::trunc(float(image.height) / float(cell.height) + 0.5f))};
}

}  // namespace preview

namespace {

ttPoint ToPoint(const wxPoint& p)
{
    return {p.x, p.y};
}

bool IsUnset(const ttPoint& p)
{
    return p.x == UnsetPoint.x && p.y == UnsetPoint.y;
}

// The part of image shown in the scaled picture's area at zoom z, each
// pixel the image pixel under it (nearest pixel).
wxImage ScaleArea(const wxImage& image, float z, const wxRect& area)
{
    // The pixels start uninitialised because the loops below write each one. The area must not
    // start below 0: only the upper end is clamped.
    wxImage out(area.width, area.height, false);
    const int w = image.GetWidth();
    const int h = image.GetHeight();
    std::vector<int> columns(size_t(area.width));
    // Source columns are the same for every row, so they are worked out once. At zoom 2, area.x
    // 100 and x 5 give column 105 / 2 = 52.
    for (int x = 0; x < area.width; ++x)
        columns[size_t(x)] = std::min(w - 1, int(double(area.x + x) / z));
    const unsigned char* src = image.GetData();
    unsigned char* dst = out.GetData();
    for (int y = 0; y < area.height; ++y) {
        const int sy = std::min(h - 1, int(double(area.y + y) / z));
        const unsigned char* row = src + size_t(sy) * size_t(w) * 3;
        unsigned char* to = dst + size_t(y) * size_t(area.width) * 3;
        for (int x = 0; x < area.width; ++x) {
            const unsigned char* from = row + size_t(columns[size_t(x)]) * 3;
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            to += 3;
        }
    }
    return out;
}

}  // namespace

ImagePreview::ImagePreview(wxWindow* parent, wxWindowID id, const wxString& imageFile,
                           const wxPoint& pos, const wxSize& size, long style, const wxString& name)
    : wxPanel(parent, id, pos, size, style, name)
{
    // OnPaint fills the whole client area itself, so the system must not erase the background
    // first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Reset();
    if (!imageFile.empty()) {
        // A failed load stays silent and leaves m_image invalid; Render then returns at once and
        // the panel stays grey.
        wxLogNull quiet;
        m_image.LoadFile(imageFile, wxBITMAP_TYPE_ANY);
    }
    const int width = size.GetWidth() > 0 ? size.GetWidth() : 0;
    m_zoomIn =
        new wxBitmapButton(this, ID_ZOOM_IN, wxArtProvider::GetBitmap(wxART_PLUS, wxART_TOOLBAR),
                           wxPoint(width - 48, 12), wxDefaultSize, 0, wxDefaultValidator, "button");
    m_zoomOut =
        new wxBitmapButton(this, ID_ZOOM_OUT, wxArtProvider::GetBitmap(wxART_MINUS, wxART_TOOLBAR),
                           wxPoint(width - 48, 60), wxDefaultSize, 0, wxDefaultValidator, "button");
    m_subGridPen = wxPen(wxColour(64, 64, 64), 1, wxPENSTYLE_DOT);
    m_gridPen = *wxBLACK_PEN;

    // Bound after the buttons exist, since OnSize uses both without a null test. The last binding
    // covers the id range from ID_ZOOM_IN to ID_ZOOM_OUT.
    Bind(wxEVT_PAINT, &ImagePreview::OnPaint, this);
    Bind(wxEVT_SIZE, &ImagePreview::OnSize, this);
    Bind(wxEVT_MOUSEWHEEL, &ImagePreview::OnMouseWheel, this);
    Bind(wxEVT_MOTION, &ImagePreview::OnMotion, this);
    Bind(wxEVT_LEFT_DCLICK, &ImagePreview::OnLeftDoubleClick, this);
    Bind(wxEVT_LEFT_DOWN, &ImagePreview::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &ImagePreview::OnLeftUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &ImagePreview::OnCaptureLost, this);
    Bind(wxEVT_BUTTON, &ImagePreview::OnZoomButton, this, ID_ZOOM_IN, ID_ZOOM_OUT);
}

ImagePreview::~ImagePreview()
{
    // A window must not be destroyed while it holds the mouse capture.
    if (HasCapture())
        ReleaseMouse();
}

// Without a picture the next OnPaint calls Render. No repaint is requested here, so a caller who
// wants the change on screen at once must ask for it.
void ImagePreview::Reset()
{
    m_picture.reset();
    m_zoom = 1.0f;
    m_target = UnsetPoint;
    m_pan = m_current = m_press = {0, 0};
    m_subdivisions = 1;
    if (HasCapture())
        ReleaseMouse();
    m_mode = MODE_IDLE;
}

void ImagePreview::SetImage(const wxString& imageFile)
{
    Reset();
    wxLogNull quiet;
    // Cleared first, so that a failed load leaves no image instead of the previous one.
    m_image = wxImage();
    m_image.LoadFile(imageFile, wxBITMAP_TYPE_ANY);
}

void ImagePreview::SetImage(const wxImage& image)
{
    Reset();
    m_image = image;
}

void ImagePreview::SetPens(const wxPen& grid, const wxPen& subGrid)
{
    m_gridPen = grid;
    m_subGridPen = subGrid;
}

// The mode ends with the next release: OnLeftDown places the target, then EndPress returns to idle
// and the normal cursor.
void ImagePreview::SetTargetMode()
{
    SetCursor(wxCursor(wxCURSOR_CROSS));
    m_mode = MODE_TARGET;
}

void ImagePreview::SetMeasureMode(bool snapToCells)
{
    m_snap = snapToCells;
    SetCursor(wxCursor(wxCURSOR_SIZING));
    m_mode = MODE_MEASURE;
}

ttSize ImagePreview::GetImageSize() const
{
    if (!m_image.IsOk())
        return {0, 0};
    return {m_image.GetWidth(), m_image.GetHeight()};
}

wxImage ImagePreview::GetSubImage(const wxRect& rect) const
{
    // GetRight and GetBottom are inclusive: x 90 with width 10 ends at 99 and just fits an image
    // 100 wide.
    if (!m_image.IsOk() || rect.width <= 0 || rect.height <= 0 || rect.x < 0 || rect.y < 0 ||
        rect.GetRight() >= m_image.GetWidth() || rect.GetBottom() >= m_image.GetHeight())
        return wxImage();
    return m_image.GetSubImage(rect);
}

const wxBitmap* ImagePreview::GetPicture() const
{
    return m_picture ? &m_picture->bitmap : nullptr;
}

wxPoint ImagePreview::GetPictureOrigin() const
{
    return m_picture ? m_picture->origin : wxPoint();
}

// The scaled-image pixel at the window's top left. A running pan is added without touching m_pan:
// pan 100, press 50 and pointer 80 give 70, the value EndPress stores if released there.
wxPoint ImagePreview::SourcePoint() const
{
    if (m_mode == MODE_PANNING)
        return {m_pan.x - m_current.x + m_press.x, m_pan.y - m_current.y + m_press.y};
    return {m_pan.x, m_pan.y};
}

bool ImagePreview::CoversView(const wxPoint& source) const
{
    if (!m_picture || m_picture->zoom != m_zoom)
        return false;
    const wxSize full(int(float(m_image.GetWidth()) * m_zoom),
                      int(float(m_image.GetHeight()) * m_zoom));
    const wxRect needed = wxRect(source, GetClientSize()).Intersect(wxRect(full));
    // A view wholly beside the image needs no pixels. Answering true keeps OnPaint from rendering
    // over and over.
    if (needed.IsEmpty())
        return true;
    return wxRect(m_picture->origin, m_picture->bitmap.GetSize()).Contains(needed);
}

void ImagePreview::Render()
{
    if (!m_image.IsOk())
        return;
    wxBusyCursor busy;
    const float z = m_zoom;
    const wxSize full(std::max(1, int(float(m_image.GetWidth()) * z)),
                      std::max(1, int(float(m_image.GetHeight()) * z)));
    wxRect area(full);
    wxImage scaled;
    // The product may exceed an int, hence 64 bits. An image of 3000 by 2000 has 6,000,000 pixels
    // at zoom 1, above the limit of 4,194,304; at zoom 0.5 it has 1,500,000 and is scaled whole.
    if (int64_t(full.x) * full.y <= kWholePicturePixels) {
        scaled = m_image.Scale(full.x, full.y, wxIMAGE_QUALITY_NORMAL);
    } else {
        // Only the view and one client size around it on every side.
        wxSize client = GetClientSize();
        client.x = std::max(client.x, 64);
        client.y = std::max(client.y, 64);
        const wxPoint source = SourcePoint();
        // A client of 800 by 600 at source (1000, 1000) asks for 2400 by 1800 from (200, 400). The
        // margin gives a drag one client size of room, as OnPaint does not render again for a
        // moved view during a pan.
        area = wxRect(source.x - client.x, source.y - client.y, 3 * client.x, 3 * client.y)
                   .Intersect(wxRect(full));
        if (area.IsEmpty())
            area = wxRect(0, 0, 1, 1);
        scaled = ScaleArea(m_image, z, area);
    }
    Picture picture;
    picture.zoom = z;
    picture.origin = area.GetPosition();
    picture.bitmap = wxBitmap(scaled);
    {
        wxMemoryDC dc(picture.bitmap);
        if (m_cellSize.width >= 4 && m_cellSize.height >= 4) {
            // Drawn first, so that the main lines lie on top. A cell of 50 at zoom 2 with 4
            // subdivisions gives steps of 25.
            if (m_subdivisions != 1 && z >= 0.25f)
                DrawGrid(dc, m_subGridPen, double(m_cellSize.width) * z / m_subdivisions,
                         double(m_cellSize.height) * z / m_subdivisions, area);
            DrawGrid(dc, m_gridPen, double(m_cellSize.width) * z, double(m_cellSize.height) * z,
                     area);
        }
        if (!IsUnset(m_target))
            DrawTarget(dc, area);
        // The bitmap has to leave the memory DC before it can be drawn by another one.
        dc.SelectObject(wxNullBitmap);
    }
    m_picture = std::move(picture);
    Refresh(false);
}

void ImagePreview::DrawGrid(wxDC& dc, const wxPen& pen, double stepX, double stepY,
                            const wxRect& area)
{
    // Without a positive step the loops below would never reach their end.
    if (stepX <= 0 || stepY <= 0)
        return;
    dc.SetPen(pen);
    const double z = m_zoom;
    const double right = double(m_image.GetWidth()) * z;
    const double bottom = double(m_image.GetHeight()) * z;
    const double x0 = m_gridOffset.x * z;
    const double y0 = m_gridOffset.y * z;
    // Lines left of or above the area are skipped, not drawn.
    const double firstX = std::max(0.0, std::floor((area.x - x0) / stepX));
    // Each x is computed from k, so fractional steps gather no drift. With x0 -50, step 60 and
    // area.x 200, k starts at 4 (x 190, outside the bitmap) and the next line, 250, lands in
    // column 50.
    for (double k = firstX;; ++k) {
        const double x = x0 + k * stepX;
        if (x >= right || int(x) > area.GetRight())
            break;
        dc.DrawLine(int(x) - area.x, int(y0) - area.y, int(x) - area.x, int(bottom) - area.y);
    }
    const double firstY = std::max(0.0, std::floor((area.y - y0) / stepY));
    for (double k = firstY;; ++k) {
        const double y = y0 + k * stepY;
        if (y >= bottom || int(y) > area.GetBottom())
            break;
        dc.DrawLine(int(x0) - area.x, int(y) - area.y, int(right) - area.x, int(y) - area.y);
    }
}

void ImagePreview::DrawTarget(wxDC& dc, const wxRect& area)
{
    const int w = int(float(m_cellSize.width) * m_zoom);
    const int h = int(float(m_cellSize.height) * m_zoom);
    if (w < 1 || h < 1)
        return;
    wxImage icon =
        m_archive ? m_archive->GetImage("target-32.png", wxBITMAP_TYPE_PNG)
                  : wxArtProvider::GetBitmap(wxART_MISSING_IMAGE, wxART_TOOLBAR).ConvertToImage();
    if (!icon.IsOk())
        return;
    icon.Rescale(w, h, wxIMAGE_QUALITY_HIGH);
    // The reverse of GridPoint: the offset is added back before scaling, then the area's origin is
    // taken off to get a bitmap position.
    const int x = int(float(m_target.x + m_gridOffset.x) * m_zoom) - area.x;
    const int y = int(float(m_target.y + m_gridOffset.y) * m_zoom) - area.y;
    dc.DrawBitmap(wxBitmap(icon), x, y, false);
}

void ImagePreview::Zoom(bool out)
{
    const float before = m_zoom;
    m_zoom = preview::ZoomStep(m_zoom, !out);
    // A zoom step abandons a running pan: the drag so far is not added to m_pan. A measure goes
    // on.
    if (m_mode == MODE_PANNING) {
        m_current = m_press = {0, 0};
        m_mode = MODE_IDLE;
        if (HasCapture())
            ReleaseMouse();
    }
    if (m_zoom != before) {
        const float z = m_zoom;
        Send(EVT_IMAGE_PREVIEW_ZOOM, [z](ImagePreviewEvent& e) { e.SetZoom(z); });
        Render();
    }
}

// An image 3000 wide in a client of 800 goes from 1 through 0.5 (1500) to 0.25 (750). The 1e-6
// bound ends the loop when the client width is 0.
void ImagePreview::ZoomToFitWidth()
{
    m_zoom = 1.0f;
    const int client = GetClientSize().x;
    while (m_image.IsOk() && m_zoom * float(m_image.GetWidth()) > float(client) && m_zoom > 1e-6f)
        m_zoom *= 0.5f;
}

// The scroll position is taken as the pan, in scaled-image pixels. The constructor does not bind
// this handler.
void ImagePreview::OnScroll(wxScrollWinEvent& event)
{
    if (event.GetOrientation() == wxHORIZONTAL)
        m_pan.x = event.GetPosition();
    else
        m_pan.y = event.GetPosition();
    Render();
}

// fill runs before this returns, so callers may capture locals by reference. QueueEvent takes
// ownership of the event and delivers it later, after the current handler.
void ImagePreview::Send(wxEventType type, const std::function<void(ImagePreviewEvent&)>& fill)
{
    auto* event = new ImagePreviewEvent(type, GetId());
    event->SetEventObject(this);
    fill(*event);
    QueueEvent(event);
}

void ImagePreview::OnPaint(wxPaintEvent&)
{
    wxBufferedPaintDC dc(this);
    const wxSize client = GetClientSize();
    dc.SetBrush(*wxGREY_BRUSH);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(wxRect(client));
    const wxPoint source = SourcePoint();
    // During a pan a picture of the right zoom is kept even where it no longer covers the view;
    // the repaint after the release renders the rest.
    if (!m_picture || m_picture->zoom != m_zoom ||
        (m_mode != MODE_PANNING && !CoversView(source))) {
        // The refresh that rendering asks for paints the picture.
        Render();
        return;
    }
    dc.SetClippingRegion(wxRect(client));
    dc.DrawBitmap(m_picture->bitmap, m_picture->origin.x - source.x, m_picture->origin.y - source.y,
                  false);
    if (m_mode == MODE_MEASURE) {
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(wxPen(wxColour(224, 224, 224), 3, wxPENSTYLE_DOT));
        dc.DrawRectangle(m_press.x + 1, m_press.y + 1, m_current.x - m_press.x + 1,
                         m_current.y - m_press.y + 1);
        dc.SetPen(wxPen(wxColour(128, 64, 255), 3, wxPENSTYLE_DOT));
        dc.DrawRectangle(m_press.x, m_press.y, m_current.x - m_press.x, m_current.y - m_press.y);
    }
    dc.DestroyClippingRegion();
}

void ImagePreview::OnSize(wxSizeEvent& event)
{
    Refresh(true);
    const wxSize size = event.GetSize();
    const wxSize in = m_zoomIn->GetSize();
    m_zoomIn->Move(size.x - in.x - 8, 8);
    m_zoomOut->Move(size.x - in.x - 8, in.y + 16);
    event.Skip();
}

void ImagePreview::OnMouseWheel(wxMouseEvent& event)
{
    Zoom(event.GetWheelRotation() < 0);
    event.Skip();
}

void ImagePreview::OnZoomButton(wxCommandEvent& event)
{
    Zoom(event.GetId() == ID_ZOOM_OUT);
}

// Without the left button this only reports the grid point; with it, the drag moves on and a
// repaint shows the pan or the measuring outline.
void ImagePreview::OnMotion(wxMouseEvent& event)
{
    event.Skip();
    const ttPoint p = ToPoint(event.GetPosition());
    if (!event.LeftIsDown()) {
        const ttPoint grid = preview::GridPoint(p, m_zoom, m_pan, m_gridOffset);
        Send(EVT_IMAGE_PREVIEW_HOVER, [grid](ImagePreviewEvent& e) { e.SetPoint(grid); });
        return;
    }
    m_current = p;
    Refresh(false);
    if (m_mode != MODE_MEASURE)
        return;
    const preview::Measure m =
        preview::MeasureDrag(m_press, m_current, m_zoom, m_pan,
                             m_snap ? std::optional<ttSize>(m_cellSize) : std::optional<ttSize>());
    if (!m.valid)
        return;
    const ttPoint grid = preview::GridPoint(p, m_zoom, m_pan, m_gridOffset);
    Send(EVT_IMAGE_PREVIEW_MEASURING, [&](ImagePreviewEvent& e) {
        e.SetPoint(grid);
        e.SetCellSize(m.cell);
        e.SetGridOffset(m.offset);
    });
}

// The second press of a double-click arrives here and not in OnLeftDown, so it starts no pan or
// tool.
void ImagePreview::OnLeftDoubleClick(wxMouseEvent& event)
{
    event.Skip();
}

void ImagePreview::OnLeftDown(wxMouseEvent& event)
{
    event.Skip();
    const ttPoint p = ToPoint(event.GetPosition());
    // Returns without capturing the mouse; the mode stays until the release resets it.
    if (m_mode == MODE_TARGET) {
        m_target =
            preview::TargetFor(preview::GridPoint(p, m_zoom, m_pan, m_gridOffset), m_cellSize);
        Render();
        const ttPoint target = m_target;
        Send(EVT_IMAGE_PREVIEW_TARGET, [target](ImagePreviewEvent& e) { e.SetTarget(target); });
        return;
    }
    // Until the pointer moves, the picture stays where it is.
    m_press = m_current = p;
    if (m_mode == MODE_IDLE)
        m_mode = MODE_PANNING;
    // With the capture, motion and release still arrive when the pointer leaves the panel.
    if (!HasCapture())
        CaptureMouse();
}

void ImagePreview::OnLeftUp(wxMouseEvent& event)
{
    event.Skip();
    EndPress(ToPoint(event.GetPosition()));
}

void ImagePreview::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The press ends where the pointer was last seen.
    if (m_mode == MODE_PANNING || m_mode == MODE_MEASURE)
        EndPress(m_current);
}

// A measure is reported even when it is invalid: a click without a drag sends cell, offset and map
// size of 0.
void ImagePreview::EndPress(const ttPoint& point)
{
    if (m_mode == MODE_PANNING) {
        m_pan.x += m_press.x - point.x;
        m_pan.y += m_press.y - point.y;
    } else if (m_mode == MODE_MEASURE) {
        const preview::Measure m =
            preview::MeasureDrag(m_press, point, m_zoom, m_pan, std::optional<ttSize>());
        const ttSize map = preview::MapCells(GetImageSize(), m.cell);
        Send(EVT_IMAGE_PREVIEW_MEASURED, [&](ImagePreviewEvent& e) {
            e.SetCellSize(m.cell);
            e.SetGridOffset(m.offset);
            e.SetMapSize(map);
        });
    }
    // Only now may these be cleared: OnCaptureLost passes m_current itself as point, so the code
    // above must have read it first.
    m_current = m_press = {0, 0};
    m_snap = false;
    if (HasCapture())
        ReleaseMouse();
    SetCursor(wxNullCursor);
    m_mode = MODE_IDLE;
    Refresh(false);
}
