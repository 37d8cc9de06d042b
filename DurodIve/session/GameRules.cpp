// GameRules: the ruleset state of a game and its reset.
#include "DurodIve/session/GameRules.h"

void GameRules::Reset()
{
    m_ruleSet.Clear();
    m_ruleSet.ClearListMenuIds();
    m_pages.clear();
    m_pickLists.Clear();
    m_conditions.Clear();
    m_name.clear();
}
