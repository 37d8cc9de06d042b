// The big number item of character sheets.
#include "DurodIve/charsheet/ttSheetItemBigInt.h"

#include <algorithm>

#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "DurodIve/charsheet/WndCharSheet.h"
#include "DurodIve/charsheet/ttTitleButton.h"
#include "DurodIve/rules/CharParser.h"
#include "TtGameLib/ttScan.h"

namespace {

// Ties an editable number box to one sheet variable and keeps a second, computed line in step with
// it. A change starts in the box or at the arrows, goes to the sheet through SetSheetVariable and
// ends in UpdateAnnotation, which tidies the box and evaluates the annotation. A refresh runs the
// other way, from the sheet into the box. Text set by code goes through SetBoxText, which raises
// no text event, so neither path sets off the other. The order matters: the variable is stored
// before the box is tidied and the annotation parsed.
constexpr wxWindowID ID_BIGINT_TITLE = 1;
constexpr wxWindowID ID_BIGINT_SPIN = 2;
constexpr wxWindowID ID_BIGINT_TEXT = 3;
constexpr wxWindowID ID_BIGINT_ANNOTATION = 4;

}  // namespace

// The two BIGINT bits are this item's own, so they are masked out of the style given to the base
// and kept as flags instead. The layout is worked out from measured children, which is why each
// child is created before the sizes that depend on it.
ttSheetItemBigInt::ttSheetItemBigInt(WndCharSheet* sheet, wxWindowID id, const wxString& label,
                                     const wxPoint& pos, const wxSize& size, long style)
    : ttSheetItem(sheet, id, pos, size, style & ~(BIGINT_SHOW_SIGN | BIGINT_SHOW_ANNOTATION),
                  wxString(), wxString()),
      m_showSign((style & BIGINT_SHOW_SIGN) != 0),
      m_showAnnotation((style & BIGINT_SHOW_ANNOTATION) != 0)
{
    const int edgeX = ttSystemMetric(wxSYS_EDGE_X, this, 2);
    const int edgeY = ttSystemMetric(wxSYS_EDGE_Y, this, 2);
    const int measured = GetTextExtent(".Constitution.").x;
    const wxFont big = GetFont().Scaled(1.2f * 1.2f * 1.2f).Bold();
    m_label = label;

    m_spin = new wxSpinButton(this, ID_BIGINT_SPIN, wxDefaultPosition, wxDefaultSize,
                              wxSP_VERTICAL | wxSP_ARROW_KEYS, "wxSpinButton");
    m_spin->SetRange(-1000, 1000);
    m_spin->SetValue(0);
    // The box holds at least "-999" in the big font beside the arrows (which
    // some toolkits draw side by side, wider than the measured text allows).
    int numberWidth = 0;
    int numberHeight = 0;
    GetTextExtent("-999", &numberWidth, &numberHeight, nullptr, nullptr, &big);
    // With measured 90, numberWidth 60, arrows 16 wide and edgeX 2, the sum is 60 + 8 + 16 + 4 =
    // 88 and the title text decides: 90. Arrows 40 wide give 112, which then wins.
    const int w = std::max(measured, numberWidth + 8 + m_spin->GetSize().x + 2 * edgeX);

    m_title = new ttTitleButton(this, ID_BIGINT_TITLE, label, wxPoint(0, 0),
                                wxSize(w - 2 * edgeX, wxDefaultCoord),
                                wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL);
    // Read back after creation because the height was left to the control's default.
    m_titleHeight = m_title->GetSize().y;

    const int textWidth = std::max(1, w - 2 * edgeX - m_spin->GetSize().x);
    m_text = new wxTextCtrl(this, ID_BIGINT_TEXT, wxString(), wxPoint(0, m_titleHeight),
                            wxSize(textWidth, wxDefaultCoord), wxTE_CENTRE | wxBORDER_NONE,
                            wxDefaultValidator, "text");
    m_text->SetFont(big);
    // The box is square-ish below the title, and never lower than its text
    // or the arrows need.
    m_boxHeight =
        std::max({measured - 2 * m_titleHeight, m_text->GetBestSize().y, m_spin->GetSize().y});
    // With measured 90 and a title 20 high the square-ish height is 90 - 40 = 50; a box whose font
    // needs 60 gets 60 instead.
    m_text->SetSize(wxSize(textWidth, m_boxHeight));

    int height = m_titleHeight + m_boxHeight + 2 * edgeY;
    if (m_showAnnotation) {
        // Without the style m_annotation stays null, so code that uses it must test
        // m_showAnnotation first. Automatic resizing is off to keep the full width, in which later
        // labels are centred.
        m_annotation = new wxStaticText(
            this, ID_BIGINT_ANNOTATION, wxString(), wxPoint(0, m_titleHeight + m_boxHeight),
            wxSize(textWidth, wxDefaultCoord), wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE,
            "staticText");
        m_annotation->SetFont(m_annotation->GetFont().Bold());
        m_annotation->SetSize(wxSize(textWidth, m_annotation->GetBestSize().y));
        height += m_annotation->GetSize().y;
    }

    Bind(ttEVT_TITLE_BUTTON_CLICK, &ttSheetItemBigInt::OnActionClick, this, ID_BIGINT_TITLE);
    // Bound without an id, so OnText has to sort out text events of other controls itself.
    Bind(wxEVT_TEXT, &ttSheetItemBigInt::OnText, this);
    Bind(wxEVT_SPIN_UP, &ttSheetItemBigInt::OnSpin, this, ID_BIGINT_SPIN);
    Bind(wxEVT_SPIN_DOWN, &ttSheetItemBigInt::OnSpin, this, ID_BIGINT_SPIN);

    SetInitialSize(wxSize(w, height));
    SetMinSize(wxSize(w, height));
    // Needs m_titleHeight and m_boxHeight, so it can't run before both are set.
    PlaceSpin(w);
}

ttSheetItemBigInt::~ttSheetItemBigInt()
{
    // Unbind finds a handler only by the same event, method, object and id, so a change to a Bind
    // in the constructor must be repeated here.
    Unbind(ttEVT_TITLE_BUTTON_CLICK, &ttSheetItemBigInt::OnActionClick, this, ID_BIGINT_TITLE);
    Unbind(wxEVT_TEXT, &ttSheetItemBigInt::OnText, this);
    Unbind(wxEVT_SPIN_UP, &ttSheetItemBigInt::OnSpin, this, ID_BIGINT_SPIN);
    Unbind(wxEVT_SPIN_DOWN, &ttSheetItemBigInt::OnSpin, this, ID_BIGINT_SPIN);
}

void ttSheetItemBigInt::SetAction(const wxString& action, const wxString& actionLabel)
{
    ttSheetItem::SetAction(action, actionLabel);
    if (!action.empty())
        m_title->Active = true;
}

void ttSheetItemBigInt::RefreshFromData()
{
    // The box comes first, since UpdateAnnotation reads its number from there and not from the
    // sheet.
    SetBoxText(GetSheet()->GetValue(GetVariableName()));
    m_text->Refresh();
    UpdateAnnotation();
}

void ttSheetItemBigInt::OnSize(wxSizeEvent& event)
{
    PlaceSpin(event.GetSize().x);
    event.Skip();
}

void ttSheetItemBigInt::PlaceSpin(int width)
{
    const int edgeX = ttSystemMetric(wxSYS_EDGE_X, this, 2);
    const wxSize spin = m_spin->GetSize();
    // For width 90, edgeX 2, arrows 16 by 30, title 20 and box 50 the arrows go to x = 90 - 2 - 16
    // - 1 = 71 and y = 20 + 25 - 15 = 30, centred on the box's height.
    m_spin->Move(width - edgeX - spin.x - 1, m_titleHeight + m_boxHeight / 2 - spin.y / 2);
}

void ttSheetItemBigInt::UpdateAnnotation()
{
    // Negative numbers, and positive ones without the sign style, leave the text as it was typed.
    const int n = ttScanInt(m_text->GetValue());
    if (n == 0)
        SetBoxText(wxString());
    else if (m_showSign && n > 0)
        SetBoxText(wxString::Format("+%d", n));
    if (!m_showAnnotation)
        return;
    // Truncation comes before the sign test, so a value of 0.5 or -0.5 counts as 0 and shows "--",
    // while 2.5 shows "+2".
    const int a = ttTruncateToInt(GetParser().Parse(GetAnnotationExpression()));
    wxString line = "--";
    if (a > 0)
        line = wxString::Format("+%d", a);
    else if (a < 0)
        line = wxString::Format("%d", a);
    m_annotation->SetLabel(line);
}

void ttSheetItemBigInt::OnText(wxCommandEvent& event)
{
    if (event.GetId() != ID_BIGINT_TEXT) {
        event.Skip();
        return;
    }
    // The text is stored as typed, before UpdateAnnotation may empty the box or add a "+". The
    // annotation expression can therefore already read the new value.
    SetSheetVariable(GetVariableName(), m_text->GetValue(), TREAT_AS_INT);
    UpdateAnnotation();
}

void ttSheetItemBigInt::OnSpin(wxSpinEvent& event)
{
    // From "+3" with Step 2, an arrow down writes "1" to the box and the sheet, and with the sign
    // style UpdateAnnotation then shows "+1". Reaching 0 stores "0" before the box is emptied.
    int n = ttScanInt(m_text->GetValue());
    n += event.GetEventType() == wxEVT_SPIN_UP ? Step : -Step;
    SetBoxText(wxString::Format("%d", n));
    SetSheetVariable(GetVariableName(), m_text->GetValue(), TREAT_AS_INT);
    UpdateAnnotation();
    // The number lives in the box; the arrows stay clear of their limits.
    m_spin->SetValue(0);
}

void ttSheetItemBigInt::SetBoxText(const wxString& text)
{
    // Leaving equal text alone keeps the caret where the user is typing; a real change moves it to
    // the end.
    if (m_text->GetValue() == text)
        return;
    // ChangeValue, unlike SetValue, sends no wxEVT_TEXT, so OnText is not entered again from
    // UpdateAnnotation.
    m_text->ChangeValue(text);
    m_text->SetInsertionPointEnd();
}
