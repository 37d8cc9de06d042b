// Reading the lobby's version reply into the update it offers.
#include "DurodIve/app/AppUpdaterOffer.h"

#include "TtGameLib/NetMsg.h"
#include "TtGameLib/ttText.h"

namespace {

int32_t ReadInt(const NetMsg& msg, const char* name)
{
    int32_t value = 0;
    // A field that is missing or of another type counts as 0, so a reply without any numbers still
    // passes the range check as release 0.0.0.
    if (msg.getI32(name, value) != NETMSG_OK)
        return 0;
    return value;
}

wxString ReadText(const NetMsg& msg, const char* name)
{
    const char* value = nullptr;
    if (msg.getString(name, value) != NETMSG_OK || !value)
        return wxString();
    return ttFromUtf8(value);
}

bool InRange(int32_t part)
{
    return part >= 0 && part <= kMaxVersionPart;
}

// (major x 100 + minor) x 10000 + revision; at most about 1.01e11 in range.
uint64_t VersionNumber(int32_t major, int32_t minor, int32_t revision)
{
    // Each part is widened before the arithmetic, because 99999 x 100 x 10000 does not fit in 32
    // bits. Release 1.3.7 becomes 103 x 10000 + 7 = 1030007.
    return (static_cast<uint64_t>(major) * 100u + static_cast<uint64_t>(minor)) * 10000u +
           static_cast<uint64_t>(revision);
}

}  // namespace

std::optional<UpdateOffer> ReadVersionReply(const NetMsg& reply)
{
    const NetMsg* info = nullptr;
    const NetMsg* program = nullptr;
    // The order matters: info is tested before the second lookup goes through it.
    if (reply.getMsg("VERSION_INFO", info) != NETMSG_OK || !info ||
        info->getMsg("tavrinel", program) != NETMSG_OK || !program)
        return std::nullopt;
    UpdateOffer offer;
    offer.major = ReadInt(*program, "MAJOR");
    offer.minor = ReadInt(*program, "MINOR");
    offer.revision = ReadInt(*program, "REVISION");
    // Besides refusing odd releases, this keeps negative numbers from VersionNumber, whose
    // unsigned casts would turn -1 into a huge value.
    if (!InRange(offer.major) || !InRange(offer.minor) || !InRange(offer.revision))
        return std::nullopt;
    offer.component = ReadText(*program, "COMPONENT");
    offer.description = ReadText(*program, "DESCRIPTION");
    offer.destinationDir = ReadText(*program, "DESTINATION_DIR");
    return offer;
}

bool IsNewerRelease(const UpdateOffer& offer, int32_t ownMajor, int32_t ownMinor,
                    int32_t ownRevision)
{
    // Strictly less, so the same release is not newer: own 1.3.7 (1030007) against offered 1.4.0
    // (1040000) gives true, against 1.3.7 false.
    return VersionNumber(ownMajor, ownMinor, ownRevision) <
           VersionNumber(offer.major, offer.minor, offer.revision);
}
