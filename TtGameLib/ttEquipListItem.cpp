/*
 * Converts equipment and spellbook records to "|" text and back. Each ToText sends its fields
 * through appendField in a fixed order, and the matching FromText picks them up by index, so a
 * change of order has to be made in both. FromText has no failure result: whatever the text, the
 * caller gets a record.
 */
#include "TtGameLib/ttEquipListItem.h"

#include "TtGameLib/RecordTextInternal.h"
#include "TtGameLib/ttScan.h"
#include "TtGameLib/ttText.h"

namespace {

wxString number(int32_t value)
{
    return wxString::Format("%d", value);
}

// printf "%6.2f": two decimals, blanks in front up to six characters.
wxString weightText(float weight)
{
    std::string t = ttFormatFixed(static_cast<double>(weight), 2);
    // Without this test the unsigned 6 - t.size() would wrap for longer texts. 2.5 becomes "2.50"
    // with two blanks in front; 1234.5 becomes "1234.50" and stays as it is.
    if (t.size() < 6)
        t.insert(0, 6 - t.size(), ' ');
    return wxString::FromAscii(t.c_str());
}

// The bar is added after RecordTextField has handled the field, so it remains a separator.
void appendField(wxString& text, const wxString& field)
{
    text += detail::RecordTextField(field);
    text += '|';
}

}  // namespace

ttEquipListItem ttEquipListItem::FromText(const wxString& text)
{
    ttEquipListItem e;
    const std::vector<wxString> f = detail::SplitRecordText(text);
    const size_t n = f.size();
    if (n > 0)
        e.ItemId = TTID(f[0]);
    if (n > 1)
        e.SourceId = TTID(f[1]);
    // Any number but zero counts as equipped; ToText writes it back as 1.
    if (n > 2)
        e.Equipped = ttScanInt(f[2]) != 0;
    if (n > 3)
        e.Name = f[3];
    if (n > 4)
        e.Quantity = ttScanInt(f[4]);
    if (n > 5)
        e.Weight = static_cast<float>(ttScanDouble(f[5]));
    if (n > 6)
        e.EquipAction = f[6];
    if (n > 7)
        e.UnequipAction = f[7];
    if (n > 8)
        e.Notes = f[8];
    return e;
}

wxString ttEquipListItem::ToText() const
{
    wxString t;
    appendField(t, detail::RecordIdField(ItemId, false));
    appendField(t, detail::RecordIdField(SourceId, true));
    appendField(t, number(Equipped ? 1 : 0));
    appendField(t, Name);
    appendField(t, number(Quantity));
    // The text keeps two decimals, so a weight of 1.234 is read back as 1.23.
    appendField(t, weightText(Weight));
    appendField(t, EquipAction);
    appendField(t, UnequipAction);
    appendField(t, Notes);
    return t;
}

ttSpellbookItem ttSpellbookItem::FromText(const wxString& text)
{
    ttSpellbookItem s;
    const std::vector<wxString> f = detail::SplitRecordText(text);
    const size_t n = f.size();
    if (n > 0)
        s.SpellId = TTID(f[0]);
    if (n > 1)
        s.Level = ttScanInt(f[1]);
    if (n > 2)
        s.Flag = ttScanInt(f[2]) != 0;
    // A text that ends before this field leaves Value at -1, which means unset, and not at 0.
    if (n > 3)
        s.Value = ttScanInt(f[3]);
    if (n > 4)
        s.Name = f[4];
    if (n > 5)
        s.Notes = f[5];
    return s;
}

wxString ttSpellbookItem::ToText() const
{
    wxString t;
    appendField(t, detail::RecordIdField(SpellId, true));
    appendField(t, number(Level));
    appendField(t, number(Flag ? 1 : 0));
    appendField(t, number(Value));
    appendField(t, Name);
    appendField(t, Notes);
    return t;
}
