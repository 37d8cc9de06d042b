// The lobby's skinned controls.
#include "DurodIve/lobby/DurodIveBkgd.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/log.h>
#include <wx/renderer.h>

#include "DurodIve/app/SharedPicture.h"
#include "DurodIve/lobby/LobbyHost.h"

namespace {

// Paints the lobby's controls in two layers: PaintBackground copies the part of the shared picture
// that lies under the control, and the virtual DrawContent puts outline, label or image over it.
// The mouse, focus and key handlers keep the hover, pressed and focus flags and ask for a redraw,
// in which the drawing code reads them to choose brightness and colours. A click by mouse or space
// bar ends in the virtual OnClicked, which the button and the check box turn into a queued command
// event. Picture and lobby window are plain pointers and must outlive the controls.
constexpr double kButtonErase = -0.4;
constexpr double kLit = 0.4;
constexpr double kDimmed = -0.4;

// The size a control asks for: a width of -1 becomes the label's width plus
// a quarter of the requested height (-1 / 4 is 0).
wxSize LabelledSize(const wxWindow& control, const wxString& label, const wxSize& size)
{
    // Only the width is tested. A label 100 wide with a requested size of -1 by 40 gives 110 by
    // 40.
    if (size.x != -1)
        return size;
    int w = 0;
    int h = 0;
    control.GetTextExtent(label, &w, &h);
    return wxSize(w + size.y / 4, size.y);
}

}  // namespace

wxColour BkgdHighlightColour()
{
    return wxColour(128, 255, 64);
}

DurodIveBkgd::DurodIveBkgd(wxWindow* parent, wxWindowID id, const wxString& label,
                           const wxImage* picture, wxWindow* lobby, const wxPoint& pos,
                           const wxSize& size, long style, const wxValidator& validator,
                           const wxString& name, double eraseBrightness)
    : m_picture(picture), m_lobby(lobby), m_textColour(*wxWHITE), m_eraseBrightness(eraseBrightness)
{
    // The base was default-constructed, so this call makes the actual window; the label is
    // measured only after it because that needs an existing window.
    Create(parent, id, pos, size, style | wxBORDER_NONE, validator, name);
    SetLabel(label);
    if (size.x == -1)
        SetSize(LabelledSize(*this, label, size));

    Bind(wxEVT_ERASE_BACKGROUND, &DurodIveBkgd::OnEraseBackground, this);
    Bind(wxEVT_PAINT, &DurodIveBkgd::OnPaint, this);
    Bind(wxEVT_MOTION, &DurodIveBkgd::OnMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &DurodIveBkgd::OnLeave, this);
    Bind(wxEVT_LEFT_DOWN, &DurodIveBkgd::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &DurodIveBkgd::OnLeftUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &DurodIveBkgd::OnCaptureLost, this);
    Bind(wxEVT_SET_FOCUS, &DurodIveBkgd::OnFocus, this);
    Bind(wxEVT_KILL_FOCUS, &DurodIveBkgd::OnFocus, this);
    Bind(wxEVT_KEY_DOWN, &DurodIveBkgd::OnKeyDown, this);
    Bind(wxEVT_KEY_UP, &DurodIveBkgd::OnKeyUp, this);
}

DurodIveBkgd::~DurodIveBkgd()
{
    // wxWidgets requires the capture to be given up before a window goes away, and a control
    // destroyed between press and release still holds it.
    if (HasCapture())
        ReleaseMouse();
}

void DurodIveBkgd::OnClicked() {}

bool DurodIveBkgd::Enable(bool enable)
{
    const bool changed = wxControl::Enable(enable);
    // DrawLabelText asks IsEnabled while drawing, so the label turns grey or back only with a
    // redraw.
    DrawNow();
    return changed;
}

wxRect DurodIveBkgd::ContentRect() const
{
    return wxRect(GetClientAreaOrigin(), GetClientSize());
}

void DurodIveBkgd::SetLabel(const wxString& label)
{
    wxControl::SetLabel(label);
    // wxWidgets caches the best size; without this call, layouts would go on using the extent of
    // the old label.
    InvalidateBestSize();
}

wxSize DurodIveBkgd::LabelExtent() const
{
    wxString label = GetLabel();
    if (label.empty())
        return wxSize(0, 0);
    // The same replacement as in DrawLabelText, so that the measured text is the text drawn.
    label.Replace("\r\n", "\n");
    wxClientDC dc(const_cast<DurodIveBkgd*>(this));
    dc.SetFont(GetFont());
    return dc.GetMultiLineTextExtent(label);
}

wxSize DurodIveBkgd::DoGetBestSize() const
{
    return LabelExtent();
}

void DurodIveBkgd::DrawNow()
{
    // Drawn on the window as it is; the refresh makes it last, also where
    // the toolkit cannot draw outside a paint.
    if (IsShownOnScreen()) {
        wxClientDC dc(this);
        // Background before content, as in a normal repaint; the other way round the picture would
        // cover the label.
        PaintBackground(dc, m_eraseBrightness);
        DrawContent(dc, ContentRect());
    }
    Refresh();
}

void DurodIveBkgd::PaintBackground(wxDC& dc, double factor)
{
    const wxSize client = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.DrawRectangle(0, 0, client.x, client.y);
    if (!m_picture || !m_picture->IsOk())
        return;
    // Both origins are taken in screen coordinates, so their difference is the control's place in
    // the lobby however many panels lie between.
    const wxPoint origin = m_lobby ? m_lobby->ClientToScreen(wxPoint(0, 0)) : wxPoint(0, 0);
    const wxPoint offset = ClientToScreen(wxPoint(0, 0)) - origin;
    wxRect under(offset, client);
    // A control 200 by 50 at (700, 500) over an 800 by 600 picture keeps a part 100 by 50.
    // GetSubImage needs a rectangle that lies inside the image.
    under.Intersect(wxRect(0, 0, m_picture->GetWidth(), m_picture->GetHeight()));
    if (under.width <= 0 || under.height <= 0)
        return;
    // The part is an image of its own, so the brightness change leaves the shared picture as it
    // is.
    wxImage part = m_picture->GetSubImage(under);
    if (factor != 0.0)
        part.ChangeBrightness(factor);
    // The difference is 0 unless the control begins left of or above the picture: with an offset
    // of -10 the part starts at picture column 0 and is drawn at column 10.
    dc.DrawBitmap(wxBitmap(part), under.x - offset.x, under.y - offset.y, false);
}

wxRect DurodIveBkgd::DrawLabelText(wxDC& dc, const wxRect& rect, int alignment)
{
    const int s = rect.height >= 18 ? 1 : 0;
    const wxRect r = rect.width < 1 || rect.height < 1 ? ContentRect() : rect;
    // Lines end in "\r\n" in the lobby's texts; the toolkit breaks lines at
    // "\n" and would draw the "\r".
    wxString label = GetLabel();
    label.Replace("\r\n", "\n");
    dc.SetFont(GetFont());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    if (s) {
        dc.SetTextForeground(*wxBLACK);
        // With left and top alignment the four copies shift by (1, 1), (-1, 0), (0, -1) and (-1,
        // -1). They must come before the coloured text, which would otherwise be covered.
        dc.DrawLabel(label, wxRect(r.x + s, r.y + s, r.width - s, r.height - s), alignment);
        dc.DrawLabel(label, wxRect(r.x - s, r.y, r.width + s, r.height), alignment);
        dc.DrawLabel(label, wxRect(r.x, r.y - s, r.width, r.height + s), alignment);
        dc.DrawLabel(label, wxRect(r.x - s, r.y - s, r.width + s, r.height + s), alignment);
    }
    if (!IsEnabled())
        dc.SetTextForeground(wxColour(128, 128, 128));
    else if (m_pressed)
        dc.SetTextForeground(BkgdHighlightColour());
    else
        dc.SetTextForeground(m_textColour);
    wxRect bounding;
    // This overload reports the bounding rectangle, which buttons and check boxes use for their
    // focus rectangle; -1 means that no character is underlined as an accelerator.
    dc.DrawLabel(label, wxNullBitmap, r, alignment, -1, &bounding);
    return bounding;
}

void DurodIveBkgd::OnEraseBackground(wxEraseEvent& event)
{
    // The event may come without a DC. It is not skipped, so the toolkit's default erase does not
    // paint over the picture.
    if (wxDC* dc = event.GetDC()) {
        PaintBackground(*dc, m_eraseBrightness);
    } else {
        wxClientDC client(this);
        PaintBackground(client, m_eraseBrightness);
    }
}

void DurodIveBkgd::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    // Only the content is drawn here; a kind whose DrawContent does not call PaintBackground
    // relies on the erase step for the picture.
    DrawContent(dc, ContentRect());
}

void DurodIveBkgd::OnMotion(wxMouseEvent& event)
{
    // While the mouse is captured, motion arrives from outside the control too, so the window
    // under the pointer is looked up. A child window counts as hovering.
    const wxWindow* under = wxFindWindowAtPoint(ClientToScreen(event.GetPosition()));
    const bool hover = under && (under == this || IsDescendant(const_cast<wxWindow*>(under)));
    if (hover != m_hover) {
        m_hover = hover;
        Refresh();
    }
}

void DurodIveBkgd::OnLeave(wxMouseEvent&)
{
    // Without capture no motion event follows once the pointer is outside, so OnMotion alone would
    // leave the flag set.
    m_hover = false;
    Refresh();
}

void DurodIveBkgd::OnLeftDown(wxMouseEvent&)
{
    m_pressed = true;
    // The capture brings the release here even when the pointer has left the control. The test
    // avoids capturing twice, which wxWidgets does not allow.
    if (!HasCapture())
        CaptureMouse();
    Refresh();
}

void DurodIveBkgd::OnLeftUp(wxMouseEvent&)
{
    // Dragging off before the release cancels the click, because OnMotion has cleared the hover
    // flag. Members are used after OnClicked, so an override must not destroy the control.
    if (m_pressed && m_hover)
        OnClicked();
    m_pressed = false;
    if (HasCapture())
        ReleaseMouse();
    Refresh();
}

void DurodIveBkgd::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The capture is already gone here, so ReleaseMouse must not be called; the press is dropped
    // without a click.
    m_pressed = false;
    Refresh();
}

void DurodIveBkgd::OnFocus(wxFocusEvent& event)
{
    m_focused = event.GetEventType() == wxEVT_SET_FOCUS;
    Refresh();
    // Focus events have to be passed on so that the toolkit's own focus handling still runs.
    event.Skip();
}

void DurodIveBkgd::OnKeyDown(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_SPACE) {
        // A held key repeats this event; the flag simply stays set, and the click waits for
        // OnKeyUp.
        m_pressed = true;
        DrawNow();
    }
    event.Skip();
}

void DurodIveBkgd::OnKeyUp(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_SPACE) {
        // Unlike in OnLeftUp, the released state is drawn before OnClicked runs, and the pointer's
        // position plays no part.
        m_pressed = false;
        DrawNow();
        OnClicked();
    }
    event.Skip();
}

ButtonBkgd::ButtonBkgd(wxWindow* parent, wxWindowID id, const wxString& label,
                       const wxImage* picture, wxWindow* lobby, const wxPoint& pos,
                       const wxSize& size, long style, const wxValidator& validator,
                       const wxString& name)
    : DurodIveBkgd(parent, id, label, picture, lobby, pos, size, style, validator, name,
                   kButtonErase)
{
}

void ButtonBkgd::OnClicked()
{
    auto* event = new wxCommandEvent(wxEVT_BUTTON, GetId());
    event->SetEventObject(this);
    // Queued, so the receiver runs only after the mouse or key handler has finished with this
    // control. wxQueueEvent takes ownership of the event.
    wxQueueEvent(this, event);
}

void ButtonBkgd::DrawContent(wxDC& dc, const wxRect& rect)
{
    // The erase step knows just one fixed brightness, so the picture is painted again to match
    // hover and focus.
    PaintBackground(dc, IsHover() || IsFocused() ? kLit : kDimmed);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // Pressed is tested first because a mouse press usually comes with hover. Focus alone lights
    // the picture but keeps the white outline.
    if (IsPressed())
        dc.SetPen(wxPen(BkgdHighlightColour(), 2, wxPENSTYLE_SOLID));
    else if (IsHover())
        dc.SetPen(*wxYELLOW_PEN);
    else
        dc.SetPen(*wxWHITE_PEN);
    dc.DrawRectangle(rect.x + 1, rect.y + 1, rect.width - 1, rect.height - 1);
    const wxRect label =
        DrawLabelText(dc, rect, wxALIGN_CENTRE_HORIZONTAL | wxALIGN_CENTRE_VERTICAL);
    if (IsFocused())
        wxRendererNative::Get().DrawFocusRect(this, dc, label);
}

wxSize ButtonBkgd::DoGetBestSize() const
{
    const wxSize label = LabelExtent();
    return wxSize(label.x + 6, label.y + 4);
}

CheckBoxBkgd::CheckBoxBkgd(wxWindow* parent, wxWindowID id, const wxString& label,
                           const wxImage* picture, wxWindow* lobby, const wxPoint& pos,
                           const wxSize& size, long style, const wxValidator& validator,
                           const wxString& name)
    : DurodIveBkgd(parent, id, label, picture, lobby, pos, size, style, validator, name,
                   kButtonErase)
{
    // Replaces the width the base constructor chose: a label of 80 by 16 gives 80 + 16 + 12 = 108.
    // The height of -1 keeps the current one.
    if (size.x == -1) {
        int w = 0;
        int h = 0;
        GetTextExtent(label, &w, &h);
        SetSize(w + h + 12, -1);
    }
}

void CheckBoxBkgd::SetValue(bool checked)
{
    m_checked = checked;
    Refresh();
}

void CheckBoxBkgd::OnClicked()
{
    // The flag is changed directly, so an override of SetValue is not called by a click.
    m_checked = !m_checked;
    Refresh();
    auto* event = new wxCommandEvent(wxEVT_CHECKBOX, GetId());
    event->SetEventObject(this);
    // The event carries the state at the click, which IsChecked reads, even if the box changes
    // again before delivery.
    event->SetInt(m_checked ? 1 : 0);
    wxQueueEvent(this, event);
}

void CheckBoxBkgd::DrawContent(wxDC& dc, const wxRect& rect)
{
    PaintBackground(dc, IsHover() || IsFocused() ? kLit : kDimmed);
    // The box is as wide as the control is high: at height 20 the label starts 20 pixels further
    // right.
    wxRendererNative::Get().DrawCheckBox(this, dc, wxRect(rect.x, rect.y, rect.height, rect.height),
                                         m_checked ? static_cast<int>(wxCONTROL_CHECKED) : 0);
    const wxRect label =
        DrawLabelText(dc, wxRect(rect.x + rect.height, rect.y, rect.width, rect.height),
                      wxALIGN_LEFT | wxALIGN_TOP);
    if (IsFocused())
        wxRendererNative::Get().DrawFocusRect(this, dc, label);
}

wxSize CheckBoxBkgd::DoGetBestSize() const
{
    const wxSize label = LabelExtent();
    return wxSize(label.x + label.y + 12, label.y);
}

StaticTextBkgd::StaticTextBkgd(wxWindow* parent, wxWindowID id, const wxString& label,
                               const wxImage* picture, wxWindow* lobby, const wxPoint& pos,
                               const wxSize& size, long style, const wxValidator& validator,
                               const wxString& name)
    : DurodIveBkgd(parent, id, label, picture, lobby, pos, size, style, validator, name)
{
}

void StaticTextBkgd::DrawContent(wxDC& dc, const wxRect& rect)
{
    // The mask keeps other style bits out of the alignment; with none of these set the result is
    // 0, which is left and top.
    const int alignment = GetWindowStyleFlag() & (wxALIGN_CENTRE_HORIZONTAL | wxALIGN_RIGHT |
                                                  wxALIGN_BOTTOM | wxALIGN_CENTRE_VERTICAL);
    DrawLabelText(dc, rect, alignment);
}

StaticTokenImageBkgd::StaticTokenImageBkgd(wxWindow* parent, wxWindowID id, const wxImage* picture,
                                           wxWindow* lobby, const wxPoint& pos, const wxSize& size,
                                           long style, const wxString& name)
    : DurodIveBkgd(parent, id, wxString(), picture, lobby, pos, size, style, wxDefaultValidator,
                   name),
      m_tokenId(TTID_NONE)
{
    Bind(wxEVT_SIZE, &StaticTokenImageBkgd::OnSize, this);
}

void StaticTokenImageBkgd::FetchTokenBitmap()
{
    // A null lobby and one that is no image source both give a null pointer here, hence an empty
    // bitmap that DrawContent skips.
    auto* source = dynamic_cast<LobbyTokenImageSource*>(GetLobby());
    m_tokenBitmap = source ? source->GetTokenImage(m_tokenId, GetClientSize()) : wxBitmap();
}

void StaticTokenImageBkgd::SetTokenImage(const TTID& imageId)
{
    m_tokenId = imageId;
    m_showToken = true;
    // Reads m_tokenId, so the id must be set first. If no bitmap comes back, nothing is drawn over
    // the background, not even m_image.
    FetchTokenBitmap();
    Refresh();
}

void StaticTokenImageBkgd::SetImage(const wxImage& image)
{
    m_tokenId = TTID_NONE;
    m_showToken = false;
    m_tokenBitmap = wxBitmap();
    // A deep copy, so later changes to the caller's image do not show here.
    m_image = image.Copy();
    Refresh();
}

bool StaticTokenImageBkgd::LoadImage(const wxString& fileName)
{
    // The token state is dropped before loading, so after a failed load neither the old token nor
    // the old image is shown.
    m_tokenId = TTID_NONE;
    m_showToken = false;
    m_tokenBitmap = wxBitmap();
    // The caller reports a file that is not a picture (or is refused).
    m_image = LoadPictureFile(fileName);
    Refresh();
    return m_image.IsOk();
}

void StaticTokenImageBkgd::DrawContent(wxDC& dc, const wxRect& rect)
{
    if (m_showToken) {
        if (m_tokenBitmap.IsOk())
            dc.DrawBitmap(m_tokenBitmap, rect.x, rect.y, true);
        return;
    }
    if (!m_image.IsOk() || rect.width < 1 || rect.height < 1)
        return;
    // The smaller ratio wins: a 400 by 200 image in 100 by 100 gets 0.25, becomes 100 by 50 and is
    // drawn 25 pixels down.
    const double scale = std::min(static_cast<double>(rect.width) / m_image.GetWidth(),
                                  static_cast<double>(rect.height) / m_image.GetHeight());
    // A very flat or narrow image could round down to 0, a size that Scale does not accept.
    const int w = std::max(1, static_cast<int>(m_image.GetWidth() * scale));
    const int h = std::max(1, static_cast<int>(m_image.GetHeight() * scale));
    // Scaled from the untouched m_image at each drawing, so repeated resizing does not degrade it.
    const wxBitmap fitted(m_image.Scale(w, h, wxIMAGE_QUALITY_HIGH));
    dc.DrawBitmap(fitted, rect.x + (rect.width - w) / 2, rect.y + (rect.height - h) / 2, true);
}

void StaticTokenImageBkgd::OnSize(wxSizeEvent& event)
{
    // Only the token bitmap depends on the size it was fetched for; the own picture is fitted in
    // DrawContent.
    if (m_tokenId != TTID_NONE && m_showToken) {
        FetchTokenBitmap();
        Refresh();
    }
    event.Skip();
}
