// AppDragDrop: the drop side of a token drag. A panel hands it a picture and
// a TokenDragData; while the drag runs the drop window holds the mouse
// capture, the pointer shows the picture, and the drag reports its course
// to six hooks that the drop window's class overrides. It is not the
// platform's drag and drop: nothing leaves the program. GUI thread.
#pragma once

#include <memory>

#include <wx/cursor.h>

struct TokenDragData;
class wxImage;
class wxMouseCaptureLostEvent;
class wxMouseEvent;
class wxWindow;

class AppDragDrop
{
  public:
    // dropWindow: the window the drags capture; it must outlive this object
    // (a class that is its own drop window passes itself).
    explicit AppDragDrop(wxWindow* dropWindow);
    AppDragDrop(const AppDragDrop&) = delete;
    AppDragDrop& operator=(const AppDragDrop&) = delete;

    // Starts a drag: the pointer becomes a cursor made of picture (a plain
    // hand when the picture is not valid), the mouse is captured on the drop
    // window, the payload is kept and the entered flag cleared, the five
    // drag handlers (motion, left release, entering, leaving, capture loss)
    // are bound on the drop window, and OnDragStart is called. A drag that
    // is already running ends cancelled first. A null payload starts nothing.
    //
    // While the drag runs, every motion calls OnDragMove in drop-window
    // client pixels, over the window or not. Crossing into the client area
    // sets the entered flag and calls OnDragEnter, crossing out clears it and
    // calls OnDragLeave; as the toolkit may withhold crossing events under a
    // mouse grab, the crossings are also taken from the position of each
    // motion and of the release, and each crossing is reported once.
    //
    // The left release ends the drag: the capture is released, OnDragEnd is
    // called with the release point and cancelled = not entered, the payload
    // is destroyed, the cursor is reset to the default and the handlers are
    // unbound. A lost capture ends it as OnDragEnd(0, 0, cancelled = true)
    // in the same way. Once ended, no event reaches the hooks.
    void StartDrag(const wxImage& picture, std::unique_ptr<TokenDragData> payload);
    // Ends a running drag as a lost capture does (nothing when none runs).
    // A drop window that goes away mid-drag calls it first.
    void CancelDrag();

    bool IsDragging() const { return m_payload != nullptr; }
    bool IsEntered() const { return m_entered; }
    // The running drag's payload, or null.
    const TokenDragData* GetPayload() const { return m_payload.get(); }
    wxWindow* GetDropWindow() const { return m_window; }

    // The hooks, each answering whether it did something; the defaults do
    // nothing and answer false, and the drag ignores the answers.
    virtual bool OnDragStart(TokenDragData& payload);
    virtual bool OnDragMove(int x, int y, TokenDragData& payload);
    virtual bool OnDragEnd(int x, int y, bool cancelled, TokenDragData& payload);
    virtual bool OnDragEnter(int x, int y, TokenDragData& payload);
    virtual bool OnDragLeave(int x, int y, TokenDragData& payload);
    // Never called by the drag.
    virtual bool OnDragExtra();

  protected:
    // Never deleted through this type. Ends a running drag, with these
    // defaults as hooks: a derived class that takes drops cancels its drag
    // in its own destructor.
    ~AppDragDrop();

    // Hides the pointer over the drop window, or shows the drag's picture
    // again; balanced, so a second hide or show changes nothing.
    void HideDragCursor();
    void ShowDragCursor();

  private:
    void onMotion(wxMouseEvent& event);
    void onLeftUp(wxMouseEvent& event);
    void onEnter(wxMouseEvent& event);
    void onLeave(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);
    // Reports a crossing when the point lies on the other side of the
    // client area's edge than the entered flag says.
    void follow(int x, int y);
    void bindHandlers(bool bind);
    // The end of a drag: hook, payload, cursor, handlers.
    void finish(int x, int y, bool cancelled);
    void setCursor(const wxCursor& cursor);

    wxWindow* m_window;
    std::unique_ptr<TokenDragData> m_payload;
    bool m_entered = false;
    bool m_bound = false;
    bool m_cursorHidden = false;
    wxCursor m_cursor;
};
