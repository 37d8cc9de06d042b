// Reads rows of the game's durodive and handout lists made from fuzz input,
// sizes a fog grid from the row as a durodive window does and takes its mask
// into it, and reads the row as a doodle or ping mark. A map size beyond the
// bounds gives no grid; a grid is never larger than the bounds allow.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <wx/debug.h>
#include <wx/init.h>
#include <wx/log.h>

#include "DurodIve/durodive/FogGrid.h"
#include "DurodIve/session/DurodIveMarks.h"
#include "DurodIve/session/DurodIveRow.h"
#include "FuzzRows.h"
#include "FuzzSupport.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/ttBounds.h"

namespace {

using fuzz::check;

const std::vector<const char*> kNames = {
    "DURODIVE_ID", "LABEL",       "ACTIVE",     "IMAGE_ID",   "GRID_OFFSET_X", "GRID_OFFSET_Y",
    "GRID_SIZE_X", "GRID_SIZE_Y", "MAP_SIZE_X", "MAP_SIZE_Y", "HAS_MASK",      "MASK_DATA",
    "HANDOUT_ID",  "PLAYER_ID",   "COUNT",      "COLOUR",     "UPDATE_TIME",   "FORCE_LOCATE",
    "POINT_X000",  "POINT_Y000",  "POINT_X001", "POINT_Y001",
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitToolkit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::RowInput input(data, size);
    NetMsg row;
    if (!input.message(kNames, row))
        return 0;
    const DurodIveRow fields = ReadDurodIveFields(row);
    if (const std::optional<DurodIveRow> durodive = ReadDurodIveRow(row))
        check(durodive->mapSize == fields.mapSize);
    (void)ReadHandoutRow(row);

    FogGrid fog;
    const bool sized = fog.Setup(fields.hasMask, fields.gridSize, fields.mapSize);
    const bool allowed = MapSizeAllowed(fields.mapSize.width, fields.mapSize.height);
    if (fields.hasMask) {
        check(sized == allowed);
        check(int64_t(fog.Grid().GetWidth()) * fog.Grid().GetRowCount() <= 4 * kMaxMapCells);
        if (!allowed)
            check(fog.Grid().GetWidth() == 0 && fog.Grid().GetRowCount() == 0);
    }
    if (fields.mask) {
        const bool taken = fog.Grid().Unpack(fields.mask->data(), fields.mask->size());
        check(taken == (fields.mask->size() == fog.Grid().PackedSize()));
        std::vector<uint8_t> packed(fog.Grid().PackedSize());
        check(fog.Pack(packed.data(), packed.size()) == int(packed.size()));
        if (taken)
            check(packed == *fields.mask);
    }
    const auto at = [](int k, int32_t cell) {
        const int64_t v = int64_t(k) * cell;
        return int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
    };
    for (int y = -1; y < 3; ++y)
        for (int x = -1; x < 3; ++x)
            (void)fog.IsHidden(
                ttPoint(at(x, fields.gridSize.width), at(y, fields.gridSize.height)));
    (void)fog.IsFootprintHidden(ttPoint(0, 0), fields.gridSize);

    DurodIveMark mark;
    (void)ReadDurodIveMark(row, mark);
    return 0;
}
