// The ids a connection registers with the broker. The broker lets any client consume from a
// temporary topic whose name it knows, and those names start with the connection id, so the id
// carries 128 bits from the system's cryptographic random source. No state; any thread.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace cms::detail {

constexpr std::size_t kConnectionIdRandomBytes = 16;

// "ID:" + host + "-" + the random bytes as 32 lowercase hex digits. Characters of the host
// other than ASCII letters, digits, '.' and '-' become '_' (an empty host reads "host"), so the
// id holds no ':' and the broker finds it again in front of a temporary topic's ":N".
std::string formatConnectionId(std::string_view host,
                               const std::array<unsigned char, kConnectionIdRandomBytes>& random);

// A new id for this machine with fresh random bytes; throws CMSException when the system has
// no cryptographic random source (see secureRandomBytes).
std::string newConnectionId();

}  // namespace cms::detail
