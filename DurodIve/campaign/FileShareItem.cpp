// FileShareItem: block arithmetic and the counts of a transfer record.
#include "DurodIve/campaign/FileShareItem.h"

#include <vector>

// Works out which blocks of a resource are held, missing or to be asked for next. Each function
// starts at key 0 and stops at the block count, so stray indices in a map, negative or too large,
// change neither counts nor maps. PickMissing builds on CountIn to know how many blocks remain.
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

int FileShareItem::PickMissing(const ResourceBlockMap& blocks, uint32_t draw,
                               const ResourceBlockMap* among) const
{
    const int count = GetNumBlocks();
    if (among) {
        std::vector<int> candidates;
        for (auto it = among->lower_bound(0); it != among->end() && it->first < count; ++it)
            if (blocks.count(it->first) == 0)
                candidates.push_back(it->first);
        return candidates.empty() ? -1 : candidates[draw % uint32_t(candidates.size())];
    }
    const int missing = count - CountIn(blocks);
    if (missing <= 0)
        return -1;
    // Turns the draw into a rank among the missing blocks. With 5 blocks, 1 and 3 held and draw 7,
    // the rank is 7 % 3 = 1, and the walk passes 0 and returns 2.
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
