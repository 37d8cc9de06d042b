// ServiceCredentials: how the stand-in logs in to the broker. With a
// password it logs in as the service account "tavrinel-services"; without
// one it connects anonymously (a local broker without authentication).
//
// The password comes from a file or from the environment, never from a
// command-line value (which every user of the machine can read). A file is
// read again at every connection, so that services that lost their broker
// follow one that came back with a new password; it must be readable by its
// owner alone (mode 0600 or stricter), and its first line is the password.
//
// Value type; any thread.
#pragma once

#include <string>

class ServiceCredentials
{
  public:
    // The account the services log in as.
    static constexpr const char* kUserName = "tavrinel-services";

    // Anonymous.
    ServiceCredentials() = default;
    static ServiceCredentials FromFile(std::string path);
    static ServiceCredentials FromText(std::string password);
    // The file given (when not empty), else the file named by
    // TAVRINEL_SERVICES_PASSWORD_FILE, else the text of
    // TAVRINEL_SERVICES_PASSWORD, else anonymous.
    static ServiceCredentials FromFileOrEnvironment(const std::string& file);

    bool IsAnonymous() const { return m_kind == Kind::Anonymous; }
    // The user name to log in with; empty when anonymous.
    std::string UserName() const;
    // The password now (empty when anonymous). False, with a sentence for
    // people in error, when the file cannot be read, is readable by others
    // or holds no password.
    bool Password(std::string& password, std::string& error) const;

  private:
    enum class Kind
    {
        Anonymous,
        File,
        Text
    };
    ServiceCredentials(Kind kind, std::string value) : m_kind(kind), m_value(std::move(value)) {}

    Kind m_kind = Kind::Anonymous;
    std::string m_value;  // the file's path or the password
};
