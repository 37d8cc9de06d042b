// Reads fuzz input as a serialised version reply (a NetMsg) and hands it to
// the update offer's reader; the parsed message is also tried as the
// "tavrinel" part of a well-nested reply, so that its fields reach the
// number checks. An accepted reply names numbers in 0 .. kMaxVersionPart
// whose package name is a plain "tavrstall-M-N-B.run", and the order of
// releases is strict.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include <wx/debug.h>

#include "DurodIve/app/AppUpdater.h"
#include "DurodIve/app/AppUpdaterOffer.h"
#include "FuzzSupport.h"
#include "TtGameLib/NetMsg.h"

namespace {

using fuzz::ignoreAsserts;

bool InRange(int32_t part)
{
    return part >= 0 && part <= kMaxVersionPart;
}

void Check(const NetMsg& reply)
{
    const std::optional<UpdateOffer> offer = ReadVersionReply(reply);
    if (!offer)
        return;
    if (!InRange(offer->major) || !InRange(offer->minor) || !InRange(offer->revision))
        std::abort();
    const std::string name =
        UpdatePackageName(offer->major, offer->minor, offer->revision).utf8_string();
    if (name.rfind("tavrstall-", 0) != 0 || name.size() < 16 ||
        name.compare(name.size() - 4, 4, ".run") != 0)
        std::abort();
    int dashes = 0;
    for (size_t i = 10; i + 4 < name.size(); ++i) {
        const char c = name[i];
        if (c == '-')
            ++dashes;
        else if (c < '0' || c > '9')
            std::abort();  // a sign or anything else in the package name
    }
    if (dashes != 2)
        std::abort();
    if (IsNewerRelease(*offer, offer->major, offer->minor, offer->revision))
        std::abort();  // newer than itself
    UpdateOffer own;
    own.major = 1;
    own.minor = 2;
    if (IsNewerRelease(*offer, 1, 2, 0) &&
        IsNewerRelease(own, offer->major, offer->minor, offer->revision))
        std::abort();  // each newer than the other
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool once = (wxSetAssertHandler(ignoreAsserts), true);
    (void)once;
    NetMsg msg;
    if (msg.readMsg(data, static_cast<uint32_t>(size)) != NETMSG_OK)
        return 0;
    Check(msg);
    NetMsg info;
    info.addMsg("tavrinel", msg);
    NetMsg reply;
    reply.addMsg("VERSION_INFO", info);
    Check(reply);
    return 0;
}
