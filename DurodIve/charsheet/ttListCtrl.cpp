// The sheets' list control: header, rows, cell drawing and clicks.
#include "DurodIve/charsheet/ttListCtrl.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

#include <wx/artprov.h>
#include <wx/dc.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include "DurodIve/charsheet/ttSheetItem.h"
#include "TtGameLib/ttScan.h"
#include "TtGameLib/ttText.h"

// Builds a list control from two child windows: a header and an owner-drawn box that holds the
// rows. The control hands each column set to both and copies the header's display order to the
// rows, so cells are drawn in the order the header shows. A mouse press is resolved to a row, a
// column and a cell, may flip a check mark or a boolean, and leaves as a queued event. Lookups by
// id use an index built on demand and dropped when rows change. A header click only marks the sort
// column; sorting is left to the event's receiver.
wxDEFINE_EVENT(ttEVT_LIST_ITEM_CLICK, ttListCtrlEvent);
wxDEFINE_EVENT(ttEVT_LIST_ITEM_CHECK, ttListCtrlEvent);
wxDEFINE_EVENT(ttEVT_LIST_BOOL_TOGGLE, ttListCtrlEvent);
wxDEFINE_EVENT(ttEVT_LIST_LINK_CLICK, ttListCtrlEvent);
wxDEFINE_EVENT(ttEVT_LIST_PICK_CLICK, ttListCtrlEvent);
wxDEFINE_EVENT(ttEVT_LIST_ITEM_RIGHT_CLICK, ttListCtrlEvent);
wxDEFINE_EVENT(ttEVT_LIST_ITEM_ACTIVATED, ttListCtrlEvent);
wxDEFINE_EVENT(ttEVT_LIST_COL_CLICK, ttListCtrlEvent);

namespace {

constexpr wxWindowID ID_LISTCTRL_ROWS = 1;
constexpr wxWindowID ID_LISTCTRL_HEADER = 10;

int EdgeX(const wxWindow* window)
{
    return ttSystemMetric(wxSYS_EDGE_X, window, 2);
}

int EdgeY(const wxWindow* window)
{
    return ttSystemMetric(wxSYS_EDGE_Y, window, 2);
}

// Height of a row of text in the window's font.
int TextRowHeight(const wxWindow* window)
{
    // The sample has a tall letter, a descender and a raised mark, so the measured height covers
    // the font's usual extent.
    return window->GetTextExtent("Hy^").y + EdgeY(window);
}

}  // namespace

// Only the column is given here; Raise and OnHeaderClick fill in what else their event carries.
ttListCtrlEvent::ttListCtrlEvent(int column, wxEventType type, wxWindowID id)
    : wxCommandEvent(type, id), Column(column), Flag(false), Position(0, 0)
{
}

// ---- header ---------------------------------------------------------------

ttHeaderCtrl::ttHeaderCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxHeaderCtrl(parent, id, pos, size, wxHD_ALLOW_REORDER, "wxHeaderCtrl")
{
}

// Replaces the columns but keeps an order the user has dragged, as long as the number of columns
// stays the same. With another count the old order no longer names the right set of indexes, so it
// is not put back.
void ttHeaderCtrl::SetColumns(const std::vector<ttHeaderItem>& columns)
{
    const bool sameCount = columns.size() == m_columns.size();
    // Read before the count is set again, since that may reset the order.
    const wxArrayInt order = GetColumnsOrder();
    // The header fetches its columns through GetColumn, so the new ones must be in place before
    // the count is announced.
    m_columns = columns;
    SetColumnCount(static_cast<unsigned int>(m_columns.size()));
    if (sameCount && order.size() == m_columns.size())
        SetColumnsOrder(order);
    Refresh();
}

const wxHeaderColumn& ttHeaderCtrl::GetColumn(unsigned int index) const
{
    // Throws std::out_of_range for an index past the columns.
    return m_columns.at(index);
}

// ---- rows -----------------------------------------------------------------

ttList::ttList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxVListBox(parent, id, pos, size, wxBORDER_NONE, "wxVListBox"),
      m_rowHeight(TextRowHeight(this))
{
    Bind(wxEVT_LEAVE_WINDOW, &ttList::OnMouseLeave, this);
    Bind(wxEVT_MOTION, &ttList::OnMouseMove, this);
    Bind(wxEVT_LEFT_DOWN, &ttList::OnLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, &ttList::OnLeftDoubleDown, this);
    Bind(wxEVT_RIGHT_DOWN, &ttList::OnRightDown, this);
    Bind(wxEVT_LISTBOX_DCLICK, &ttList::OnDoubleClick, this);
}

// Takes off the constructor's bindings one for one; a handler bound there needs its counterpart
// here.
ttList::~ttList()
{
    Unbind(wxEVT_LEAVE_WINDOW, &ttList::OnMouseLeave, this);
    Unbind(wxEVT_MOTION, &ttList::OnMouseMove, this);
    Unbind(wxEVT_LEFT_DOWN, &ttList::OnLeftDown, this);
    Unbind(wxEVT_LEFT_DCLICK, &ttList::OnLeftDoubleDown, this);
    Unbind(wxEVT_RIGHT_DOWN, &ttList::OnRightDown, this);
    Unbind(wxEVT_LISTBOX_DCLICK, &ttList::OnDoubleClick, this);
}

void ttList::OnMouseLeave(wxMouseEvent& event)
{
    // A negative x is the mark for "no pointer": OnDrawItem then draws no row as hovered.
    m_pointer = wxPoint(-1, -1);
    Refresh();
    event.Skip();
}

void ttList::OnMouseMove(wxMouseEvent& event)
{
    m_pointer = event.GetPosition();
    // Repaints everything, because the cell the pointer has just left must lose its highlight as
    // well.
    Refresh();
    event.Skip();
}

// Selects the row first, so the selection is already right when a handler gets the queued event. A
// press taken by a check mark or an active cell ends here without Skip; any other press becomes an
// item click and goes on to the list box.
void ttList::OnLeftDown(wxMouseEvent& event)
{
    const wxPoint position = event.GetPosition();
    SelectIndex(RowAt(position.y));
    if (TakeCellClick(position))
        return;
    int x = position.x;
    // Columns start to the right of the check strip, so its width comes off before the column is
    // looked up.
    if (m_checkMode)
        x -= kCheckWidth;
    Raise(ttEVT_LIST_ITEM_CLICK, ColumnAt(x), 0, false, wxString(), position);
    event.Skip();
}

void ttList::OnLeftDoubleDown(wxMouseEvent& event)
{
    // The toolkit turns the second press of a double click into this event
    // alone: on a check box, a boolean, link or pick cell it is one more
    // click; elsewhere the list box makes it the row's activation.
    SelectIndex(RowAt(event.GetPosition().y));
    if (!TakeCellClick(event.GetPosition()))
        event.Skip();
}

// Handles a press on the check strip or on a boolean, link or pick cell, and returns whether the
// press is used up. It is also used up where nothing changes, as in the strip below the last row
// or on a boolean column whose row lacks the cell, so the caller does not report an item click
// too.
bool ttList::TakeCellClick(const wxPoint& position)
{
    const int row = RowAt(position.y);
    int x = position.x;
    if (m_checkMode) {
        if (x >= 1 && x < kCheckWidth) {
            // Only a row under the pointer has a mark to change.
            if (row != -1) {
                // The mark is flipped before the event is raised, so its flag holds the new state.
                m_rows[size_t(row)].Checked = !m_rows[size_t(row)].Checked;
                RefreshRow(size_t(row));
                Raise(ttEVT_LIST_ITEM_CHECK, -1, row, m_rows[size_t(row)].Checked, wxString(),
                      position);
            }
            return true;
        }
        x -= kCheckWidth;
    }
    const int column = ColumnAt(x);
    if (row == -1 || column == -1)
        return false;
    ttListItem& item = m_rows[size_t(row)];
    wxString text;
    size_t cell = 0;
    // The cell's position can differ from the column's when the store defines fields, so a change
    // must be written to item[cell], not item[column]. If the cell is missing, text is empty, and
    // a link click is still raised with that empty text.
    const bool hasCell = CellOf(item, column, text, &cell);
    switch (m_columns[size_t(column)].Type) {
        case TT_COLUMN_PICK:
            Raise(ttEVT_LIST_PICK_CLICK, column, row, false, wxString(), position);
            return true;
        case TT_COLUMN_BOOL: {
            // A row without the cell has nothing to toggle.
            if (hasCell) {
                // A cell that scans as 0 becomes "1"; any other number, say 1 or 5, becomes "0".
                const bool on = ttScanInt(text) == 0;
                item[cell] = wxString::Format("%d", on ? 1 : 0);
                RefreshRow(size_t(row));
                Raise(ttEVT_LIST_BOOL_TOGGLE, column, row, on, wxString(), position);
            }
            return true;
        }
        case TT_COLUMN_LINK:
            Raise(ttEVT_LIST_LINK_CLICK, column, row, false, text, position);
            return true;
        default:
            return false;
    }
}

// The row under the pointer becomes the selection before the event is queued, so a handler can ask
// for it; a press below the last row clears the selection.
void ttList::OnRightDown(wxMouseEvent& event)
{
    const wxPoint position = event.GetPosition();
    const int row = RowAt(position.y);
    SelectIndex(row);
    if (row != -1)
        RefreshRow(size_t(row));
    Raise(ttEVT_LIST_ITEM_RIGHT_CLICK, ColumnAt(position.x), 0, false, wxString(), position);
}

void ttList::OnDoubleClick(wxCommandEvent& event)
{
    const int row = event.GetInt();
    SelectIndex(row);
    if (row >= 0 && row < GetRowCount())
        RefreshRow(size_t(row));
    // A list box event brings no pointer position, so the column is -1 and the point is the
    // origin.
    Raise(ttEVT_LIST_ITEM_ACTIVATED, -1, row, false, wxString(), wxPoint(0, 0));
    event.Skip();
}

// Queues the event instead of calling handlers at once, so they run after the mouse handler has
// returned. By then rows may have been added or removed, and the row number describes the moment
// of the click. As a command event it also travels up to the parent windows.
void ttList::Raise(wxEventType type, int column, int row, bool flag, const wxString& text,
                   const wxPoint& position)
{
    // Must come from the heap: QueueEvent takes ownership and deletes it after processing.
    auto* event = new ttListCtrlEvent(column, type, GetId());
    event->SetEventObject(this);
    event->SetInt(row);
    event->SetString(text);
    event->Flag = flag;
    event->Position = position;
    GetEventHandler()->QueueEvent(event);
}

// Fills the map from id to row when a lookup first needs it. emplace keeps the first entry, so for
// the ids a, b, a a lookup of a finds row 0.
void ttList::BuildIndex()
{
    // An empty map doubles as the mark for "out of date". Code that moves rows or changes ids must
    // therefore clear it, or lookups return old positions.
    if (!m_index.empty())
        return;
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_index.emplace(m_rows[i].Id, int(i));
}

// To be called after rows are added or removed: the list box scrolls, hit-tests and paints by its
// own item count, which must match m_rows.
void ttList::RowsChanged()
{
    m_index.clear();
    SetItemCount(m_rows.size());
}

// The pointer leads into m_rows. Adding or removing rows may leave it dangling, and after a sort
// it may show a different row, so it should not be kept.
const ttListItem* ttList::FindById(const wxString& id)
{
    const int index = IndexOf(id);
    return index < 0 ? nullptr : &m_rows[size_t(index)];
}

// Returns a copy, which stays valid whatever happens to the rows; an index out of range asserts in
// debug builds and yields an empty item.
ttListItem ttList::GetItem(int index) const
{
    wxCHECK_MSG(index >= 0 && index < GetRowCount(), ttListItem(), "row index out of range");
    return m_rows[size_t(index)];
}

int ttList::IndexOf(const wxString& id)
{
    BuildIndex();
    const auto found = m_index.find(id);
    return found == m_index.end() ? -1 : found->second;
}

bool ttList::Contains(const wxString& id)
{
    return IndexOf(id) != -1;
}

// An unknown id gives -1 and so clears the selection.
void ttList::SelectById(const wxString& id)
{
    SelectIndex(IndexOf(id));
}

// An index outside the rows clears the selection: with three rows, both -1 and 3 select nothing.
void ttList::SelectIndex(int index)
{
    if (index >= GetRowCount())
        index = -1;
    SetSelection(index < 0 ? wxNOT_FOUND : index);
}

// An unknown id is ignored, whereas ReplaceAt throws for a bad index.
void ttList::ReplaceById(const wxString& id, const ttListItem& row)
{
    const int index = IndexOf(id);
    if (index != -1)
        ReplaceAt(index, row);
}

void ttList::ReplaceAt(int index, const ttListItem& row)
{
    if (index < 0)
        throw std::out_of_range("ttList::ReplaceAt");
    m_rows.at(size_t(index)) = row;
    // The new row may carry another id, so the index is dropped; the row count is unchanged and
    // needs no update.
    m_index.clear();
}

void ttList::RemoveById(const wxString& id)
{
    const int index = IndexOf(id);
    if (index != -1)
        RemoveAt(index);
}

// Rows behind the removed one move up by one, which is why the whole index goes and not just one
// entry.
void ttList::RemoveAt(int index)
{
    wxCHECK_RET(index >= 0 && index < GetRowCount(), "row index out of range");
    m_rows.erase(m_rows.begin() + index);
    RowsChanged();
}

// Each call drops the index, so alternating Append with lookups by id rebuilds it every time;
// adding all rows first costs one rebuild.
void ttList::Append(const ttListItem& row)
{
    m_rows.push_back(row);
    RowsChanged();
}

void ttList::RemoveAll()
{
    m_rows.clear();
    RowsChanged();
}

int ttList::GetRowCount() const
{
    return int(m_rows.size());
}

// The direction is handed to CompareBy, which must give a strict ordering for std::sort in both
// directions. Rows that compare equal may change places, as std::sort is not stable.
void ttList::Sort(int column, bool ascending)
{
    const std::vector<ttHeaderItem>& columns = m_columns;
    std::sort(m_rows.begin(), m_rows.end(), [&](const ttListItem& a, const ttListItem& b) {
        return ttListItem::CompareBy(a, b, column, ascending, columns);
    });
    m_index.clear();
}

// Searches the store's fields, not the columns, so it can read a field that no column shows. A bad
// index, an unknown node and a row too short for the field all give empty text.
wxString ttList::GetFieldText(int index, const wxString& node) const
{
    if (index < 0 || index >= GetRowCount())
        return wxString();
    for (size_t f = 0; f < m_store.Fields().size(); ++f) {
        if (m_store.Fields()[f].Node == node) {
            const ttListItem& row = m_rows[size_t(index)];
            return f < row.GetCount() ? row[f] : wxString();
        }
    }
    return wxString();
}

int ttList::RowAt(int y) const
{
    // VirtualHitTest counts from the first visible row, so the result is an index into m_rows even
    // when the list is scrolled.
    const int row = VirtualHitTest(y);
    return row == wxNOT_FOUND ? -1 : row;
}

// Walks the columns as displayed but returns an index into m_columns: with the order 2, 0, 1 a hit
// on the leftmost column returns 2. Gives -1 when no column is hit.
int ttList::ColumnAt(int x) const
{
    const int edge = EdgeX(this);
    int start = 0;
    for (size_t j : DisplayOrder()) {
        const int end = start + m_columns[j].Width - edge;
        if (x >= start && x < end)
            return int(j);
        start = end;
    }
    return -1;
}

// Finds the cell a column shows. Without store fields the column's index is the cell's index;
// otherwise the column's node is looked up among the fields, so with fields id, name, cost a
// column for cost reads cell 2 wherever it stands. The column index must be valid, and cellIndex
// is written only on success.
bool ttList::CellOf(const ttListItem& row, int column, wxString& text, size_t* cellIndex) const
{
    text.clear();
    size_t cell = size_t(column);
    if (!m_store.IsEmpty()) {
        const wxString& node = m_columns[size_t(column)].Node;
        const auto& fields = m_store.Fields();
        const auto found = std::find_if(fields.begin(), fields.end(),
                                        [&](const ListDataField& f) { return f.Node == node; });
        if (found == fields.end())
            return false;
        cell = size_t(found - fields.begin());
    }
    if (cell >= row.GetCount())
        return false;
    text = row[cell];
    if (cellIndex)
        *cellIndex = cell;
    return true;
}

void ttList::SetColumnsOrder(const wxArrayInt& order)
{
    m_order = order;
}

// Returns exactly one entry per column, whatever order was stored. With three columns, 2, 0, 1 is
// used as it is, while 0, 1 (too short) or 0, 1, 7 (index out of range) falls back to 0, 1, 2.
std::vector<size_t> ttList::DisplayOrder() const
{
    std::vector<size_t> order;
    if (m_order.size() == m_columns.size()) {
        for (int index : m_order)
            if (index >= 0 && size_t(index) < m_columns.size())
                order.push_back(size_t(index));
    }
    if (order.size() != m_columns.size()) {
        order.resize(m_columns.size());
        std::iota(order.begin(), order.end(), size_t(0));
    }
    return order;
}

wxCoord ttList::OnMeasureItem(size_t) const
{
    return m_rowHeight;
}

void ttList::OnDrawSeparator(wxDC&, wxRect&, size_t) const {}

void ttList::OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const
{
    // Selection is tested first and overrides the stripes, in which row 0 is tinted and row 1
    // white.
    if (int(n) == GetSelection()) {
        dc.SetBrush(wxBrush(wxColour(224, 255, 255)));
        dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_SHORT_DASH));
    } else {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(n % 2 == 1 ? *wxWHITE_BRUSH : wxBrush(wxColour(224, 224, 255)));
    }
    dc.DrawRectangle(rect);
}

void ttList::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const
{
    // Painting follows the list box's item count, which is kept apart from m_rows; an index past
    // the rows draws nothing.
    if (m_rows.empty() || n >= m_rows.size())
        return;
    const ttListItem& row = m_rows[n];
    const wxFont normal = GetFont();
    const wxFont underlined = normal.Underlined();
    const wxFont bold = normal.Bold();
    const wxFont& rowFont = row.Checked ? bold : normal;
    dc.SetFont(rowFont);
    dc.SetTextForeground(*wxBLACK);
    // The renderer takes a non-const window, but this override has to be const.
    auto* self = const_cast<ttList*>(this);
    const bool pointerOnRow = m_pointer.x >= 0 && RowAt(m_pointer.y) == int(n);

    int x = 0;
    if (m_checkMode) {
        const wxRect check(rect.x, rect.y, kCheckWidth, rect.height);
        int flags = pointerOnRow && check.Contains(m_pointer) ? int(wxCONTROL_CURRENT) : 0;
        if (row.Checked)
            flags |= wxCONTROL_CHECKED;
        wxRendererNative::Get().DrawCheckBox(self, dc, check, flags);
        x = kCheckWidth;
    }
    const int edge = EdgeX(this);
    for (size_t i : DisplayOrder()) {
        const ttHeaderItem& column = m_columns[i];
        // A narrow column could give a negative width: with Width 3, Pad 4 and an edge of 2 it
        // would be -3, so 0 is used.
        const wxRect cell(x, rect.y, std::max(0, column.Width - column.Pad - edge), rect.height);
        wxString text;
        if (CellOf(row, int(i), text)) {
            // Lasts for this cell only, so long text is cut at its edge and the next column gets
            // its own clip.
            wxDCClipper clip(dc, cell);
            const bool hovered = pointerOnRow && cell.Contains(m_pointer);
            const int align = column.Alignment;
            switch (column.Type) {
                case TT_COLUMN_BOOL: {
                    int flags = hovered ? int(wxCONTROL_CURRENT) : 0;
                    if (ttScanInt(text) != 0)
                        flags |= wxCONTROL_CHECKED;
                    wxRendererNative::Get().DrawCheckBox(self, dc, cell, flags);
                    break;
                }
                case TT_COLUMN_LINK:
                    if (hovered) {
                        dc.SetTextForeground(wxColour(0, 0, 255));
                        dc.SetFont(underlined);
                    }
                    dc.DrawLabel(text, cell, align);
                    // Undoes the hover colour and underline, or the cells after this one would
                    // inherit them.
                    dc.SetTextForeground(*wxBLACK);
                    dc.SetFont(rowFont);
                    break;
                case TT_COLUMN_INT:
                    // An empty cell stays blank instead of showing 0.
                    if (!text.empty())
                        dc.DrawLabel(wxString::Format("%d", ttScanInt(text)), cell, align);
                    break;
                case TT_COLUMN_REAL:
                    if (!text.empty()) {
                        // "%5.2f" in the C locale, whatever the user's.
                        wxString shown =
                            wxString::FromAscii(ttFormatFixed(ttScanDouble(text), 2).c_str());
                        // Pads on the left: "1.50" gets one space, "12.50" already has five
                        // characters.
                        if (shown.length() < 5)
                            shown.Pad(5 - shown.length(), ' ', false);
                        dc.DrawLabel(shown, cell, align);
                    }
                    break;
                // Left blank, though the column still takes up its width.
                case TT_COLUMN_TTID:
                    break;
                case TT_COLUMN_PICK: {
                    if (hovered) {
                        dc.SetPen(*wxBLUE_PEN);
                        dc.DrawRectangle(cell);
                    }
                    // The icon is square and fits the smaller side, so a cell of 74 by 18 asks for
                    // 18; the minimum of 1 avoids an empty bitmap size.
                    const int side = std::max(1, std::min(cell.width, cell.height));
                    const wxBitmap plus =
                        wxArtProvider::GetBitmap(wxART_PLUS, wxART_OTHER, wxSize(side, side));
                    if (plus.IsOk())
                        dc.DrawBitmap(plus, cell.GetTopLeft(), false);
                    break;
                }
                default:
                    dc.DrawLabel(text, cell, align);
                    break;
            }
        }
        // Advances even when the row lacks this cell, so later columns keep their place.
        x += column.Width;
    }
}

// ---- control --------------------------------------------------------------

ttListCtrl::ttListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                       long style)
    : wxControl(parent, id, pos, size, style, wxDefaultValidator, "control")
{
    const wxSize client = GetClientSize();
    header = new ttHeaderCtrl(this, ID_LISTCTRL_HEADER, wxPoint(0, 0),
                              wxSize(client.x, ttSystemMetric(wxSYS_HSCROLL_Y, this, 16)));
    // Set before the best size is asked for, since that depends on the font.
    header->SetFont(wxSystemSettings::GetFont(wxSYS_ANSI_VAR_FONT));
    // The header is at least as high as its text needs.
    header->SetSize(wxSize(client.x, std::max(header->GetSize().y, header->GetBestSize().y)));
    // Read after the header has grown, because the list starts right below it.
    const int headerHeight = header->GetSize().y;
    list = new ttList(this, ID_LISTCTRL_ROWS, wxPoint(0, headerHeight),
                      wxSize(client.x, std::max(0, client.y - headerHeight - EdgeY(this))));
    header->Bind(wxEVT_HEADER_END_RESIZE, &ttListCtrl::OnHeaderEndResize, this);
    header->Bind(wxEVT_HEADER_CLICK, &ttListCtrl::OnHeaderClick, this);
    header->Bind(wxEVT_HEADER_END_REORDER, &ttListCtrl::OnHeaderEndReorder, this);
    Bind(wxEVT_SIZE, &ttListCtrl::OnSize, this);
}

// The child windows are destroyed later, by the base class, so the header still exists here and
// can no longer call into a half-destroyed control.
ttListCtrl::~ttListCtrl()
{
    header->Unbind(wxEVT_HEADER_END_RESIZE, &ttListCtrl::OnHeaderEndResize, this);
    header->Unbind(wxEVT_HEADER_CLICK, &ttListCtrl::OnHeaderClick, this);
    header->Unbind(wxEVT_HEADER_END_REORDER, &ttListCtrl::OnHeaderEndReorder, this);
    Unbind(wxEVT_SIZE, &ttListCtrl::OnSize, this);
}

int ttListCtrl::HitTest(int y) const
{
    return list->RowAt(y);
}

void ttListCtrl::SelectById(const wxString& id)
{
    list->SelectById(id);
}

void ttListCtrl::SelectIndex(int index)
{
    list->SelectIndex(index);
}

int ttListCtrl::GetSelection() const
{
    const int selection = list->GetSelection();
    return selection == wxNOT_FOUND ? -1 : selection;
}

// Shows changes made by ReplaceAt or Sort, which alter the rows without repainting them.
void ttListCtrl::RefreshAll()
{
    list->SetItemCount(size_t(list->GetRowCount()));
    list->RefreshAll();
}

int ttListCtrl::GetVisibleBegin() const
{
    return int(list->GetVisibleRowsBegin());
}

int ttListCtrl::GetVisibleEnd() const
{
    // One past the last visible row, so a loop runs from GetVisibleBegin up to but not including
    // this.
    return int(list->GetVisibleRowsEnd());
}

int ttListCtrl::GetRowCount() const
{
    return list->GetRowCount();
}

const ttListItem* ttListCtrl::FindById(const wxString& id)
{
    return list->FindById(id);
}

ttListItem ttListCtrl::GetItem(int index) const
{
    return list->GetItem(index);
}

int ttListCtrl::IndexOf(const wxString& id)
{
    return list->IndexOf(id);
}

void ttListCtrl::ReplaceById(const wxString& id, const ttListItem& row)
{
    list->ReplaceById(id, row);
}

void ttListCtrl::ReplaceAt(int index, const ttListItem& row)
{
    list->ReplaceAt(index, row);
}

void ttListCtrl::RemoveById(const wxString& id)
{
    list->RemoveById(id);
}

void ttListCtrl::RemoveAt(int index)
{
    list->RemoveAt(index);
}

void ttListCtrl::Append(const ttListItem& row)
{
    list->Append(row);
}

void ttListCtrl::RemoveAll()
{
    list->RemoveAll();
}

void ttListCtrl::Sort(int column, bool ascending)
{
    list->Sort(column, ascending);
}

// Resolves automatic widths, then gives the same columns to the header and the rows. The resolved
// widths are stored, so passing the list's own columns back in keeps them.
void ttListCtrl::SetColumns(std::vector<ttHeaderItem> columns)
{
    for (ttHeaderItem& column : columns) {
        if (column.Width != -1)
            continue;
        // The guide text sets the width; without one the column is as wide as a text row is high.
        column.Width =
            column.WidthGuide.empty() ? TextRowHeight(this) : GetTextExtent(column.WidthGuide).x;
    }
    header->SetColumns(columns);
    list->SetColumns(columns);
    // Read back only after the header has its columns, as it decides whether the old order
    // survives.
    list->SetColumnsOrder(header->GetColumnsOrder());
    LayoutChildren(GetClientSize());
    // Column widths feed DoGetBestSize, whose cached result would otherwise be out of date.
    InvalidateBestSize();
    list->Refresh();
}

void ttListCtrl::SetCheckMode(bool on)
{
    list->SetCheckMode(on);
    LayoutChildren(GetClientSize());
    InvalidateBestSize();
    list->Refresh();
}

void ttListCtrl::ScrollToRow(int index)
{
    if (index >= 0 && index < GetRowCount())
        list->ScrollToRow(size_t(index));
}

// Shifts the header right by the check strip so that its titles stand above their cells. The list
// keeps its position and takes the remaining height: 200 with a header of 20 leaves 180. Sizes
// stop at 0 when the control is smaller than the header.
void ttListCtrl::LayoutChildren(const wxSize& size)
{
    const int d = list->GetCheckMode() ? ttList::kCheckWidth : 0;
    const int headerHeight = header->GetSize().y;
    header->SetSize(d, 0, std::max(0, size.x - d), headerHeight);
    list->SetSize(wxSize(size.x, std::max(0, size.y - headerHeight)));
}

void ttListCtrl::OnHeaderClick(wxHeaderCtrlEvent& event)
{
    const int clicked = event.GetColumn();
    std::vector<ttHeaderItem> columns = list->GetColumns();
    bool ascending = false;
    for (size_t i = 0; i < columns.size(); ++i) {
        ttHeaderItem& column = columns[i];
        if (int(i) == clicked) {
            // Must look at SortKey before it is set below: a first click sorts ascending, a second
            // on the same column descending, and a click on another column starts ascending again.
            column.Ascending = column.SortKey ? !column.Ascending : true;
            column.SortKey = true;
            ascending = column.Ascending;
        } else {
            column.SortKey = false;
            column.Ascending = false;
        }
    }
    SetColumns(columns);
    // Carries the control's own id and object, unlike the row events, which carry the inner
    // list's.
    auto* click = new ttListCtrlEvent(clicked, ttEVT_LIST_COL_CLICK, GetId());
    click->SetEventObject(this);
    click->Flag = ascending;
    GetEventHandler()->QueueEvent(click);
    event.Skip();
}

void ttListCtrl::OnHeaderEndResize(wxHeaderCtrlEvent& event)
{
    std::vector<ttHeaderItem> columns = list->GetColumns();
    const int index = event.GetColumn();
    if (index >= 0 && size_t(index) < columns.size()) {
        columns[size_t(index)].Width = event.GetWidth();
        // Goes through SetColumns so that the rows and the best size follow the dragged width.
        SetColumns(columns);
    }
    event.Skip();
}

void ttListCtrl::OnHeaderEndReorder(wxHeaderCtrlEvent& event)
{
    // The header moves the column after this handler; the rows follow the
    // order it is about to show.
    wxArrayInt order = header->GetColumnsOrder();
    // Moving column 0 to position 2 turns 0, 1, 2 into 1, 2, 0.
    if (event.GetColumn() >= 0 && size_t(event.GetColumn()) < order.size())
        wxHeaderCtrlBase::MoveColumnInOrderArray(order, unsigned(event.GetColumn()),
                                                 unsigned(event.GetNewOrder()));
    list->SetColumnsOrder(order);
    list->Refresh();
    event.Skip();
}

void ttListCtrl::OnSize(wxSizeEvent& event)
{
    LayoutChildren(event.GetSize());
}

// Asks for room for all columns and five rows, with a width of at least 100: columns of 60 and 80
// give 140, and a header of 20 with rows of 18 gives a height of 110.
wxSize ttListCtrl::DoGetBestSize() const
{
    int width = list->GetCheckMode() ? ttList::kCheckWidth : 0;
    for (const ttHeaderItem& column : list->GetColumns())
        width += column.Width;
    const int height = header->GetSize().y + 5 * list->GetRowHeight();
    return wxSize(std::max(width, 100), height);
}
