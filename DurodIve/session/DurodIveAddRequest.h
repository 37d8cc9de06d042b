// The request that puts a catalogued durodive into the game
// (".SERVICE.DURODIVE.ADD"): its fields from the durodive asset's
// attributes, with a fog mask of the map's half cells, as the durodive
// windows and the game service keep it. Plain values; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "TtGameLib/AttributeMap.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/TTID.h"
#include "TtGameLib/ttGeometry.h"

// The most bytes of a packed fog mask that the game service and the
// durodive pages exchange.
constexpr size_t kMaxMaskBytes = 8192;

// The packed mask of a map of mapSize cells: 2 x width by 2 x height half
// cells, every one revealed or hidden, (columns + 7) / 8 bytes per row, the
// buffer sized from the grid. None for a map without cells or one whose
// mask would be larger than kMaxMaskBytes.
std::optional<std::vector<uint8_t>> UniformMask(ttSize mapSize, bool revealed);

// The add request: GAME_ID, GAME_MASTER true, DURODIVE_ID, IMAGE_ID
// ("image_id"), HAS_MASK true, IS_HEXAGONAL ("is_hexagonal", false), LABEL
// ("name", empty), GRID_OFFSET_X/Y ("grid_offset", 0), GRID_SIZE_X/Y
// ("grid_size", 50), MAP_SIZE_X/Y ("map_size", 50), IMAGE_ORIGIN_X/Y
// ("image_origin", unset), ACTIVE true, MASK_DATA (UniformMask of the map,
// revealed as "fog" says, hidden when absent; left out when there is none)
// and, when given, the image's resource description as RESOURCE.
NetMsg BuildDurodIveAdd(const TTID& gameId, const TTID& durodiveId, const AttributeMap& attributes,
                        const NetMsg* resource);
