// ttSpellGrid: the small clickable table of a spell-slots item: ten columns
// (slot levels "1" to "9" and "SP") of three rows, the headings, the total
// slots and the slots left. A click on a slots-left cell spends a slot (with
// Shift it gives one back), a click on a total cell offers the totals 0 to 39
// in a menu. The counts live in the item's two arrays, which the grid edits
// in place; after every change it queues ttEVT_SPELL_GRID_CHANGED (a command
// event with its own window id and the column in its integer), which climbs
// to the item. GUI thread.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <wx/event.h>
#include <wx/font.h>
#include <wx/menu.h>
#include <wx/window.h>

// The column of the last click changed its counts; the integer is the column.
wxDECLARE_EVENT(ttEVT_SPELL_GRID_CHANGED, wxCommandEvent);

// Menu ids of the totals menu: entry n has ID_SPELL_TOTAL + n.
constexpr int ID_SPELL_TOTAL = 6314;
constexpr int ID_SPELL_TOTAL_MAX = 6354;  // one past the last
constexpr int kSpellTotalChoices = 40;

// The slots left after a click on a column's slots-left cell: without Shift
// one fewer, wrapping below 0 to the total; with Shift one more, wrapping
// above the total to 0.
int SpellSlotsAfterClick(int total, int left, bool shift);

// The stored form of a row of counts: each number written "%d|".
wxString FormatSpellSlotRow(const std::vector<int>& counts);

// Reads a stored row into counts: the text split at every "|" (empty pieces
// kept, read as 0), piece i setting counts[i] while i is below its size.
// Pieces beyond the size are ignored; columns beyond the pieces keep their
// values; an empty text changes nothing.
void ReadSpellSlotRow(const wxString& text, std::vector<int>& counts);

class ttSpellGrid : public wxWindow
{
  public:
    // Shows the menu at a point of the grid; the choice arrives as a
    // wxEVT_MENU of the grid while (or after) it runs.
    using MenuPopup = std::function<void(ttSpellGrid& grid, wxMenu& menu, const wxPoint& at)>;

    // totals, left: the item's arrays (one entry per column), not owned.
    // REQUIRES: both outlive the grid (the item owns them and the grid is
    // its child) and have the same size.
    ttSpellGrid(wxWindow* parent, wxWindowID id, std::vector<int>* totals, std::vector<int>* left,
                const wxPoint& pos, const wxSize& size, long style);
    ~ttSpellGrid() override;

    // The cells of column i in client coordinates (W, H: the client size;
    // column width W / 10, row height H / 3).
    wxRect HeaderCell(int column) const;
    wxRect TotalCell(int column) const;
    wxRect UnusedCell(int column) const;
    int GetColumnCount() const { return int(m_totals->size()); }

    // Draws the table onto dc (the paint handler's body).
    void Draw(wxDC& dc) const;

    void OnPaint(wxPaintEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnMouseLeave(wxMouseEvent& event);
    // Also the second press of a double click.
    void OnLeftDown(wxMouseEvent& event);
    void OnMenuTotal(wxCommandEvent& event);

    // A left click at a point with or without Shift, as OnLeftDown takes it;
    // false when the point is in no cell.
    bool Click(const wxPoint& at, bool shift);

    void SetMenuPopup(MenuPopup popup) { m_popup = std::move(popup); }
    const wxMenu& GetTotalMenu() const { return *m_totalMenu; }
    const wxPoint& GetHover() const { return m_hover; }
    int GetClickedLevel() const { return m_clickedLevel; }

  private:
    void QueueChanged();
    bool Hovers(const wxRect& cell) const;

    wxPoint m_hover{0, 0};
    std::vector<int>* m_totals;  // not owned
    std::vector<int>* m_left;    // not owned
    std::unique_ptr<wxMenu> m_totalMenu;
    int m_clickedLevel = 0;
    wxFont m_smallFont;
    wxFont m_normalFont;
    MenuPopup m_popup;
};
