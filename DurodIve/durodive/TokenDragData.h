// TokenDragData: what a token drag carries from the panel that starts it to
// the durodive window that takes the drop: a copy of the token's asset, what
// kind of token it is, its owner, its name and its picture. The drag owns it
// from its start until it ends. A plain value record.
#pragma once

#include <cstdint>

#include <wx/string.h>

#include "DurodIve/campaign/AppAssetStore.h"
#include "TtGameLib/TTID.h"

// The kinds of a dragged token.
enum TokenDragKind : int32_t
{
    TOKEN_DRAG_PLAYER = 1,  // a player's own token (the player list)
    TOKEN_DRAG_ASSET = 2,   // a token asset (the token tree, the pets list)
};

struct TokenDragData
{
    AppAsset asset;    // a copy: attributes ("scale", "hp", "parent_id", ...), id, kind text
    int32_t kind = 0;  // TokenDragKind
    TTID owner;        // player token: that player; asset: the local player
    wxString name;     // asset: its "name"; player token: empty
    TTID imageId;      // the token's image resource
};
