// Random values and digests of the lobby, from OpenSSL.
#include "services/lobby/LobbyRandom.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace {

const char kHex[] = "0123456789abcdef";
const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
const char kAlphanumeric[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// The upper-case letters and digits without 0, O, 1, I and L.
const char kCodeSymbols[] = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";

std::string Hex(const uint8_t* data, size_t size)
{
    std::string text;
    text.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        text.push_back(kHex[data[i] >> 4]);
        text.push_back(kHex[data[i] & 15]);
    }
    return text;
}

// A uniform index below n, by rejecting the bytes of the incomplete last
// range (no modulo bias).
size_t RandomIndex(size_t n)
{
    const unsigned limit = 256 - 256 % n;
    for (;;) {
        const uint8_t byte = RandomBytes(1)[0];
        if (byte < limit)
            return byte % n;
    }
}

std::string Draw(const char* alphabet, size_t alphabetSize, size_t length)
{
    std::string text;
    text.reserve(length);
    for (size_t i = 0; i < length; ++i)
        text.push_back(alphabet[RandomIndex(alphabetSize)]);
    return text;
}

}  // namespace

std::vector<uint8_t> RandomBytes(size_t count)
{
    std::vector<uint8_t> bytes(count);
    if (count && RAND_bytes(bytes.data(), static_cast<int>(count)) != 1)
        throw std::runtime_error("The random generator failed");
    return bytes;
}

std::string RandomHex(size_t count)
{
    const std::vector<uint8_t> bytes = RandomBytes(count);
    return Hex(bytes.data(), bytes.size());
}

std::string NewLobbyId()
{
    return Draw(kLetters, sizeof kLetters - 1, 1) +
           Draw(kAlphanumeric, sizeof kAlphanumeric - 1, 19);
}

std::string NewLobbyCode(size_t length)
{
    return Draw(kCodeSymbols, sizeof kCodeSymbols - 1, length);
}

int32_t RandomNumber(int32_t low, int32_t high)
{
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(high) - low) + 1;
    const uint64_t limit = (uint64_t(1) << 32) - (uint64_t(1) << 32) % span;
    for (;;) {
        const std::vector<uint8_t> b = RandomBytes(4);
        const uint64_t value =
            uint64_t(b[0]) | uint64_t(b[1]) << 8 | uint64_t(b[2]) << 16 | uint64_t(b[3]) << 24;
        if (value < limit)
            return static_cast<int32_t>(low + static_cast<int64_t>(value % span));
    }
}

std::string Sha256Hex(const std::string& bytes)
{
    // Fetched once: finding the algorithm again on every call costs more
    // than hashing a session token (every game request hashes one).
    static EVP_MD* const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!sha256 || EVP_Digest(bytes.data(), bytes.size(), digest, &size, sha256, nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    return Hex(digest, size);
}

bool SameSecret(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}
