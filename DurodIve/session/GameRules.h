// GameRules: the ruleset of the game being played, as one object the frame
// owns and hands to whoever needs a part of it: the ruleset database, the
// pages of the game resources menu, the pick and lookup lists of the ruleset
// and the sheets, the conditions and the name of the ruleset in use. Each
// part keeps its identity over Reset, so references handed out stay valid
// from one game to the next. GUI thread.
#pragma once

#include <wx/string.h>

#include "DurodIve/campaign/AppConditionIcons.h"
#include "DurodIve/rules/PickListStore.h"
#include "DurodIve/rules/RuleSet.h"
#include "DurodIve/rules/RuleSetHost.h"

class GameRules
{
  public:
    GameRules() = default;
    GameRules(const GameRules&) = delete;
    GameRules& operator=(const GameRules&) = delete;

    RuleSet& Rules() { return m_ruleSet; }
    const RuleSet& Rules() const { return m_ruleSet; }
    RuleSetPageMap& Pages() { return m_pages; }
    const RuleSetPageMap& Pages() const { return m_pages; }
    PickListStore& PickLists() { return m_pickLists; }
    AppConditionIcons& Conditions() { return m_conditions; }
    const AppConditionIcons& Conditions() const { return m_conditions; }

    // The ruleset in use; empty before one was read.
    const wxString& Name() const { return m_name; }
    void SetName(const wxString& name) { m_name = name; }

    // Forgets the ruleset (its lists and entries, the list menu ids, the
    // pages, the pick and lookup lists, the conditions and the name) when a
    // game ends; the conditions' placeholder picture stays.
    void Reset();

  private:
    RuleSet m_ruleSet;
    RuleSetPageMap m_pages;
    PickListStore m_pickLists;
    AppConditionIcons m_conditions;
    wxString m_name;
};
