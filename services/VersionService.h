// The lobby's version service: "LOBBY.SERVICE.FETCH_VERSION_INFO" answers every
// request with the version on offer, in "VERSION_INFO" / "tavrinel".
#pragma once

#include <cstdint>
#include <string>

class NetMsg;
class ServiceHost;

struct VersionOffer
{
    int32_t major = 1;
    int32_t minor = 2;
    int32_t revision = 0;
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
