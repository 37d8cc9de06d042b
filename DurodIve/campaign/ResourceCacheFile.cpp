// ResourceCacheFile: encoding and decoding the cache file's header.
#include "DurodIve/campaign/ResourceCacheFile.h"

#include "TtGameLib/ResourceBlocks.h"

#include <algorithm>
#include <cstring>

namespace {

// Translates between a cache header in memory and its fixed block of bytes, and tests whether an
// id can name such a file. Numbers are put together byte by byte, so the layout does not depend on
// the machine's byte order: 0x00012345 is written as 45 23 01 00.
constexpr char kMagic[4] = {'T', 'T', 'I', 'D'};
constexpr size_t kNameOffset = 8;
constexpr size_t kNameBytes = 100;
constexpr size_t kSizeOffset = 108;

void PutU16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

uint16_t GetU16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t GetU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

std::array<uint8_t, kResourceCacheHeaderSize> EncodeCacheHeader(const ResourceCacheHeader& header)
{
    std::array<uint8_t, kResourceCacheHeaderSize> block{};
    std::memcpy(block.data(), kMagic, sizeof kMagic);
    PutU16(block.data() + 4, header.type);
    PutU16(block.data() + 6, header.subtype);
    // At most 99 bytes are copied into the zeroed block, so a zero always ends the name.
    std::memcpy(block.data() + kNameOffset, header.name.data(),
                std::min(header.name.size(), kNameBytes - 1));
    PutU32(block.data() + kSizeOffset, header.size);
    return block;
}

// The block must have all 112 bytes readable. Without the magic, header is left untouched.
bool DecodeCacheHeader(const uint8_t* block, ResourceCacheHeader& header)
{
    if (std::memcmp(block, kMagic, sizeof kMagic) != 0)
        return false;
    header.type = GetU16(block + 4);
    header.subtype = GetU16(block + 6);
    const char* name = reinterpret_cast<const char*>(block + kNameOffset);
    // The bound keeps the read inside the name field even if it holds no zero.
    header.name.assign(name, strnlen(name, kNameBytes));
    header.size = GetU32(block + kSizeOffset);
    return true;
}

bool IsPlainResourceId(const TTID& id)
{
    return IsPlainResourceIdText(std::string_view(id.text, strnlen(id.text, sizeof id.text)));
}
