// ttSheetItemAttackList: the sheet item of a character's attacks
// ("attack_list"): a list of name, to-hit bonus and damage over the array
// variable that holds one ttAttackListItem text form per element. Its menu
// adds (in DlgAttackItem), edits and deletes attacks and asks the ruleset
// browser for the "weapon" list; a click on a name or a damage raises the
// attack or damage roll as a CharSheetActionEvent. Each row remembers the
// element it came from, so edits and deletes address that element. GUI thread.
#pragma once

#include <wx/menu.h>

#include "DurodIve/charsheet/ttListCtrlData.h"
#include "DurodIve/charsheet/ttSheetItem.h"
#include "DurodIve/charsheet/ttSheetRecord.h"
#include "TtGameLib/ttAttackListItem.h"

class AppPanelGameSpecificEvent;
class CharParser;
class ttListCtrlEvent;

// The three cells of an attack's row: the name; "--" for an attack that
// hits without a roll, else the signed to-hit bonus (FormatBonus); the
// evaluated damage, a blank and the damage type, or empty without damage.
// Formulas are evaluated as single expressions only (ParseExpression), so a
// record written elsewhere assigns nothing to the character's variables.
wxArrayString AttackRowCells(const ttAttackListItem& attack, CharParser& parser);

class ttSheetItemAttackList : public ttSheetItem
{
  public:
    using Row = ttSheetRecord<ttAttackListItem>;
    using List = ttListCtrlData<Row>;

    ttSheetItemAttackList(WndCharSheet* sheet, wxWindowID id, const wxPoint& pos,
                          const wxSize& size, long style);
    ~ttSheetItemAttackList() override;

    // Appends (index -1) or replaces the row of the record, then repaints.
    void SetAttack(const ttAttackListItem& attack, int index, const wxString& key = wxString());
    // False when no row is selected; else copies its record.
    bool GetSelectedAttack(ttAttackListItem& attack) const;
    // Rebuilds the rows from the array variable, in element order, keeping
    // the first visible row.
    void RefreshFromData() override;

    void OnMenuEdit(wxCommandEvent& event);
    void OnMenuDelete(wxCommandEvent& event);
    void OnMenuAdd(wxCommandEvent& event);
    void OnMenuShowList(wxCommandEvent& event);
    void OnGameSpecific(AppPanelGameSpecificEvent& event);
    void OnListRightClick(ttListCtrlEvent& event);
    void OnListLinkClicked(ttListCtrlEvent& event);

    // Texts the sheet definition gives; the item only keeps them.
    wxString DamageAction;
    wxString DamageActionLabel;

    List* GetList() const { return m_list; }
    wxMenu& GetMenu() { return m_menu; }

  private:
    // The array index of the row's element: its key read back, or, for a row
    // added here, the element holding the record's attack id; -1 when the
    // element is not (or no longer) there.
    int ElementIndexOf(int row);
    // Appends (index -1) or replaces the row and record; no repaint.
    void PutRow(const ttAttackListItem& attack, int index, const wxString& key);
    void RaiseAttack(const ttAttackListItem& attack, bool damage);

    wxMenu m_menu;
    List* m_list;       // child window
    wxWindow* m_frame;  // the top-level window the browser answers on; not owned
};
