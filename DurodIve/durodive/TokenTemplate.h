// TokenTemplate: the editable definition of a token asset (its stat block,
// name, category, default scale and picture) that the token tree hands to
// the token editor and takes back from it. A plain value type.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "TtGameLib/TTID.h"
#include "TtGameLib/ttAttackListItem.h"
#include "TtGameLib/ttGeometry.h"

struct TokenTemplate
{
    TTID assetId;
    TTID imageId;        // the token's picture resource
    wxString hitPoints;  // a number or a dice formula
    int32_t move = 0;
    int32_t armourClass = 0;
    int32_t spellDc = 0;
    int32_t unused = -999;  // carried through unchanged
    wxString name;
    wxString category;
    ttPoint origin;
    float scale = 1.0f;
    int32_t facing = 0;
    float challengeRating = 0.0f;
    int32_t experience = 0;
    std::vector<ttAttackListItem> attacks;
    wxString sourceFile;  // the description file the asset was read from; empty for none
};
