// LobbyPage: fonts, standard sizes and the painted background of a lobby page.
#include "DurodIve/lobby/LobbyPage.h"

#include <algorithm>
#include <vector>

#include <wx/choice.h>

#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include "DurodIve/lobby/DlgLobby.h"
#include "DurodIve/lobby/DurodIveBkgd.h"

// The shipped fonts: IMMORTAL.ttf is the face "Isabella", STONEHEN.ttf the
// face "Klaudia" (see the README's Fonts section).
const char* const LobbyPage::kTitleFace = "Isabella";
const char* const LobbyPage::kBannerFace = "Klaudia";

namespace {

// Verdana falls back through fontconfig where it is not installed.
wxFont Verdana(int points)
{
    return wxFont(wxFontInfo(points).Family(wxFONTFAMILY_SWISS).FaceName("Verdana"));
}

}  // namespace

// Both pointers may be null: without a picture PaintBackground leaves plain black, and without a
// dialog RefitControls skips FitPages.
LobbyPage::LobbyPage(wxWindow* parent, const wxImage* picture, DlgLobby* dialog, const wxPoint& pos,
                     const wxSize& size, long style, const wxString& name)
    : wxPanel(parent, wxID_ANY, pos, size, style, name),
      m_picture(picture),
      m_dialog(dialog),
      m_titleFont(wxFontInfo(18).Family(wxFONTFAMILY_SCRIPT).Italic().FaceName(kTitleFace)),
      m_entryFont(Verdana(14)),
      m_bannerFont(wxFontInfo(144).Family(wxFONTFAMILY_SCRIPT).Weight(800).FaceName(kBannerFace)),
      m_textFont(Verdana(10)),
      m_systemFont(wxSystemSettings::GetFont(wxSYS_ANSI_VAR_FONT)),
      m_mediumFont(Verdana(12))
{
    SetFont(m_textFont);
    int w = 0;
    int h = 0;
    GetTextExtent("Hy^", &w, &h, nullptr, nullptr, &m_titleFont);
    m_titleExtent = wxSize(w, h);
    GetTextExtent("^LOG OFFy", &w, &h, nullptr, nullptr, &m_textFont);
    m_smallExtent = wxSize(w, h);
    // The standard sizes follow the title font. If "Hy^" measures 60 by 31, the standard size is
    // 300 by 31 and the large button 240 by 37, the fraction being dropped.
    m_standardSize = wxSize(5 * m_titleExtent.x, m_titleExtent.y);
    m_largeButtonSize = wxSize(4 * m_titleExtent.x, static_cast<int>(1.2 * m_titleExtent.y));

    Bind(wxEVT_ERASE_BACKGROUND, &LobbyPage::OnEraseBackground, this);
    Bind(wxEVT_SIZE, &LobbyPage::OnSize, this);
    Bind(wxEVT_SHOW, &LobbyPage::OnShow, this);
    // Entry fields know their full height only once the toolkit has styled
    // them: the controls grow again whenever the page is shown, and after the
    // page's next paint.
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        // Handlers bound later are called first, so without this Skip the event would not get to
        // OnShow.
        event.Skip();
        if (event.IsShown()) {
            m_refitAfterPaint = true;
            CallAfter(&LobbyPage::RefitControls);
        }
    });
    Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
        event.Skip();
        if (m_refitAfterPaint) {
            // Cleared before the refit is queued, so a repaint caused by the refit does not queue
            // another one.
            m_refitAfterPaint = false;
            CallAfter(&LobbyPage::RefitControls);
        }
    });
    // And when one of them has been realised, which can come later.
    Bind(wxEVT_CREATE, [this](wxWindowCreateEvent& event) {
        event.Skip();
        // Creation events of child windows travel up to the page; the page's own is passed over.
        if (event.GetWindow() != this)
            CallAfter(&LobbyPage::RefitControls);
    });
}

// Before SettleControls has been called, controls only grow in place and m_contentHeight stays as
// it is. Afterwards the whole layout is settled again, and the dialog is told only when the page
// needs more height than before.
void LobbyPage::RefitControls()
{
    const int before = m_contentHeight;
    if (m_settled) {
        Settle();
    } else {
        for (wxWindow* control : GetChildren())
            GrowToBestSize(control);
    }
    if (m_contentHeight > before && m_dialog)
        m_dialog->FitPages();
}

LobbyPage::~LobbyPage() = default;

void LobbyPage::OnSize(wxSizeEvent& event)
{
    if (IsShownOnScreen()) {
        wxClientDC dc(this);
        PaintBackground(dc);
    }
    Refresh();
    event.Skip();
}

void LobbyPage::OnShow(wxShowEvent&) {}

// Single-line entries and choices grow in height alone: one of 200 by 20 with a best size of 80 by
// 34 becomes 200 by 34. Background controls other than token images grow both ways, and the rest
// keep their size. Nothing shrinks, so repeated calls do no harm.
void LobbyPage::GrowToBestSize(wxWindow* control)
{
    const wxSize best = control->GetBestSize();
    wxSize size = control->GetSize();
    auto* text = dynamic_cast<wxTextCtrl*>(control);
    if ((text && !text->IsMultiLine()) || dynamic_cast<wxChoice*>(control))
        size.y = std::max(size.y, best.y);
    else if (dynamic_cast<DurodIveBkgd*>(control) && !dynamic_cast<StaticTokenImageBkgd*>(control))
        size.IncTo(best);
    if (size != control->GetSize())
        control->SetSize(size);
}

// Anchored controls may grow but are not moved; only their height counts in Settle. The pointers
// are kept for later refits, so these controls must live as long as the page can refit.
void LobbyPage::SettleControls(std::initializer_list<wxWindow*> anchored)
{
    m_anchored.assign(anchored.begin(), anchored.end());
    m_settled = true;
    Settle();
}

// If an upper control spans y 10 to 43 and a lower one starts at 40, the overlap is 43 + 1 - 40 =
// 4. Every control from y 40 downwards then moves by 4, which keeps their spacing among
// themselves.
void LobbyPage::Settle()
{
    const auto isAnchored = [&](wxWindow* w) {
        return std::find(m_anchored.begin(), m_anchored.end(), w) != m_anchored.end();
    };
    std::vector<wxWindow*> controls;
    for (wxWindow* child : GetChildren()) {
        GrowToBestSize(child);
        if (!isAnchored(child))
            controls.push_back(child);
    }
    // Top to bottom: a move only ever pushes controls further down, so each
    // control is settled against those above it once.
    std::stable_sort(controls.begin(), controls.end(), [](wxWindow* a, wxWindow* b) {
        return a->GetPosition().y < b->GetPosition().y;
    });
    for (size_t i = 0; i < controls.size(); ++i) {
        const wxRect lower = controls[i]->GetRect();
        int overlap = 0;
        for (size_t j = 0; j < i; ++j) {
            const wxRect upper = controls[j]->GetRect();
            // The strict comparison leaves controls with the same top alone, even where they
            // intersect.
            if (upper.y < lower.y && upper.Intersects(lower))
                overlap = std::max(overlap, upper.GetBottom() + 1 - lower.y);
        }
        if (overlap == 0)
            continue;
        // lower is a copy made before the move, so the test uses the old top even after control i
        // itself has moved.
        for (size_t k = i; k < controls.size(); ++k) {
            const wxPoint at = controls[k]->GetPosition();
            if (at.y >= lower.y)
                controls[k]->Move(at.x, at.y + overlap);
        }
    }
    int bottom = 0;
    for (wxWindow* control : controls)
        bottom = std::max(bottom, control->GetRect().GetBottom() + 1);
    int tallest = 0;
    for (wxWindow* control : m_anchored)
        tallest = std::max(tallest, control->GetSize().y);
    // Leaves room for the tallest anchored control and a gap of 8: a bottom of 400 and a height of
    // 36 give 444.
    m_contentHeight = bottom + (tallest > 0 ? tallest + 8 : 0);
}

void LobbyPage::OnEraseBackground(wxEraseEvent& event)
{
    if (wxDC* dc = event.GetDC()) {
        PaintBackground(*dc);
    } else {
        wxClientDC client(this);
        PaintBackground(client);
    }
}

// Shows the piece of the picture that lies at the page's own position in its parent. For a picture
// of 800 by 600 and a page of 790 by 500 at (20, 50), the piece is 780 by 500 and the last 10
// columns stay black.
void LobbyPage::PaintBackground(wxDC& dc)
{
    const wxPoint place = GetPosition();
    const wxSize size = GetSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.DrawRectangle(0, 0, size.x, size.y);
    if (!m_picture || !m_picture->IsOk())
        return;
    // GetSubImage needs a rectangle inside the picture, so a page starting outside it keeps the
    // black fill.
    if (place.x < m_picture->GetWidth() && place.y < m_picture->GetHeight() && place.x >= 0 &&
        place.y >= 0) {
        const int w = std::min(m_picture->GetWidth() - place.x, size.x);
        const int h = std::min(m_picture->GetHeight() - place.y, size.y);
        if (w > 0 && h > 0)
            dc.DrawBitmap(wxBitmap(m_picture->GetSubImage(wxRect(place.x, place.y, w, h))), 0, 0,
                          false);
    }
}
