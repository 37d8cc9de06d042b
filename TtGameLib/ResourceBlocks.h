// ResourceBlocks: what every participant and the game service agree on for
// shared resources: the cutting into blocks (32768 bytes below 2 MiB,
// 131072 bytes from 2 MiB on; the last block holds the rest; an empty
// resource has none), the ids that may name files, and the list row's
// DATA_INDEX of held blocks. Free functions without state; any thread.
#pragma once

#include <cstdint>
#include <map>
#include <string_view>

class NetMsg;

uint32_t ResourceBlockSize(uint32_t size);
// The smallest count of blocks that holds size bytes (0 for 0).
uint32_t ResourceBlockCount(uint32_t size);
// The length of block index of a resource of size bytes; 0 past the end.
uint32_t ResourceBlockLength(uint32_t size, uint32_t index);

// Exactly 20 ASCII letters and digits: an id that may name a file.
bool IsPlainResourceIdText(std::string_view id);

// Block index to the piece's CRC-32 (0 where unknown).
using ResourceBlockMap = std::map<int, uint32_t>;

// The blocks of a row's DATA_INDEX: one nested message per block with
// BLOCK_IDX (an integer of at most 32 bits, not u32) and CRC32_CHECKSUM (any
// integer up to i64, low 32 bits; 0 when absent). Entries that are not
// messages or lack BLOCK_IDX are skipped; an index seen twice keeps its first.
ResourceBlockMap ReadDataIndex(const NetMsg& row);
// The DATA_INDEX message of blocks: entries "BLOCK" {BLOCK_IDX i32,
// CRC32_CHECKSUM i64}, in block order.
NetMsg MakeDataIndex(const ResourceBlockMap& blocks);
