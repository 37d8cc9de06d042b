// The lobby's skinned controls: they paint the part of the lobby picture that
// lies under them, then their content over it. DurodIveBkgd is their base;
// ButtonBkgd, CheckBoxBkgd, StaticTextBkgd and StaticTokenImageBkgd are the
// kinds. Hovering, pressing and the keyboard focus brighten or darken the
// picture under a button or check box and colour its outline and label.
// GUI thread.
#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/control.h>
#include <wx/image.h>

#include "TtGameLib/TTID.h"

class wxDC;

// The colour of a pressed label and outline: red 128, green 255, blue 64.
wxColour BkgdHighlightColour();

class DurodIveBkgd : public wxControl
{
  public:
    // picture: the lobby picture (not owned), drawn with its top-left corner
    // at the client origin of lobby (the lobby dialog, not owned). The style
    // always gets wxBORDER_NONE. A width of -1 makes the control as wide as
    // its label plus a quarter of the requested height; the height stays.
    // eraseBrightness: how the erase step changes the picture (-1 to 1).
    DurodIveBkgd(wxWindow* parent, wxWindowID id, const wxString& label, const wxImage* picture,
                 wxWindow* lobby, const wxPoint& pos, const wxSize& size, long style,
                 const wxValidator& validator, const wxString& name, double eraseBrightness = 0.0);
    ~DurodIveBkgd() override;

    // A click: the left button pressed and released over the control, or
    // the space bar released on it. The base does nothing.
    virtual void OnClicked();
    // Draws the content in rect of the client area.
    virtual void DrawContent(wxDC& dc, const wxRect& rect) = 0;

    // A new label is measured anew for the best size.
    void SetLabel(const wxString& label) override;
    // The toolkit's Enable, then the control is drawn at once.
    bool Enable(bool enable = true) override;
    bool AcceptsFocus() const override { return true; }
    bool AcceptsFocusRecursively() const override { return true; }
    bool AcceptsFocusFromKeyboard() const override { return true; }

    // Fills the client area black, then draws the part of the picture that
    // lies under the control, its brightness changed by factor (-1 to 1; 0
    // leaves it as it is). Where the picture does not reach, black stays.
    void PaintBackground(wxDC& dc, double factor);
    // Draws the label in rect (the client area when rect has no area) with
    // the alignment: four times in black, one pixel off in each direction
    // when rect is at least 18 pixels high, then in the highlight colour
    // (enabled and pressed), the text colour (enabled) or grey (disabled).
    // Returns the bounding rectangle of the last drawing.
    wxRect DrawLabelText(wxDC& dc, const wxRect& rect, int alignment);
    // Draws the control now, without waiting for a paint.
    void DrawNow();

    // The colour of the label's last drawing when enabled and not pressed
    // (white at first); the caller redraws.
    void SetTextColour(const wxColour& colour) { m_textColour = colour; }
    const wxColour& GetTextColour() const { return m_textColour; }
    bool IsHover() const { return m_hover; }
    bool IsPressed() const { return m_pressed; }
    bool IsFocused() const { return m_focused; }
    const wxImage* GetPicture() const { return m_picture; }
    wxWindow* GetLobby() const { return m_lobby; }

  protected:
    // The client area as a rectangle: client origin and client size.
    wxRect ContentRect() const;
    // The label's lines measured in the control's font.
    wxSize LabelExtent() const;
    // The label's extent: the smallest size that shows all of it.
    wxSize DoGetBestSize() const override;

  private:
    void OnEraseBackground(wxEraseEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnFocus(wxFocusEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);

    const wxImage* m_picture;
    wxWindow* m_lobby;
    wxColour m_textColour;
    bool m_hover = false;
    bool m_pressed = false;
    bool m_focused = false;
    double m_eraseBrightness;
};

class ButtonBkgd : public DurodIveBkgd
{
  public:
    ButtonBkgd(wxWindow* parent, wxWindowID id, const wxString& label, const wxImage* picture,
               wxWindow* lobby, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = 0,
               const wxValidator& validator = wxDefaultValidator, const wxString& name = "button");

    // Queues a wxEVT_BUTTON command event with the control's id to itself;
    // it travels on to the page.
    void OnClicked() override;
    // The picture brightened (hover or focus) or darkened, an outline (the
    // highlight colour 2 pixels wide while pressed, yellow on hover, else
    // white), the centred label and, with the focus, the focus rectangle.
    void DrawContent(wxDC& dc, const wxRect& rect) override;

  protected:
    // The label with room for the outline on each side.
    wxSize DoGetBestSize() const override;
};

class CheckBoxBkgd : public DurodIveBkgd
{
  public:
    // A width of -1 makes the box as wide as its label plus the label's
    // height plus 12.
    CheckBoxBkgd(wxWindow* parent, wxWindowID id, const wxString& label, const wxImage* picture,
                 wxWindow* lobby, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, long style = 0,
                 const wxValidator& validator = wxDefaultValidator,
                 const wxString& name = "checkBox");

    virtual bool GetValue() const { return m_checked; }
    // Sets the flag and redraws; no event.
    virtual void SetValue(bool checked);

    // Inverts the flag, redraws and queues a wxEVT_CHECKBOX command event.
    void OnClicked() override;
    // The picture as for a button, the platform's check box in the square at
    // the left, the label beside it and, with the focus, the focus rectangle.
    void DrawContent(wxDC& dc, const wxRect& rect) override;

  protected:
    // The square of the box and the label beside it.
    wxSize DoGetBestSize() const override;

  private:
    bool m_checked = false;
};

class StaticTextBkgd : public DurodIveBkgd
{
  public:
    // The alignment comes from the style: wxALIGN_CENTRE_HORIZONTAL,
    // wxALIGN_RIGHT, wxALIGN_BOTTOM, wxALIGN_CENTRE_VERTICAL.
    StaticTextBkgd(wxWindow* parent, wxWindowID id, const wxString& label, const wxImage* picture,
                   wxWindow* lobby, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = 0,
                   const wxValidator& validator = wxDefaultValidator,
                   const wxString& name = "staticText");

    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusRecursively() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

    // Only the label: the erase step has drawn the picture unchanged.
    void DrawContent(wxDC& dc, const wxRect& rect) override;
};

// Shows a token picture (by its image id) or a picture of its own over the
// lobby picture. The token pictures come from the lobby window when it is a
// LobbyTokenImageSource; otherwise there are none.
class StaticTokenImageBkgd : public DurodIveBkgd
{
  public:
    StaticTokenImageBkgd(wxWindow* parent, wxWindowID id, const wxImage* picture, wxWindow* lobby,
                         const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                         long style = 0, const wxString& name = "staticBitmap");

    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusRecursively() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

    // Shows the token picture of the image id at the client size.
    void SetTokenImage(const TTID& imageId);
    // Shows a copy of the image (no token).
    void SetImage(const wxImage& image);
    // Shows the picture of the file (its type detected); false when it is
    // not a valid picture.
    bool LoadImage(const wxString& fileName);

    const TTID& GetTokenId() const { return m_tokenId; }
    bool IsShowingToken() const { return m_showToken; }
    const wxImage& GetImage() const { return m_image; }

    // The token bitmap when a token is shown, else the own picture fitted
    // into the client size (keeping its proportions) and centred.
    void DrawContent(wxDC& dc, const wxRect& rect) override;

  private:
    void OnSize(wxSizeEvent& event);
    void FetchTokenBitmap();

    wxImage m_image;
    TTID m_tokenId;
    bool m_showToken = false;
    wxBitmap m_tokenBitmap;
};
