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

    // Reads "MAJOR.MINOR.REVISION" (three decimal numbers); false, with the
    // offer unchanged, for anything else.
    bool Parse(const std::string& text);
};

// The reply body for an offer.
NetMsg VersionReply(const VersionOffer& offer);

// Listens on the version queue; throws cms::CMSException.
void AddVersionService(ServiceHost& host, const VersionOffer& offer);
