// Key pairs and signatures of the updater's tests.
#include "UpdateTestKeys.h"

#include <cstdio>

#include <openssl/evp.h>
#include <openssl/pem.h>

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
    return std::fclose(file) == 0 && ok;
}

std::string TestSigningKey::Sign(const std::string& data) const
{
    if (!m_key || EVP_PKEY_id(m_key.get()) != EVP_PKEY_ED25519)
        return std::string();
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    std::string signature(64, '\0');
    size_t length = signature.size();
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
