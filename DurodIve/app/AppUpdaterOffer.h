// The update that the lobby's version reply offers, read without windows:
// the release it names and whether that is newer than the program. Pure
// functions of the reply message, which may come from a hostile server.
#pragma once

#include <cstdint>
#include <optional>

#include <wx/string.h>

class NetMsg;

// Each of a version's three numbers lies in 0 .. kMaxVersionPart.
inline constexpr int32_t kMaxVersionPart = 99999;

// The release of a version reply.
struct UpdateOffer
{
    wxString component;  // "COMPONENT"
    int32_t major = 0;
    int32_t minor = 0;
    int32_t revision = 0;
    wxString description;     // "DESCRIPTION"
    wxString destinationDir;  // "DESTINATION_DIR"
};

// Reads a version reply: the nested message "VERSION_INFO", in it the nested
// "tavrinel", and there "COMPONENT", "DESCRIPTION" and "DESTINATION_DIR"
// (strings as UTF-8; empty when absent or of another type) and "MAJOR",
// "MINOR" and "REVISION" (8-, 16- or 32-bit integer fields; 0 when absent or
// of another type). Nothing, a bad version reply, when either nested message
// is missing or a number lies outside 0 .. kMaxVersionPart: no release has a
// negative number or one that large.
std::optional<UpdateOffer> ReadVersionReply(const NetMsg& reply);

// True when the offered release comes after the program's own: when its
// (major x 100 + minor) x 10000 + revision is the greater, reckoned without
// wrapping (more than 32 bits) for numbers in 0 .. kMaxVersionPart.
bool IsNewerRelease(const UpdateOffer& offer, int32_t ownMajor, int32_t ownMinor,
                    int32_t ownRevision);
