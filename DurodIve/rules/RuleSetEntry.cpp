/*
 * Reads an entry element into an id, an area shape, one flat attribute map and named lists, and
 * builds attack, equipment and spell records from them. ReadXml puts the element's own attributes
 * and the texts and attributes of its child elements into the same map, so the conversions look
 * values up by name without knowing where they were written. The name search folds case by fixed
 * character ranges, which makes its result independent of the process locale.
 */
#include "DurodIve/rules/RuleSetEntry.h"

#include <wx/convauto.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/xml/xml.h>

#include "TtGameLib/TTIDGenerator.h"
#include "TtGameLib/XmlHelpers.h"
#include "TtGameLib/ttConstants.h"
#include "TtGameLib/ttScan.h"

namespace {

const wxString kIdAttribute = "id";

int32_t AreaShapeFromType(const wxString& type)
{
    if (type == "cone")
        return 1;
    if (type == "cylinder")
        return 3;
    if (type == "cube")
        return 2;
    if (type == "sphere")
        return 5;
    if (type == "line")
        return 4;
    // A type that is none of the words is read as a number, so "3" gives the same code as
    // "cylinder". An unknown word scans to 0, the value of an entry without an area.
    return ttScanInt(type);
}

// The whole content of a file as text, the encoding detected from a
// byte-order mark, else UTF-8, else ISO-8859-1. False when it cannot be read.
bool ReadTextFile(const wxString& path, wxString& text)
{
    if (!wxFileName::FileExists(path))
        return false;
    // Keeps wxWidgets from logging a failed open or read; the false result is the only report.
    wxLogNull quiet;
    wxFFile file(path, "rb");
    if (!file.IsOpened())
        return false;
    return file.ReadAll(&text, wxConvAuto(wxFONTENCODING_ISO8859_1));
}

wxString ResolveRulesPath(const wxString& name, const wxString& rulesDirectory)
{
    wxFileName path(name);
    // A relative name is taken from the rules directory, so "text/a.html" under "/rules" gives
    // "/rules/text/a.html"; an absolute name keeps its own root. With just these two flags,
    // environment variables and "~" are not expanded.
    path.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE, rulesDirectory);
    return path.GetFullPath();
}

// One character folded to lower case without the process locale: ASCII,
// Latin-1, Latin Extended-A, Greek and Cyrillic letters; others unchanged.
wxUniChar FoldCase(wxUniChar c)
{
    const wxUint32 v = c.GetValue();
    if (v < 0x80)
        return (v >= 'A' && v <= 'Z') ? wxUniChar(v + 0x20) : c;
    // In these blocks the small letter lies 0x20 above the capital, as 0xC9 and 0xE9 do. The
    // multiplication sign 0xD7 and the unassigned 0x3A2 fall inside the ranges but are no
    // capitals.
    if ((v >= 0xC0 && v <= 0xDE && v != 0xD7) || (v >= 0x391 && v <= 0x3AB && v != 0x3A2) ||
        (v >= 0x410 && v <= 0x42F))
        return wxUniChar(v + 0x20);
    // This Cyrillic row has its small letters 0x50 higher: 0x401 becomes 0x451.
    if (v >= 0x400 && v <= 0x40F)
        return wxUniChar(v + 0x50);
    // The small form of this capital lies in Latin-1. The test must precede the pair rule below,
    // which would turn 0x178 into 0x179, a different letter.
    if (v == 0x178)
        return wxUniChar(0xFF);
    if (v == 0x3C2)
        return wxUniChar(0x3C3);  // final sigma
    // The four codes left out have no partner one code higher; 0x130, for example, would otherwise
    // become the dotless i.
    if (v >= 0x100 && v <= 0x17F && v != 0x130 && v != 0x131 && v != 0x138 && v != 0x149) {
        // pairs of capital and small letters; the run 0x139-0x148 and
        // 0x179-0x17E starts on an odd code
        const bool oddCapitals = (v >= 0x139 && v <= 0x148) || (v >= 0x179 && v <= 0x17E);
        // A capital is odd inside the two runs and even elsewhere: 0x141 becomes 0x142 and 0x100
        // becomes 0x101, while the small letters 0x142 and 0x101 fail the test and stay.
        if ((v % 2 == 1) == oddCapitals)
            return wxUniChar(v + 1);
    }
    return c;
}

wxString FoldCase(const wxString& text)
{
    wxString folded;
    folded.reserve(text.length());
    for (wxUniChar c : text)
        folded += FoldCase(c);
    return folded;
}

}  // namespace

RuleSetEntry::RuleSetEntry() : NodeName(kUnknownEntryKind) {}

void RuleSetEntry::Reset()
{
    AreaShape = 0;
    AreaP1 = 0;
    AreaP2 = 0;
    NodeName = kUnknownEntryKind;
}

RuleSetEntry RuleSetEntry::ReadXml(const wxXmlNode* element, const wxString& listNode,
                                   const wxString& rulesDirectory)
{
    RuleSetEntry entry;
    if (!element)
        return entry;

    // The id lives in its own field; the loops below keep "id" out of the attribute map, whether
    // it comes from the element, a child's name or a child's attribute.
    entry.Id = TTID(element->GetAttribute(kIdAttribute, wxString()));

    if (const wxXmlNode* area = FindXmlNode("area_of_effect", element->GetChildren())) {
        entry.AreaShape = AreaShapeFromType(area->GetAttribute("type", "0"));
        entry.AreaP1 = ttScanInt(area->GetAttribute("p1", "0"));
        entry.AreaP2 = ttScanInt(area->GetAttribute("p2", "0"));
    }

    for (const wxXmlAttribute* a = element->GetAttributes(); a; a = a->GetNext()) {
        if (a->GetName() != kIdAttribute)
            entry.Attributes.SetString(a->GetName(), a->GetValue());
    }

    for (const wxXmlNode* child = element->GetChildren(); child; child = child->GetNext()) {
        if (child->GetType() != wxXML_ELEMENT_NODE)
            continue;  // text and comments carry neither children nor attributes
        const wxString& name = child->GetName();
        wxString listName;
        // A "list" without a name falls through and is read like an ordinary child element.
        if (name == "list" && child->GetAttribute("name", &listName)) {
            // The index operator creates the list even when it has no items, so HasList is true
            // for it, and a second list of the same name adds to the first.
            std::vector<wxString>& items = entry.Lists[listName];
            for (const wxXmlNode* item = child->GetChildren(); item; item = item->GetNext()) {
                if (item->GetType() != wxXML_COMMENT_NODE)  // a comment is no item
                    items.push_back(item->GetNodeContent().Trim(true).Trim(false));
            }
            continue;
        }
        // The area was read into its own fields above; going on would also file its "type", "p1"
        // and "p2" as plain attributes.
        if (name == "area_of_effect")
            continue;

        wxString text;
        wxString file;
        // With a "file" attribute the text comes from that file, untrimmed, and the child's own
        // content is ignored. A failed read leaves the text empty, so no attribute is set under
        // the child's name.
        if (child->GetAttribute("file", &file)) {
            ReadTextFile(ResolveRulesPath(file, rulesDirectory), text);
        } else {
            wxString markup;
            text = XmlNodeToMarkup(child->GetChildren(), markup).Trim(true).Trim(false);
        }
        // A child without text adds nothing under its own name, but its attributes still count: a
        // "range" child holding only feet="30" yields "feet" and no "range".
        if (!text.empty() && name != kIdAttribute)
            entry.Attributes.SetString(name, text);
        for (const wxXmlAttribute* a = child->GetAttributes(); a; a = a->GetNext()) {
            if (a->GetName() != kIdAttribute)
                entry.Attributes.SetString(a->GetName(), a->GetValue());
        }
    }
    return entry;
}

wxString RuleSetEntry::GetName() const
{
    return Attributes.GetString("name");
}

bool RuleSetEntry::HasList(const wxString& name) const
{
    return Lists.find(name) != Lists.end();
}

const std::vector<wxString>& RuleSetEntry::GetList(const wxString& name) const
{
    // The shared empty vector gives the returned reference something lasting to refer to when the
    // list is unknown.
    static const std::vector<wxString> kEmpty;
    const auto it = Lists.find(name);
    return it == Lists.end() ? kEmpty : it->second;
}

ttAttackListItem RuleSetEntry::ToAttack() const
{
    ttAttackListItem attack;
    // Each call makes a new attack id, so an entry converted twice gives two distinct attacks;
    // SourceId ties both to the entry.
    GenerateTTID(attack.AttackId);
    attack.SourceId = Id;
    attack.Name = Attributes.GetString("name");
    attack.AttackBonus = Attributes.GetString("attack_bonus");
    attack.Damage = Attributes.GetString("damage_roll");
    attack.DamageType = Attributes.GetString("damage_type");
    attack.SaveVersus = Attributes.GetString("saving_throw");
    attack.SaveEffect = Attributes.GetString("save_effect");
    attack.Range = Attributes.Has("range.feet") ? Attributes.GetString("range.feet")
                                                : Attributes.GetString("range");
    attack.CriticalRange = Attributes.GetInt("critical_range", 1);
    attack.CriticalDamage = Attributes.GetString("critical_damage");
    attack.AreaOfEffect = AreaShape;
    attack.AoeP1 = AreaP1;
    attack.AoeP2 = AreaP2;
    attack.NoRollToHit = Attributes.GetBool("notohit_flag", false) ? 1 : 0;
    // -1 marks an entry without a level, which keeps it apart from level 0.
    attack.Level = Attributes.Has("level") ? Attributes.GetInt("level", 0) : -1;
    attack.UsesAdvantage = Attributes.GetBool("uses_advantage", false) ? 1 : 0;
    return attack;
}

ttEquipListItem RuleSetEntry::ToEquipment() const
{
    ttEquipListItem item;
    GenerateTTID(item.ItemId);
    item.SourceId = Id;
    item.Equipped = true;
    item.Name = Attributes.GetString("name");
    // An absent quantity counts as 1, whereas text that does not start with a number scans to 0.
    item.Quantity = ttScanInt(Attributes.GetString("quantity", "1"));
    item.Weight = static_cast<float>(ttScanDouble(Attributes.GetString("weight", "1.0")));
    item.EquipAction = Attributes.GetString("equip_action");
    item.UnequipAction = Attributes.GetString("unequip_action");
    item.Notes = Attributes.GetString("notes");
    return item;
}

ttSpellbookItem RuleSetEntry::ToSpell() const
{
    ttSpellbookItem spell;
    // Unlike attacks and equipment, a spell carries the entry's own id, so two conversions of one
    // entry share it.
    spell.SpellId = Id;
    spell.Level = ttScanInt(Attributes.GetString("level", "-1"));
    spell.Flag = true;
    spell.Value = -1;
    spell.Name = Attributes.GetString("name");
    spell.Notes = Attributes.GetString("notes");
    return spell;
}

bool RuleSetEntry::MatchesFilter(const wxString& searchText) const
{
    // Both sides are folded and the text may stand anywhere in the name: "SWORD" finds
    // "Longsword". An empty search text is found at position 0 and matches.
    return FoldCase(GetName()).Find(FoldCase(searchText)) != wxNOT_FOUND;
}
