// ttListCtrl: the table control of the character sheets and the ruleset
// browser: a header (ttHeaderCtrl, window id 10) over a virtual list box
// (ttList, window id 1) that draws ttListItem rows under ttHeaderItem
// columns. Each cell is drawn and clicked by its column's type (text,
// integer, real, check box, link, hidden id, plus-sign pick); a check column
// 40 pixels wide can precede the columns to mark rows. The control keeps the
// rows, finds them by id text and reports what the user did with queued
// ttListCtrlEvents that climb the window chain. It never reorders rows by
// itself: a header click moves the sort arrow and reports the click, and the
// user sorts. Cells follow the header's column order, so a column dragged to
// another place takes its cells with it. Only visible rows are drawn. GUI
// thread.
#pragma once

#include <map>
#include <vector>

#include <wx/control.h>
#include <wx/headerctrl.h>
#include <wx/vlbox.h>

#include "DurodIve/charsheet/ttListItem.h"
#include "DurodIve/rules/ListDataStore.h"

// What the user did in a list. The inherited integer carries the row (0 for
// plain clicks and right clicks), the inherited string a link's text.
class ttListCtrlEvent : public wxCommandEvent
{
  public:
    ttListCtrlEvent(int column, wxEventType type, wxWindowID id);
    wxEvent* Clone() const override { return new ttListCtrlEvent(*this); }

    int Column;        // -1 when the event is not about a column
    bool Flag;         // the new state of a check, toggle or sort direction
    wxPoint Position;  // the pointer in list coordinates; (0, 0) unless set
};

// A left click that none of the kinds below takes (column -1 off the columns).
wxDECLARE_EVENT(ttEVT_LIST_ITEM_CLICK, ttListCtrlEvent);
// A left click in the check column: the row and its new checked state.
wxDECLARE_EVENT(ttEVT_LIST_ITEM_CHECK, ttListCtrlEvent);
// A left click on a boolean cell: the row, the column, true when it became "1".
wxDECLARE_EVENT(ttEVT_LIST_BOOL_TOGGLE, ttListCtrlEvent);
// A left click on a link cell: the row, the column and the cell's text.
wxDECLARE_EVENT(ttEVT_LIST_LINK_CLICK, ttListCtrlEvent);
// A left click on a pick cell: the row and the column.
wxDECLARE_EVENT(ttEVT_LIST_PICK_CLICK, ttListCtrlEvent);
// A right click: the column under the pointer (the check column not counted off).
wxDECLARE_EVENT(ttEVT_LIST_ITEM_RIGHT_CLICK, ttListCtrlEvent);
// A double click on a row.
wxDECLARE_EVENT(ttEVT_LIST_ITEM_ACTIVATED, ttListCtrlEvent);
// A click on a header column: the column and its new ascending state; the
// control's own window id.
wxDECLARE_EVENT(ttEVT_LIST_COL_CLICK, ttListCtrlEvent);

// The header: its own copy of the columns, which the toolkit reads.
class ttHeaderCtrl : public wxHeaderCtrl
{
  public:
    ttHeaderCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

    // Takes the columns and tells the toolkit their count, which re-reads
    // them; a user's column order survives while the count stays.
    void SetColumns(const std::vector<ttHeaderItem>& columns);
    const std::vector<ttHeaderItem>& GetColumns() const { return m_columns; }
    // The column of the copy at that index.
    const wxHeaderColumn& GetColumn(unsigned int index) const override;

  private:
    std::vector<ttHeaderItem> m_columns;
};

// The rows under the header.
class ttList : public wxVListBox
{
  public:
    // Width of the check column in check mode.
    static constexpr int kCheckWidth = 40;

    ttList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);
    ~ttList() override;

    virtual void OnMouseLeave(wxMouseEvent& event);
    virtual void OnMouseMove(wxMouseEvent& event);
    virtual void OnLeftDown(wxMouseEvent& event);
    // The second press of a double click.
    virtual void OnLeftDoubleDown(wxMouseEvent& event);
    virtual void OnRightDown(wxMouseEvent& event);
    virtual void OnDoubleClick(wxCommandEvent& event);

    // Look-ups by id text; the first row of an id wins.
    // A pointer into the rows, valid until they change; null when none.
    virtual const ttListItem* FindById(const wxString& id);
    // REQUIRES: 0 <= index < GetRowCount().
    virtual ttListItem GetItem(int index) const;
    virtual int IndexOf(const wxString& id);
    virtual bool Contains(const wxString& id);
    // Selects the first row of the id, or clears the selection.
    virtual void SelectById(const wxString& id);
    // Selects the row (-1 clears); raises no event.
    virtual void SelectIndex(int index);
    virtual void ReplaceById(const wxString& id, const ttListItem& row);
    // Throws std::out_of_range for an index outside the rows; no repaint.
    virtual void ReplaceAt(int index, const ttListItem& row);
    virtual void RemoveById(const wxString& id);
    // REQUIRES: 0 <= index < GetRowCount().
    virtual void RemoveAt(int index);
    virtual void Append(const ttListItem& row);
    virtual void RemoveAll();
    virtual int GetRowCount() const;
    // Orders the rows (ttListItem::CompareBy; column < 0: by key); no repaint.
    virtual void Sort(int column, bool ascending);

    // The cell of the data-store field with that node; empty when none.
    wxString GetFieldText(int index, const wxString& node) const;

    // The row under a vertical position in list coordinates; -1 when none.
    int RowAt(int y) const;
    // The column under a horizontal position (the check column counted off
    // by the caller), walking the columns in the header's order; -1 when none.
    int ColumnAt(int x) const;
    // The text a cell shows: with a data store that has fields the cell of
    // the field named by the column's node, else cell column; false when the
    // row has no such cell.
    bool CellOf(const ttListItem& row, int column, wxString& text,
                size_t* cellIndex = nullptr) const;

    void SetColumns(const std::vector<ttHeaderItem>& columns) { m_columns = columns; }
    const std::vector<ttHeaderItem>& GetColumns() const { return m_columns; }
    // Display position -> column index, as the header shows them.
    void SetColumnsOrder(const wxArrayInt& order);
    void SetDataStore(const ListDataStore& store) { m_store = store; }
    const ListDataStore& GetDataStore() const { return m_store; }
    void SetCheckMode(bool on) { m_checkMode = on; }
    bool GetCheckMode() const { return m_checkMode; }
    int GetRowHeight() const { return m_rowHeight; }

  protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
    wxCoord OnMeasureItem(size_t n) const override;
    void OnDrawSeparator(wxDC& dc, wxRect& rect, size_t n) const override;
    void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const override;

  private:
    // A left press on the check column or on a pick, boolean or link cell:
    // does what that click does and answers true; false for any other place.
    bool TakeCellClick(const wxPoint& position);
    void BuildIndex();
    void RowsChanged();
    void Raise(wxEventType type, int column, int row, bool flag, const wxString& text,
               const wxPoint& position);
    // The columns in display order.
    std::vector<size_t> DisplayOrder() const;

    std::map<wxString, int> m_index;
    int m_rowHeight;
    wxPoint m_pointer{-1, -1};
    std::vector<ttListItem> m_rows;
    std::vector<ttHeaderItem> m_columns;
    wxArrayInt m_order;
    ListDataStore m_store;
    bool m_checkMode = false;
};

class ttListCtrl : public wxControl
{
  public:
    // The control (window name "control") with its header and list, both
    // filling its width, the header as high as it needs.
    ttListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);
    ~ttListCtrl() override;

    // The row operations; each forwards to the list.
    virtual int HitTest(int y) const;
    virtual void SelectById(const wxString& id);
    virtual void SelectIndex(int index);
    virtual int GetSelection() const;
    // Updates the scroll range and repaints the visible rows.
    virtual void RefreshAll();
    virtual int GetVisibleBegin() const;
    virtual int GetVisibleEnd() const;
    virtual int GetRowCount() const;
    virtual const ttListItem* FindById(const wxString& id);
    virtual ttListItem GetItem(int index) const;
    virtual int IndexOf(const wxString& id);
    virtual void ReplaceById(const wxString& id, const ttListItem& row);
    virtual void ReplaceAt(int index, const ttListItem& row);
    virtual void RemoveById(const wxString& id);
    virtual void RemoveAt(int index);
    virtual void Append(const ttListItem& row);
    virtual void RemoveAll();
    virtual void Sort(int column, bool ascending);

    // Completes the columns (a width of -1 becomes that of the width guide,
    // or a row's height without one) and gives them to the header and list.
    void SetColumns(std::vector<ttHeaderItem> columns);
    const std::vector<ttHeaderItem>& GetColumns() const { return list->GetColumns(); }
    // The check column on or off; lays the children out again.
    void SetCheckMode(bool on);
    // Makes the row the first visible one.
    void ScrollToRow(int index);
    // The header from the check column's width on; the list below it.
    void LayoutChildren(const wxSize& size);

    void OnHeaderClick(wxHeaderCtrlEvent& event);
    void OnHeaderEndResize(wxHeaderCtrlEvent& event);
    void OnHeaderEndReorder(wxHeaderCtrlEvent& event);
    void OnSize(wxSizeEvent& event);

    ttList* list;          // child window
    ttHeaderCtrl* header;  // child window

  protected:
    wxSize DoGetBestSize() const override;
};
