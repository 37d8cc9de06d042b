/*
 * Turns doodles and pings into NetMsg fields and back. Both builders pass the colour through
 * MarkColourToWire and write the points with addPoints, while ReadDurodIveMark reverses this with
 * MarkColourFromWire. Writer and reader both take their point field names from MarkPointField, so
 * a change to the naming there reaches both directions at once.
 */
#include "DurodIve/session/DurodIveMarks.h"

#include <cstdio>

uint32_t MarkColourToWire(const wxColour& colour)
{
    if (!colour.IsOk())
        return 0;
    // Each channel is widened before its shift, so alpha 255 moved up 24 bits stays in unsigned
    // arithmetic. Opaque red 255, green 128, blue 0 gives 0xFF0080FF.
    return uint32_t(colour.Red()) | uint32_t(colour.Green()) << 8 | uint32_t(colour.Blue()) << 16 |
           uint32_t(colour.Alpha()) << 24;
}

wxColour MarkColourFromWire(uint64_t wire)
{
    // Everything above the low 24 bits is dropped, so the 0 sent for an unset colour comes back as
    // opaque black, not as unset.
    return wxColour(static_cast<unsigned char>(wire & 0xFF),
                    static_cast<unsigned char>((wire >> 8) & 0xFF),
                    static_cast<unsigned char>((wire >> 16) & 0xFF), wxALPHA_OPAQUE);
}

std::string MarkPointField(char axis, size_t index)
{
    // The longest name, seven letters and signs plus ten digits and the terminator, fits in 32
    // bytes. Index 7 gives "POINT_X007".
    char name[32];
    std::snprintf(name, sizeof name, "POINT_%c%03u", axis, static_cast<unsigned>(index));
    return name;
}

namespace {

void addPoints(NetMsg& message, const std::vector<ttPoint>& points)
{
    for (size_t i = 0; i < points.size(); ++i) {
        message.addI32(MarkPointField('X', i).c_str(), points[i].x);
        message.addI32(MarkPointField('Y', i).c_str(), points[i].y);
    }
}

}  // namespace

NetMsg BuildDoodleMsg(const TTID& player, const TTID& durodive, const wxColour& colour,
                      const std::vector<ttPoint>& points)
{
    NetMsg message;
    message.addString("PLAYER_ID", player.ToText());
    message.addString("DURODIVE_ID", durodive.str());
    message.addI32("COUNT", static_cast<int32_t>(points.size()));
    message.addU32("COLOUR", MarkColourToWire(colour));
    addPoints(message, points);
    return message;
}

NetMsg BuildPingMsg(const TTID& player, const TTID& durodive, const wxColour& colour,
                    const std::vector<ttPoint>& points, const NetMsgDt& now)
{
    NetMsg message;
    message.addString("PLAYER_ID", player.ToText());
    message.addString("DURODIVE_ID", durodive.ToText());
    message.addDt("UPDATE_TIME", now);
    message.addI32("COUNT", static_cast<int32_t>(points.size()));
    addPoints(message, points);
    message.addU32("COLOUR", MarkColourToWire(colour));
    message.addBool("FORCE_LOCATE", false);
    return message;
}

bool ReadDurodIveMark(const NetMsg& message, DurodIveMark& mark)
{
    const char* text = nullptr;
    if (message.getString("PLAYER_ID", text) != NETMSG_OK)
        return false;
    mark.player = TTID(text);
    // Cleared first so that a reused mark does not keep its previous id when the field is absent.
    mark.durodive = TTID();
    if (message.getString("DURODIVE_ID", text) == NETMSG_OK)
        mark.durodive = TTID(text);
    uint64_t colour = 0;
    (void)message.getU64("COLOUR", colour);
    mark.colour = MarkColourFromWire(colour);
    int32_t count = 0;
    (void)message.getI32("COUNT", count);
    mark.points.clear();
    for (int32_t i = 0; i < count; ++i) {
        const std::string x = MarkPointField('X', size_t(i));
        const std::string y = MarkPointField('Y', size_t(i));
        // With "COUNT" 5 but fields only for points 0 and 1, the loop ends at i = 2 and two points
        // are kept.
        if (!message.hasField(x.c_str()) && !message.hasField(y.c_str()))
            break;
        // A fresh zero point in each pass keeps a missing coordinate from inheriting the previous
        // point's value.
        ttPoint point(0, 0);
        (void)message.getI32(x.c_str(), point.x);
        (void)message.getI32(y.c_str(), point.y);
        mark.points.push_back(point);
    }
    return true;
}
