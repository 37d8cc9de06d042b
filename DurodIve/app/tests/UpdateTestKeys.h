// Signing keys made by the updater's tests at run time: an Ed25519 key pair
// whose public half is written as the pinned key, and signatures over test
// packages. No private key is ever kept in a file.
#pragma once

#include <memory>
#include <string>

struct evp_pkey_st;

class TestSigningKey
{
  public:
    // A fresh Ed25519 key pair.
    static TestSigningKey Ed25519();
    // A fresh P-256 key pair, a key of the wrong kind.
    static TestSigningKey P256();

    // The public half as a PEM file; false on failure.
    bool WritePublicKey(const std::string& path) const;
    // The 64-byte signature of data (empty for a key of the wrong kind).
    std::string Sign(const std::string& data) const;

  private:
    struct Free
    {
        void operator()(evp_pkey_st* key) const;
    };
    std::shared_ptr<evp_pkey_st> m_key;
};
