// Reads fuzz input as an asset description file (the root "ttasset" of
// campaign files and of token assets) into the asset catalogue, as the
// campaign and the asset folders are read; every asset read is found by its
// id, and its attributes' typed readers take any value.
#include <cstddef>
#include <cstdint>

#include <wx/debug.h>
#include <wx/init.h>
#include <wx/log.h>

#include "DurodIve/campaign/AppAssetStore.h"
#include "FuzzSupport.h"
#include "TtGameLib/AttributeMap.h"

namespace {

using fuzz::check;

// The file the input is written to, one for the run.
const fuzz::ScratchFile& File()
{
    static const fuzz::ScratchFile file("fuzz-asset");
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitToolkit();
    (void)File();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!File().Write(data, size))
        return 0;
    AppAssetStore store;
    const int count = store.LoadFile(File().Path());
    check(count >= 0);
    // A file may describe one id twice (the later replaces the earlier), so
    // the catalogue can hold fewer assets than were read, but not none.
    check(count == 0 || store.GetCount() > 0);
    for (const auto& [id, asset] : store.GetAssets()) {
        check(store.GetAsset(id) == asset);
        (void)asset->attributes.GetPoint("map_size", ttPoint(0, 0));
        (void)asset->attributes.GetBool("has_mask", false);
        (void)asset->attributes.GetTTID("image_id");
    }
    return 0;
}
