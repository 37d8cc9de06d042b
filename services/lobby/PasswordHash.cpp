// Salted PBKDF2-HMAC-SHA256 password hashes.
#include "services/lobby/PasswordHash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <stdexcept>

#include "services/lobby/LobbyRandom.h"

namespace {
// Make and Matches send a password through the same Pbkdf2Sha256, Make with a fresh salt and
// Matches with the stored salt and count, so an equal password yields equal bytes.
// SpendPasswordWork runs that derivation on a fixed salt and drops the result. No state is shared
// between calls.
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;
}  // namespace

std::vector<uint8_t> Pbkdf2Sha256(const std::string& password, const std::vector<uint8_t>& salt,
                                  int32_t iterations, size_t size)
{
    std::vector<uint8_t> out(size);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(),
                          static_cast<int>(size), out.data()) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return out;
}

PasswordHash PasswordHash::Make(const std::string& password, int32_t iterations)
{
    PasswordHash made;
    made.salt = RandomBytes(kSaltBytes);
    made.iterations = iterations;
    made.hash = Pbkdf2Sha256(password, made.salt, iterations, kHashBytes);
    return made;
}

bool PasswordHash::Matches(const std::string& password) const
{
    // A default-constructed PasswordHash has a count of 0 and an empty hash, so it matches no
    // password. The size test also keeps the comparison of kHashBytes bytes below from reading
    // past a shorter hash.
    if (iterations < 1 || hash.size() != kHashBytes)
        return false;
    const std::vector<uint8_t> computed = Pbkdf2Sha256(password, salt, iterations, kHashBytes);
    return CRYPTO_memcmp(computed.data(), hash.data(), kHashBytes) == 0;
}

void SpendPasswordWork(const std::string& password, int32_t iterations)
{
    // A salt of the same size as a real one; the result is thrown away.
    Pbkdf2Sha256(password, std::vector<uint8_t>(kSaltBytes, 0x5A), iterations, kHashBytes);
}
