/*
 * Builds the window, loads its map picture and answers paint, size and timer events. A load runs
 * through DoImageUpdate: releaseImage lets the old bitmaps go, the store's bytes are decoded, and
 * showImage makes the map bitmap and the back buffer and starts the timer. A timer tick only asks
 * for a repaint; Paint then chooses between the missing text, the loading view and the map view.
 * m_imageReady is true only while the picture and the back buffer both exist, which Draw relies
 * on.
 */
#include "DurodIve/durodive/WndDurodIve.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/log.h>

#include "DurodIve/app/SharedPicture.h"
#include "DurodIve/campaign/FileShareEvent.h"
#include "DurodIve/campaign/FileShareItem.h"
#include "DurodIve/durodive/DurodIveEvents.h"
#include "DurodIve/durodive/DurodIveHost.h"
#include "DurodIve/durodive/DurodIveParameters.h"
#include "DurodIve/durodive/ObjectToken.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"

namespace {

const char* const kMissingText = "This durodive has invalid or missing parameters";

}  // namespace

// The note fonts stand in the order the drawing code indexes them: entry 2 writes the area labels
// and entry 3 the distance on the drag arrow.
WndDurodIve::WndDurodIve(wxWindow* parent, const DurodIveHost& host, const TTID& durodiveId)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "panel"),
      DurodIveState(host, durodiveId),
      AppDragDrop(this),
      m_noteFonts{wxFont(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_ITALIC, wxFONTWEIGHT_NORMAL, false,
                         "Futura Lt BT"),
                  wxFont(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                         "Futura Lt BT"),
                  wxFont(16, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                         "Helvetica"),
                  wxFont(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                         "Futura Lt BT")},
      m_statusFont(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                   "Futura Lt BT"),
      m_titleFont(20, wxFONTFAMILY_SCRIPT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                  "ForgottenUncial"),
      m_animation(this, ID_ANIMATION_TIMER),
      m_doodle(this, ID_DOODLE_TIMER)
{
    // Every pixel comes from the back buffer; the background is never erased.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    const wxSize client = GetClientSize();
    View().Client = ttSize(client.x, client.y);
    LoadParameters();

    // Both timers send wxEVT_TIMER to this window, so the ids keep their handlers apart.
    Bind(wxEVT_TIMER, &WndDurodIve::OnAnimationTimer, this, ID_ANIMATION_TIMER);
    Bind(wxEVT_PAINT, &WndDurodIve::OnPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, &WndDurodIve::OnEraseBackground, this);
    Bind(wxEVT_SIZE, &WndDurodIve::OnSize, this);
    Bind(wxEVT_TIMER, &WndDurodIve::OnDoodleTimer, this, ID_DOODLE_TIMER);
    Bind(EVT_TOOL_MODE, &WndDurodIve::OnToolMode, this);
    Bind(wxEVT_LEFT_DOWN, &WndDurodIve::OnButtonDown, this);
    Bind(wxEVT_MOTION, &WndDurodIve::OnMouseMove, this);
    Bind(wxEVT_LEFT_UP, &WndDurodIve::OnButtonUp, this);
    Bind(wxEVT_LEFT_DCLICK, &WndDurodIve::OnDoubleClick, this);
    Bind(wxEVT_RIGHT_DOWN, &WndDurodIve::OnContextMenu, this);
    Bind(wxEVT_MOUSEWHEEL, &WndDurodIve::OnMouseWheel, this);
    Bind(wxEVT_CHAR_HOOK, &WndDurodIve::OnKeyDown, this);
    // The frame's tools broadcast the mode, so that every durodive window,
    // offline ones too, takes it.
    wxEvtHandler& broadcasts = Host().frame.GetBroadcastSource();
    // These four handlers sit on the frame's event source, not on this window, so the destructor
    // has to take off the same four.
    broadcasts.Bind(EVT_RESOURCE_LOADED, &WndDurodIve::OnResourceLoaded, this);
    broadcasts.Bind(EVT_FILESHARE_PIECE_RECEIVED, &WndDurodIve::OnResourceProgress, this);
    broadcasts.Bind(EVT_FILESHARE_PIECE_SENT, &WndDurodIve::OnResourceProgress, this);
    broadcasts.Bind(EVT_TOOL_MODE, &WndDurodIve::OnToolMode, this);

    // A picture the store already holds is loaded here; one that comes later is loaded by
    // OnResourceLoaded.
    if (!GetImageId().IsEmpty() && Host().images.HasResource(GetImageId()))
        DoImageUpdate();
}

WndDurodIve::~WndDurodIve()
{
    // A drag over a window that goes ends here, cancelled, while the
    // window's hooks can still take it back.
    CancelDrag();
    wxEvtHandler& broadcasts = Host().frame.GetBroadcastSource();
    broadcasts.Unbind(EVT_RESOURCE_LOADED, &WndDurodIve::OnResourceLoaded, this);
    broadcasts.Unbind(EVT_FILESHARE_PIECE_RECEIVED, &WndDurodIve::OnResourceProgress, this);
    broadcasts.Unbind(EVT_FILESHARE_PIECE_SENT, &WndDurodIve::OnResourceProgress, this);
    broadcasts.Unbind(EVT_TOOL_MODE, &WndDurodIve::OnToolMode, this);
    // The timers stop before the objects and bitmaps go, so that no tick asks for a drawing of a
    // half destroyed window.
    m_animation.Stop();
    m_doodle.Stop();
    ClearObjects();
    freeImage();
    // The memory DC goes before the bitmap selected into it; the other order would delete a bitmap
    // still in use.
    m_bufferDC.reset();
    m_buffer.reset();
}

void WndDurodIve::freeImage()
{
    // The bitmap is taken out of its DC before either is destroyed. With m_imageReady false
    // afterwards, neither Paint nor the timer reaches for them.
    if (m_imageDC)
        m_imageDC->SelectObject(wxNullBitmap);
    m_imageDC.reset();
    m_image.reset();
    m_imageReady = false;
}

// REQUIRES: size at least 1 x 1, which the callers check first. The object layer is cleared along
// with the buffer, as what it keeps was made for the old one.
void WndDurodIve::makeBackBuffer(const wxSize& size)
{
    if (m_bufferDC)
        m_bufferDC->SelectObject(wxNullBitmap);
    m_bufferDC.reset();
    m_objectLayer.Clear();
    m_buffer = std::make_unique<wxBitmap>(size.x, size.y);
    m_bufferDC = std::make_unique<wxMemoryDC>(*m_buffer);
    wxASSERT_MSG(m_bufferDC->IsOk(), "dcBuffer != 0");
}

bool WndDurodIve::releaseImage()
{
    // The timer stops even when false is returned. Once the window has room again, OnSize starts
    // it for a picture that is still ready.
    m_animation.Stop();
    const wxSize size = GetClientSize();
    if (!FindParameters() || size.x < 1 || size.y < 1)
        return false;
    View().Client = ttSize(size.x, size.y);
    freeImage();
    if (m_bufferDC)
        m_bufferDC->SelectObject(wxNullBitmap);
    m_bufferDC.reset();
    m_buffer.reset();
    m_objectLayer.Clear();
    return true;
}

void WndDurodIve::DoImageUpdate()
{
    if (!releaseImage())
        return;

    std::string bytes;
    wxBitmapType type = wxBITMAP_TYPE_ANY;
    wxImage image;
    // When the store has no bytes, image stays not ok and showImage below does nothing.
    if (Host().images.GetResource(GetImageId(), bytes, type)) {
        // A picture that is refused or broken only leaves the window without
        // a map.
        wxString reason;
        image = DecodePicture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                              static_cast<uint16_t>(type), &reason);
        if (!image.IsOk())
            TT_LOG(wxLOG_Info, 0xFE0C0024, "The picture %s of durodive %s is not shown: %s",
                   ttFromUtf8(GetImageId().ToText()), ttFromUtf8(GetDurodIveId().ToText()), reason);
    }
    showImage(image);
}

void WndDurodIve::UseImage(const wxImage& image)
{
    if (releaseImage())
        showImage(image);
}

void WndDurodIve::showImage(const wxImage& image)
{
    if (!image.IsOk())
        return;
    const wxSize size = GetClientSize();
    // Draw reads this to leave out the black under a map that covers it fully.
    m_imageOpaque = !image.HasAlpha() && !image.HasMask();
    m_image = std::make_unique<wxBitmap>(image);
    m_imageDC = std::make_unique<wxMemoryDC>(*m_image);
    // Only a centre never set is filled in, so loading the picture again keeps the place the user
    // scrolled to. A picture of 2000 x 1000 starts at (1000, 500).
    if (View().Centre.x == UnsetPoint.x && View().Centre.y == UnsetPoint.y)
        View().Centre = {image.GetWidth() * 0.5, image.GetHeight() * 0.5};
    makeBackBuffer(size);
    // Set last, when both DCs exist, because Draw uses them without a check.
    m_imageReady = true;
    startAnimation(ANIMATION_MS);
}

void WndDurodIve::OnResourceLoaded(wxCommandEvent& event)
{
    // Skipped so that the event goes on to the other handlers bound to the same source, such as
    // those of other durodive windows.
    event.Skip();
    if (TTID(event.GetString()) == GetImageId())
        DoImageUpdate();
}

void WndDurodIve::OnResourceProgress(FileShareEvent& event)
{
    event.Skip();
    if (event.GetResourceId() == GetImageId())
        Refresh();
}

void WndDurodIve::OnSize(wxSizeEvent& event)
{
    const wxSize size = GetClientSize();
    if (!FindParameters() || size.x < 1 || size.y < 1)
        return;
    View().Client = ttSize(size.x, size.y);
    // The toolkit may size the window only after the image arrived (which
    // DoImageUpdate then skipped): load it now.
    if (!m_imageReady && !GetImageId().IsEmpty() && Host().images.HasResource(GetImageId())) {
        // When the picture does not decode, m_imageReady stays false and the code goes on below to
        // make a bare buffer, with which Paint shows the loading view.
        DoImageUpdate();
        if (m_imageReady) {
            Refresh();
            return;
        }
    }
    m_animation.Stop();
    // The buffer must match the new client size, as BlitBuffer copies that many pixels from it.
    makeBackBuffer(size);
    if (m_imageReady)
        startAnimation(RESIZED_ANIMATION_MS);
    Refresh();
    event.Skip(false);
}

void WndDurodIve::OnAnimationTimer(wxTimerEvent&)
{
    if (m_imageReady)
        Refresh(false);
}

void WndDurodIve::OnEraseBackground(wxEraseEvent&) {}

void WndDurodIve::OnPaint(wxPaintEvent&)
{
    // A paint handler has to create its wxPaintDC even when Paint then draws nothing, or the
    // toolkit may keep asking for the same paint.
    wxPaintDC dc(this);
    Paint(dc);
}

void WndDurodIve::Paint(wxDC& dc)
{
    const wxSize size = GetClientSize();
    // A window squeezed to nothing (a pane beside it took all the room) has
    // nothing to show: the copy of the buffer into no pixels would scale it
    // by zero.
    if (size.x < 1 || size.y < 1)
        return;
    if (!m_buffer) {
        dc.SetBackground(wxBrush(GetBackgroundColour()));
        dc.Clear();
        dc.SetTextForeground(GetForegroundColour());
        dc.DrawLabel(kMissingText, wxRect(size), wxALIGN_CENTRE);
        return;
    }
    if (m_imageReady) {
        // Each paint draws the whole view anew, so a paint from uncovering the window also moves
        // pings and the frame counters one step on, as a timer tick does.
        Draw();
        BlitBuffer(dc);
        return;
    }
    paintLoading(dc, size);
}

void WndDurodIve::paintLoading(wxDC& dc, const wxSize& size)
{
    // Drawn straight onto dc, without the back buffer. The loading picture is centred: in a window
    // 800 wide a picture of 200 starts at x 300.
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawRectangle(wxRect(size));
    const wxImage* loading = Host().images.GetLoadingImage();
    if (loading && loading->IsOk())
        dc.DrawBitmap(wxBitmap(*loading), size.x / 2 - loading->GetWidth() / 2,
                      size.y / 2 - loading->GetHeight() / 2);
    if (const FileShareItem* record = Host().images.GetShareRecord(GetImageId()))
        paintDownload(dc, size, *record,
                      loading && loading->IsOk() ? loading->GetSize() : wxSize());
}

void WndDurodIve::paintDownload(wxDC& dc, const wxSize& size, const FileShareItem& record,
                                const wxSize& picture)
{
    const int blocks = record.GetNumBlocks();
    const int have = record.CountBlocksReceived();
    const wxRect client(size);
    dc.SetTextForeground(*wxWHITE);
    dc.SetTextBackground(*wxBLUE);
    dc.DrawLabel(wxString::Format("FileSize: %lu, BlockCount: %d, Have: %d",
                                  static_cast<unsigned long>(record.size), blocks, have),
                 client, wxALIGN_CENTRE_HORIZONTAL | wxALIGN_TOP);
    dc.DrawLabel("MASK: " + wxString::FromAscii(record.GetReceivedMap('1', '0').c_str()), client,
                 wxALIGN_CENTRE_HORIZONTAL | wxALIGN_BOTTOM);
    // An empty file ends here, before blocks is used as a divisor.
    if (record.size == 0)
        return;

    // A block's square is 1/64 of the window's width, 20 pixels for 1280.
    const int m = int(float(size.x) * 0.015625f);
    // The share is cut, not rounded: 3 of 8 blocks show 37%.
    const int percent = int(float(have) / float(blocks) * 100.0f);
    const wxString complete = wxString::Format("%d%% Complete", percent);
    const wxRect title(size.x / 2 - picture.x / 2, 0, picture.x, 100);
    dc.SetFont(m_titleFont);
    dc.SetTextForeground(*wxBLACK);
    // Black text two pixels down and right first, then the white text over it, gives a shadow.
    dc.DrawLabel(complete, wxRect(title.x + 2, title.y + 2, title.width, title.height),
                 wxALIGN_CENTRE);
    dc.SetTextForeground(*wxWHITE);
    dc.DrawLabel(complete, title, wxALIGN_CENTRE);

    const wxPen havePen(wxColour(128, 255, 128), 1);
    const wxBrush haveBrush(wxColour(128, 255, 128));
    const wxPen missingPen(wxColour(64, 128, 64), 1);
    const wxBrush missingBrush(wxColour(32, 96, 32));
    // This is the lower edge of the centred loading picture: with a height of 600 and a picture of
    // 200 the squares start at y 400.
    const int y = size.y / 2 + picture.y - picture.y / 2;
    for (int i = 0; i < blocks; ++i) {
        const bool held = record.HasBlock(i);
        dc.SetPen(held ? havePen : missingPen);
        dc.SetBrush(held ? haveBrush : missingBrush);
        // The row is centred: ten squares of 20 in a width of 1280 run from x 540 to 740.
        dc.DrawRectangle(size.x / 2 + i * m - m * blocks / 2, y, m, m);
    }
}

// The loading and resizing code starts the timer through here, so that SetAnimated(false) holds
// for later pictures and sizes too. Starting a running timer gives it the new interval.
void WndDurodIve::startAnimation(int ms)
{
    if (m_animated)
        m_animation.Start(ms);
}

void WndDurodIve::SetAnimated(bool animated)
{
    m_animated = animated;
    if (!animated)
        m_animation.Stop();
    else if (m_imageReady && !m_animation.IsRunning())
        m_animation.Start(ANIMATION_MS);
}

void WndDurodIve::BlitBuffer(wxDC& dc)
{
    const wxSize size = GetClientSize();
    dc.Blit(0, 0, size.x, size.y, m_bufferDC.get(), 0, 0, wxCOPY);
}

const wxFont& WndDurodIve::ZoomedNoteFont(int index) const
{
    // One zoom change scales all four fonts at once. The reference returned stays valid, but the
    // font behind it changes with the next call at another zoom. REQUIRES: index 0 to 3.
    if (m_zoomedFontsZoom != View().Zoom) {
        for (int i = 0; i < 4; ++i)
            m_zoomedFonts[i] = m_noteFonts[i].Scaled(View().Zoom);
        m_zoomedFontsZoom = View().Zoom;
    }
    return m_zoomedFonts[index];
}
