// FileShareItem: the transfer record of one shared resource, and the block
// arithmetic every participant and the service use. A resource is cut into
// blocks of 32768 bytes below 2 MiB, of 131072 bytes from 2 MiB on; the last
// block holds the rest. An empty resource has no blocks. A value type; GUI
// thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <wx/string.h>

#include "TtGameLib/TTID.h"

uint32_t ResourceBlockSize(uint32_t size);
// The smallest count of blocks that holds size bytes (0 for 0).
uint32_t ResourceBlockCount(uint32_t size);
// The length of block index of a resource of size bytes; 0 past the end.
uint32_t ResourceBlockLength(uint32_t size, uint32_t index);

// Block index to the piece's CRC-32 (0 where unknown).
using ResourceBlockMap = std::map<int, uint32_t>;

struct FileShareItem
{
    TTID sourceId = TTID_NONE;  // who shared it
    wxString label;
    TTID resourceId = TTID_NONE;
    uint32_t size = 0;
    uint32_t checksum = 0;            // CRC-32 of the whole resource
    ResourceBlockMap serverBlocks;    // the blocks the service holds
    ResourceBlockMap receivedBlocks;  // the blocks this client holds
    // The assembled bytes: allocated (size bytes) when a download starts.
    std::vector<uint8_t> data;
    uint32_t type = 0;
    uint16_t subtype = 0;
    int64_t modifiedTime = 0;  // seconds since 1970 UTC
    int wholeChecksumFailures = 0;

    int GetNumBlocks() const { return int(ResourceBlockCount(size)); }
    // Indices 0 to count - 1 held; others are not counted.
    int CountBlocksReceived() const { return CountIn(receivedBlocks); }
    int CountBlocksOnServer() const { return CountIn(serverBlocks); }
    bool HasBlock(int index) const { return receivedBlocks.count(index) != 0; }
    bool ServerHasBlock(int index) const { return serverBlocks.count(index) != 0; }
    // One character per block in block order: have where held, else missing.
    std::string GetReceivedMap(char have, char missing) const
    {
        return MapOf(receivedBlocks, have, missing);
    }
    std::string GetServerMap(char have, char missing) const
    {
        return MapOf(serverBlocks, have, missing);
    }

    // A block not in blocks, chosen uniformly among the missing ones by draw
    // (any random number); -1 when none is missing.
    int PickMissing(const ResourceBlockMap& blocks, uint32_t draw) const;

  private:
    int CountIn(const ResourceBlockMap& blocks) const;
    std::string MapOf(const ResourceBlockMap& blocks, char have, char missing) const;
};
