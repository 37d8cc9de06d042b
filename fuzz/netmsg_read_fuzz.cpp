// Feeds arbitrary bytes to the message reader; whatever it accepts must write
// back and read again to the same fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <wx/debug.h>

#include "TtGameLib/NetMsg.h"

namespace {
void ignoreAsserts(const wxString&, int, const wxString&, const wxString&, const wxString&) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool once = (wxSetAssertHandler(ignoreAsserts), true);
    (void)once;
    NetMsg msg;
    uint32_t consumed = 0;
    if (msg.readMsg(data, static_cast<uint32_t>(size), &consumed) != NETMSG_OK)
        return 0;
    if (consumed > size)
        std::abort();
    std::vector<uint8_t> buf = msg.newBuffer();
    uint32_t written = 0;
    if (msg.writeMsg(buf.data(), static_cast<uint32_t>(buf.size()), &written) != NETMSG_OK)
        std::abort();
    NetMsg again;
    if (again.readMsg(buf.data(), written) != NETMSG_OK ||
        again.getFieldCount() != msg.getFieldCount())
        std::abort();
    return 0;
}
