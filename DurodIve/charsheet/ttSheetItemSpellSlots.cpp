// The spell-slots item of character sheets.
#include "DurodIve/charsheet/ttSheetItemSpellSlots.h"

#include <algorithm>

#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "DurodIve/charsheet/WndCharSheet.h"
#include "DurodIve/charsheet/ttSpellGrid.h"
#include "TtGameLib/ttScan.h"

namespace {

// Lays out and edits a caster's slot rows and three counters, keeping them in step with fields of
// one sheet variable. The two count vectors are shared: the grid draws and changes them through
// pointers, and this item reads and writes them as text. Edits come in as events, OnGridChanged
// storing both rows and OnSpin a single counter. RefreshFromData runs the other way, from the
// stored fields to the controls.
constexpr int kCounterMax = 100;

// Per counter, left to right: its window id, the field it edits and its caption.
struct Counter
{
    wxWindowID id;
    const char* field;
    const char* caption;
};
// The position in this table is also the index into m_counters and m_captions, so the three must
// keep the same order. Field and caption are separate because the third counter's differ.
const Counter kCounters[3] = {
    {ttSheetItemSpellSlots::ID_CANTRIPS, "Cantrips", "Cantrips"},
    {ttSheetItemSpellSlots::ID_SPELLS, "Spells", "Spells"},
    {ttSheetItemSpellSlots::ID_INVOCATIONS, "Invocations", "Invoke"},
};

}  // namespace

ttSheetItemSpellSlots::ttSheetItemSpellSlots(WndCharSheet* sheet, wxWindowID id, const wxPoint& pos,
                                             const wxSize& size, long style)
    : ttSheetItem(sheet, id, pos, size, style & wxBORDER_SIMPLE, wxString(), wxString())
{
    const int gridWidth = GetTextExtent("xxx0xxx1xxx2xxx3xxx4xxx5xxx6xxx7xxx8xxx9xxx").x;
    const int labelWidth = GetTextExtent("Unused:xx").x;
    int line = 0;
    {
        // A throwaway control gives the height of a line of static text; it is destroyed at the
        // end of the block.
        wxStaticText probe(this, wxID_ANY, "Helly");
        line = probe.GetSize().y;
    }
    // The captions stand one and two pitches down, beside the grid's second and third rows: with a
    // line of 16 they are at y 17 and 34.
    const int pitch = line + 1;
    const int edge = ttSystemMetric(wxSYS_EDGE_Y, this, 2);

    m_totalLabel = new wxStaticText(this, wxID_ANY, "Total: ", wxPoint(0, pitch),
                                    wxSize(labelWidth, wxDefaultCoord),
                                    wxALIGN_RIGHT | wxST_NO_AUTORESIZE, "staticText");
    m_unusedLabel = new wxStaticText(this, wxID_ANY, "Unused: ", wxPoint(0, 2 * pitch),
                                     wxSize(labelWidth, wxDefaultCoord),
                                     wxALIGN_RIGHT | wxST_NO_AUTORESIZE, "staticText");
    const int gridHeight = 3 * line + 2 * edge + 3;
    // The grid gets the addresses of the item's own vectors, so a change on either side is seen by
    // the other without copying.
    m_grid = new ttSpellGrid(this, ID_GRID, &m_totals, &m_left, wxPoint(labelWidth, 0),
                             wxSize(gridWidth, gridHeight), 0);

    // The bottom row reads: Cantrips [0]  Spells [0]  Invoke [0], each
    // caption right-aligned before its counter, measured so that none
    // overlaps the next.
    int captionWidth = 0;
    // The widest caption sets the width for all three, which spaces the counters evenly.
    for (const Counter& counter : kCounters)
        captionWidth = std::max(captionWidth, GetTextExtent(counter.caption).x + 4);
    const int top = gridHeight + edge + 2;
    int x = 0;
    int bottom = top;
    for (size_t k = 0; k < 3; ++k) {
        auto* spin =
            new wxSpinCtrl(this, kCounters[k].id, wxString(), wxPoint(x + captionWidth + 4, top),
                           wxDefaultSize, wxSP_ARROW_KEYS, 0, kCounterMax, 0, "wxSpinCtrl");
        const wxSize spinSize = spin->GetSize();
        const int captionHeight = GetTextExtent(kCounters[k].caption).y;
        // A caption lower than its counter is centred on it: 16 against 24 pixels puts it 4 down.
        // The max keeps a taller caption from rising above the row.
        m_captions[k] = new wxStaticText(
            this, wxID_ANY, kCounters[k].caption,
            wxPoint(x, top + std::max(0, (spinSize.y - captionHeight) / 2)),
            wxSize(captionWidth, captionHeight), wxALIGN_RIGHT | wxST_NO_AUTORESIZE, "staticText");
        m_counters[k] = spin;
        // With captions 50 wide and counters 60 wide, a step is 118: the counters stand at x 54,
        // 172 and 290, and x ends at 354.
        x += captionWidth + 4 + spinSize.x + 4;
        bottom = std::max(bottom, top + spinSize.y);
    }

    Bind(ttEVT_SPELL_GRID_CHANGED, &ttSheetItemSpellSlots::OnGridChanged, this, ID_GRID);
    // One binding covers the id range 10 to 12, so the counters' ids must stay consecutive, with
    // these two at its ends.
    Bind(wxEVT_SPINCTRL, &ttSheetItemSpellSlots::OnSpin, this, ID_CANTRIPS, ID_INVOCATIONS);

    const wxSize own(std::max(gridWidth + labelWidth, x), bottom);
    SetInitialSize(own);
    SetMinSize(own);
}

ttSheetItemSpellSlots::~ttSheetItemSpellSlots()
{
    Unbind(ttEVT_SPELL_GRID_CHANGED, &ttSheetItemSpellSlots::OnGridChanged, this, ID_GRID);
    Unbind(wxEVT_SPINCTRL, &ttSheetItemSpellSlots::OnSpin, this, ID_CANTRIPS, ID_INVOCATIONS);
}

// Gives null for an id that is not in kCounters, such as ID_GRID.
wxSpinCtrl* ttSheetItemSpellSlots::GetCounter(wxWindowID id) const
{
    for (size_t k = 0; k < 3; ++k)
        if (kCounters[k].id == id)
            return m_counters[k];
    return nullptr;
}

wxStaticText* ttSheetItemSpellSlots::GetCaption(wxWindowID id) const
{
    for (size_t k = 0; k < 3; ++k)
        if (kCounters[k].id == id)
            return m_captions[k];
    return nullptr;
}

void ttSheetItemSpellSlots::RefreshFromData()
{
    const wxString& variable = GetVariableName();
    for (size_t k = 0; k < 3; ++k) {
        const int value = ttScanInt(GetSheet()->GetValue(variable + "." + kCounters[k].field));
        // A counter that already shows the stored value is left untouched.
        if (m_counters[k]->GetValue() != value)
            m_counters[k]->SetValue(value);
    }
    ReadSpellSlotRow(GetSheet()->GetValue(variable + ".Total"), m_totals);
    ReadSpellSlotRow(GetSheet()->GetValue(variable + ".Unused"), m_left);
    // The vectors were refilled in place, so the grid needs only a repaint.
    m_grid->Refresh();
}

void ttSheetItemSpellSlots::OnGridChanged(wxCommandEvent&)
{
    SetSheetListItem(GetVariableName(), "Total", FormatSpellSlotRow(m_totals));
    SetSheetListItem(GetVariableName(), "Unused", FormatSpellSlotRow(m_left));
}

void ttSheetItemSpellSlots::OnSpin(wxSpinEvent& event)
{
    for (size_t k = 0; k < 3; ++k) {
        if (kCounters[k].id == event.GetId()) {
            // The number is read from the control itself; the event serves only to tell which
            // counter changed.
            SetSheetListItem(GetVariableName(), kCounters[k].field,
                             wxString::Format("%d", m_counters[k]->GetValue()));
            return;
        }
    }
}
