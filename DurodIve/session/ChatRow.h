// ChatRow: the game's chat rows on the wire and as kept entries: building the
// row that a line is sent as, reading a row of the chat list back into an
// entry, which entries a client keeps, and the HTML a kept line is shown as
// with its sender and addressee. Plain functions; any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <wx/string.h>

#include "DurodIve/app/AppFrameTypes.h"
#include "DurodIve/rules/Formula.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/TTID.h"

// What one chat line is sent with; empty ids and texts, zero totals and an
// empty roll list stay out of the row.
struct ChatSend
{
    TTID sender;
    TTID addressee;  // empty or TTID_EVERYONE: the line goes to everyone
    wxString message;
    int32_t content = 0;
    wxString tooltip;
    wxString extra;
    std::vector<DieRoll> rolls;
    TTID sourceToken;
    TTID destToken;
    int32_t damage = 0;
    int32_t attack = 0;
    TTID playerId;
};

// The row, fields in the order "FROM_ID", "TO_ID", "PLAYER_ID",
// "SOURCE_TOKEN_ID", "DEST_TOKEN_ID", "DICE_ROLLS", "DAMAGE", "ATTACK",
// "TOOLTIP", "EXTRA", "MESSAGE", "CONTENT_CODE"; the last two always.
NetMsg BuildChatRow(const ChatSend& line);

// Every die as "<sides>,<value>;", in roll order: 8,1;8,8;8,5; for three d8.
std::string FormatDiceRolls(const std::vector<DieRoll>& rolls);

// The entry of a row of the chat list, made now: absent ids and texts are
// empty, an absent "MESSAGE" reads "Unknown", absent numbers 0.
ChatEntry ReadChatRow(const NetMsg& row);

// Whether a client keeps an entry: lines to everyone, to itself, or its own.
bool KeepsChatEntry(const ChatEntry& entry, const TTID& ownId);

// The typed text with "&", "<" and ">" written as character references, so
// that it shows as text in every client's HTML list.
wxString EscapeChatText(const wxString& text);

// The character name of a player in the players panel; none when the player
// has no entry there.
using ChatNameLookup = std::function<std::optional<wxString>(const TTID&)>;

// The HTML of a kept line: with stripLinks every opening link tag goes; a
// known sender is prefixed in bold (the name cut off the front of the text
// when the text begins with it), an unknown one as "System"; a known
// addressee adds " (to <b>name</b>)" and puts the whole line in italics; a
// prefix ends in ": ". Names are written escaped.
wxString FormatChatLine(const ChatEntry& entry, bool stripLinks, const ChatNameLookup& nameOf);
