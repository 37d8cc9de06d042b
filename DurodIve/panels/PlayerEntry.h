// PlayerEntry: one row of the player list, built by the game session from the
// game's members list. A plain value record, copied by value.
#pragma once

#include <cstdint>

#include "TtGameLib/TTID.h"

struct PlayerEntry
{
    TTID playerId;                // "PLAYER_ID"
    bool active = false;          // "ACTIVE": the member is connected to the game
    bool npc = false;             // "NPC_FLAG": a non-player character, never called
    int32_t conferenceSlot = -1;  // voice conference slot of the call with this member; -1: none
};
