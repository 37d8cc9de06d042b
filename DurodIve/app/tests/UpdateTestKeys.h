// Signing keys made by the updater's tests at run time: an Ed25519 key pair
// whose public half is written as the pinned key, and signatures over test
// packages in the form a publisher signs them. A private key is written to a
// file only for the publishing script, into a test's own folder.
#pragma once

#include <memory>
#include <string>

struct evp_pkey_st;

// What a publisher signs for a package, spelt out here apart from the
// program's own code: "tavrinel-update", "name=" the file name, "size=" the
// byte count and "sha256=" the lower-case hex SHA-256 of the bytes, each line
// ended by a line feed.
std::string UpdateSignedForm(const std::string& name, const std::string& package);
// The lower-case hex SHA-256 of data.
std::string Sha256Hex(const std::string& data);

class TestSigningKey
{
  public:
    // A fresh Ed25519 key pair.
    static TestSigningKey Ed25519();
    // A fresh P-256 key pair, a key of the wrong kind.
    static TestSigningKey P256();

    // The public half as a PEM file; false on failure.
    bool WritePublicKey(const std::string& path) const;
    // The private key as a PEM file (mode 0600); false on failure.
    bool WritePrivateKey(const std::string& path) const;
    // The 64-byte signature of data (empty for a key of the wrong kind).
    std::string Sign(const std::string& data) const;
    // The signature of a package published under the file name name: of
    // UpdateSignedForm(name, package).
    std::string SignUpdate(const std::string& name, const std::string& package) const;

  private:
    struct Free
    {
        void operator()(evp_pkey_st* key) const;
    };
    std::shared_ptr<evp_pkey_st> m_key;
};
