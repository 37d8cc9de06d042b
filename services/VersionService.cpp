// The version service of the lobby.
#include "services/VersionService.h"

#include <charconv>

#include "TtGameLib/NetMsg.h"
#include "TtGameLib/ttLogger.h"
#include "services/ServiceHost.h"
#include "services/ServiceLog.h"

namespace {

// Reads a version text into an offer and answers version requests from an offer fixed at
// registration. Parse walks the text with ReadNumber, which moves the position on only after a
// valid number. AddVersionService builds the body once with VersionReply and keeps copies of body
// and offer in its handler, so later changes to the caller's offer do not reach the service.
bool ReadNumber(const char*& p, const char* end, int32_t& out)
{
    const auto result = std::from_chars(p, end, out);
    if (result.ec != std::errc() || result.ptr == p || out < 0)
        return false;
    p = result.ptr;
    return true;
}

}  // namespace

bool VersionOffer::Parse(const std::string& text)
{
    const char* p = text.data();
    const char* end = p + text.size();
    int32_t parts[3] = {0, 0, 0};
    // "1.2.3" gives 1, 2 and 3. "1.2" fails at the missing second dot, "1.2.3b" at the check for
    // leftover text, and "-1.0.0" in ReadNumber, since from_chars takes a minus sign. The numbers
    // stay in parts until the whole text has passed.
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (p == end || *p != '.')
                return false;
            ++p;
        }
        if (!ReadNumber(p, end, parts[i]))
            return false;
    }
    if (p != end)
        return false;
    major = parts[0];
    minor = parts[1];
    revision = parts[2];
    return true;
}

NetMsg VersionReply(const VersionOffer& offer)
{
    NetMsg program;
    program.addString("COMPONENT", "tavrinel");
    program.addI32("MAJOR", offer.major);
    program.addI32("MINOR", offer.minor);
    program.addI32("REVISION", offer.revision);
    if (!offer.description.empty())
        program.addString("DESCRIPTION", offer.description);
    if (!offer.destinationDir.empty())
        program.addString("DESTINATION_DIR", offer.destinationDir);
    // Built from the inside out: the version goes under "tavrinel", and that message under
    // "VERSION_INFO".
    NetMsg info;
    info.addMsg("tavrinel", program);
    NetMsg reply;
    reply.addMsg("VERSION_INFO", info);
    return reply;
}

void AddVersionService(ServiceHost& host, const VersionOffer& offer)
{
    const NetMsg reply = VersionReply(offer);
    host.AddService("LOBBY.SERVICE.FETCH_VERSION_INFO", [reply, offer](ServiceListener& service,
                                                                       const NetMsg&) {
        // Silence is checked before the code, so an offer with both set sends nothing at all.
        if (offer.silent) {
            TT_LOG(wxLOG_Debug, SV_LOG_REQUEST, "Version request left unanswered");
            return;
        }
        if (offer.code != 0) {
            TT_LOG(wxLOG_Debug, SV_LOG_REQUEST, "Version request refused (%d)", offer.code);
            service.ReplyFailure(offer.code, "Version refused", nullptr);
            return;
        }
        TT_LOG(wxLOG_Debug, SV_LOG_REQUEST, "Version %d.%d.%d offered", offer.major, offer.minor,
               offer.revision);
        service.ReplySuccess(0, nullptr, &reply);
    });
}
