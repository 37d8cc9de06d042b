// The control rule, an asset's attacks and the token context menu's entries.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DurodIve/session/AttackMenu.h"
#include "TtGameLib/AttributeMap.h"
#include "TtGameLib/tests/support/NetTestSupport.h"

namespace {

// The ids are twenty characters long and differ from each other, so each case can tell the
// referee, the own player and another player apart.
const TTID kReferee("RefereeRefereeRefere");
const TTID kOwn("OwnPlayerOwnPlayerOw");
const TTID kOther("OtherPlayerOtherPlay");

std::string u8(const wxString& text)
{
    return text.utf8_string();
}

// Sets Valid as a real record would have it, which lets a test tell these attacks from the default
// record of the generic entry.
ttAttackListItem Attack(const char* name, int level, int noRoll, const char* damage)
{
    ttAttackListItem attack;
    attack.Name = name;
    attack.Level = level;
    attack.NoRollToHit = noRoll;
    attack.Damage = damage;
    attack.Valid = true;
    return attack;
}

}  // namespace

// Runs a table of owner, named player and own player through MayControl, with the referee's id
// fixed. A named player takes the place of the own one in the decision.
TEST(AttackMenuTest, TheRefereeControlsEverythingAndAPlayerOnlyTheirOwn)
{
    struct Case
    {
        const char* what;
        TTID owner;
        TTID player;  // empty: the own player
        TTID own;
        bool allowed;
    };
    // The last case has every id empty: owner and own player are then equal, yet equality of empty
    // ids must not grant control.
    const Case cases[] = {
        {"own player, own object", kOwn, TTID(), kOwn, true},
        {"own player, another's object", kOther, TTID(), kOwn, false},
        {"own player, an object of nobody", TTID(), TTID(), kOwn, false},
        {"the referee as own player", kOther, TTID(), kReferee, true},
        {"the referee named, an object of nobody", TTID(), kReferee, kOwn, true},
        {"another player named, their object", kOther, kOther, kOwn, true},
        {"another player named, the own object", kOwn, kOther, kOwn, false},
        {"no own player yet", TTID(), TTID(), TTID(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MayControl(c.owner, c.player, c.own, kReferee), c.allowed);
    }
    // The none id stands for the own player as the empty one does.
    EXPECT_TRUE(MayControl(kOwn, TTID_NONE, kOwn, kReferee));
    // The refusal shows that the none id really falls back to the own player and does not open
    // every object.
    EXPECT_FALSE(MayControl(kOther, TTID_NONE, kOwn, kReferee));
}

// Builds assets from numbered attribute names and checks which numbers become attacks, how texts
// turn into numbers and which defaults stay.
TEST(AttackMenuTest, AnAssetsAttacksAreReadUpToTheFirstNumberWithoutAttributes)
{
    AttributeMap asset;
    asset.SetString("attack000.name", "Claw");
    asset.SetString("attack000.attack-bonus", "4");
    asset.SetString("attack000.damage", "1d6+2");
    asset.SetString("attack000.damage-type", "Slashing");
    asset.SetString("attack000.uses-advantage", "true");
    asset.SetString("attack000.critical-range", "2");
    asset.SetString("attack000.level", "12abc");
    asset.SetString("attack000.no-roll-to-hit", "false");
    asset.SetString("attack000.aoe-p1", "none");
    // attack001 is missing: attack002 is never read.
    asset.SetString("attack002.name", "Bite");
    // An attribute without the attack prefix belongs to the asset itself and must not add an
    // attack.
    asset.SetString("name", "Wolf");

    const std::vector<ttAttackListItem> attacks = AttacksFromAsset(asset);
    // An assertion and not an expectation, because the next line indexes the first attack. The
    // count of 1 also proves that reading stopped at the gap before attack002.
    ASSERT_EQ(attacks.size(), 1u);
    const ttAttackListItem& claw = attacks[0];
    EXPECT_TRUE(claw.Valid);
    EXPECT_EQ(u8(claw.Name), "Claw");
    EXPECT_EQ(u8(claw.AttackBonus), "4");
    EXPECT_EQ(u8(claw.Damage), "1d6+2");
    EXPECT_EQ(u8(claw.DamageType), "Slashing");
    // The text "true" is read as 1, just as "false" gives 0 for NoRollToHit below.
    EXPECT_EQ(claw.UsesAdvantage, 1);
    EXPECT_EQ(claw.CriticalRange, 2);
    EXPECT_EQ(claw.Level, 12) << "the leading integer";
    EXPECT_EQ(claw.NoRollToHit, 0);
    EXPECT_EQ(claw.AoeP1, 0) << "no leading integer";
    EXPECT_EQ(claw.AoeP2, 0) << "not given: the default";
    EXPECT_EQ(claw.Range, wxString()) << "not given";

    // An attack of a single number attribute still counts; none at all is
    // no attack.
    AttributeMap numbers;
    numbers.SetString("attack000.level", "3");
    numbers.SetString("attack001.notes", "at dawn");
    const std::vector<ttAttackListItem> two = AttacksFromAsset(numbers);
    // Each number here has one attribute, and neither has a name, so a name is not needed for an
    // attack to be read.
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].Level, 3);
    EXPECT_EQ(two[0].CriticalRange, 1) << "the default stays";
    EXPECT_EQ(u8(two[1].Notes), "at dawn");
    EXPECT_TRUE(AttacksFromAsset(AttributeMap()).empty());
}

// Compares the whole menu row by row with a table of ids, names and kinds, then checks the log for
// the one attack that could not be listed.
TEST(AttackMenuTest, TheMenusEntriesNameTheirAttacksAndKindsUnderConsecutiveIds)
{
    // The nameless attack sits in the middle on purpose: it must not use up an id, so Fire Bolt
    // has 6670 and Magic Missile follows with 6671.
    const std::vector<ttAttackListItem> attacks = {
        Attack("Longsword", 0, 0, "1d8"), Attack("Fire Bolt", 1, 0, "1d10"),
        Attack("", 0, 0, "1d4"),          Attack("Magic Missile", 3, 1, "3d4+3"),
        Attack("Shield", 1, 0, ""),       Attack("Cantrip", 0, 1, ""),
        Attack("Dagger", -1, 0, "1d4"),
    };
    // Created before the entries are built so that the lines logged meanwhile are captured.
    LogCapture log;
    const std::vector<AttackMenuEntry> entries = AttackMenuEntries("Goblin", false, attacks);
    struct Row
    {
        int id;
        const char* name;
        const char* kind;
    };
    // The kind follows from level, roll and damage. Fire Bolt, level 1 with a roll, is a Spell
    // Attack; Magic Missile needs no roll and is Spell Damage; Shield has no damage and is just a
    // Spell. Levels 0 and -1 count as weapons, and Cantrip is Weapon Damage for its missing roll
    // even with no damage text.
    const Row expected[] = {
        {6668, "Attack Goblin", "Generic Attack"},
        {6669, "Longsword", "Weapon Attack"},
        {6670, "Fire Bolt", "Spell Attack"},
        {6671, "Magic Missile", "Spell Damage"},
        {6672, "Shield", "Spell"},
        {6673, "Cantrip", "Weapon Damage"},
        {6674, "Dagger", "Weapon Attack"},
    };
    // Stops the test on a wrong count, as the loop indexes expected by the position in entries.
    ASSERT_EQ(entries.size(), std::size(expected));
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(entries[i].id, expected[i].id);
        // The expected label is built with AttackMenuLabel because its layout depends on the
        // platform; the next test checks that layout.
        EXPECT_EQ(u8(entries[i].label), u8(AttackMenuLabel(expected[i].name, expected[i].kind)));
        // The first entry is the generic attack, whose label text is not the name of any record.
        if (i > 0) {
            EXPECT_EQ(u8(entries[i].attack.Name), expected[i].name);
        }
    }
    EXPECT_FALSE(entries[0].attack.Valid) << "the generic attack is a default record";
    const std::vector<LoggedLine> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u) << "the nameless attack";
    EXPECT_EQ(lines[0].level, wxLOG_Error);
    EXPECT_EQ(lines[0].code, 0xFE0C101Du);
    EXPECT_EQ(lines[0].text, "Item has no name; cannot be used for menu");

    // The turn token's own entry rolls a plain d20.
    EXPECT_EQ(u8(AttackMenuEntries("Goblin", true, {})[0].label),
              u8(AttackMenuLabel("d20", "Generic Attack")));
}

// Checks the label's two ends and then overfills the menu to see where it stops.
TEST(AttackMenuTest, TheKindShowsAfterTheNameAndTheAttacksPastTheLastIdAreLeftOutWithALogLine)
{
    // The toolkit on GTK drops a text after a tab that names no key.
    const std::string label = u8(AttackMenuLabel("Longsword", "Weapon Attack"));
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // label begins with the name.
    EXPECT_EQ(label.rfind("Longsword", 0), 0u);
    // 13 is the length of "Weapon Attack", so the label must end with the kind, whatever separates
    // it from the name.
    EXPECT_EQ(label.substr(label.size() - 13), "Weapon Attack");
#ifdef __WXGTK__
    EXPECT_EQ(label.find('\t'), std::string::npos);
#endif

    std::vector<ttAttackListItem> many;
    // Makes Dart 0 to Dart 101, two more than fit beside the generic attack.
    for (int i = 0; i < 102; ++i)
        many.push_back(Attack(("Dart " + std::to_string(i)).c_str(), 0, 0, "1d4"));
    LogCapture log;
    const std::vector<AttackMenuEntry> entries = AttackMenuEntries("Orc", false, many);
    ASSERT_EQ(entries.size(), 101u) << "the generic attack and 100 attacks";
    // Ids run from 6668 for the generic entry, so the 101st entry has 6768, and Dart 99 is the
    // last attack listed.
    EXPECT_EQ(entries.back().id, kAttackMenuLastId);
    EXPECT_EQ(u8(entries.back().attack.Name), "Dart 99");
    const std::vector<LoggedLine> lines = log.Lines();
    // Two attacks are left out but one line is logged, which names the first of them, Dart 100.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, wxLOG_Warning);
    EXPECT_NE(lines[0].text.find("\"Dart 100\""), std::string::npos) << lines[0].text;
}
