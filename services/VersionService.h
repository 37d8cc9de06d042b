// The lobby's version service: "LOBBY.SERVICE.FETCH_VERSION_INFO" answers every
// request with the version on offer, in "VERSION_INFO" / "tavrinel".
#pragma once

#include <cstdint>
#include <string>

#include "tt/Version.h"

class NetMsg;
class ServiceHost;

struct VersionOffer
{
    // By default the release that this build is.
    int32_t major = TT_VERSION_MAJOR;
    int32_t minor = TT_VERSION_MINOR;
    int32_t revision = TT_VERSION_PATCH;
    std::string description;
    std::string destinationDir;
    // Listen but never answer (a silent service).
    bool silent = false;
    // Answer with this "CODE" and no version when it is not 0.
    int32_t code = 0;

    // Reads "MAJOR.MINOR.REVISION" (three decimal numbers); false, with the
    // offer unchanged, for anything else.
    bool Parse(const std::string& text);
};

// The reply body for an offer.
NetMsg VersionReply(const VersionOffer& offer);

// Listens on the version queue; throws cms::CMSException.
void AddVersionService(ServiceHost& host, const VersionOffer& offer);
