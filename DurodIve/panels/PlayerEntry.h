// PlayerEntry: one row of the player list, built by the game session from the
// game's members list. A plain value record, copied by value.
#pragma once

#include <cstdint>

#include <wx/string.h>

#include "TtGameLib/NetMsg.h"
#include "TtGameLib/TTID.h"

struct PlayerEntry
{
    TTID playerId;                // "PLAYER_ID"
    bool active = false;          // "ACTIVE": the member is connected to the game
    bool npc = false;             // "NPC_FLAG": a non-player character, never called
    wxString playerName;          // "PLAYER_NAME"
    wxString characterName;       // "CHARACTER_NAME"
    wxString location;            // "LOCATION"
    uint32_t colour = 0;          // "COLOUR": red | green << 8 | blue << 16
    TTID portraitId;              // "PORTRAIT_ID"
    TTID tokenId;                 // "TOKEN_ID"
    TTID tokenImageId;            // "TOKEN_IMAGE_ID"
    NetMsgDt inserted{0, 0};      // when the member's row was inserted
    bool hasAudio = false;        // "HAS_AUDIO"
    bool mutedAudio = false;      // "IS_MUTED_AUDIO"
    bool hasVideo = false;        // "HAS_VIDEO"
    bool mutedVideo = false;      // "IS_MUTED_VIDEO"
    float initiativeKey = 0;      // kept by the panel across updates; 0: no initiative
    bool currentTurn = false;     // it is this member's turn (the initiative check's mark)
    int32_t voiceLevel = 0;       // 0 (silence) to 6, set by the panel's tick
    NetMsgDt lastVoice{0, 0};     // the last voice activity reported for the member
    int32_t conferenceSlot = -1;  // voice conference slot of the call with this member; -1: none
};
