// FileShareItem: the transfer record of one shared resource, with the blocks
// the service holds and those this client holds (blocks: see
// ResourceBlocks.h). A value type; GUI thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <wx/string.h>

#include "TtGameLib/ResourceBlocks.h"
#include "TtGameLib/TTID.h"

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
    // (any random number), and only among those of among when given; -1 when
    // none is missing (of among).
    int PickMissing(const ResourceBlockMap& blocks, uint32_t draw,
                    const ResourceBlockMap* among = nullptr) const;

  private:
    int CountIn(const ResourceBlockMap& blocks) const;
    std::string MapOf(const ResourceBlockMap& blocks, char have, char missing) const;
};
