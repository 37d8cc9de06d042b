// RuleSystemInfo: one rule system that the lobby service offers, and the
// table of them by id that the lobby keeps for its pages. GUI thread.
#pragma once

#include <map>
#include <vector>

#include <wx/string.h>

#include "TtGameLib/TTID.h"

class NetMsg;

struct RuleSystemInfo
{
    wxString ruleSystemId;
    wxString label;
    wxString description;
    TTID defaultImageId;  // the row's first 20 characters
    int choiceIndex = -1;
};

// Rule system id to record; an id already present keeps its first record.
using RuleSystemTable = std::map<wxString, RuleSystemInfo>;

// The records of a rule-system reply in field order: nothing when "COUNT"
// is absent or below 1; a nested row without the strings "RULE_SYSTEM_ID",
// "LABEL", "DEFAULT_IMAGE_ID" and "DESCRIPTION" is skipped.
std::vector<RuleSystemInfo> ReadRuleSystems(const NetMsg& reply);
