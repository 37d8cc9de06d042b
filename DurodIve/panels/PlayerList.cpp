// PlayerList: the owner-drawn rows of the players panel.
#include "DurodIve/panels/PlayerList.h"

#include <algorithm>
#include <cmath>

#include <wx/colordlg.h>
#include <wx/dc.h>
#include <wx/dcclient.h>

#include "DurodIve/app/ttZipResource.h"
#include "DurodIve/panels/PlayerListHost.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/ttInitiative.h"

namespace {

const wxColour kHoverBlue(0, 0, 255);
const wxColour kLightGrey(192, 192, 192);

// Unpacks the colour with red in the lowest byte, the reverse of the packing in SendColour.
wxColour RowColour(const PlayerEntry& row)
{
    return wxColour(row.colour & 0xFF, (row.colour >> 8) & 0xFF, (row.colour >> 16) & 0xFF);
}

// Only the height is tested. Callers check the x range of each part themselves. The lower edge is
// excluded, so a point on the border of two rows belongs to one of them.
bool HoverOnRow(const wxPoint& hover, const wxRect& rect)
{
    return hover.y >= rect.y && hover.y < rect.y + rect.height;
}

// The default for m_chooseColour. The current colour is preselected and also put in the first
// custom slot, and a cancelled dialog gives no value, so that ActOnRow sends nothing.
std::optional<wxColour> ChooseWithDialog(wxWindow* parent, wxColour current)
{
    wxColourData data;
    data.SetColour(current);
    data.SetCustomColour(0, current);
    wxColourDialog dialog(parent, &data);
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return dialog.GetColourData().GetColour();
}

// The text drawn at each offset in its colour.
struct Stroke
{
    wxPoint offset;
    wxColour colour;
};

// Draws the same label once per stroke, in list order, so later strokes cover earlier ones.
// Outline and shadow colours must come first and the face colour last. The text colour stays at
// that of the last stroke.
void DrawLabelStrokes(wxDC& dc, const wxString& text, const wxRect& rect, int align,
                      std::initializer_list<Stroke> strokes)
{
    for (const Stroke& s : strokes) {
        dc.SetTextForeground(s.colour);
        wxRect moved = rect;
        moved.Offset(s.offset);
        dc.DrawLabel(text, moved, align);
    }
}

}  // namespace

float PlayerInitiativeKey(const wxString& value, std::optional<int32_t> secondary)
{
    return ttInitiativeKey(value.utf8_str(), secondary);
}

// Maps a signal of 1 to 255 onto levels 1 to 6, and anything not positive to 0. Signal 1 gives
// 1.02, cut to 1, and 128 gives 4.01, cut to 4. Signal 255 gives 7, which the cap brings back to
// 6, the highest level with an icon.
int32_t PlayerVoiceLevel(int signal)
{
    if (signal <= 0)
        return 0;
    const int level = int(float(signal) / 255.0f * 6.0f + 1.0f);
    return level > 6 ? 6 : level;
}

// The order of the tests matters. With a row height of 40 and a width of 300, x 30 is the swatch,
// 60 the token, 100 the names and 270 the voice icon. For a member without audio, 270 falls
// through to the names. In a very narrow list the voice part wins over names and token.
PlayerRowPart PlayerRowPartAt(int x, int rowHeight, int clientWidth, bool hasAudio)
{
    if (x <= rowHeight)
        return PlayerRowPart::Swatch;
    if (x >= clientWidth - rowHeight && hasAudio)
        return PlayerRowPart::Voice;
    if (x > 2 * rowHeight)
        return PlayerRowPart::Names;
    return PlayerRowPart::Token;
}

PlayerList::PlayerList(wxWindow* parent, wxWindowID id, PlayerListHost& host, PlayerRows& rows,
                       ttZipResource* archive)
    : wxVListBox(parent, id, wxDefaultPosition, wxDefaultSize, 0, "wxVListBox"),
      m_look(GetClassDefaultAttributes(GetWindowVariant())),
      m_host(host),
      m_rows(rows),
      m_chooseColour(ChooseWithDialog),
      m_timer(this)
{
    {
        wxClientDC dc(this);
        dc.SetFont(GetFont());
        // The sample has a tall letter and a descender, so its height covers a full line. A row
        // holds two such lines, character name above and player name below, plus 2 pixels. The
        // inner block ends the client DC before the rest of the setup.
        m_rowHeight = 2 * dc.GetTextExtent("H^y").GetHeight() + 2;
    }
    // Scaling an image needs a positive size, so a very small font still yields an edge of 1.
    const int edge = std::max(1, m_rowHeight - 10);
    const char* const kinds[] = {"microphone", "speaker"};
    for (int k = 0; k < 2; ++k) {
        for (int i = 0; i < 9; ++i) {
            // Each kind takes nine places: 0 muted, 1 unavailable, and 2 to 8 for the voice levels
            // 0 to 6. Microphones fill places 0 to 8 and speakers 9 to 17. VoiceIcon computes its
            // index from the same layout.
            const wxString state = i == 0   ? wxString("muted")
                                   : i == 1 ? wxString("unavailable")
                                            : wxString::Format("%d", i - 2);
            const wxString name = wxString::Format("%s - %s.png", kinds[k], state);
            wxImage image = archive ? archive->GetImage(name, wxBITMAP_TYPE_PNG) : wxImage();
            // A missing picture becomes a blank square of the same size, so each place holds a
            // valid bitmap and drawing needs no check.
            if (!image.IsOk())
                image = wxImage(edge, edge);
            m_icons[size_t(k * 9 + i)] = wxBitmap(image.Scale(edge, edge, wxIMAGE_QUALITY_NORMAL));
        }
    }
    for (wxBrush& dot : m_dots)
        dot = wxBrush(*wxBLACK);
    SetItemCount(0);
    Bind(wxEVT_LISTBOX_DCLICK, &PlayerList::OnDoubleClick, this);
    Bind(wxEVT_MOTION, &PlayerList::OnMouseMove, this);
    Bind(wxEVT_LEAVE_WINDOW, &PlayerList::OnMouseLeave, this);
    // Bound by the timer's own id, so ticks of another timer on this window would not reach
    // OnTimer.
    Bind(wxEVT_TIMER, &PlayerList::OnTimer, this, m_timer.GetId());
    Bind(wxEVT_SYS_COLOUR_CHANGED, &PlayerList::OnSysColourChanged, this);
    m_timer.Start(kTickMs);
}

PlayerList::~PlayerList()
{
    m_timer.Stop();
}

std::array<int, 3> PlayerList::GetDotShades() const
{
    return {m_dots[0].GetColour().Red(), m_dots[1].GetColour().Red(), m_dots[2].GetColour().Red()};
}

void PlayerList::OnSysColourChanged(wxSysColourChangedEvent& event)
{
    event.Skip();
    m_look = GetClassDefaultAttributes(GetWindowVariant());
    RefreshAll();
}

void PlayerList::OnTimer(wxTimerEvent&)
{
    Tick();
}

// One step of the animation: moves the dot shades on, reads the voice levels unless the host has
// no audio, and repaints the whole list so that both show.
void PlayerList::Tick()
{
    const uint32_t n = ++m_ticks;
    // The shades run through 0 to 7 and wrap, each dot one step ahead of the one to its right.
    // Tick 1 gives 3, 2, 1, that is grey 96, 64, 32, and tick 6 gives 0, 7, 6. The highest grey is
    // 224, which fits a byte.
    const uint32_t shades[3] = {(n + 2) % 8, (n + 1) % 8, n % 8};
    for (int i = 0; i < 3; ++i) {
        const unsigned char g = static_cast<unsigned char>(shades[i] * 32);
        m_dots[i].SetColour(wxColour(g, g, g));
    }
    if (!m_host.NoAudio())
        ReadVoiceLevels();
    RefreshAll();
}

void PlayerList::ReadVoiceLevels()
{
    // The rows are copied first: the voice engine is never asked while the
    // panel's rows are locked.
    std::vector<std::pair<TTID, int32_t>> levels;
    const TTID& own = m_host.GetPlayerId();
    for (const PlayerEntry& row : m_rows.CopyRows()) {
        std::optional<int> signal;
        // The own row is asked for as input, with the flag true and slot 0. Other members are
        // asked by their conference slot. A member without a call, or one for whom the host gives
        // no signal, gets level 0 and so does not keep an old one.
        if (row.playerId == own)
            signal = m_host.VoiceSignalLevel(0, true);
        else if (row.conferenceSlot != -1)
            signal = m_host.VoiceSignalLevel(row.conferenceSlot, false);
        levels.emplace_back(row.playerId, signal ? PlayerVoiceLevel(*signal) : 0);
    }
    // Levels go back with player ids, not row numbers, since the list may have changed after the
    // copy was taken.
    m_rows.SetVoiceLevels(levels);
}

// Takes a fresh copy of the rows on each call. The item count and the rows can differ for a
// moment, so a number past the end gives no value, and the drawing and click code then does
// nothing.
std::optional<PlayerEntry> PlayerList::RowAt(size_t n) const
{
    const std::vector<PlayerEntry> rows = m_rows.CopyRows();
    if (n >= rows.size())
        return std::nullopt;
    return rows[n];
}

wxCoord PlayerList::OnMeasureItem(size_t) const
{
    return m_rowHeight;
}

void PlayerList::OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const
{
    if (const std::optional<PlayerEntry> row = RowAt(n))
        DrawRowBackground(dc, rect, *row);
}

void PlayerList::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const
{
    if (const std::optional<PlayerEntry> row = RowAt(n))
        DrawRow(dc, rect, *row);
}

void PlayerList::DrawRowBackground(wxDC& dc, const wxRect& rect, const PlayerEntry& row) const
{
    const int x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    dc.SetPen(*wxTRANSPARENT_PEN);
    // Only the member whose turn it is gets a coloured row. All others are plain white.
    if (!row.currentTurn) {
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawRectangle(rect);
        return;
    }
    const wxColour colour = RowColour(row);
    dc.SetBrush(wxBrush(colour));
    dc.DrawRectangle(rect);
    // The lighter top and left edges with the darker bottom and right ones make the row look
    // raised. The far edges lie at x + w - 1 and y + h - 1, the last pixels inside the row.
    dc.SetPen(wxPen(colour.ChangeLightness(133)));
    dc.DrawLine(x, y, x + w - 1, y);
    dc.DrawLine(x, y, x, y + h - 1);
    dc.SetPen(wxPen(colour.ChangeLightness(66)));
    dc.DrawLine(x + w - 1, y + h - 1, x + w - 1, y);
    dc.DrawLine(x + w - 1, y + h - 1, x, y + h - 1);
}

// Paints the row from left to right: swatch, token and names, with the voice icon last because it
// lies over the right end of the names area. The hover frame goes around the part under the mouse.
void PlayerList::DrawRow(wxDC& dc, const wxRect& rect, const PlayerEntry& row) const
{
    const int H = m_rowHeight;
    const int x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    const bool hovered = HoverOnRow(m_hover, rect);
    const wxPen dotted(kHoverBlue, 1, wxPENSTYLE_DOT);

    // The swatch and the initiative.
    const wxRect swatch(x, y, H, h - 1);
    dc.SetBrush(wxBrush(RowColour(row)));
    dc.SetPen(hovered && m_hover.x >= 0 && m_hover.x <= H ? dotted : *wxBLACK_PEN);
    dc.DrawRectangle(swatch);
    DrawInitiative(dc, swatch, row);

    // The token picture.
    const wxRect token(x + H, y, H, h - 1);
    TTID imageId;
    // The image of the token itself is preferred. The one stored in the member's row is used when
    // there is no token or the host does not find it.
    if (row.tokenId.IsEmpty() || !m_host.FindTokenImageId(row.tokenId, imageId))
        imageId = row.tokenImageId;
    if (!imageId.IsEmpty()) {
        wxPoint offset;
        if (const wxBitmap* picture = m_host.GetTokenImage(imageId, 255, wxSize(H, H), offset))
            if (picture->IsOk())
                dc.DrawBitmap(*picture, x + H + offset.x, y + offset.y, true);
    }
    // Without this the frames below would be filled with the swatch's brush. The token frame would
    // then cover the picture just drawn, and the names frame the row's background.
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    if (hovered && m_hover.x >= H && m_hover.x < 2 * H) {
        dc.SetPen(dotted);
        dc.DrawRectangle(token);
    }

    // The names.
    const wxRect names(x + 2 * H, y + 2, w - 2 * H, h - 5);
    if (hovered && m_hover.x >= 2 * H) {
        dc.SetPen(dotted);
        dc.DrawRectangle(names);
    }
    DrawNames(dc, names, row);

    // The voice icon.
    const wxRect voice(w - H, y + 2, H, h - 5);
    // The level is used as an index in VoiceIcon, so a value outside 0 to 6 draws no icon at all.
    if (row.voiceLevel >= 0 && row.voiceLevel <= 6) {
        bool masked = false;
        const wxBitmap& icon = VoiceIcon(row, masked);
        wxDCClipper clip(dc, voice);
        dc.DrawBitmap(icon, voice.x, voice.y, masked);
    }
}

// The own row uses the microphone pictures, other rows the speaker ones. Lack of audio is tested
// before mute, so a muted member without audio shows as unavailable. For another member at level 3
// the index is 9 + 2 + 3 = 14. Only the muted and unavailable pictures are drawn with their mask.
const wxBitmap& PlayerList::VoiceIcon(const PlayerEntry& row, bool& masked) const
{
    const size_t base = row.playerId == m_host.GetPlayerId() ? 0 : 9;
    masked = true;
    if (!row.hasAudio)
        return m_icons[base + 1];
    if (row.mutedAudio)
        return m_icons[base];
    masked = false;
    return m_icons[base + 2 + size_t(row.voiceLevel)];
}

void PlayerList::DrawInitiative(wxDC& dc, const wxRect& square, const PlayerEntry& row) const
{
    const wxFont font = GetFont();
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    if (row.initiativeKey != 0) {
        const double key = row.initiativeKey;
        double whole = 0;
        // The whole part is the initiative shown large, and the fraction holds the secondary value
        // in ten-thousandths. A key of 15.0012 is drawn as "15" with "(12)" below it.
        const double fraction = std::modf(key, &whole);
        wxFont big = font.Bold();
        big.Scale(1.2f);
        big.Scale(1.2f);
        dc.SetFont(big);
        // With a secondary value the large number moves to the top, leaving the lower right corner
        // for the small one.
        const int align =
            fraction != 0 ? (wxALIGN_CENTER_HORIZONTAL | wxALIGN_TOP) : wxALIGN_CENTER;
        DrawLabelStrokes(dc, wxString::Format("%2d", int(whole)), square, align,
                         {{{-1, -1}, kLightGrey},
                          {{1, 2}, wxColour(96, 96, 104)},
                          {{2, 1}, wxColour(96, 96, 104)},
                          {{1, 1}, *wxBLACK},
                          {{0, 0}, *wxWHITE}});
        if (fraction != 0) {
            wxFont small = font;
            small.Scale(1.0f / 1.2f);
            dc.SetFont(small);
            // Rounding is needed because the float key seldom holds the fraction exactly. Cutting
            // it off could show 11 instead of 12.
            DrawLabelStrokes(dc, wxString::Format("(%d)", int(std::lround(fraction * 10000))),
                             square, wxALIGN_RIGHT | wxALIGN_BOTTOM,
                             {{{-1, 0}, kLightGrey}, {{1, 1}, *wxBLACK}, {{0, 0}, *wxWHITE}});
        }
        dc.SetFont(font);
        return;
    }
    // A member without initiative shows the moving dots only while the game's phase value is 1.
    // Otherwise the swatch stays bare.
    if (m_host.DataDictGetInt(TTID_GAME, "initiative_phase", 0) != 1)
        return;
    const int c = square.x + square.width / 2 - 1;
    const int m = square.y + (square.height) / 2;
    // Three dots 6 pixels wide with 1 pixel between them span c - 10 to c + 10, so the group is
    // centred on c.
    const int lefts[3] = {c - 10, c - 3, c + 4};
    dc.SetPen(*wxWHITE_PEN);
    for (int i = 0; i < 3; ++i) {
        dc.SetBrush(m_dots[i]);
        dc.DrawEllipse(lefts[i], m - 3, 6, 6);
    }
}

void PlayerList::DrawNames(wxDC& dc, const wxRect& area, const PlayerEntry& row) const
{
    wxDCClipper clip(dc, area);
    const wxFont font = GetFont();
    const wxFont bold = font.Bold();
    const bool turn = row.currentTurn;
    wxColour text = *wxBLACK;
    // An inactive member is white on the turn's coloured row, else blue for a non-player character
    // and grey for a player. Active members are black in every case.
    if (!row.active)
        text = turn ? *wxWHITE : row.npc ? kHoverBlue : kLightGrey;
    wxFont playerFont = font;
    // Struck out only for absent players. Non-player characters never connect as such, so being
    // inactive says nothing about them.
    if (!row.active && !turn && !row.npc)
        playerFont.SetStrikethrough(true);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const int bottom = wxALIGN_CENTER_HORIZONTAL | wxALIGN_BOTTOM;
    const int top = wxALIGN_CENTER_HORIZONTAL | wxALIGN_TOP;
    if (turn) {
        // The halo contrasts with the text: lightened around the black of an active member,
        // darkened around the white of an inactive one. It is drawn at the four diagonal offsets
        // before the names, which then cover its middle.
        const wxColour halo =
            row.active ? RowColour(row).ChangeLightness(150) : RowColour(row).ChangeLightness(50);
        const std::initializer_list<Stroke> around = {
            {{-1, -1}, halo}, {{-1, 1}, halo}, {{1, -1}, halo}, {{1, 1}, halo}};
        dc.SetFont(playerFont);
        DrawLabelStrokes(dc, row.playerName, area, bottom, around);
        dc.SetFont(bold);
        DrawLabelStrokes(dc, row.characterName, area, top, around);
    }
    dc.SetTextForeground(text);
    dc.SetFont(playerFont);
    dc.DrawLabel(row.playerName, area, bottom);
    dc.SetFont(bold);
    dc.DrawLabel(row.characterName, area, top);
    dc.SetFont(font);
}

// Keeps the point for the hover frames and for a later double click, then tells the host which
// token and colour lie under the mouse. Below the last row the host gets an empty id and white,
// which clears the earlier hover.
void PlayerList::HoverAt(const wxPoint& point)
{
    m_hover = point;
    RefreshAll();
    const int n = VirtualHitTest(point.y);
    const std::optional<PlayerEntry> row = n == wxNOT_FOUND ? std::nullopt : RowAt(size_t(n));
    if (row)
        m_host.SetHover(row->tokenId, RowColour(*row));
    else
        m_host.SetHover(TTID(), *wxWHITE);
}

void PlayerList::OnMouseMove(wxMouseEvent& event)
{
    event.Skip();
    HoverAt(event.GetPosition());
}

void PlayerList::OnMouseLeave(wxMouseEvent& event)
{
    event.Skip();
    // A point outside the rows, so no part is framed on the next paint.
    m_hover = wxPoint(-1, -1);
    m_host.SetHover(TTID(), *wxWHITE);
    RefreshAll();
}

void PlayerList::OnDoubleClick(wxCommandEvent& event)
{
    // The command event carries the row but no mouse position, so the x of the last mouse move
    // decides which part was hit.
    if (event.GetInt() >= 0)
        ActOnRow(size_t(event.GetInt()), m_hover.x);
}

// Colour and token picture may be changed only for members the local player controls, and that is
// checked before a dialog opens. A cancelled choice sends nothing. The row itself is not altered
// here. The change goes out through the host.
void PlayerList::ActOnRow(size_t n, int x)
{
    const std::optional<PlayerEntry> row = RowAt(n);
    if (!row)
        return;
    switch (PlayerRowPartAt(x, m_rowHeight, GetClientSize().GetWidth(), row->hasAudio)) {
        case PlayerRowPart::Swatch:
            if (m_host.CanControl(row->playerId))
                if (const std::optional<wxColour> colour = m_chooseColour(this, RowColour(*row)))
                    SendColour(*row, *colour);
            return;
        case PlayerRowPart::Voice:
            m_host.MuteAudio(!row->mutedAudio);
            return;
        case PlayerRowPart::Names:
            RefreshAll();
            if (!row->tokenId.IsEmpty())
                m_host.CentreOnToken(row->tokenId);
            return;
        case PlayerRowPart::Token:
            if (m_host.CanControl(row->playerId))
                if (const std::optional<TTID> image = m_host.ChooseTokenPicture(this))
                    SendTokenPicture(*row, *image);
            return;
    }
}

void PlayerList::SendColour(const PlayerEntry& row, const wxColour& colour)
{
    NetMsg message;
    message.addString("PLAYER_ID", row.playerId.str());
    // Red is in the lowest byte, as RowColour expects. Colour (255, 128, 0) is sent as 255 + 32768
    // = 33023.
    message.addU32("COLOUR", uint32_t(colour.Red()) + uint32_t(colour.Green()) * 256u +
                                 uint32_t(colour.Blue()) * 65536u);
    m_host.SendMemberUpdate(message);
}

void PlayerList::SendTokenPicture(const PlayerEntry& row, const TTID& imageId)
{
    NetMsg message;
    message.addString("PLAYER_ID", row.playerId.str());
    // TOKEN_ID is left out for a member without a token, so the message then names only the player
    // and the new image.
    if (!row.tokenId.IsEmpty())
        message.addString("TOKEN_ID", row.tokenId.str());
    message.addString("TOKEN_IMAGE_ID", imageId.str());
    // The host adds the image's description to the same message, so this must come before the
    // message is sent.
    m_host.AddResourceDescription(message, imageId);
    m_host.SendMemberUpdate(message);
}
