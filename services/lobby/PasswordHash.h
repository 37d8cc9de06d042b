// PasswordHash: the salted PBKDF2-HMAC-SHA256 hash of an account's password,
// made and checked with OpenSSL. The iteration count is stored with the hash,
// so that accounts made with another setting still verify.
//
// Hashing costs as much as its iteration count says (600000 by default, some
// hundreds of milliseconds): callers hold no lock while it runs. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The iteration count of new hashes unless the services are told otherwise.
constexpr int32_t kDefaultHashIterations = 600000;
// The lowest count accepted (tests use it or a little more).
constexpr int32_t kMinimumHashIterations = 1000;

struct PasswordHash
{
    std::vector<uint8_t> salt;  // 16 random bytes
    std::vector<uint8_t> hash;  // 32 bytes
    int32_t iterations = 0;

    // A fresh salt and the hash of password with it. Throws
    // std::runtime_error when OpenSSL fails.
    static PasswordHash Make(const std::string& password, int32_t iterations);
    // The hash of password with this salt and count compared with the stored
    // one in constant time.
    bool Matches(const std::string& password) const;
};

// The raw PBKDF2-HMAC-SHA256 of password and salt, size bytes long.
std::vector<uint8_t> Pbkdf2Sha256(const std::string& password, const std::vector<uint8_t>& salt,
                                  int32_t iterations, size_t size);
// The work of one check of password without an account to check it against,
// so that a log-on of an unknown user takes as long as a wrong password.
void SpendPasswordWork(const std::string& password, int32_t iterations);
