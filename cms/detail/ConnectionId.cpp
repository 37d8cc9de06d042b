// Connection ids: host name and 128 random bits.
#include "cms/detail/ConnectionId.h"

#include <unistd.h>

#include "cms/detail/SecureRandom.h"

namespace cms::detail {

// Host "my_pc:1" gives "ID:my_pc_1-" and then the digits. The random part has a fixed length, so
// dashes in the host do no harm.
std::string formatConnectionId(std::string_view host,
                               const std::array<unsigned char, kConnectionIdRandomBytes>& random)
{
    constexpr char kHex[] = "0123456789abcdef";
    std::string id = "ID:";
    for (char c : host) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '-';
        id.push_back(ok ? c : '_');
    }
    if (host.empty()) {
        id += "host";
    }
    id.push_back('-');
    for (unsigned char b : random) {
        // High half first: 0xAF is written as "af".
        id.push_back(kHex[b >> 4]);
        id.push_back(kHex[b & 0x0F]);
    }
    return id;
}

std::string newConnectionId()
{
    char host[256] = {};
    // The last byte is held back and stays zero, so even a cut-off name is terminated. A failed
    // call leaves an empty name, which formatConnectionId replaces; uniqueness rests on the random
    // bytes, not on the host.
    if (::gethostname(host, sizeof host - 1) != 0) {
        host[0] = '\0';
    }
    std::array<unsigned char, kConnectionIdRandomBytes> random{};
    secureRandomBytes(random.data(), random.size());
    return formatConnectionId(host, random);
}

}  // namespace cms::detail
