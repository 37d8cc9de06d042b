// LobbyPage: fonts, standard sizes and the painted background of a lobby page.
#include "DurodIve/lobby/LobbyPage.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/settings.h>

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
    m_standardSize = wxSize(5 * m_titleExtent.x, m_titleExtent.y);
    m_largeButtonSize = wxSize(4 * m_titleExtent.x, static_cast<int>(1.2 * m_titleExtent.y));

    Bind(wxEVT_ERASE_BACKGROUND, &LobbyPage::OnEraseBackground, this);
    Bind(wxEVT_SIZE, &LobbyPage::OnSize, this);
    Bind(wxEVT_SHOW, &LobbyPage::OnShow, this);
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

void LobbyPage::OnEraseBackground(wxEraseEvent& event)
{
    if (wxDC* dc = event.GetDC()) {
        PaintBackground(*dc);
    } else {
        wxClientDC client(this);
        PaintBackground(client);
    }
}

void LobbyPage::PaintBackground(wxDC& dc)
{
    const wxPoint place = GetPosition();
    const wxSize size = GetSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.DrawRectangle(0, 0, size.x, size.y);
    if (!m_picture || !m_picture->IsOk())
        return;
    if (place.x < m_picture->GetWidth() && place.y < m_picture->GetHeight() && place.x >= 0 &&
        place.y >= 0) {
        const int w = std::min(m_picture->GetWidth() - place.x, size.x);
        const int h = std::min(m_picture->GetHeight() - place.y, size.y);
        if (w > 0 && h > 0)
            dc.DrawBitmap(wxBitmap(m_picture->GetSubImage(wxRect(place.x, place.y, w, h))), 0, 0,
                          false);
    }
}
