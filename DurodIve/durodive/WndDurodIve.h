// WndDurodIve: the window that shows one durodive: its map image from the
// resource store under the fog of war, over the window state of
// DurodIveState. Before the image is there it shows the loading view (with
// the image's download progress while it is being shared), and
// without a durodive record the "invalid or missing parameters" text. It is
// drawn into a back buffer that a repeating timer repaints. Edits reach it
// through the work queue its owner sets. GUI thread.
#pragma once

#include <functional>
#include <memory>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/region.h>
#include <wx/timer.h>
#include <wx/window.h>

#include "DurodIve/durodive/AppDragDrop.h"
#include "DurodIve/durodive/DlgPopupProperties.h"
#include "DurodIve/durodive/DurodIveState.h"
#include "DurodIve/durodive/FogLayout.h"
#include "DurodIve/durodive/ObjectLayer.h"
#include "DurodIve/durodive/TextBitmap.h"

class FileShareEvent;
class wxImage;
struct FileShareItem;
class ObjectToken;
class wxKeyEvent;
class wxMouseEvent;

// The heading 0..7 of a vector (y pointing up): each heading covers 22.5
// degrees either side of its direction, and from 337.5 degrees on it wraps
// to 0 (east).
uint8_t HeadingFromVector(int dx, int dy);

class WndDurodIve : public wxWindow, public DurodIveState, public AppDragDrop
{
  public:
    enum
    {
        ID_ANIMATION_TIMER = 1,
        ID_DOODLE_TIMER = 2,
    };
    static constexpr int ANIMATION_MS = 33;
    static constexpr int RESIZED_ANIMATION_MS = 40;

    // Takes geometry and objects from the host's record (DurodIveState::
    // LoadParameters), listens for EVT_RESOURCE_LOADED on the application
    // object and loads the map image at once when the store holds it.
    WndDurodIve(wxWindow* parent, const DurodIveHost& host, const TTID& durodiveId);
    ~WndDurodIve() override;

    // (Re)loads the map image from the store: nothing without a record or
    // while the window is smaller than 1 x 1; an image that does not decode
    // leaves the window without image and back buffer. Otherwise the view
    // centre, when never set, goes to the image's centre, a back buffer of
    // the window's size is made and the animation timer repaints every 33 ms.
    void DoImageUpdate();

    // As DoImageUpdate with image in place of the store's picture, which
    // is neither read nor bounded in size. For benchmarks of maps larger
    // than a shared picture may be.
    void UseImage(const wxImage& image);

    bool IsImageReady() const { return m_imageReady; }
    bool HasBackBuffer() const { return m_buffer != nullptr; }
    // Whether the last drawing laid the objects from the ones kept drawn
    // from the drawing before.
    bool ObjectsWereKept() const { return m_objectLayer.WasKept(); }
    bool IsAnimating() const { return m_animation.IsRunning(); }
    // Off: no animation timer runs (it stops now and never starts again);
    // the window is drawn only when painted. For tests and benchmarks.
    void SetAnimated(bool animated);

    // The tool mode and its cursor (pencil for doodles, spray can for fog,
    // I-beam for notes, cross for area dimensions, else the standard one;
    // values above 9 keep the cursor).
    void SetToolMode(int mode);
    // Whether the doodle timer is waiting to hand points to the game.
    bool IsDoodleTimerRunning() const { return m_doodle.IsRunning(); }
    // Hands the doodle points gathered to the game (the doodle timer's tick).
    void SendDoodlePoints();
    // The object under the window point for the hover display, or null.
    ttObject* HoverObject(ttPoint p) const;
    // Finds the object under screen point p for the hover display and
    // stores it, with the colour of its owner's entry (white without one),
    // as the frame's hovered object; false, with the hover cleared, when
    // there is none.
    bool UpdateHover(ttPoint p);

    const wxFont& NoteFont(int index) const override { return m_noteFonts[index]; }
    // Made again only when the zoom changes.
    const wxFont& ZoomedNoteFont(int index) const override;

    // Note fonts 0 to 3 (private and public notes, area labels, distances).
    const wxFont& GetNoteFont(int index) const { return m_noteFonts[index]; }
    const wxFont& GetStatusFont() const { return m_statusFont; }
    const wxFont& GetTitleFont() const { return m_titleFont; }

    // Painted over the map view while it is drawn; none at first.
    std::function<void(wxDC&, const wxRect&)> Overlay;

    // What the window shows, painted into dc: the "invalid or missing
    // parameters" text without a back buffer, the loading view before the
    // image is ready, else the map view (Draw) copied from the back buffer.
    void Paint(wxDC& dc);

    // Paints the map view into the back buffer, bottom first: the visible
    // part of the map image, the referee's hatched fog, the layout areas
    // (referee only), the hover frame, the objects with their condition
    // icons, the selection again, the drag arrow, doodles, pings, the rubber
    // band, the pointer markers, the players' black fog, the overlay, the
    // status texts and the upload progress. Doodles fade and pings step as
    // they are drawn. REQUIRES: IsImageReady().
    void Draw();
    // Copies the back buffer onto dc at (0, 0) over the client size.
    void BlitBuffer(wxDC& dc);

    bool AcceptsFocus() const override { return true; }
    bool AcceptsFocusRecursively() const override { return true; }
    bool AcceptsFocusFromKeyboard() const override { return true; }

    // A token dragged onto the window (WndDurodIveDrop.cpp). The drop point
    // of a window point is its map point snapped to half cells; the
    // preview's top-left corner goes there.
    //
    // Start: shares the token's picture, makes the preview token (a new id,
    // the payload's picture, asset and name, one cell times the asset's
    // "scale" in size, at the snapped map point under the pointer) the
    // selection, being moved, and keeps the tool mode aside with mode 0 in
    // its place. Move and enter put the preview at the drop point (enter also
    // hides the pointer); leave puts it out of view and shows the pointer.
    // Without a selection, move does nothing and answers false.
    bool OnDragStart(TokenDragData& payload) override;
    bool OnDragMove(int x, int y, TokenDragData& payload) override;
    bool OnDragEnter(int x, int y, TokenDragData& payload) override;
    bool OnDragLeave(int x, int y, TokenDragData& payload) override;
    // Cancelled: nothing is placed. Otherwise the preview is placed at the
    // drop point: a token asset through the work queue (undoable; its
    // numbers from the catalogue's asset over its parent's, its "hp" formula
    // evaluated on its own, so that dice roll once per token); a player's
    // token replaces the player's old one on the object service, labelled
    // with the character's name and numbered from the player's shared
    // values, and becomes the player's token in the member row. Either way
    // the preview goes, the selection is cleared, the tool mode comes back
    // and the pointer shows again.
    bool OnDragEnd(int x, int y, bool cancelled, TokenDragData& payload) override;
    // The drop point of window point (x, y).
    ttPoint DropPoint(int x, int y) const;
    // The token following the pointer during a drag, or null.
    const ObjectToken* GetDragPreview() const { return m_preview.get(); }

  protected:
    wxEvtHandler* eventWindow() override { return this; }

  private:
    void OnAnimationTimer(wxTimerEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnResourceLoaded(wxCommandEvent& event);
    // A piece of the map image came in or went out: the loading view shows
    // the progress, so the whole window is painted again.
    void OnResourceProgress(FileShareEvent& event);
    void OnToolMode(wxCommandEvent& event);
    void OnButtonDown(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnButtonUp(wxMouseEvent& event);
    void OnDoodleTimer(wxTimerEvent& event);
    // Double click, right press, wheel and keys (WndDurodIvePopups.cpp).
    void OnDoubleClick(wxMouseEvent& event);
    void OnContextMenu(wxMouseEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    // The token's quick popup, or with shift its token sheet (the popup's
    // edit button leads there too).
    void editToken(ObjectToken& token, bool shift);
    // The token sheet dialog over the token, sending the changed values on
    // OK; false when the window went while it was open.
    bool showTokenSheet(const TTID& id, const DlgPopupProperties::Values& before);
    void sendPing(ttPoint screen);
    void placeMarker();
    void placeNote(bool isPublic);
    ttPoint farCorner(ttPoint screen) const;
    ttPoint snapped(ttPoint p) const;
    ttPoint moveTarget(ttPoint screen, bool exact) const;
    uint8_t headingTowards(const ttObject& object, ttPoint screen) const;
    // The drop's two kinds of token (WndDurodIveDrop.cpp).
    void placeAsset(ObjectToken& token);
    void placePlayerToken(ObjectToken& token, const TTID& owner);
    void dropPreview();

    void startAnimation(int ms);
    void drawAreas(wxDC& dc);
    void drawHover(wxDC& dc);
    void drawInitiativeRings(wxDC& dc);
    void drawObjects(wxDC& dc);
    void drawDragArrow(wxDC& dc);
    void drawDoodles(wxDC& dc);
    void drawPings(wxDC& dc);
    void drawRubberBand(wxDC& dc);
    void drawPointerMarkers(wxDC& dc);
    void drawStatus(wxDC& dc);
    void drawUpload(wxDC& dc);
    wxPoint screenOf(ttPoint map) const;

    // Stops the animation and lets the picture and the back buffer go;
    // false, with nothing let go, without a record or while the window is
    // smaller than 1 x 1.
    bool releaseImage();
    // The map picture shown from now on, its view and back buffer made
    // (DoImageUpdate's end); nothing for an image that is not ok.
    void showImage(const wxImage& image);
    void makeBackBuffer(const wxSize& size);
    void freeImage();
    // The fog's rectangles of m_fogLayout, laid out for this frame.
    void drawFog(wxDC& dc, bool referee);
    // The part of the window the players' fog leaves open: the bounding box
    // of the revealed half cells, and what of the map lies beyond the fog's
    // grid, from m_fogLayout. REQUIRES: the fog on, m_fogLayout laid out
    // for this frame and a map picture.
    wxRegion openToPlayers() const;
    void paintLoading(wxDC& dc, const wxSize& size);
    // The loading view's download lines: sizes and block mask as text, the
    // share done as a percentage and one square per block (picture: the
    // loading picture's size, empty without one).
    void paintDownload(wxDC& dc, const wxSize& size, const FileShareItem& record,
                       const wxSize& picture);

    std::unique_ptr<wxBitmap> m_image;
    std::unique_ptr<wxMemoryDC> m_imageDC;
    std::unique_ptr<wxBitmap> m_buffer;
    std::unique_ptr<wxMemoryDC> m_bufferDC;
    bool m_imageReady = false;
    bool m_imageOpaque = false;  // no alpha and no mask
    bool m_animated = true;
    long long m_drawCounter = 0;
    int m_frameCounter = 0;  // turns the current token's marker
    float m_fps = 0;
    int m_frameTally = 0;
    int m_fpsBucket = -1;
    // The gesture in progress (window pixels, map pixels after a press on
    // empty map, the grab offset after a press on an object).
    ttPoint m_pressPoint = UnsetPoint;
    ttPoint m_pressMapPoint = UnsetPoint;
    ttPoint m_rubberBandEnd = UnsetPoint;
    ttPoint m_savedPosition = UnsetPoint;
    uint8_t m_savedHeading = 0;
    ttPoint m_lastPointer;
    wxFont m_noteFonts[4];
    mutable wxFont m_zoomedFonts[4];
    mutable float m_zoomedFontsZoom = 0;
    wxFont m_statusFont;
    CountOnBackground m_frameText;
    TextOnBackground m_fpsText;
    TextOnBackground m_pointerText;
    wxFont m_titleFont;
    wxTimer m_animation;
    wxTimer m_doodle;
    std::unique_ptr<ObjectToken> m_preview;  // during a token drag
    ObjectLayer m_objectLayer;
    FogLayout m_fogLayout;
};
