// The durodive add request and its fog mask.
#include "DurodIve/session/DurodIveAddRequest.h"

#include "TtGameLib/BitGrid.h"
#include "TtGameLib/ttText.h"

namespace {

// The point a durodive record writes for an image origin never set.
constexpr ttPoint kUnsetOrigin(-32767, 32768);

}  // namespace

// Sizes the mask in 64-bit arithmetic, checks it against the limit and only then creates the grid,
// so an oversized map costs no memory. A 50 x 50 map has 100 columns in 13 bytes and 100 rows,
// 1300 bytes in all.
std::optional<std::vector<uint8_t>> UniformMask(ttSize mapSize, bool revealed)
{
    if (mapSize.width < 1 || mapSize.height < 1)
        return std::nullopt;
    // Widened before doubling, since twice a large int32_t width would overflow.
    const int64_t columns = 2 * int64_t(mapSize.width);
    const int64_t rows = 2 * int64_t(mapSize.height);
    // A 128 x 128 map needs 256 rows of 32 bytes, exactly 8192, and passes; 129 x 128 needs 33
    // bytes per row, 8448 in all, and gets no mask.
    if (rows * ((columns + 7) / 8) > int64_t(kMaxMaskBytes))
        return std::nullopt;
    const BitGrid grid(int32_t(columns), int32_t(rows), revealed);
    std::vector<uint8_t> bytes(grid.PackedSize());
    // A result other than the full size means the buffer was not filled as planned, so no mask is
    // returned rather than a partial one.
    if (grid.Pack(bytes.data(), bytes.size()) != int(bytes.size()))
        return std::nullopt;
    return bytes;
}

NetMsg BuildDurodIveAdd(const TTID& gameId, const TTID& durodiveId, const AttributeMap& attributes,
                        const NetMsg* resource)
{
    const AttributeMap& a = attributes;
    const ttPoint offset = a.GetPoint("grid_offset", ttPoint(0, 0));
    const ttPoint grid = a.GetPoint("grid_size", ttPoint(50, 50));
    const ttPoint map = a.GetPoint("map_size", ttPoint(50, 50));
    const ttPoint origin = a.GetPoint("image_origin", kUnsetOrigin);

    NetMsg m;
    m.addString("GAME_ID", gameId.str());
    m.addBool("GAME_MASTER", true);
    m.addString("DURODIVE_ID", durodiveId.str());
    m.addString("IMAGE_ID", a.GetTTID("image_id").str());
    m.addBool("HAS_MASK", true);
    m.addBool("IS_HEXAGONAL", a.GetBool("is_hexagonal", false));
    m.addString("LABEL", ttToUtf8(a.GetString("name")));
    m.addI32("GRID_OFFSET_X", offset.x);
    m.addI32("GRID_OFFSET_Y", offset.y);
    m.addI32("GRID_SIZE_X", grid.x);
    m.addI32("GRID_SIZE_Y", grid.y);
    m.addI32("MAP_SIZE_X", map.x);
    m.addI32("MAP_SIZE_Y", map.y);
    m.addI32("IMAGE_ORIGIN_X", origin.x);
    m.addI32("IMAGE_ORIGIN_Y", origin.y);
    m.addBool("ACTIVE", true);
    // The mask is built from the same map size that is sent above, so its length fits those
    // fields. DurodIveLists::SendAdd later measures a caller's own mask against it.
    if (const auto mask = UniformMask(ttSize(map.x, map.y), a.GetBool("fog", false)))
        m.addOpaque("MASK_DATA", mask->data(), uint32_t(mask->size()));
    if (resource)
        m.addMsg("RESOURCE", *resource);
    return m;
}
