// ttSheetItemEquipmentList: the sheet item of what a character carries
// ("equipment_list"): equipped, name, quantity and weight of each piece over
// the list variable that keys one ttEquipListItem text form by the piece's
// item id. Its menu adds (in DlgEquipItem), edits and deletes pieces and asks
// the ruleset browser for the "mundane_item" and "armour" lists; ticking a
// piece equips it. After every change the weight of the equipped pieces goes
// into the encumbrance variable, when the sheet names one. Each row keeps
// the key of its element, so edits and deletes address that element. GUI
// thread.
#pragma once

#include <wx/menu.h>

#include "DurodIve/charsheet/ttListCtrlData.h"
#include "DurodIve/charsheet/ttSheetItem.h"
#include "DurodIve/charsheet/ttSheetRecord.h"
#include "TtGameLib/ttEquipListItem.h"

class AppPanelGameSpecificEvent;
class ttListCtrlEvent;

// The four cells of a piece's row: "%d" of the equipped flag, the name, "%d"
// of the quantity and "%5.2f" of the weight.
wxArrayString EquipmentRowCells(const ttEquipListItem& item);

class ttSheetItemEquipmentList : public ttSheetItem
{
  public:
    using Row = ttSheetRecord<ttEquipListItem>;
    using List = ttListCtrlData<Row>;

    ttSheetItemEquipmentList(WndCharSheet* sheet, wxWindowID id, const wxPoint& pos,
                             const wxSize& size, long style);
    ~ttSheetItemEquipmentList() override;

    // False when no row is selected; else copies its record.
    bool GetSelectedItem(ttEquipListItem& item) const;
    // Writes "%.1f" of the summed quantity times weight of the equipped
    // pieces (single precision) into EncumbranceVariable as a real; nothing
    // when the sheet names no such variable.
    void UpdateEncumbrance();
    // Rebuilds the rows from the list variable in key order, keeping the
    // selected piece and the first visible row, then the encumbrance.
    void RefreshFromData() override;

    void OnMenuAddEdit(wxCommandEvent& event);
    void OnMenuDelete(wxCommandEvent& event);
    void OnMenuShowEquipmentList(wxCommandEvent& event);
    void OnMenuShowArmourList(wxCommandEvent& event);
    void OnListRightClick(ttListCtrlEvent& event);
    void OnListCheckToggled(ttListCtrlEvent& event);
    void OnGameSpecific(AppPanelGameSpecificEvent& event);

    wxString EncumbranceVariable;  // from the sheet's "encumber"; empty when absent

    List* GetList() const { return m_list; }
    wxMenu& GetMenu() { return m_menu; }

  private:
    // Appends or (index >= 0) replaces the row of the piece.
    void SetPiece(const ttEquipListItem& item, int index, const wxString& key);
    void AddPiece(const ttEquipListItem& item);

    wxMenu m_menu;
    List* m_list;       // child window
    wxWindow* m_frame;  // the top-level window the browser answers on; not owned
};
