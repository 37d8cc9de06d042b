// ttSheetItemSpellSlots: the sheet item of a spell caster's slots
// ("spell_slots"): the spell grid of ten columns (levels 1 to 9 and "SP")
// with its "Total: " and "Unused: " captions, and three counters for the
// cantrips, spells and invocations known. Everything is kept as fields of
// the item's variable: "Total" and "Unused" hold the ten counts of a row,
// each written "%d|"; "Cantrips", "Spells" and "Invocations" one "%d" each.
// Every change is written at once; a refresh reads the fields back as the
// variables named by the item's variable, "." and the field. GUI thread.
#pragma once

#include <vector>

#include "DurodIve/charsheet/ttSheetItem.h"

class ttSpellGrid;
class wxSpinCtrl;
class wxSpinEvent;
class wxStaticText;

class ttSheetItemSpellSlots : public ttSheetItem
{
  public:
    static constexpr wxWindowID ID_GRID = 20;
    static constexpr wxWindowID ID_CANTRIPS = 10;
    static constexpr wxWindowID ID_SPELLS = 11;
    static constexpr wxWindowID ID_INVOCATIONS = 12;
    static constexpr int kLevelCount = 10;

    // Of the style only the simple-border bit is kept; the variable is set
    // by the sheet afterwards. The layout is fixed here, from the item's
    // font and the controls' own sizes; size is not used.
    ttSheetItemSpellSlots(WndCharSheet* sheet, wxWindowID id, const wxPoint& pos,
                          const wxSize& size, long style);
    ~ttSheetItemSpellSlots() override;

    // The counters and both rows from the stored fields (a counter that is
    // no number shows 0; a row keeps the columns its text does not give);
    // writes nothing.
    void RefreshFromData() override;

    // Writes "Total" and then "Unused" from the two arrays.
    void OnGridChanged(wxCommandEvent& event);
    // Writes the changed counter's field.
    void OnSpin(wxSpinEvent& event);

    ttSpellGrid* GetGrid() const { return m_grid; }
    wxSpinCtrl* GetCounter(wxWindowID id) const;
    wxStaticText* GetCaption(wxWindowID id) const;
    const std::vector<int>& GetTotals() const { return m_totals; }
    const std::vector<int>& GetLeft() const { return m_left; }

  private:
    wxStaticText* m_totalLabel;
    wxStaticText* m_unusedLabel;
    ttSpellGrid* m_grid;
    wxSpinCtrl* m_counters[3];
    wxStaticText* m_captions[3];
    std::vector<int> m_totals = std::vector<int>(kLevelCount, 0);
    std::vector<int> m_left = std::vector<int>(kLevelCount, 0);
};
