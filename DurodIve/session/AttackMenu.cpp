// The token context menu's attacks and the control rule.
#include "DurodIve/session/AttackMenu.h"

#include <cstdlib>

#include <wx/log.h>

#include "TtGameLib/AttributeMap.h"
#include "TtGameLib/ttLogger.h"

namespace {

constexpr uint32_t kLogNamelessAttack = 0xFE0C101D;
constexpr uint32_t kLogTooManyAttacks = 0xFE0C1032;

// The record's text fields and their attribute suffixes, in reading order.
struct TextField
{
    const char* suffix;
    wxString ttAttackListItem::*field;
};
// Each row ties an attribute suffix to the member it fills, so AttacksFromAsset reads a further
// text field once a row is added here.
const TextField kTextFields[] = {
    {"name", &ttAttackListItem::Name},
    {"attack-bonus", &ttAttackListItem::AttackBonus},
    {"damage", &ttAttackListItem::Damage},
    {"damage-type", &ttAttackListItem::DamageType},
    {"save-versus", &ttAttackListItem::SaveVersus},
    {"save-effect", &ttAttackListItem::SaveEffect},
    {"range", &ttAttackListItem::Range},
    {"critical-damage", &ttAttackListItem::CriticalDamage},
    {"notes", &ttAttackListItem::Notes},
};

struct IntField
{
    const char* suffix;
    int32_t ttAttackListItem::*field;
};
const IntField kIntFields[] = {
    {"area-of-effect", &ttAttackListItem::AreaOfEffect},
    {"aoe-p1", &ttAttackListItem::AoeP1},
    {"aoe-p2", &ttAttackListItem::AoeP2},
    {"no-roll-to-hit", &ttAttackListItem::NoRollToHit},
    {"critical-range", &ttAttackListItem::CriticalRange},
    {"level", &ttAttackListItem::Level},
    {"uses-advantage", &ttAttackListItem::UsesAdvantage},
};

// The two words are matched exactly, in lower case. Other text goes through strtol in base 10: "12
// ft" gives 12, "010" gives 10, and an empty text gives 0.
int32_t AttributeNumber(const wxString& text)
{
    if (text == "true")
        return 1;
    if (text == "false")
        return 0;
    return static_cast<int32_t>(std::strtol(text.utf8_string().c_str(), nullptr, 10));
}

}  // namespace

bool MayControl(const TTID& owner, const TTID& player, const TTID& ownPlayer, const TTID& referee)
{
    const TTID& who = player.IsEmpty() ? ownPlayer : player;
    // Without the emptiness test, an unset referee would equal an unset player and grant control
    // of everything.
    if (!referee.IsEmpty() && who == referee)
        return true;
    // Likewise, an empty player must not count as the owner of objects that have no owner.
    return !who.IsEmpty() && who == owner;
}

std::vector<ttAttackListItem> AttacksFromAsset(const AttributeMap& asset)
{
    std::vector<ttAttackListItem> attacks;
    // No upper limit is set; the loop ends only at the first number without attributes. With
    // attack000 and attack002 present but not attack001, one attack is returned.
    for (int n = 0;; ++n) {
        ttAttackListItem attack;
        // Counts attributes that are present, not those with content, so an attack with only an
        // empty "notes" still keeps the list going.
        int count = 0;
        // Builds names such as "attack000.damage-type"; the number is padded to at least three
        // digits.
        const auto key = [n](const char* suffix) {
            return wxString::Format("attack%03d.%s", n, suffix);
        };
        for (const TextField& f : kTextFields) {
            if (asset.Has(key(f.suffix))) {
                attack.*f.field = asset.GetString(key(f.suffix));
                ++count;
            }
        }
        for (const IntField& f : kIntFields) {
            if (asset.Has(key(f.suffix))) {
                attack.*f.field = AttributeNumber(asset.GetString(key(f.suffix)));
                ++count;
            }
        }
        if (count == 0)
            return attacks;
        attack.Valid = true;
        attacks.push_back(std::move(attack));
    }
}

wxString AttackMenuLabel(const wxString& name, const wxString& kind)
{
#ifdef __WXGTK__
    return name + "    " + kind;
#else
    return name + "\t" + kind;
#endif
}

wxString AttackMenuKind(const ttAttackListItem& attack)
{
    const bool spell = attack.Level > 0;
    wxString kind = spell ? "Spell" : "Weapon";
    // Only spells can lose the second word: level 3 without damage is "Spell", while level 0
    // without damage is still "Weapon Attack". Level 3 with damage "8d6" and no roll to hit gives
    // "Spell Damage".
    if (spell && attack.Damage.empty())
        return kind;
    return kind + (attack.NoRollToHit != 0 ? " Damage" : " Attack");
}

std::vector<AttackMenuEntry> AttackMenuEntries(const wxString& clickedLabel, bool clickedIsTurn,
                                               const std::vector<ttAttackListItem>& attacks)
{
    std::vector<AttackMenuEntry> entries;
    const wxString generic = clickedIsTurn ? wxString("d20") : "Attack " + clickedLabel;
    // Added before the loop, so the menu has an entry even when the attacker has no attacks.
    entries.push_back({kAttackMenuGenericId, AttackMenuLabel(generic, "Generic Attack"), {}});
    int id = kAttackMenuFirstAttackId;
    for (const ttAttackListItem& attack : attacks) {
        if (attack.Name.empty()) {
            TT_LOG(wxLOG_Error, kLogNamelessAttack, "Item has no name; cannot be used for menu");
            continue;
        }
        // Tested after the nameless ones are skipped, so only a named attack can trigger the
        // warning. Ids 6669 to 6768 hold 100 attacks; the 101st named one logs and ends the loop,
        // which keeps it to one line.
        if (id > kAttackMenuLastId) {
            TT_LOG(wxLOG_Warning, kLogTooManyAttacks,
                   "The menu offers the first %d attacks only; \"%s\" and the rest are left out",
                   static_cast<int>(kAttackMenuMaxAttacks), attack.Name);
            break;
        }
        // The id advances only here, so ids stay consecutive across skipped attacks. An id
        // therefore need not match a position in attacks, and the entry carries its own record.
        entries.push_back({id++, AttackMenuLabel(attack.Name, AttackMenuKind(attack)), attack});
    }
    return entries;
}
