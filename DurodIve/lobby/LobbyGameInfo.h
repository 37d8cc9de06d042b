// The lobby's game records: LobbyGameInfo, one game of the user's game
// directory (a record that is not valid stands for no game selected), and
// GameStartInfo, what the lobby hands to the game session for the game being
// started. Plain values, copied whole (images are shared by reference count,
// as the toolkit's images are). GUI thread.
#pragma once

#include <cstdint>

#include <wx/datetime.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/string.h>

#include "TtGameLib/TTID.h"

class NetMsg;

// The date-time field of a lobby row; invalid when absent, unset (-1), of
// another type, or outside the years 1 to 9999.
wxDateTime LobbyRowDate(const NetMsg& row, const char* name);

struct LobbyGameInfo
{
    // Not valid, no role, row height -1, an invalid last session, no images.
    LobbyGameInfo();
    // A valid record of row height -1, without images (offset 0, 0).
    LobbyGameInfo(const TTID& gameId, const TTID& refereeId, char statusCode,
                  const wxString& ruleSystemId, const wxString& label,
                  const wxString& brokerConnection, const wxString& databaseConnection,
                  const wxString& inviteCode, const TTID& imageId, const wxString& description,
                  const wxDateTime& lastSession);

    // The record of one row of the game directory reply: "GAME_ID" (its first
    // 20 characters), "REFEREE_ID", "RULE_SYSTEM_ID", the first character of
    // "STATUS_CODE" (0 when absent), "LABEL", "MQ_CONNECT", "DB_CONNECT",
    // "INVITE_CODE", "DESCRIPTION" (UTF-8 texts; absent ones stay empty) and
    // "LAST_SESSION" (its seconds times 1000; seconds of -1, or no such
    // date-time field, give the invalid date). The image id and the icons are
    // not filled.
    static LobbyGameInfo FromDirectoryRow(const NetMsg& row);

    // The picture becomes the icon; the small icon is it scaled (high
    // quality, proportions kept) so that its longer side fills 64 pixels,
    // with the offset that centres it in the 64 by 64 box.
    void SetIcon(const wxImage& picture);

    bool valid;
    int32_t rowHeight;  // pixels; -1 until the games list measures it
    TTID gameId;
    TTID refereeId;
    wxString ruleSystemId;
    char statusCode;  // the user's role: 'I' invited, 'P' player, 'R' referee; 0 none
    wxString label;
    wxString brokerConnection;    // "MQ_CONNECT"
    wxString databaseConnection;  // "DB_CONNECT"
    wxString inviteCode;
    TTID imageId;
    wxString description;
    wxDateTime lastSession;  // millisecond resolution; invalid when never played
    wxImage icon;
    wxImage smallIcon;        // the icon fitted into 64 by 64
    wxPoint smallIconOffset;  // centres the small icon in its 64 by 64 box
};

struct GameStartInfo
{
    TTID gameId;
    TTID refereeId;
    wxString ruleSystemId;
    wxString label;
    wxString brokerConnection;  // "MQ_CONNECT"
    wxString inviteCode;
};
