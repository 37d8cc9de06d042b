// FileShareItem: block arithmetic and the counts of a transfer record.
#include "DurodIve/campaign/FileShareItem.h"

namespace {

constexpr uint32_t kLargeResource = 0x200000;

}  // namespace

uint32_t ResourceBlockSize(uint32_t size)
{
    return size < kLargeResource ? 32768u : 131072u;
}

uint32_t ResourceBlockCount(uint32_t size)
{
    if (size == 0)
        return 0;
    const unsigned shift = size < kLargeResource ? 15 : 17;
    return ((size - 1) >> shift) + 1;
}

uint32_t ResourceBlockLength(uint32_t size, uint32_t index)
{
    const uint32_t count = ResourceBlockCount(size);
    if (index >= count)
        return 0;
    const uint32_t block = ResourceBlockSize(size);
    return index + 1 < count ? block : size - index * block;
}

int FileShareItem::CountIn(const ResourceBlockMap& blocks) const
{
    const int count = GetNumBlocks();
    int n = 0;
    for (auto it = blocks.lower_bound(0); it != blocks.end() && it->first < count; ++it)
        ++n;
    return n;
}

std::string FileShareItem::MapOf(const ResourceBlockMap& blocks, char have, char missing) const
{
    std::string map(size_t(GetNumBlocks()), missing);
    for (auto it = blocks.lower_bound(0); it != blocks.end() && it->first < int(map.size()); ++it)
        map[size_t(it->first)] = have;
    return map;
}

int FileShareItem::PickMissing(const ResourceBlockMap& blocks, uint32_t draw) const
{
    const int count = GetNumBlocks();
    const int missing = count - CountIn(blocks);
    if (missing <= 0)
        return -1;
    int wanted = int(draw % uint32_t(missing));
    auto held = blocks.lower_bound(0);
    for (int index = 0; index < count; ++index) {
        if (held != blocks.end() && held->first == index) {
            ++held;
            continue;
        }
        if (wanted-- == 0)
            return index;
    }
    return -1;
}
