// PlayerList: the owner-drawn list of the players panel, one row per member
// of the game: the colour swatch with the initiative score (or three waiting
// dots while everyone rolls), the token picture, the character and player
// names, and the microphone or speaker icon with the member's voice level.
// The row whose turn it is is painted in the member's colour. A 125 ms tick
// moves the dots and reads the voice levels. Double clicks change the
// member's colour, mute the microphone, find the member's token or choose its
// picture. The rows themselves belong to the players panel; the list draws
// them through the panel's copy. GUI thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <wx/brush.h>
#include <wx/colour.h>
#include <wx/timer.h>
#include <wx/vlbox.h>

#include "DurodIve/panels/PlayerEntry.h"

class PlayerListHost;
class ttZipResource;

// The rows the list shows, kept by the players panel: a copy in display
// order, and the voice levels the tick read, by player id.
class PlayerRows
{
  public:
    virtual ~PlayerRows() = default;
    virtual std::vector<PlayerEntry> CopyRows() = 0;
    virtual void SetVoiceLevels(const std::vector<std::pair<TTID, int32_t>>& levels) = 0;
};

// The initiative key of an "initiative" value: the value read as a real
// number, plus, when its integer part is above 0 and there is a secondary
// value, that value / 10000 (12 with a secondary 3 gives 12.0003).
float PlayerInitiativeKey(const wxString& value, std::optional<int32_t> secondary);
// The voice level 0 to 6 of a signal level 0 to 255: 0 for silence, else
// int(v / 255 x 6 + 1), at most 6.
int32_t PlayerVoiceLevel(int signal);

// The parts of a row, from left to right, as a double click reads them.
enum class PlayerRowPart
{
    Swatch,  // the colour square with the initiative
    Token,   // the token picture
    Names,   // the character and player names
    Voice,   // the voice icon (only for a member with audio)
};
// The part under x, for rows of height rowHeight in a list clientWidth wide.
PlayerRowPart PlayerRowPartAt(int x, int rowHeight, int clientWidth, bool hasAudio);

class PlayerList : public wxVListBox
{
  public:
    static constexpr int kTickMs = 125;
    // Answers the colour the user chose for a member, or none when cancelled.
    using ColourChooser =
        std::function<std::optional<wxColour>(wxWindow* parent, wxColour current)>;

    // rows (read at paint time), host and archive (the voice icons; none
    // gives the toolkit's missing-image pictures): not owned, outlive the
    // list.
    PlayerList(wxWindow* parent, wxWindowID id, PlayerListHost& host, PlayerRows& rows,
               ttZipResource* archive);
    ~PlayerList() override;

    // The colour dialog by default (the toolkit's, with the row's colour as
    // the current and the first custom colour).
    void SetColourChooser(ColourChooser chooser) { m_chooseColour = std::move(chooser); }

    int GetRowHeight() const { return m_rowHeight; }
    wxPoint GetHoverPoint() const { return m_hover; }
    uint32_t GetTickCount() const { return m_ticks; }
    // The grey level of the left, middle and right waiting dot.
    std::array<int, 3> GetDotShades() const;

    // One tick: the dots step on, the voice levels are read (unless the
    // settings say "no-audio"), every row repaints.
    void Tick();
    // What a double click does on the row at the part of x (the last mouse
    // motion's x): the colour choice, the mute, the token search or the token
    // picture choice.
    void ActOnRow(size_t row, int x);
    // The hover point as a mouse motion at point sets it, the highlighted
    // token following the row under it.
    void HoverAt(const wxPoint& point);

    // Asks the game to give the member that colour ({"PLAYER_ID",
    // "COLOUR"}); the row changes only when the members list brings it back.
    void SendColour(const PlayerEntry& row, const wxColour& colour);
    // Asks the game to give the member the token picture image, with the
    // picture's description when the catalogue has it.
    void SendTokenPicture(const PlayerEntry& row, const TTID& imageId);

    // The toolkit's look of a list box (font and colours), read when the
    // list was made and again when the system's colours change. Every paint
    // context and every row's texts ask the list for its font and colours,
    // and the toolkit would look them up in its styles each time.
    wxVisualAttributes GetDefaultAttributes() const override { return m_look; }

    // Draws one row into dc (the list's own drawing, also for captures).
    void DrawRow(wxDC& dc, const wxRect& rect, const PlayerEntry& row) const;
    void DrawRowBackground(wxDC& dc, const wxRect& rect, const PlayerEntry& row) const;

  protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
    wxCoord OnMeasureItem(size_t n) const override;
    void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const override;

  private:
    void OnDoubleClick(wxCommandEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnMouseLeave(wxMouseEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnSysColourChanged(wxSysColourChangedEvent& event);
    void ReadVoiceLevels();
    std::optional<PlayerEntry> RowAt(size_t n) const;
    const wxBitmap& VoiceIcon(const PlayerEntry& row, bool& masked) const;
    void DrawInitiative(wxDC& dc, const wxRect& square, const PlayerEntry& row) const;
    void DrawNames(wxDC& dc, const wxRect& area, const PlayerEntry& row) const;

    wxVisualAttributes m_look;
    PlayerListHost& m_host;
    PlayerRows& m_rows;
    ColourChooser m_chooseColour;
    int m_rowHeight = 0;
    wxPoint m_hover{-1, -1};
    wxTimer m_timer;
    uint32_t m_ticks = 0;
    wxBrush m_dots[3];
    // "microphone - muted", "- unavailable", "- 0" to "- 6", then the same
    // of "speaker".
    std::array<wxBitmap, 18> m_icons;
};
