// The stand-in's broker credentials: the service account's password file or
// text, or none.
#include "services/ServiceCredentials.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Longer files are refused: a password file holds one short line.
constexpr size_t kMaxFileBytes = 4096;

// Sets password only on success and error only on failure. The checks run from cheap to costly:
// type and mode are settled before a byte is read.
bool ReadPasswordFile(const std::string& path, std::string& password, std::string& error)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = "cannot read the password file " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info = {};
    std::string text;
    // Asks about the open descriptor, not the path, so the file checked is the file read even if
    // the path is replaced meanwhile.
    bool ok = fstat(fd, &info) == 0;
    if (!ok) {
        error = "cannot read the password file " + path + ": " + std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        ok = false;
        // A directory or device is refused here, before the read loop could block on it or run
        // without end.
        error = "the password file " + path + " is not a plain file";
    } else if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        ok = false;
        error = "the password file " + path +
                " may be read or changed by others than its owner; make it private "
                "(chmod 600 " +
                path + ")";
    } else {
        // One byte above the limit tells a full file from an overlong one: 4096 bytes pass, 4097
        // are refused.
        char buffer[kMaxFileBytes + 1];
        size_t total = 0;
        // A read may return fewer bytes than asked, so it repeats until end of file, an error or a
        // full buffer.
        while (ok && total <= kMaxFileBytes) {
            const ssize_t n = read(fd, buffer + total, sizeof buffer - total);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                ok = false;
                error = "cannot read the password file " + path + ": " + std::strerror(errno);
            }
            if (n <= 0)
                break;
            total += static_cast<size_t>(n);
        }
        if (ok && total > kMaxFileBytes) {
            ok = false;
            error = "the password file " + path + " is too long for a password";
        }
        if (ok)
            text.assign(buffer, total);
    }
    // Every path after a successful open comes through here, so the descriptor is not leaked; the
    // error text was built earlier, before close could change errno.
    close(fd);
    if (!ok)
        return false;
    const size_t end = text.find('\n');
    if (end != std::string::npos)
        text.resize(end);
    // Trailing blanks and a carriage return are cut, leading blanks stay: " abc \r\nxyz" gives "
    // abc".
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    if (text.empty()) {
        error = "the password file " + path + " holds no password";
        return false;
    }
    password = std::move(text);
    return true;
}

}  // namespace

ServiceCredentials ServiceCredentials::FromFile(std::string path)
{
    return ServiceCredentials(Kind::File, std::move(path));
}

ServiceCredentials ServiceCredentials::FromText(std::string password)
{
    return ServiceCredentials(Kind::Text, std::move(password));
}

// An empty variable counts as unset. The first source found is final: if its file turns out to be
// unreadable, Password fails and does not try the next one.
ServiceCredentials ServiceCredentials::FromFileOrEnvironment(const std::string& file)
{
    if (!file.empty())
        return FromFile(file);
    if (const char* path = std::getenv("TAVRINEL_SERVICES_PASSWORD_FILE"); path && *path)
        return FromFile(path);
    if (const char* text = std::getenv("TAVRINEL_SERVICES_PASSWORD"); text && *text)
        return FromText(text);
    return ServiceCredentials();
}

std::string ServiceCredentials::UserName() const
{
    return IsAnonymous() ? std::string() : std::string(kUserName);
}

// Only the File kind can fail, and it reads the file anew at each call; the other two leave error
// untouched.
bool ServiceCredentials::Password(std::string& password, std::string& error) const
{
    switch (m_kind) {
        case Kind::Anonymous:
            password.clear();
            return true;
        case Kind::Text:
            password = m_value;
            return true;
        case Kind::File:
            return ReadPasswordFile(m_value, password, error);
    }
    return false;
}
