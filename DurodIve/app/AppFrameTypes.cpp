// Value types of the game session.
#include "DurodIve/app/AppFrameTypes.h"

#include <cmath>

// Defines the setting event's type and prepares an image's eight turned copies once, so that a
// turned picture can be had by picking a slot.
wxDEFINE_EVENT(EVT_GAME_SETTING, GameSettingEvent);

TokenImageEntry::TokenImageEntry(const TTID& id, const wxImage& source) : imageId(id)
{
    if (!source.IsOk())
        return;
    constexpr double kPi = 3.14159265358979323846;
    const wxPoint centre(source.GetWidth() / 2, source.GetHeight() / 2);
    images[0] = source.Copy();
    images[2] = source.Rotate90(false);
    images[4] = source.Rotate180();
    images[6] = source.Rotate90(true);
    for (int i = 0; i < 4; ++i) {
        // For i = 1 the slot is 3 and the angle 135 degrees, about 2.356 radians.
        const int slot = 2 * i + 1;
        const float angle = static_cast<float>(slot * 45.0 * kPi / 180.0);
        images[slot] = source.Rotate(angle, centre, true, &offsets[i]);
    }
}
