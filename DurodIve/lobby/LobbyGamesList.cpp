// LobbyGamesList: the owner-drawn games list of the join page.
#include "DurodIve/lobby/LobbyGamesList.h"

#include <algorithm>

#include <wx/dc.h>
#include <wx/dcclient.h>
#include <wx/textwrapper.h>

#include "DurodIve/lobby/LobbyValidation.h"
#include "TtGameLib/ttText.h"

namespace {

// Must equal kBox in LobbyGameInfo::SetIcon, since smallIconOffset is worked out for a box of that
// size.
constexpr int kIconBox = 64;

// The text wrapped to width, lines joined by newlines.
class JoinedWrapper : public wxTextWrapper
{
  public:
    // The base class breaks the text and hands over each piece through the two overrides below,
    // which collect it in m_text. Clearing it first lets one wrapper serve several texts.
    wxString Wrap(wxWindow* window, const wxString& text, int width)
    {
        m_text.clear();
        wxTextWrapper::Wrap(window, text, width);
        return m_text;
    }

  protected:
    void OnOutputLine(const wxString& line) override { m_text += line; }
    void OnNewLine() override { m_text += '\n'; }

  private:
    wxString m_text;
};

}  // namespace

LobbyGamesList::LobbyGamesList(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                               const wxSize& size, long style, const wxString& name)
    : LobbyRowList(parent, id, pos, size, style, name)
{
}

// With a description 45 high and a bold label height of 20, the row is 45 + 60 + 10 = 115. A
// description of 200 would give 270 and is held at 150; OnDrawItem clips the rest.
int LobbyGamesList::MeasureRow(const LobbyGameInfo& game) const
{
    const int width = GetClientSize().x;
    wxClientDC dc(const_cast<LobbyGamesList*>(this));
    dc.SetFont(GetFont());
    JoinedWrapper wrapper;
    const wxString wrapped =
        wrapper.Wrap(const_cast<LobbyGamesList*>(this), game.description, width - 2 * kIconColumn);
    // An empty text is still one line high.
    const int described = dc.GetMultiLineTextExtent(wrapped.empty() ? " " : wrapped).y;
    wxFont bold = GetFont();
    bold.MakeBold();
    dc.SetFont(bold);
    const int labelHeight = dc.GetTextExtent(game.label.empty() ? " " : game.label).y;
    const int height = described + 3 * labelHeight + labelHeight / 2;
    return std::clamp(height, kIconColumn, 2 * kIconColumn);
}

// Appending may move the records in memory, so a pointer from GetGame or GetSelectedGame must not
// be kept across this call or Clear.
void LobbyGamesList::AddGame(const LobbyGameInfo& game)
{
    m_games.push_back(game);
    if (m_games.back().rowHeight == -1)
        m_games.back().rowHeight = MeasureRow(game);
    SetItemCount(m_games.size());
    Refresh();
}

void LobbyGamesList::Clear()
{
    m_games.clear();
    SetItemCount(0);
    Refresh();
}

const LobbyGameInfo* LobbyGamesList::GetGame(size_t n) const
{
    return n < m_games.size() ? &m_games[n] : nullptr;
}

const LobbyGameInfo* LobbyGamesList::GetSelectedGame() const
{
    const int selected = GetSelection();
    return selected == wxNOT_FOUND ? nullptr : GetGame(static_cast<size_t>(selected));
}

wxString LobbyGamesList::RoleText(char statusCode)
{
    switch (statusCode) {
        case 'I':
            return "Invited";
        case 'P':
            return "Player";
        case 'R':
            return "Referee";
        default:
            return "Unknown";
    }
}

// The precision cuts the id to five characters and the minus sign pads on the right: label "Keep"
// with an id starting "ABCDEFG" gives "Keep/ABCDE".
wxString LobbyGamesList::TitleText(const LobbyGameInfo& game)
{
    return game.label + wxString::Format("/%-5.5s", ttFromUtf8(game.gameId.ToText()));
}

void LobbyGamesList::DrawRoleBadge(wxDC& dc, const wxRect& badge, char statusCode)
{
    dc.SetPen(*wxBLACK_PEN);
    switch (statusCode) {
        case 'I':
            dc.SetBrush(*wxBLUE_BRUSH);
            dc.SetTextForeground(*wxWHITE);
            break;
        case 'P':
            dc.SetBrush(*wxGREEN_BRUSH);
            dc.SetTextForeground(*wxBLACK);
            break;
        case 'R':
            dc.SetBrush(*wxRED_BRUSH);
            dc.SetTextForeground(*wxWHITE);
            break;
        default:
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.SetTextForeground(*wxBLACK);
            break;
    }
    dc.DrawRectangle(badge);
    dc.DrawLabel(RoleText(statusCode), badge, wxALIGN_CENTRE);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetTextForeground(*wxBLACK);
}

wxCoord LobbyGamesList::OnMeasureItem(size_t n) const
{
    const LobbyGameInfo* game = GetGame(n);
    return game ? game->rowHeight : kIconColumn;
}

void LobbyGamesList::ClipToPart(wxDC& dc, const wxRect& rect)
{
    // A new clipping region is intersected with the current one, so the old region has to go
    // before the next part is set.
    dc.DestroyClippingRegion();
    dc.SetClippingRegion(rect.x, rect.y, std::max(rect.width, 0), std::max(rect.height, 0));
}

void LobbyGamesList::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const
{
    const LobbyGameInfo* game = GetGame(n);
    if (!game)
        return;
    const wxString title = TitleText(*game);
    // The box is centred in the icon column and in the row. In a row 115 high it starts at (5,
    // 25), and an icon of 64 by 32 is drawn at (5, 41).
    if (game->smallIcon.IsOk())
        dc.DrawBitmap(wxBitmap(game->smallIcon),
                      rect.x + (kIconColumn - kIconBox) / 2 + game->smallIconOffset.x,
                      rect.y + (rect.height - kIconBox) / 2 + game->smallIconOffset.y, true);

    wxRect text(rect.x + kIconColumn, rect.y + 2, rect.width - rect.x - kIconColumn,
                rect.height - 5);
    // Clips before the text is inset by 10 pixels a side, which leaves room for the outline of the
    // title.
    ClipToPart(dc, text);
    text.x += 10;
    text.width -= 20;
    wxFont bold = GetFont();
    bold.MakeBold();
    dc.SetFont(bold);
    // Four white copies, each shifted by one pixel diagonally, form an outline. They must come
    // before the coloured title, which is drawn on top.
    if (static_cast<int>(n) == GetSelection()) {
        dc.SetTextForeground(*wxWHITE);
        for (const wxPoint& d : {wxPoint(-1, -1), wxPoint(-1, 1), wxPoint(1, -1), wxPoint(1, 1)})
            dc.DrawLabel(title, wxRect(text.x + d.x, text.y + d.y, text.width, text.height),
                         wxALIGN_CENTRE_HORIZONTAL | wxALIGN_TOP);
    }
    dc.SetTextForeground(game->statusCode == 'R'   ? *wxRED
                         : game->statusCode == 'I' ? *wxGREEN
                                                   : *wxBLACK);
    dc.DrawLabel(title, text, wxALIGN_CENTRE_HORIZONTAL | wxALIGN_TOP);

    dc.SetFont(GetFont());
    // Measured in the normal font, which the lines below the title use. The title contains at
    // least the "/", so the text is not empty.
    const int line = dc.GetTextExtent(title).y;
    text.y += line;
    text.height -= line;
    ClipToPart(dc, text);

    // Three items share this line: the badge at the left, six line heights wide (90 by 15 for a
    // line of 15), the rule system in the middle and the last session at the right.
    const wxRect badge(text.x, text.y, 6 * line, line);
    // Also resets the text colour to black, without which the texts below would keep the title's
    // red or green.
    DrawRoleBadge(dc, badge, game->statusCode);
    dc.DrawLabel("Last Played: " + RelativeTimeText(game->lastSession), text,
                 wxALIGN_RIGHT | wxALIGN_TOP);
    if (m_ruleSystems) {
        // A game whose rule system is not in the table just has no label in the middle.
        const auto system = m_ruleSystems->find(game->ruleSystemId);
        if (system != m_ruleSystems->end())
            dc.DrawLabel(system->second.label, text, wxALIGN_CENTRE_HORIZONTAL | wxALIGN_TOP);
    }

    text.y += line + line / 2;
    text.height -= line + line / 2;
    ClipToPart(dc, text);
    JoinedWrapper wrapper;
    // Wrapped at the width of now, while the row's height dates from AddGame. If the list has
    // become narrower, the surplus lines are clipped.
    dc.DrawText(wrapper.Wrap(const_cast<LobbyGamesList*>(this), game->description, text.width),
                text.x, text.y);
    dc.DestroyClippingRegion();
}
