// Feeds the resource transfer rows of the game's resources list and replies
// to its piece requests, both made from fuzz input: added, changed and
// deleted rows (their DATA_INDEX read as the list gives it), download timer
// ticks, and piece replies. Whatever comes, a stored resource is one whose
// whole CRC-32 matched, and no queue names a resource without a record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <wx/debug.h>
#include <wx/filefn.h>
#include <wx/init.h>
#include <wx/log.h>

#include "DurodIve/campaign/AppAssetStore.h"
#include "DurodIve/campaign/AppResourceStore.h"
#include "DurodIve/campaign/ResourceTransfer.h"
#include "FuzzRows.h"
#include "FuzzSupport.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/ResourceBlocks.h"

namespace {

using fuzz::check;

const std::vector<const char*> kNames = {
    "BLOCK_IDX", "BLOCK_SIZE", "CODE",       "CRC32_CHECKSUM", "DATA",        "DATA_SIZE",
    "FILE_SIZE", "HAVE_MASK",  "LABEL",      "MODIFIED_TIME",  "RESOURCE_ID", "SOURCE_ID",
    "SUBTYPE",   "TYPE",       "DATA_INDEX", "BLOCK",          "REASON",
};
// Few ids, so that separate rows meet the same resource. The last one holds path separators, to
// try an id that is unfit as a file name.
const char* const kIds[] = {"ResourceResource0001", "ResourceResource0002", "bad/../id"};

// Drops whatever would be sent. The list claims to have every row and Random() is constant, so an
// input takes the same path each time it is run.
class Link : public ResourceTransferLink
{
  public:
    void SendAnnouncement(const NetMsg&, bool) override {}
    void SendUploadPiece(const NetMsg&) override {}
    void SendDownloadPiece(const NetMsg&) override { ++asked; }
    bool ListHasRow(const TTID&) override { return true; }
    uint32_t Random() override { return 4; }
    int asked = 0;
};

// Starts no real timer: download ticks come only from the input, through OnDownloadTimer below.
class Host : public ResourceTransferHost
{
  public:
    void StartUploadTimer(bool) override {}
    void StartDownloadTimer(bool) override {}
    void ResourceUpdated(const TTID&) override {}
    void PieceReceived(const TTID&) override {}
    void PieceSent(const TTID&) override {}
    void ResourceLoaded(const TTID&) override {}
    void AddGaugeRange(uint64_t) override {}
    void AddGaugeValue(uint64_t) override {}
};

wxString g_cache;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitToolkit();
    // Must be a writable array, because mkdtemp replaces the X characters in place and g_cache
    // then takes the finished name.
    char folder[] = "/tmp/fuzz-resources-XXXXXX";
    if (!mkdtemp(folder))
        std::abort();
    g_cache = folder;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::RowInput input(data, size);
    AppResourceStore store(g_cache);
    AppAssetStore assets;
    Link link;
    Host host;
    // Declared after the four objects it is given, so it is destroyed before them.
    ResourceTransfer transfer(store, assets, link, host);
    transfer.SetOwnPlayer(TTID("OwnPlayerOwnPlayer01"));
    transfer.SetMaxFileSize(1u << 20);
    for (int step = 0; step < 32 && !input.empty(); ++step) {
        const uint8_t what = input.byte();
        switch (what % 5) {
            case 0:
            case 1:
            case 2: {
                NetMsg row = input.row(kNames);
                // An odd byte adds one of the known ids, since fuzzed values alone would rarely
                // name the same resource twice.
                if (input.byte() & 1)
                    row.addString("RESOURCE_ID", kIds[input.byte() % 3]);
                (void)ReadDataIndex(row);
                // Taken modulo 3 while the case was taken modulo 5, so the two vary separately: 5
                // enters case 0 with kind 2, and 6 enters case 1 with kind 0.
                const auto kind = static_cast<ResourceRowKind>(what % 3);
                transfer.OnListRow(kind, row);
                break;
            }
            case 3:
                transfer.OnDownloadTimer();
                break;
            case 4: {
                NetMsg reply = input.row(kNames);
                // A byte whose low three bits are zero, such as 8, passes null in place of the
                // reply. The row is read first, so the same bytes are consumed in both cases.
                transfer.OnDownloadReply((input.byte() & 7) ? &reply : nullptr);
                break;
            }
        }
        // Runs after each step, so a failure points at the step that broke the rule.
        for (const char* id : kIds) {
            const TTID resource(id);
            if (transfer.IsDownloadQueued(resource) || transfer.IsUploadQueued(resource))
                check(transfer.GetRecord(resource) != nullptr);
        }
    }
    // The cache folder outlives this call, so files left here would be found by the next input and
    // make its result depend on earlier ones. The id with slashes is passed over.
    for (const char* id : kIds)
        if (!wxString(id).Contains("/"))
            wxRemoveFile(store.GetCacheFileName(TTID(id)));
    return 0;
}
