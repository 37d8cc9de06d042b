// ImagePreview: a panel that shows one image at a zoom, pans it with the
// mouse, draws a grid and a target icon over it and offers two one-shot
// tools: placing the target (the durodive's view origin) and measuring one
// cell of the map's printed grid. It tells its parent what the user does with
// ImagePreviewEvents queued to itself. The picture on screen is kept scaled
// for the current zoom only; beyond a size it holds just the part around the
// view, so a large map at a high zoom never builds a bitmap of its whole
// scaled size. GUI thread.
#pragma once

#include <functional>
#include <optional>

#include <wx/bitmap.h>
#include <wx/event.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/pen.h>

#include "TtGameLib/ttGeometry.h"

class ttZipResource;
class wxBitmapButton;

class ImagePreviewEvent : public wxCommandEvent
{
  public:
    ImagePreviewEvent(wxEventType type = wxEVT_NULL, int id = 0) : wxCommandEvent(type, id) {}
    wxEvent* Clone() const override { return new ImagePreviewEvent(*this); }

    const ttPoint& GetTarget() const { return m_target; }
    const ttPoint& GetPoint() const { return m_point; }
    const ttSize& GetCellSize() const { return m_cellSize; }
    const ttPoint& GetGridOffset() const { return m_gridOffset; }
    const ttSize& GetMapSize() const { return m_mapSize; }
    float GetZoom() const { return m_zoom; }
    void SetTarget(const ttPoint& p) { m_target = p; }
    void SetPoint(const ttPoint& p) { m_point = p; }
    void SetCellSize(const ttSize& s) { m_cellSize = s; }
    void SetGridOffset(const ttPoint& p) { m_gridOffset = p; }
    void SetMapSize(const ttSize& s) { m_mapSize = s; }
    void SetZoom(float z) { m_zoom = z; }

  private:
    ttPoint m_target;
    ttPoint m_point;
    ttSize m_cellSize;
    ttPoint m_gridOffset;
    ttSize m_mapSize;
    float m_zoom = 0;
};

// The zoom changed (GetZoom).
wxDECLARE_EVENT(EVT_IMAGE_PREVIEW_ZOOM, ImagePreviewEvent);
// The target was placed (GetTarget, a grid point).
wxDECLARE_EVENT(EVT_IMAGE_PREVIEW_TARGET, ImagePreviewEvent);
// A measure drag goes on (GetPoint, GetCellSize, GetGridOffset).
wxDECLARE_EVENT(EVT_IMAGE_PREVIEW_MEASURING, ImagePreviewEvent);
// A measure drag ended (GetCellSize, GetGridOffset, GetMapSize).
wxDECLARE_EVENT(EVT_IMAGE_PREVIEW_MEASURED, ImagePreviewEvent);
// The pointer moved without the left button (GetPoint, a grid point).
wxDECLARE_EVENT(EVT_IMAGE_PREVIEW_HOVER, ImagePreviewEvent);

// The preview's arithmetic, free of windows.
namespace preview {

// The grid point under window point p at zoom z with that pan and grid
// offset: trunc(p / z - offset + pan / z) in single precision.
ttPoint GridPoint(const ttPoint& p, float z, const ttPoint& pan, const ttPoint& offset);
// The zoom after one step in or out: halves down to 0.03125, doubles up to 4.
float ZoomStep(float z, bool in);
// The target icon's grid point for a press at grid point p: p - cell / 2.
ttPoint TargetFor(const ttPoint& p, const ttSize& cell);

// A measure drag from press to current (window points) at zoom z and pan.
struct Measure
{
    ttSize cell;     // in image pixels
    ttPoint offset;  // of the grid, so that a line passes through the press
    bool valid;      // cell at least 4 by 4: an offset was computed
};
// snapTo: when set, the cell is rounded down to multiples of that size.
Measure MeasureDrag(const ttPoint& press, const ttPoint& current, float z, const ttPoint& pan,
                    const std::optional<ttSize>& snapTo);
// Cells of an image of that size: trunc(size / cell + 0.5) in single
// precision; (0, 0) when a side of the cell is below 1.
ttSize MapCells(const ttSize& image, const ttSize& cell);

}  // namespace preview

class ImagePreview : public wxPanel
{
  public:
    enum
    {
        ID_ZOOM_IN = 5137,
        ID_ZOOM_OUT = 5138,
    };
    enum Mode
    {
        MODE_IDLE = 0,
        MODE_TARGET = 1,
        MODE_PANNING = 2,
        MODE_MEASURE = 3,
    };
    // The most pixels of a picture scaled whole; beyond, only the part
    // around the view is scaled.
    static constexpr int64_t kWholePicturePixels = int64_t(2048) * 2048;

    // imageFile may be empty (then nothing is shown until SetImage).
    ImagePreview(wxWindow* parent, wxWindowID id, const wxString& imageFile,
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                 long style = wxTAB_TRAVERSAL, const wxString& name = "panel");
    ~ImagePreview() override;

    // Loads another image (any type the toolkit reads): zoom 1, no target,
    // no pan, idle. Cell size, grid offset, snap flag and archive stay.
    void SetImage(const wxString& imageFile);
    // The same with an image already in memory.
    void SetImage(const wxImage& image);

    void SetCellSize(const ttSize& size) { m_cellSize = size; }
    void SetGridOffset(const ttPoint& offset) { m_gridOffset = offset; }
    void SetTarget(const ttPoint& target) { m_target = target; }
    // At least 1.
    void SetSubdivisions(unsigned count) { m_subdivisions = count < 1 ? 1 : count; }
    void SetPens(const wxPen& grid, const wxPen& subGrid);
    // The archive whose "target-32.png" is the target icon; null: the
    // toolkit's missing-image art. Not owned.
    void SetArchive(ttZipResource* archive) { m_archive = archive; }

    // Arms the one-shot tools.
    void SetTargetMode();
    void SetMeasureMode(bool snapToCells);

    // Rebuilds the picture of the current zoom with grid and target.
    void Render();
    // One zoom step; an event and a render when the zoom changed.
    void Zoom(bool out);
    // Zoom 1, then halved while the image is wider than the client area; no
    // event, no render.
    void ZoomToFitWidth();
    // Sets the zoom as it stands (no event, no render).
    void SetZoom(float z) { m_zoom = z; }

    float GetZoom() const { return m_zoom; }
    int GetMode() const { return m_mode; }
    const ttPoint& GetPan() const { return m_pan; }
    const ttPoint& GetTarget() const { return m_target; }
    ttSize GetImageSize() const;
    // A copy of that part of the image; invalid when the rectangle does not
    // lie inside it.
    wxImage GetSubImage(const wxRect& rect) const;
    const wxImage& GetImage() const { return m_image; }
    // The picture kept for the current zoom: its bitmap and where its
    // top-left pixel lies in the scaled image; none before the first render.
    const wxBitmap* GetPicture() const;
    wxPoint GetPictureOrigin() const;

    void OnScroll(wxScrollWinEvent& event);

  private:
    struct Picture
    {
        float zoom = 0;
        wxPoint origin;  // in scaled-image pixels
        wxBitmap bitmap;
    };

    void Reset();
    // Whether the picture holds the whole view shown from the pan.
    bool CoversView(const wxPoint& source) const;
    wxPoint SourcePoint() const;
    void DrawGrid(wxDC& dc, const wxPen& pen, double stepX, double stepY, const wxRect& area);
    void DrawTarget(wxDC& dc, const wxRect& area);
    void Send(wxEventType type, const std::function<void(ImagePreviewEvent&)>& fill);
    // Ends a pan or a measure at point, as the release does.
    void EndPress(const ttPoint& point);

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftDoubleClick(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnZoomButton(wxCommandEvent& event);

    ttZipResource* m_archive = nullptr;
    std::optional<Picture> m_picture;
    wxImage m_image;
    wxBitmapButton* m_zoomIn = nullptr;
    wxBitmapButton* m_zoomOut = nullptr;
    wxPen m_subGridPen;
    wxPen m_gridPen;
    float m_zoom = 1.0f;
    bool m_snap = false;
    unsigned m_subdivisions = 1;
    ttSize m_cellSize;
    ttPoint m_gridOffset;
    ttPoint m_target;
    ttPoint m_pan;
    ttPoint m_current;
    ttPoint m_press;
    int m_mode = MODE_IDLE;
};
