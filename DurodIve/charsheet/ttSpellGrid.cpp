// The spell-slot grid of the spell-slots item.
#include "DurodIve/charsheet/ttSpellGrid.h"

#include <wx/dcbuffer.h>

#include "TtGameLib/ttScan.h"

// Draws two rows of slot counts under a heading row and lets the mouse change them. The counts
// belong to the creator, and the grid reads and writes them through two pointers. A press goes
// through Click: in the lower row it spends or restores one slot, in the middle row it opens a
// menu whose choice arrives in OnMenuTotal. Both paths end in QueueChanged, which tells the parent
// that the rows have changed. The same cell rectangles serve drawing, hovering and clicking.
wxDEFINE_EVENT(ttEVT_SPELL_GRID_CHANGED, wxCommandEvent);

namespace {

const wxColour kTotalHover(255, 255, 192);
const wxColour kUnusedHover(192, 192, 255);
const wxColour kOutline(0, 0, 255);

wxString Heading(int column)
{
    // Columns count from 0, so column 0 is headed "1" and column 9 "SP".
    return column == 9 ? wxString("SP") : wxString::Format("%d", column + 1);
}

void DrawCentred(wxDC& dc, const wxString& text, const wxRect& cell)
{
    const wxSize extent = dc.GetTextExtent(text);
    dc.DrawText(text, cell.x + (cell.width - extent.x) / 2, cell.y + (cell.height - extent.y) / 2);
}

}  // namespace

// Steps the unused count by one and wraps round at both ends. With a total of 4, a plain click
// takes 1 to 0 and then 0 to 4; with shift, 3 goes to 4 and 4 to 0. A total of 0 keeps 0 at 0
// either way.
int SpellSlotsAfterClick(int total, int left, bool shift)
{
    if (shift) {
        ++left;
        if (left > total)
            left = 0;
    } else {
        --left;
        if (left < 0)
            left = total;
    }
    return left;
}

// Puts a bar after the last count too, so 4 and 2 become "4|2|"; ReadSpellSlotRow relies on bars
// as the separators.
wxString FormatSpellSlotRow(const std::vector<int>& counts)
{
    wxString text;
    for (int count : counts)
        text << wxString::Format("%d|", count);
    return text;
}

void ReadSpellSlotRow(const wxString& text, std::vector<int>& counts)
{
    if (text.empty())
        return;
    size_t column = 0;
    size_t start = 0;
    // Stops at the end of the text or of counts, whichever comes first. "3|2|" sets columns 0 and
    // 1 and leaves the others as they were; columns beyond the vector are ignored, and a last
    // piece without its bar still counts.
    while (column < counts.size()) {
        const size_t bar = text.find('|', start);
        const wxString piece =
            text.Mid(start, bar == wxString::npos ? wxString::npos : bar - start);
        // The empty piece after a closing bar is no column.
        if (bar == wxString::npos && piece.empty())
            break;
        counts[column++] = ttScanInt(piece);
        if (bar == wxString::npos)
            break;
        start = bar + 1;
    }
}

// Keeps both pointers without copying the rows, so the vectors must stay in place for as long as
// the grid is painted or clicked.
ttSpellGrid::ttSpellGrid(wxWindow* parent, wxWindowID id, std::vector<int>* totals,
                         std::vector<int>* left, const wxPoint& pos, const wxSize& size, long style)
    : wxWindow(parent, id, pos, size, style, "panel"),
      m_totals(totals),
      m_left(left),
      m_totalMenu(std::make_unique<wxMenu>()),
      m_smallFont(GetFont().Scaled(1.0f / 1.2f)),
      m_normalFont(GetFont()),
      m_popup([](ttSpellGrid& grid, wxMenu& menu, const wxPoint& at) { grid.PopupMenu(&menu, at); })
{
    // wxAutoBufferedPaintDC in OnPaint requires this background style; Draw clears the whole area
    // itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    for (int n = 0; n < kSpellTotalChoices; ++n) {
        m_totalMenu->Append(ID_SPELL_TOTAL + n, wxString::Format("%d", n));
        // Starts a new menu column after 9, 19 and so on, but not after the last entry, which
        // would leave an empty column.
        if (n % 10 == 9 && n + 1 < kSpellTotalChoices)
            m_totalMenu->Break();
    }
    Bind(wxEVT_PAINT, &ttSpellGrid::OnPaint, this);
    Bind(wxEVT_MOTION, &ttSpellGrid::OnMouseMove, this);
    Bind(wxEVT_LEAVE_WINDOW, &ttSpellGrid::OnMouseLeave, this);
    Bind(wxEVT_LEFT_DOWN, &ttSpellGrid::OnLeftDown, this);
    // The second press of a quick pair is one more click (two slots spent).
    Bind(wxEVT_LEFT_DCLICK, &ttSpellGrid::OnLeftDown, this);
    Bind(wxEVT_MENU, &ttSpellGrid::OnMenuTotal, this, ID_SPELL_TOTAL, ID_SPELL_TOTAL_MAX);
}

ttSpellGrid::~ttSpellGrid()
{
    Unbind(wxEVT_PAINT, &ttSpellGrid::OnPaint, this);
    Unbind(wxEVT_MOTION, &ttSpellGrid::OnMouseMove, this);
    Unbind(wxEVT_LEAVE_WINDOW, &ttSpellGrid::OnMouseLeave, this);
    Unbind(wxEVT_LEFT_DOWN, &ttSpellGrid::OnLeftDown, this);
    Unbind(wxEVT_LEFT_DCLICK, &ttSpellGrid::OnLeftDown, this);
    Unbind(wxEVT_MENU, &ttSpellGrid::OnMenuTotal, this, ID_SPELL_TOTAL, ID_SPELL_TOTAL_MAX);
}

wxRect ttSpellGrid::HeaderCell(int column) const
{
    const wxSize size = GetClientSize();
    const float c = float(size.x) / 10.0f;
    const float r = float(size.y / 3);
    return wxRect(int(float(column) * c), 0, int(c), int(r));
}

// The cell leaves out the grid lines at its left and top. In a client area of 400 by 60, column 2
// has its line at x 80 and its cell at 81, 21 with a size of 39 by 19. A press on a line therefore
// hits no cell.
wxRect ttSpellGrid::TotalCell(int column) const
{
    const wxSize size = GetClientSize();
    const float c = float(size.x) / 10.0f;
    const float r = float(size.y / 3);
    return wxRect(int(float(column) * c + 1), int(r + 1), int(c - 1), int(r - 1));
}

// Same as TotalCell but one row lower: in an area 60 high it starts at y 41.
wxRect ttSpellGrid::UnusedCell(int column) const
{
    const wxSize size = GetClientSize();
    const float c = float(size.x) / 10.0f;
    const float r = float(size.y / 3);
    return wxRect(int(float(column) * c + 1), int(2 * r + 1), int(c - 1), int(r - 1));
}

// An x of -1 marks a pointer outside the window, as OnMouseLeave sets it.
bool ttSpellGrid::Hovers(const wxRect& cell) const
{
    return m_hover.x != -1 && cell.Contains(m_hover);
}

void ttSpellGrid::Draw(wxDC& dc) const
{
    const wxSize size = GetClientSize();
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    dc.SetPen(*wxBLACK_PEN);
    dc.SetTextForeground(*wxBLACK);
    const float r = float(size.y / 3);
    for (int i = 0; i < GetColumnCount(); ++i) {
        const wxRect header = HeaderCell(i);
        dc.DrawLine(header.x, 0, header.x, size.y);
        dc.SetFont(m_smallFont);
        const wxSize extent = dc.GetTextExtent(Heading(i));
        dc.DrawText(Heading(i), header.x + (header.width - extent.x) / 2, header.y);

        const wxRect total = TotalCell(i);
        const wxRect unused = UnusedCell(i);
        // The two cells of a column do not overlap, so at most one of them is highlighted.
        const wxRect* hovered = Hovers(unused) ? &unused : Hovers(total) ? &total : nullptr;
        if (hovered) {
            // Pen and brush are put back after the highlight because the column lines that follow
            // need the black pen.
            const wxPen pen = dc.GetPen();
            const wxBrush brush = dc.GetBrush();
            dc.SetPen(wxPen(kOutline, 1));
            dc.SetBrush(wxBrush(hovered == &unused ? kUnusedHover : kTotalHover));
            dc.DrawRectangle(*hovered);
            dc.SetPen(pen);
            dc.SetBrush(brush);
        }
        // A column whose total is 0 stays blank in both rows. The numbers come after the
        // highlight, which would otherwise paint over them.
        if ((*m_totals)[size_t(i)] != 0) {
            dc.SetFont(m_normalFont);
            DrawCentred(dc, wxString::Format("%d", (*m_totals)[size_t(i)]), total);
            DrawCentred(dc, wxString::Format("%d", (*m_left)[size_t(i)]), unused);
        }
    }
    dc.DrawLine(0, int(r), size.x, int(r));
    dc.DrawLine(0, int(2 * r), size.x, int(2 * r));
    // One pixel up from the height, since the last visible row of pixels is size.y - 1.
    dc.DrawLine(0, size.y - 1, size.x, size.y - 1);
}

void ttSpellGrid::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    Draw(dc);
}

void ttSpellGrid::OnMouseMove(wxMouseEvent& event)
{
    m_hover = event.GetPosition();
    // Repaints the grid so that the highlight follows the pointer.
    Refresh();
    event.Skip();
}

void ttSpellGrid::OnMouseLeave(wxMouseEvent& event)
{
    m_hover = wxPoint(-1, -1);
    Refresh();
    event.Skip();
}

void ttSpellGrid::OnLeftDown(wxMouseEvent& event)
{
    // A press that hits no count cell, such as one on a heading, is passed on for default
    // handling.
    if (!Click(event.GetPosition(), event.ShiftDown()))
        event.Skip();
}

bool ttSpellGrid::Click(const wxPoint& at, bool shift)
{
    for (int i = 0; i < GetColumnCount(); ++i) {
        if (UnusedCell(i).Contains(at)) {
            m_clickedLevel = i;
            int& left = (*m_left)[size_t(i)];
            left = SpellSlotsAfterClick((*m_totals)[size_t(i)], left, shift);
            Refresh();
            QueueChanged();
            return true;
        }
        if (TotalCell(i).Contains(at)) {
            // The column must be noted before the menu opens, because OnMenuTotal learns from
            // m_clickedLevel where the choice belongs.
            m_clickedLevel = i;
            m_popup(*this, *m_totalMenu, at);
            QueueChanged();
            return true;
        }
    }
    return false;
}

void ttSpellGrid::OnMenuTotal(wxCommandEvent& event)
{
    wxCHECK_RET(event.GetId() >= ID_SPELL_TOTAL && event.GetId() < ID_SPELL_TOTAL_MAX,
                "evt.GetId() >= ID_SPELL_TOTAL && evt.GetId() < ID_SPELL_TOTAL_MAX");
    if (m_clickedLevel < 0 || m_clickedLevel >= GetColumnCount())
        return;
    // The distance from the first id is the number shown in the menu. It goes into both rows, so a
    // newly chosen total starts with all its slots unused.
    const int n = event.GetId() - ID_SPELL_TOTAL;
    (*m_totals)[size_t(m_clickedLevel)] = n;
    (*m_left)[size_t(m_clickedLevel)] = n;
    QueueChanged();
    Refresh();
}

void ttSpellGrid::QueueChanged()
{
    // The queue takes ownership of the event and delivers it later from the event loop, after the
    // current handler is done. It carries the grid's window id, by which the parent's binding
    // recognises it, and the clicked column as its integer.
    auto* event = new wxCommandEvent(ttEVT_SPELL_GRID_CHANGED, GetId());
    event->SetEventObject(this);
    event->SetInt(m_clickedLevel);
    GetEventHandler()->QueueEvent(event);
}
