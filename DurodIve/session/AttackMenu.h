// The token context menu's attacks: who may control whose objects, the
// attacks an asset's attributes describe, and the entries of the menu a right
// click on a token offers (the generic attack first, then the attacker's own
// attacks, each under its command id). Value functions, no locks.
#pragma once

#include <cstddef>
#include <vector>

#include <wx/string.h>

#include "TtGameLib/TTID.h"
#include "TtGameLib/ttAttackListItem.h"

class AttributeMap;

// Command ids of the context menu's attack entries: the generic attack, then
// one id per named attack, at most kAttackMenuMaxAttacks of them.
constexpr int kAttackMenuGenericId = 6668;
constexpr int kAttackMenuFirstAttackId = 6669;
constexpr int kAttackMenuLastId = 6768;
constexpr size_t kAttackMenuMaxAttacks = kAttackMenuLastId - kAttackMenuFirstAttackId + 1;

// Whether player may control what owner owns: the referee always, anyone
// else only their own. An empty or none player stands for ownPlayer.
bool MayControl(const TTID& owner, const TTID& player, const TTID& ownPlayer, const TTID& referee);

// The attacks of an asset: attributes "attack%03d.<field>" for n = 0, 1, ...;
// the first n without any such attribute ends the list. Texts are copied;
// the numbers read "true" as 1, "false" as 0 and else their leading integer
// (0 without one).
std::vector<ttAttackListItem> AttacksFromAsset(const AttributeMap& asset);

// One entry of the context menu.
struct AttackMenuEntry
{
    int id = 0;
    wxString label;  // "<name>\t<kind>" as the menu shows it (AttackMenuLabel)
    ttAttackListItem attack;
};

// The text of an entry: the name and the kind, the kind after a tab where the
// toolkit shows a text after a tab as it is, else after spaces (GTK takes it
// for an accelerator and drops it when it names no key).
wxString AttackMenuLabel(const wxString& name, const wxString& kind);

// The kind of an attack's entry: "Spell" above level 0, else "Weapon"; then
// " Damage" without a roll to hit, " Attack" with one, and nothing for a spell
// without a damage text.
wxString AttackMenuKind(const ttAttackListItem& attack);

// The entries of the menu over a clicked token: first the generic attack
// (kAttackMenuGenericId, "d20" when the clicked token is the turn token,
// else "Attack <clicked label>", a default record), then each named attack
// under the next id. A nameless attack gets no entry and no id (logged as an
// error); attacks past kAttackMenuMaxAttacks are left out with one log line.
std::vector<AttackMenuEntry> AttackMenuEntries(const wxString& clickedLabel, bool clickedIsTurn,
                                               const std::vector<ttAttackListItem>& attacks);
