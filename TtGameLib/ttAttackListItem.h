// ttAttackListItem: one attack or attack spell of a character or token, with
// its "|" text form (kept in the "#attack_item" list variable) and its "attack"
// XML form; AreaOfEffectShape: the area-of-effect shapes with their size labels.
// Value types without locks.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <wx/string.h>

#include "TtGameLib/TTID.h"

class wxXmlNode;

using area_of_effect = int32_t;

// One row of the area-of-effect table: the shape's name and the labels of its
// first and second size; an empty label means the shape has no such size.
struct AreaOfEffectShapeInfo
{
    const char* Shape;
    const char* FirstSize;
    const char* SecondSize;
};

constexpr int AREA_OF_EFFECT_SHAPE_COUNT = 6;

// Indexed by ttAttackListItem::AreaOfEffect: 0 none, 1 Cone, 2 Cube,
// 3 Cylinder, 4 Line, 5 Sphere.
extern const AreaOfEffectShapeInfo AreaOfEffectShape[AREA_OF_EFFECT_SHAPE_COUNT];

class ttAttackListItem
{
  public:
    bool Valid = false;  // some field was filled from text or XML
    TTID AttackId;
    TTID SourceId;  // the ruleset entry it was made from; empty for hand-made attacks
    wxString Name;
    wxString AttackBonus;  // formula
    wxString Damage;       // formula
    wxString DamageType;
    wxString SaveVersus;
    wxString SaveEffect;
    wxString Range;
    area_of_effect AreaOfEffect = 0;  // index into AreaOfEffectShape
    int32_t AoeP1 = 0;
    int32_t AoeP2 = 0;
    int32_t NoRollToHit = 0;    // 1: hits without a to-hit roll
    int32_t CriticalRange = 1;  // a kept d20 above 20 - CriticalRange is critical
    wxString CriticalDamage;    // formula
    wxString Notes;             // in neither the text form nor read from XML
    int32_t Level = -1;         // spell level, -1 for none
    int32_t UsesAdvantage = 0;  // 1: rolled with advantage

    ttAttackListItem() = default;

    // A record from its text form: seventeen fields, each followed by "|".
    // Fields the text lacks keep their defaults; Valid is set when the text
    // has any field.
    static ttAttackListItem FromText(const wxString& text);
    // The text form. A "|" inside a text field is written as "/", so that the
    // fields after it stay in place.
    wxString ToText() const;

    // Whether the kept die of an attack roll is a critical hit: the first of
    // the dice rolled (mode 0), the higher (mode 1, advantage) or the lower
    // (mode -1, disadvantage) of the first two, or the first when fewer were
    // rolled; critical when above 20 - CriticalRange. False for a range of
    // 0 or less and without dice.
    bool IsCriticalHit(const std::vector<int32_t>& dieValues, int mode) const;
    // The attack's own d20 of each evaluation of an attack formula, for
    // IsCriticalHit: the dice (sides, value) split evenly into evaluations
    // parts in roll order (one part when they do not split evenly), and of
    // each part the last d20, which is the attack's die even when the bonus
    // rolls dice before it. A part without a d20 gives nothing.
    static std::vector<int32_t> AttackDice(const std::vector<std::pair<int32_t, int32_t>>& dice,
                                           int evaluations);

    // A record from the children of an "attack" element (pass its first
    // child). Children are known by name in any order, a later one of the same
    // name wins, others are skipped; Valid is set when one was known.
    static ttAttackListItem ReadXml(const wxXmlNode* firstChild);
    // A new detached "attack" element; the caller adds it to its tree.
    std::unique_ptr<wxXmlNode> WriteXml() const;
};
