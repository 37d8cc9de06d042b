/*
 * Turns an attack into "|" text or an "attack" element and back, and judges its dice. The text
 * form goes by position, so FromText and ToText must agree on the place of each field, while the
 * XML form goes by element name. The two carry different things: ids and area sizes are in the
 * text alone. For a roll, AttackDice first picks the attack's d20 values out of all dice rolled,
 * and IsCriticalHit then decides on such values.
 */
#include "TtGameLib/ttAttackListItem.h"

#include <algorithm>

#include <wx/xml/xml.h>

#include "TtGameLib/RecordTextInternal.h"
#include "TtGameLib/XmlHelpers.h"
#include "TtGameLib/ttScan.h"

// The row order is part of the stored form, because ToText writes the index: moving Cube from row
// 2 would change the shape of records already saved.
const AreaOfEffectShapeInfo AreaOfEffectShape[AREA_OF_EFFECT_SHAPE_COUNT] = {
    {"", "", ""},
    {"Cone", "Width", ""},
    {"Cube", "Length", ""},
    {"Cylinder", "Radius", "Height"},
    {"Line", "Length", "Width"},
    {"Sphere", "Radius", ""},
};

namespace {

wxString number(int32_t value)
{
    return wxString::Format("%d", value);
}

}  // namespace

ttAttackListItem ttAttackListItem::FromText(const wxString& text)
{
    ttAttackListItem a;
    const std::vector<wxString> f = detail::SplitRecordText(text);
    const size_t n = f.size();
    // Each index is tested by itself, so a shorter text loads as far as it goes: with five fields,
    // f[4] still sets Damage and DamageType keeps its default.
    if (n > 0)
        a.AttackId = TTID(f[0]);
    if (n > 1)
        a.SourceId = TTID(f[1]);
    if (n > 2)
        a.Name = f[2];
    if (n > 3)
        a.AttackBonus = f[3];
    if (n > 4)
        a.Damage = f[4];
    if (n > 5)
        a.DamageType = f[5];
    if (n > 6)
        a.SaveVersus = f[6];
    if (n > 7)
        a.SaveEffect = f[7];
    if (n > 8)
        a.Range = f[8];
    if (n > 9)
        a.AreaOfEffect = ttScanInt(f[9]);
    if (n > 10)
        a.AoeP1 = ttScanInt(f[10]);
    if (n > 11)
        a.AoeP2 = ttScanInt(f[11]);
    if (n > 12)
        a.NoRollToHit = ttScanInt(f[12]);
    if (n > 13)
        a.CriticalRange = ttScanInt(f[13]);
    if (n > 14)
        a.CriticalDamage = f[14];
    // An empty field stands for no spell level and becomes -1, the same as the default, without
    // going through ttScanInt.
    if (n > 15)
        a.Level = f[15].empty() ? -1 : ttScanInt(f[15]);
    if (n > 16)
        a.UsesAdvantage = ttScanInt(f[16]);
    // Counts the fields and not their content, so a record whose fields are all empty is still
    // valid.
    a.Valid = n > 0;
    return a;
}

wxString ttAttackListItem::ToText() const
{
    using detail::RecordTextField;
    wxString t;
    // The calls that follow must keep the order of the indexes in FromText: Name is the third call
    // here and f[2] there. A new field belongs at the end of both, or older texts would be read
    // shifted.
    const auto add = [&t](const wxString& field) {
        t += RecordTextField(field);
        t += '|';
    };
    add(detail::RecordIdField(AttackId, false));
    add(detail::RecordIdField(SourceId, true));
    add(Name);
    add(AttackBonus);
    add(Damage);
    add(DamageType);
    add(SaveVersus);
    add(SaveEffect);
    add(Range);
    add(number(AreaOfEffect));
    add(number(AoeP1));
    add(number(AoeP2));
    add(number(NoRollToHit));
    add(number(CriticalRange));
    add(CriticalDamage);
    add(number(Level));
    add(number(UsesAdvantage));
    return t;
}

ttAttackListItem ttAttackListItem::ReadXml(const wxXmlNode* firstChild)
{
    ttAttackListItem a;
    bool known = false;
    for (const wxXmlNode* n = firstChild; n; n = n->GetNext()) {
        // Passes over text nodes and comments between the child elements.
        if (n->GetType() != wxXML_ELEMENT_NODE)
            continue;
        const wxString& name = n->GetName();
        const wxString text = n->GetNodeContent();
        // Assumed true and cleared only in the last else, so a new branch for another name needs
        // no line of its own to mark it known.
        bool hit = true;
        if (name == "name")
            a.Name = text;
        else if (name == "attack-bonus")
            a.AttackBonus = text;
        else if (name == "damage")
            a.Damage = text;
        else if (name == "critical-damage")
            a.CriticalDamage = text;
        else if (name == "damage-type")
            a.DamageType = text;
        else if (name == "save-versus")
            a.SaveVersus = text;
        else if (name == "save-effect")
            a.SaveEffect = text;
        else if (name == "range")
            a.Range = text;
        else if (name == "level")
            a.Level = ttScanInt(text);
        else if (name == "critical-range")
            a.CriticalRange = ttScanInt(text);
        else if (name == "uses-advantage")
            a.UsesAdvantage = ttScanInt(text);
        else if (name == "no-roll-to-hit")
            a.NoRollToHit = ttScanInt(text);
        else
            hit = false;
        known = known || hit;
    }
    a.Valid = known;
    return a;
}

std::unique_ptr<wxXmlNode> ttAttackListItem::WriteXml() const
{
    auto e = std::make_unique<wxXmlNode>(wxXML_ELEMENT_NODE, "attack");
    // Borrowed for adding the children; e keeps ownership until it is returned.
    wxXmlNode* root = e.get();
    AddXmlTextChild(root, "name", Name);
    AddXmlTextChildIfSet(root, "attack-bonus", AttackBonus);
    AddXmlTextChildIfSet(root, "damage", Damage);
    AddXmlTextChildIfSet(root, "critical-damage", CriticalDamage);
    AddXmlTextChildIfSet(root, "damage-type", DamageType);
    AddXmlTextChildIfSet(root, "save-versus", SaveVersus);
    AddXmlTextChildIfSet(root, "save-effect", SaveEffect);
    AddXmlTextChildIfSet(root, "range", Range);
    AddXmlTextChildIfSet(root, "notes", Notes);
    // The numbers are written whatever their value, so a CriticalRange of 0 is in the element and
    // ReadXml does not fall back on its default of 1.
    AddXmlTextChild(root, "level", number(Level));
    AddXmlTextChild(root, "critical-range", number(CriticalRange));
    AddXmlTextChild(root, "uses-advantage", number(UsesAdvantage));
    AddXmlTextChild(root, "no-roll-to-hit", number(NoRollToHit));
    return e;
}

bool ttAttackListItem::IsCriticalHit(const std::vector<int32_t>& dieValues, int mode) const
{
    // Also protects the access to dieValues[0] below.
    if (CriticalRange <= 0 || dieValues.empty())
        return false;
    int32_t kept = dieValues[0];
    if (mode != 0 && dieValues.size() >= 2)
        kept =
            mode > 0 ? std::max(dieValues[0], dieValues[1]) : std::min(dieValues[0], dieValues[1]);
    // A range of 1 makes only a 20 critical, a range of 3 makes 18 to 20 critical. With range 2
    // and the dice 4 and 19, mode 1 keeps 19, which is above 18, while mode -1 keeps 4 and fails.
    return kept > 20 - CriticalRange;
}

std::vector<int32_t> ttAttackListItem::AttackDice(
    const std::vector<std::pair<int32_t, int32_t>>& dice, int evaluations)
{
    // The test for less than 1 comes first, so the remainder is never taken by zero.
    if (evaluations < 1 || dice.size() % size_t(evaluations) != 0)
        evaluations = 1;
    const size_t part = dice.size() / size_t(evaluations);
    std::vector<int32_t> kept;
    // The step is zero only when there are no dice, and then the loop does not run.
    for (size_t first = 0; first < dice.size(); first += part) {
        // Walks backwards with i one past the die looked at, since an unsigned index could not
        // drop below zero to end the loop. For two evaluations of (4,3) (20,15) (20,8) (6,2), the
        // parts give 15 and 8; the break leaves at most one value for each part.
        for (size_t i = first + part; i > first; --i) {
            if (dice[i - 1].first == 20) {
                kept.push_back(dice[i - 1].second);
                break;
            }
        }
    }
    return kept;
}
