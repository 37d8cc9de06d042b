// AppSecretStore: sealing of the stored settings that are secrets (remembered
// passwords) with AES-256-GCM under a random per-user key. The key lives in a
// file that only the user may read (mode 0600), created the first time a
// value is sealed. Not locked: GUI thread (or one thread at a time).
#pragma once

#include <optional>
#include <string>

#include <wx/string.h>

class AppSecretStore
{
  public:
    // keyFile: UTF-8 path of the key file; its folder is created (mode 0700)
    // when a key is made.
    explicit AppSecretStore(std::string keyFile);

    // The sealed text form of plain: "aesgcm1:" and the base64 of a fresh
    // 12-byte nonce, the ciphertext and the 16-byte tag. context (the key name
    // of the setting) is authenticated with it, so a value moved to another key
    // no longer opens. Creates the key file when there is none. None when no
    // key can be had (an unreadable or malformed key file is never replaced).
    // When it fails, Failure tells why: the key file's path and its reason.
    std::optional<std::string> Seal(const std::string& plain, const std::string& context);
    // Why the last Seal failed; empty after one that succeeded.
    const wxString& Failure() const { return m_failure; }

    // The plain text of a sealed value, or none when the value is not in the
    // sealed form, was altered, was sealed under another key or context, or
    // when there is no usable key. Never creates a key.
    std::optional<std::string> Open(const std::string& sealed, const std::string& context) const;

    // True when text has the sealed text form's prefix, whether or not it
    // opens: a value without it was never sealed.
    static bool IsSealedForm(const std::string& text);

    const std::string& KeyFile() const { return m_keyFile; }

  private:
    // The 32-byte key, read from the key file; with create, a new one is made
    // when the file does not exist. None when there is no key; why then says
    // what went wrong.
    std::optional<std::string> LoadKey(bool create, wxString& why) const;

    std::string m_keyFile;
    wxString m_failure;
};
