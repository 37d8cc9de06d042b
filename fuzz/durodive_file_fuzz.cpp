// Loads durodive records from fuzz input taken as the bytes of a file. A
// document that loads must leave a usable record: its areas found by their
// ids, and a copy equal to it; saving is left out (it writes files).
#include <cstddef>
#include <cstdint>

#include <wx/debug.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "FuzzSupport.h"
#include "TtGameLib/DurodIveFile.h"

namespace {

using fuzz::check;
using fuzz::ignoreAsserts;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    wxInitialize();
    wxSetAssertHandler(ignoreAsserts);
    wxLog::EnableLogging(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DurodIveFile record;
    wxMemoryInputStream in(data, size);
    if (!record.Load(in, "/maps"))
        return 0;
    check(!record.Modified);
    for (size_t i = 0; i < record.MapLayout.size(); ++i) {
        const TTID id = record.IndexToAreaId(static_cast<int>(i));
        const int found = record.AreaIdToIndex(id);
        check(found >= 0 && static_cast<size_t>(found) <= i);
        check(record.FindArea(id) == &record.MapLayout[static_cast<size_t>(found)]);
    }
    DurodIveFile copy;
    copy = record;
    check(copy.MapLayout.size() == record.MapLayout.size() && copy.Name == record.Name &&
          copy.ImageFile == record.ImageFile && copy.GridSize == record.GridSize);
    return 0;
}
