// ResourceBlocks: block arithmetic, plain ids and DATA_INDEX.
#include "TtGameLib/ResourceBlocks.h"

#include "TtGameLib/NetMsg.h"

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
    // The shifts are the powers of two behind ResourceBlockSize, 2^15 = 32768 and 2^17 = 131072,
    // so the two methods must change together.
    const unsigned shift = size < kLargeResource ? 15 : 17;
    // Subtracting before the shift rounds up without overflowing near the top of uint32_t: 32768
    // gives (32767 >> 15) + 1 = 1, and 32769 gives 2. Zero has returned above because size - 1
    // would wrap.
    return ((size - 1) >> shift) + 1;
}

uint32_t ResourceBlockLength(uint32_t size, uint32_t index)
{
    const uint32_t count = ResourceBlockCount(size);
    if (index >= count)
        return 0;
    const uint32_t block = ResourceBlockSize(size);
    // With size 40000 there are 2 blocks: index 0 is 32768 long and index 1 is 40000 - 32768 =
    // 7232.
    return index + 1 < count ? block : size - index * block;
}

bool IsPlainResourceIdText(std::string_view id)
{
    if (id.size() != 20)
        return false;
    for (char c : id) {
        // Spelled-out ranges keep the answer independent of the C locale.
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

ResourceBlockMap ReadDataIndex(const NetMsg& row)
{
    ResourceBlockMap blocks;
    const NetMsg* index = nullptr;
    if (row.getMsg("DATA_INDEX", index) != NETMSG_OK || !index)
        return blocks;
    for (uint32_t i = 0; i < index->getFieldCount(); ++i) {
        const NetMsg* entry = index->fieldAt(i).msgValue();
        int32_t block = 0;
        if (!entry || entry->getI32("BLOCK_IDX", block) != NETMSG_OK)
            continue;
        int64_t crc = 0;  // unknown when absent
        (void)entry->getI64("CRC32_CHECKSUM", crc);
        blocks.emplace(block, uint32_t(crc));
    }
    return blocks;
}

NetMsg MakeDataIndex(const ResourceBlockMap& blocks)
{
    NetMsg index;
    for (const auto& [block, crc] : blocks) {
        NetMsg entry;
        entry.addI32("BLOCK_IDX", block);
        entry.addI64("CRC32_CHECKSUM", crc);
        index.addMsg("BLOCK", entry);
    }
    return index;
}
