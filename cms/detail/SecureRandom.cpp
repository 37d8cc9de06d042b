// The operating system's cryptographic random source.
#include "cms/detail/SecureRandom.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "cms/CMSException.h"

#if defined(__linux__) && __has_include(<sys/random.h>)
#include <sys/random.h>
#define CMS_HAVE_GETRANDOM 1
#elif defined(__APPLE__) || defined(__FreeBSD__) || defined(__OpenBSD__) || defined(__NetBSD__)
#include <unistd.h>
#if __has_include(<sys/random.h>)
#include <sys/random.h>
#endif
#define CMS_HAVE_GETENTROPY 1
#endif

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <unistd.h>
#define CMS_HAVE_DEV_URANDOM 1
#else
#include <random>
#endif

namespace cms::detail {

namespace {

[[noreturn]] void noSource(const std::string& why)
{
    throw CMSException(ErrorCode::InternalError,
                       "no cryptographic random source is available: " + why);
}

#if defined(CMS_HAVE_DEV_URANDOM)
// Reads from /dev/urandom; false when it cannot be opened (errno says why), throws when it
// fails midway.
bool fromDevUrandom(unsigned char* out, std::size_t size)
{
    int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::read(fd, out + done, size - done);
        // A signal interrupted the read before any byte came; the same read is tried again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // errno is kept before close(), which may change it. An end of file sets no errno, so
            // EIO stands in for it.
            int err = n < 0 ? errno : EIO;
            ::close(fd);
            noSource(std::string("reading /dev/urandom failed: ") + std::strerror(err));
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return true;
}
#endif

}  // namespace

void secureRandomBytes(unsigned char* out, std::size_t size)
{
#if defined(CMS_HAVE_GETRANDOM)
    std::size_t done = 0;
    // getrandom may deliver fewer bytes than asked for, so the loop goes on from done; a size of
    // zero skips it and returns below.
    while (done < size) {
        ssize_t n = ::getrandom(out + done, size - done, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            // Leaving the loop with done below size skips the return after it, which is what leads
            // to the fallback.
            if (errno == ENOSYS && done == 0) {
                break;  // a kernel older than getrandom(2): /dev/urandom below
            }
            noSource(std::string("getrandom failed: ") + std::strerror(errno));
        }
        done += static_cast<std::size_t>(n);
    }
    if (done == size) {
        return;
    }
#elif defined(CMS_HAVE_GETENTROPY)
    bool ok = true;
    // getentropy refuses more than 256 bytes a call: 600 bytes are asked for as 256, 256 and 88.
    // One failed call ends the loop, and the fallback fills the buffer anew from its start.
    for (std::size_t done = 0; done < size && ok; done += 256) {
        std::size_t chunk = size - done < 256 ? size - done : 256;
        ok = ::getentropy(out + done, chunk) == 0;
    }
    if (ok) {
        return;
    }
#endif
#if defined(CMS_HAVE_DEV_URANDOM)
    // False comes back before anything else could change errno, so the message names the reason
    // open() gave.
    if (!fromDevUrandom(out, size)) {
        noSource(std::string("cannot open /dev/urandom: ") + std::strerror(errno));
    }
#else
    std::random_device device;
    // An entropy estimate of zero is how the standard library marks a deterministic engine, whose
    // output could be predicted.
    if (device.entropy() <= 0) {
        noSource("std::random_device is deterministic here");
    }
    for (std::size_t k = 0; k < size; ++k) {
        out[k] = static_cast<unsigned char>(device());
    }
#endif
}

}  // namespace cms::detail
