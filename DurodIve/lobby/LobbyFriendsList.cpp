// LobbyFriendsList: the owner-drawn friends list of the friends page.
#include "DurodIve/lobby/LobbyFriendsList.h"

#include <algorithm>

#include <wx/dc.h>
#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/renderer.h>

#include "DurodIve/lobby/LobbyGamesList.h"
#include "DurodIve/lobby/LobbyValidation.h"

namespace {

// This is 24 pixels a side. A row is at least kIconColumn (48) high, so the button and its 3 pixel
// margin fit into any measured row.
constexpr int kMenuButton = LobbyFriendsList::kIconColumn / 2;

// Takes the whole array rather than stopping at a zero byte, so two ids share a key only when all
// their bytes match. The map's ordering of these keys is also the order of the rows.
std::string KeyOf(const TTID& id)
{
    return std::string(id.text, sizeof id.text);
}

}  // namespace

LobbyFriendsList::LobbyFriendsList(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                   const wxSize& size, long style, const wxString& name)
    : LobbyRowList(parent, id, pos, size, style, name)
{
    Bind(wxEVT_LEFT_UP, &LobbyFriendsList::OnLeftUp, this);
    Bind(wxEVT_LEFT_DOWN, &LobbyFriendsList::OnLeftDown, this);
    Bind(wxEVT_RIGHT_DOWN, &LobbyFriendsList::OnRightDown, this);
}

// With a bold name height of 16, status 'F' gives 64 + 8 = 72. Any other status gives 32 + 8 = 40,
// which is raised to 48.
int LobbyFriendsList::MeasureFriend(const LobbyFriendInfo& info) const
{
    wxClientDC dc(const_cast<LobbyFriendsList*>(this));
    wxFont bold = GetFont();
    bold.MakeBold();
    dc.SetFont(bold);
    // A blank stands in for an empty name, so the height of the font is measured all the same.
    const int h = dc.GetTextExtent(info.playerName.empty() ? " " : info.playerName).y;
    const int height = info.status == 'F' ? h * 4 + h / 2 : h * 2 + h / 2;
    return std::max(height, kIconColumn);
}

// Must follow every insertion into or erasure from m_friends. The pointers lead into the map's
// nodes, which stay in place while other entries come and go, so only an erased entry leaves a
// dangling pointer behind.
void LobbyFriendsList::Rebuild()
{
    m_order.clear();
    for (const auto& entry : m_friends)
        m_order.push_back(&entry.second);
}

void LobbyFriendsList::AddFriend(const LobbyFriendInfo& info)
{
    LobbyFriendInfo copy = info;
    if (copy.rowHeight == -1)
        copy.rowHeight = MeasureFriend(copy);
    // emplace does nothing when the key exists, which is how a listed id keeps its record.
    m_friends.emplace(KeyOf(copy.friendId), copy);
    Rebuild();
    SetItemCount(m_order.size());
    Refresh();
}

void LobbyFriendsList::UpdateFriend(const LobbyFriendInfo& info)
{
    const auto found = m_friends.find(KeyOf(info.friendId));
    if (found == m_friends.end())
        return;
    found->second = info;
    // A height brought along by the caller is ignored here, unlike in AddFriend: a change of
    // status to or from 'F' switches the formula.
    found->second.rowHeight = MeasureFriend(info);
    Rebuild();
    // Heights may have changed.
    RefreshAll();
}

void LobbyFriendsList::RemoveFriend(const TTID& friendId)
{
    if (m_friends.erase(KeyOf(friendId)) == 0)
        return;
    // Until this has run, m_order still points at the erased record, so no row may be read or
    // painted before it.
    Rebuild();
    SetItemCount(m_order.size());
    Refresh();
}

// The lower bound also catches wxNOT_FOUND (-1), so GetSelectedFriend gives null when nothing is
// selected. The pointer holds until that friend is removed; UpdateFriend changes the record behind
// it.
const LobbyFriendInfo* LobbyFriendsList::GetFriend(int row) const
{
    return row >= 0 && static_cast<size_t>(row) < m_order.size() ? m_order[row] : nullptr;
}

void LobbyFriendsList::SetCurrentGame(const LobbyGameInfo& game)
{
    m_currentGame = game;
    Refresh();
}

// A row at (0, 100) of 300 by 72 gives a button at (273, 145) of 24 by 24. Painting and the click
// test both take the place from here, so they agree.
wxRect LobbyFriendsList::MenuButtonRect(const wxRect& row)
{
    return wxRect(row.x + row.width - kMenuButton - 3, row.y + row.height - kMenuButton - 3,
                  kMenuButton, kMenuButton);
}

wxCoord LobbyFriendsList::OnMeasureItem(size_t n) const
{
    const LobbyFriendInfo* info = GetFriend(static_cast<int>(n));
    return info ? info->rowHeight : kIconColumn;
}

void LobbyFriendsList::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const
{
    const LobbyFriendInfo* info = GetFriend(static_cast<int>(n));
    if (!info)
        return;
    dc.SetFont(GetFont());
    const int L = dc.GetTextExtent("Hy").y;
    wxRect text(rect.x + kIconColumn, rect.y + 2, rect.width - rect.x - kIconColumn,
                rect.height - 5);
    text.x += 10;
    text.width -= 20;
    // Moves the top edge down while the bottom edge stays, then clips anew, so lines that do not
    // fit are cut off at the row's end.
    const auto down = [&](int by) {
        text.y += by;
        text.height -= by;
        LobbyGamesList::ClipToPart(dc, text);
    };
    down(0);
    dc.SetTextForeground(*wxBLACK);
    dc.DrawText(info->TitleText(), text.x, text.y);
    if (info->status == 'F') {
        if (!info->playerName.empty()) {
            down(L);
            dc.DrawText(info->playerName, text.x, text.y);
        }
        down(L);
        dc.DrawText(info->location, text.x, text.y);
        const LobbyFriendGame* game =
            m_currentGame.valid ? info->FindGame(m_currentGame.gameId) : nullptr;
        if (game) {
            // The right quarter of the location line, painted over the end of a long location.
            // DrawRoleBadge leaves the text black, which the online line below relies on.
            const wxRect badge(text.x + 3 * text.width / 4, text.y, text.width / 4, L);
            LobbyGamesList::DrawRoleBadge(dc, badge, game->statusCode);
        }
        down(L);
        dc.DrawText(info->online ? wxString("Online Now!")
                                 : "Last Online: " + RelativeTimeText(info->lastPing),
                    text.x, text.y);
    } else {
        down(L);
        wxFont italic = GetFont();
        italic.MakeItalic();
        dc.SetFont(italic);
        dc.DrawText(wxString::Format("%s (%s)", LobbyFriendInfo::StatusText(info->status),
                                     RelativeTimeText(info->linkDate)),
                    text.x, text.y);
        dc.SetFont(GetFont());
    }
    // The button lies outside the text part's limits and would be cut by its clipping.
    dc.DestroyClippingRegion();
    if (!m_menu)
        return;
    const wxRect button = MenuButtonRect(rect);
    const bool selected = static_cast<int>(n) == GetSelection();
    wxWindow* self = const_cast<LobbyFriendsList*>(this);
    // While the menu is open only the selected row shows its button, pressed; otherwise only the
    // row whose button area holds the pointer does.
    if (m_menuShown && selected)
        wxRendererNative::Get().DrawPushButton(self, dc, button,
                                               wxCONTROL_PRESSED | wxCONTROL_CURRENT);
    else if (!m_menuShown && button.Contains(m_pointer))
        wxRendererNative::Get().DrawPushButton(self, dc, button, 0);
    else
        return;
    wxRendererNative::Get().DrawDropArrow(self, dc, button, 0);
}

int LobbyFriendsList::SelectAt(const wxPoint& at)
{
    const int row = VirtualHitTest(at.y);
    if (row == wxNOT_FOUND || !GetFriend(row))
        return -1;
    SetSelection(row);
    // SetSelection by itself sends no event, so listeners learn of the choice through this one.
    QueueListEvent(wxEVT_LIST_ITEM_SELECTED, row);
    Refresh();
    // Paints now instead of at the next turn of the event loop, so the new selection is visible
    // before a caller opens the menu.
    Update();
    return row;
}

// PopupMenu returns only when the menu has closed, so the flag is set for just that time. Callers
// check beforehand that m_menu is not null.
void LobbyFriendsList::PopUpMenu(const wxPoint& at)
{
    m_menuShown = true;
    Refresh();
    PopupMenu(m_menu, at);
    m_menuShown = false;
    Refresh();
}

void LobbyFriendsList::OnLeftDown(wxMouseEvent& event)
{
    const wxPoint at = event.GetPosition();
    const int row = SelectAt(at);
    if (row >= 0 && m_menu && MenuButtonRect(GetItemRect(static_cast<size_t>(row))).Contains(at))
        PopUpMenu(at);
    event.Skip();
}

void LobbyFriendsList::OnRightDown(wxMouseEvent& event)
{
    const wxPoint at = event.GetPosition();
    if (SelectAt(at) >= 0 && m_menu)
        PopUpMenu(at);
}

void LobbyFriendsList::OnLeftUp(wxMouseEvent& event)
{
    Refresh();
    event.Skip();
}

void LobbyFriendsList::OnMouseMove(wxMouseEvent& event)
{
    // OnDrawItem compares this with each button's rectangle, so a move needs a repaint to show or
    // hide a button.
    m_pointer = event.GetPosition();
    if (m_pointer != wxPoint(-1, -1))
        Refresh();
    event.Skip();
}

void LobbyFriendsList::OnMouseLeave(wxMouseEvent& event)
{
    m_pointer = wxPoint(-1, -1);
    Refresh();
    event.Skip();
}
