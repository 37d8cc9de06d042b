// ResourceCacheFile: the layout of a resource's cache file, a 112-byte
// little-endian header followed by the resource's bytes:
//     0 "TTID" | 4 type u16 | 6 subtype u16 | 8 name, 100 bytes, at most 99
//     of text and zero-filled | 108 size u32 | 112 data
// The file's time is the resource's time; the header holds none.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "TtGameLib/TTID.h"

constexpr size_t kResourceCacheHeaderSize = 112;

struct ResourceCacheHeader
{
    uint16_t type = 0;
    uint16_t subtype = 0;
    std::string name;  // UTF-8; cut to 99 bytes when written
    uint32_t size = 0;
};

std::array<uint8_t, kResourceCacheHeaderSize> EncodeCacheHeader(const ResourceCacheHeader& header);

// False unless the block starts with the magic; the name ends at its first
// zero byte.
bool DecodeCacheHeader(const uint8_t* block, ResourceCacheHeader& header);

// True when the id can name a file: exactly 20 ASCII letters and digits.
bool IsPlainResourceId(const TTID& id);
