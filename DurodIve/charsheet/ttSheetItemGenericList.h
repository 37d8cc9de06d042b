// ttSheetItemGenericList: the sheet item of the things a character chose
// from one list of the ruleset ("list": talents, languages, spells known).
// The ruleset list named by the item's source gives the columns; the rows
// are the elements of the item's container variable, one element per row,
// its value the row's cells each followed by "|". Rows come from the ruleset
// browser ("Show List", then checking entries there) or from the entry
// dialog ("Add New Item"); the right-click menu also edits and deletes the
// selected row. A row is always written back under the element it came
// from (its key), never by its position in the list. A click on a link cell
// shows the row's entry (with Shift, casts it), a double click shows it, a
// boolean cell stores its new state. The items find the ruleset, the entry
// pages and the chat through the first window above the sheet that offers
// them (RuleSetBrowserHost, SheetActionHost: the main frame); the browser's
// answers arrive on the application object under the item's window id. GUI
// thread.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <wx/menu.h>

#include "DurodIve/charsheet/ttListItem.h"
#include "DurodIve/charsheet/ttSheetItem.h"

class AppPanelGameSpecificEvent;
class RuleSetBrowserHost;
class RuleSetEntry;
class RuleSetList;
class ttListCtrl;
class ttListCtrlEvent;

// Menu ids of the list items.
constexpr int ID_LIST_EDIT = 6301;
constexpr int ID_LIST_DELETE = 6302;
constexpr int ID_LIST_ADD = 6305;
constexpr int ID_LIST_SHOW = 6307;

// A stored row: the text split at every "|", empty cells kept; the bar at
// the end closes the last cell, so "a||c|" gives a, the empty cell and c,
// and the row's text form gives the same text back.
wxArrayString SplitListRowText(const wxString& text);

// The element key of a ruleset entry in a list: the list's sort key of it,
// else the entry's name, else its id text.
wxString ListElementKey(const RuleSetList& list, const RuleSetEntry& entry);

// The entry id a stored row names: the cell of the list's data-store field
// "id" when there is one, else the first cell.
wxString ListRowEntryId(const RuleSetList& list, const wxString& rowText);

class ttSheetItemGenericList : public ttSheetItem
{
  public:
    // Shows the menu at the pointer; the choice arrives as a wxEVT_MENU of
    // the item while (or after) it runs.
    using MenuPopup = std::function<void(ttSheetItemGenericList& item, wxMenu& menu)>;

    // Looks the source list up in the ruleset of the sheet's frame: with the
    // list, a list control of its chart columns and data store, ten lines
    // high, and the menu; without it, the text "!missing\n'SOURCE'\nin
    // ruleset.xml!" and no menu and no handlers.
    ttSheetItemGenericList(WndCharSheet* sheet, wxWindowID id, const wxString& source,
                           const wxPoint& pos, const wxSize& size, long style);
    ~ttSheetItemGenericList() override;

    // What the sheet definition's element gives: its own columns (none:
    // the chart's stay) and the check-box mode; the item is sized to them.
    void ApplyDefinition(const std::vector<ttHeaderItem>& columns, bool choose);

    // A copy of the row at that index.
    // REQUIRES: the list exists and 0 <= index < its row count.
    virtual ttListItem GetRow(int index) const;
    virtual void OnRowDoubleClick(ttListCtrlEvent& event);
    virtual void OnCheckCell(ttListCtrlEvent& event);
    virtual void OnPickCell(ttListCtrlEvent& event);

    // The rows from the container, in key order; the selected row and the
    // first visible row are kept while they still exist.
    void RefreshFromData() override;

    void OnRightClick(ttListCtrlEvent& event);
    void OnAddEdit(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnShowList(wxCommandEvent& event);
    void OnLinkClick(ttListCtrlEvent& event);
    void OnBrowserShow(AppPanelGameSpecificEvent& event);
    void OnBrowserEntry(AppPanelGameSpecificEvent& event);
    void OnBrowserQuery(AppPanelGameSpecificEvent& event);

    // A click on a link cell of the row: with cast, the row's spell is cast
    // into the chat; otherwise its entry is shown. Nothing for row -1 or a
    // row whose id names no entry.
    void ActOnLink(int row, bool cast);

    void SetMenuPopup(MenuPopup popup) { m_popup = std::move(popup); }
    ttListCtrl* GetList() const { return m_list; }
    wxMenu* GetMenu() const { return m_menu.get(); }
    const wxString& GetSource() const { return m_source; }

  protected:
    // The frame's ruleset browser services; null when no window above the
    // sheet offers them.
    RuleSetBrowserHost* GetHost() const;
    // The item's ruleset list, looked up again at each use; null when gone.
    const RuleSetList* FindListDefinition() const;
    // The ruleset entry the row names; null when none.
    const RuleSetEntry* FindRowEntry(const ttListItem& row) const;

  private:
    // Size from the columns the list holds.
    void FitToColumns();
    // Index of the row stored under key; -1 when none.
    int IndexOfKey(const wxString& key) const;
    // Puts the row in place of the row of its key, or appends it; then the
    // rows are sorted by key and repainted.
    void PutRow(const ttListItem& row);
    void Resort();

    std::unique_ptr<wxMenu> m_menu;
    ttListCtrl* m_list = nullptr;  // child window
    wxString m_source;
    MenuPopup m_popup;
};
