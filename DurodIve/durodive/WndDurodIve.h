// WndDurodIve: the window that shows one durodive: its map image from the
// resource store under the fog of war, over the window state of
// DurodIveState. Before the image is there it shows the loading view, and
// without a durodive record the "invalid or missing parameters" text. It is
// drawn into a back buffer that a repeating timer repaints. Edits reach it
// through the work queue its owner sets. GUI thread.
#pragma once

#include <functional>
#include <memory>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/timer.h>
#include <wx/window.h>

#include "DurodIve/durodive/DurodIveState.h"

class WndDurodIve : public wxWindow, public DurodIveState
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
    WndDurodIve(wxWindow* parent, DurodIveHost& host, const TTID& durodiveId);
    ~WndDurodIve() override;

    // (Re)loads the map image from the store: nothing without a record or
    // while the window is smaller than 1 x 1; an image that does not decode
    // leaves the window without image and back buffer. Otherwise the view
    // centre, when never set, goes to the image's centre, a back buffer of
    // the window's size is made and the animation timer repaints every 33 ms.
    void DoImageUpdate();

    bool IsImageReady() const { return m_imageReady; }
    bool HasBackBuffer() const { return m_buffer != nullptr; }
    bool IsAnimating() const { return m_animation.IsRunning(); }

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

    // Paints the map view into the back buffer: black, the visible part of
    // the map image, then the fog (hatched for the referee, black for the
    // players). REQUIRES: IsImageReady().
    void Draw();

    bool AcceptsFocus() const override { return true; }
    bool AcceptsFocusRecursively() const override { return true; }
    bool AcceptsFocusFromKeyboard() const override { return true; }

  protected:
    wxEvtHandler* eventWindow() override { return this; }

  private:
    void OnAnimationTimer(wxTimerEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnResourceLoaded(wxCommandEvent& event);

    void makeBackBuffer(const wxSize& size);
    void freeImage();
    void drawFog(wxDC& dc);
    void paintLoading(wxDC& dc, const wxSize& size);

    std::unique_ptr<wxBitmap> m_image;
    std::unique_ptr<wxMemoryDC> m_imageDC;
    std::unique_ptr<wxBitmap> m_buffer;
    std::unique_ptr<wxMemoryDC> m_bufferDC;
    bool m_imageReady = false;
    int m_drawCounter = 0;
    wxFont m_noteFonts[4];
    wxFont m_statusFont;
    wxFont m_titleFont;
    wxTimer m_animation;
    wxTimer m_doodle;
};
