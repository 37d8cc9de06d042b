// DurodIveMarks: doodle strokes and pings, the fleeting marks participants
// put on a durodive, as the game's requests and broadcasts carry them: the
// builders of the doodle and ping requests and the reader of a received
// one. Colours travel as red | green << 8 | blue << 16 | alpha << 24 and are
// drawn opaque; point i travels as "POINT_X%03d" and "POINT_Y%03d" of i.
// Value functions; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <wx/colour.h>

#include "TtGameLib/NetMsg.h"
#include "TtGameLib/TTID.h"
#include "TtGameLib/ttGeometry.h"

// The colour as one unsigned 32-bit value, alpha in the highest byte; 0 for
// the unset colour (the own colour before the members list gave it).
uint32_t MarkColourToWire(const wxColour& colour);
// Red, green and blue from the lowest three bytes, fully opaque.
wxColour MarkColourFromWire(uint64_t wire);
// "POINT_X%03d" (axis 'X') or "POINT_Y%03d" of index; four digits from 1000.
std::string MarkPointField(char axis, size_t index);

// The doodle request: "PLAYER_ID" ("(invalid)" when empty), "DURODIVE_ID",
// "COUNT" (i32), "COLOUR" (u32), then each point's x and y (i32) in order.
NetMsg BuildDoodleMsg(const TTID& player, const TTID& durodive, const wxColour& colour,
                      const std::vector<ttPoint>& points);
// The ping request: "PLAYER_ID", "DURODIVE_ID" (each "(invalid)" when
// empty), "UPDATE_TIME" (now), "COUNT", the points, "COLOUR" (u32) and
// "FORCE_LOCATE" false.
NetMsg BuildPingMsg(const TTID& player, const TTID& durodive, const wxColour& colour,
                    const std::vector<ttPoint>& points, const NetMsgDt& now);

// A doodle or ping as received.
struct DurodIveMark
{
    TTID player;
    TTID durodive;
    wxColour colour;
    std::vector<ttPoint> points;
};

// Reads a received doodle or ping; false without "PLAYER_ID". "COUNT" (0
// when absent) is only believed as far as the message holds points: a
// negative count reads none, and the points end at the first index of which
// neither coordinate is present, so a forged count cannot make the reader
// allocate or loop beyond the message. A point with one coordinate missing
// reads 0 for it. "COLOUR" is read as any integer (0 when absent).
bool ReadDurodIveMark(const NetMsg& message, DurodIveMark& mark);
