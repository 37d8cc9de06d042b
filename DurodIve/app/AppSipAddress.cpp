// The participant id inside a SIP address.
#include "DurodIve/app/AppSipAddress.h"

#include <algorithm>
#include <string>

namespace {

constexpr std::string_view kSipScheme = "sip:";
constexpr size_t kMaxScanned = 80;
constexpr size_t kIdLength = sizeof(TTID::text);

}  // namespace

TTID IdFromSipUri(std::string_view uri)
{
    const size_t scheme = uri.find(kSipScheme);
    if (scheme == std::string_view::npos)
        return TTID();
    std::string_view rest = uri.substr(scheme + kSipScheme.size());
    rest = rest.substr(0, std::min(rest.size(), kMaxScanned));
    rest = rest.substr(0, rest.find('@'));
    return TTID(std::string(rest.substr(0, std::min(rest.size(), kIdLength))));
}
