// The participant id inside a SIP address.
#include "DurodIve/app/AppSipAddress.h"

#include <string>

namespace {

constexpr std::string_view kSipScheme = "sip:";
constexpr size_t kIdLength = sizeof(TTID::text);

}  // namespace

TTID IdFromSipUri(std::string_view uri)
{
    const size_t scheme = uri.find(kSipScheme);
    if (scheme == std::string_view::npos)
        return TTID();
    std::string_view user = uri.substr(scheme + kSipScheme.size());
    user = user.substr(0, user.find('@'));
    // A zero byte would end the id early, making it a part of the user only.
    if (user.size() > kIdLength || user.find('\0') != std::string_view::npos)
        return TTID();
    return TTID(std::string(user));
}
