// Random bytes from the operating system's cryptographic source, for values other clients of
// the broker must not be able to guess. No state; any thread.
#pragma once

#include <cstddef>

namespace cms::detail {

// Fills size bytes at out from the system's cryptographic random source: getrandom(2) on
// Linux, getentropy(3) or /dev/urandom elsewhere, and only where none of these exists a
// std::random_device that reports itself non-deterministic. Throws CMSException
// (ErrorCode::InternalError) when no such source answers; it never falls back to a weaker one.
void secureRandomBytes(unsigned char* out, std::size_t size);

}  // namespace cms::detail
