// Feeds arbitrary header values to the SIP header parsers, the caller check
// and IdFromSipUri, and checks that they agree. The input is split at zero
// bytes into the topmost Via, the P-Asserted-Identity and the From address of
// one incoming request; the whole input is also read as one address. Whatever
// the address parser accepts must print to a form that it reads back to the
// same scheme, user and host; an identity that the caller check answers must
// be one the parser accepts; IdFromSipUri of a printed address names its
// whole user or nobody.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DurodIve/app/AppSipAddress.h"
#include "voice/SipHeaders.h"

namespace {

void CheckAddress(std::string_view text)
{
    const std::optional<voice::SipUri> uri = voice::ParseSipAddress(text);
    const TTID anyId = IdFromSipUri(text);
    if (anyId.str().size() > 20)
        std::abort();
    if (!uri)
        return;
    if (uri->scheme != "sip" && uri->scheme != "sips")
        std::abort();
    if (uri->host.empty() || uri->port < 0 || uri->port > 65535)
        std::abort();
    const std::string printed = voice::SipUriText(*uri);
    const std::optional<voice::SipUri> again = voice::ParseSipAddress(printed);
    if (!again || again->scheme != uri->scheme || again->user != uri->user ||
        again->host != uri->host || voice::SipUriText(*again) != printed)
        std::abort();  // parse and print disagree
    if (uri->user.empty() || uri->scheme != "sip")
        return;
    const TTID id = IdFromSipUri(printed);
    const std::string expected = uri->user.size() <= 20 ? uri->user : std::string();
    if (id.str() != expected)
        std::abort();  // an id that is not the whole user
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CheckAddress(input);

    std::vector<std::string_view> parts;
    size_t start = 0;
    while (parts.size() < 2) {
        const size_t zero = input.find('\0', start);
        if (zero == std::string_view::npos)
            break;
        parts.push_back(input.substr(start, zero - start));
        start = zero + 1;
    }
    parts.push_back(input.substr(std::min(start, input.size())));
    while (parts.size() < 3)
        parts.push_back(std::string_view());
    for (std::string_view part : parts)
        CheckAddress(part);

    if (std::optional<voice::ViaHeader> via = voice::ParseTopVia(parts[0])) {
        if (via->host.empty() || via->port < 0 || via->port > 65535 || via->transport.empty())
            std::abort();
    }
    const voice::RegistrarAddress registrar{"127.0.0.1", 5080, {"127.0.0.1", "::1"}};
    const voice::CallerCheck check = voice::CheckCaller(registrar, parts[0], parts[1], parts[2]);
    if (check.authenticated) {
        const std::optional<voice::SipUri> identity = voice::ParseSipAddress(check.identity);
        if (!identity || identity->user.empty() || voice::SipUriText(*identity) != check.identity ||
            !check.reason.empty())
            std::abort();  // the check answered what the parser refuses
    } else if (!check.identity.empty() || check.reason.empty()) {
        std::abort();
    }
    return 0;
}
