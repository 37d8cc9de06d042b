// GameIdentity: who is who in the game being played: the game, the own
// player as the lobby's log-on named them, the referee, the game's label and
// rule system, the referee's invite code and the chat recipient. The own
// player referees when the two ids are the same. Plain values; GUI thread.
#pragma once

#include <string>

#include <wx/string.h>

#include "TtGameLib/TTID.h"

struct GameIdentity
{
    TTID game;
    TTID player;
    TTID referee;
    wxString playerName;
    wxString playerLocation;  // from the lobby
    wxString gamerTag;
    std::string voicePassword;  // from the log-on; never logged
    wxString gameLabel;
    wxString ruleSystem;
    wxString inviteCode;  // the referee's only
    TTID chatRecipient;

    bool IsReferee() const { return !player.IsEmpty() && player == referee; }
};
