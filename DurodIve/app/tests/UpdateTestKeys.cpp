// Key pairs and signatures of the updater's tests.
#include "UpdateTestKeys.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include <openssl/evp.h>
#include <openssl/pem.h>

// Hashes data in a single call and writes each digest byte as two hex digits, so SHA-256 gives 64
// characters; an empty result means that the hashing failed. UpdateSignedForm builds its last line
// from it, and SignUpdate signs that text.
std::string Sha256Hex(const std::string& data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        return std::string();
    std::string hex;
    // Two digits and the terminating null.
    char pair[3];
    for (unsigned int i = 0; i < length; ++i) {
        // The padding keeps a leading zero: byte 10 becomes "0a", not "a".
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

std::string UpdateSignedForm(const std::string& name, const std::string& package)
{
    return "tavrinel-update\nname=" + name + "\nsize=" + std::to_string(package.size()) +
           "\nsha256=" + Sha256Hex(package) + "\n";
}

void TestSigningKey::Free::operator()(evp_pkey_st* key) const
{
    EVP_PKEY_free(key);
}

TestSigningKey TestSigningKey::Ed25519()
{
    TestSigningKey key;
    key.m_key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), Free());
    return key;
}

TestSigningKey TestSigningKey::P256()
{
    TestSigningKey key;
    key.m_key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), Free());
    return key;
}

bool TestSigningKey::WritePublicKey(const std::string& path) const
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool ok = m_key && PEM_write_PUBKEY(file, m_key.get()) == 1;
    // Closing comes first in the condition, so the file is closed even after a failed write, and
    // an error while flushing counts as a failure too.
    return std::fclose(file) == 0 && ok;
}

bool TestSigningKey::WritePrivateKey(const std::string& path) const
{
    // The mode is given as the file is created, so a new key file is never readable by others, not
    // even for a moment.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    FILE* file = ::fdopen(fd, "wb");
    // Until fdopen succeeds the descriptor has to be closed here; afterwards fclose closes it with
    // the stream.
    if (!file) {
        ::close(fd);
        return false;
    }
    const bool ok = m_key && PEM_write_PrivateKey(file, m_key.get(), nullptr, nullptr, 0, nullptr,
                                                  nullptr) == 1;
    return std::fclose(file) == 0 && ok;
}

std::string TestSigningKey::SignUpdate(const std::string& name, const std::string& package) const
{
    return Sign(UpdateSignedForm(name, package));
}

std::string TestSigningKey::Sign(const std::string& data) const
{
    if (!m_key || EVP_PKEY_id(m_key.get()) != EVP_PKEY_ED25519)
        return std::string();
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    std::string signature(64, '\0');
    size_t length = signature.size();
    // Ed25519 takes no separate digest, so none is named and all of data goes into one call.
    // length holds the buffer's size before that call and the signature's size after it.
    const bool ok =
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, m_key.get()) == 1 &&
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(&signature[0]), &length,
                       reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
    EVP_MD_CTX_free(ctx);
    if (!ok)
        return std::string();
    signature.resize(length);
    return signature;
}
