// AppSecretStore: AES-256-GCM through OpenSSL, key in a 0600 file.
#include "DurodIve/app/AppSecretStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <system_error>

#include "TtGameLib/ttFolders.h"
#include "TtGameLib/ttText.h"

namespace {

// AES-256 takes a 32-byte key. Twelve bytes is the nonce length EVP's GCM uses by default, so
// neither Seal nor Open sets one; another size would need an extra ctrl call in both.
constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
// Marks a sealed value and its format. Values already stored begin with it, so changing the layout
// or cipher under the same prefix would make them unreadable.
constexpr char kPrefix[] = "aesgcm1:";

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::string Base64Encode(const std::string& bytes)
{
    // Four characters per started group of three bytes, plus the NUL that EVP_EncodeBlock writes:
    // 29 bytes give 4 * 10 + 1 = 41. The returned count leaves the NUL out, so the resize below
    // drops it.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    out.resize(n);
    return out;
}

// Undoes Base64Encode. Empty text and lengths that are not a multiple of four are refused first,
// which also keeps the look at the last two characters within the text.
std::optional<std::string> Base64Decode(const std::string& text)
{
    if (text.empty() || text.size() % 4 != 0)
        return std::nullopt;
    std::string out(text.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(&out[0]),
                                  reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes.
    size_t padding = 0;
    if (text[text.size() - 1] == '=')
        ++padding;
    if (text[text.size() - 2] == '=')
        ++padding;
    // For 40 characters ending in one '=', n is 30 and the result 29 bytes. Without this cut a
    // zero byte would follow the tag, and Open, which finds the tag by counting from the end,
    // would fail.
    out.resize(static_cast<size_t>(n) - padding);
    return out;
}

// Reads to the end of the file, but gives up once more than 128 bytes have come. LoadKey tells the
// two failures apart by the size of out: above that limit the file is too long, otherwise errno
// holds the reason.
bool ReadAll(int fd, std::string& out)
{
    char buffer[256];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        out.append(buffer, static_cast<size_t>(n));
        if (out.size() > 4 * kKeySize)
            return false;
    }
}

wxString SystemReason(int error)
{
    return ttFromUtf8(std::generic_category().message(error));
}

// A write may take only part of the bytes, so it goes on from what is done; a call interrupted by
// a signal is repeated.
bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

AppSecretStore::AppSecretStore(std::string keyFile) : m_keyFile(std::move(keyFile)) {}

// Reads the key from disk at each call; nothing is kept in memory between calls. With create set,
// a missing file is made with a new random key. A file of any length but 32 bytes is refused and
// left as it is, never replaced, since values may be sealed under it.
std::optional<std::string> AppSecretStore::LoadKey(bool create, wxString& why) const
{
    if (m_keyFile.empty()) {
        why = "No key file is set.";
        return std::nullopt;
    }
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link. That error
    // is neither ENOENT nor ENOTDIR, so no key is made then.
    int fd = open(m_keyFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    // ENOTDIR: a file stands where a folder of the path should be; making the
    // folders says which.
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR) && create) {
        if (!ttMakeFolderOf(ttFromUtf8(m_keyFile), why))
            return std::nullopt;
        std::string key(kKeySize, '\0');
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&key[0]), kKeySize) != 1) {
            why = "No random bytes could be had for a new key.";
            return std::nullopt;
        }
        // O_EXCL: a key made meanwhile by another process wins; it is read below.
        const int out = open(m_keyFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out >= 0) {
            // The key is flushed to disk before it is handed out, so that no value gets sealed
            // under a key still waiting to be written.
            const bool written = WriteAll(out, key) && fsync(out) == 0;
            // Saved at once, because close and unlink may change errno before the message is made.
            const int error = errno;
            close(out);
            if (!written) {
                // A partly written file would be refused for its length at every later call, and
                // O_EXCL would keep a new one from being made.
                unlink(m_keyFile.c_str());
                why = "The new key cannot be written: " + SystemReason(error);
                return std::nullopt;
            }
            return key;
        }
        if (errno != EEXIST) {
            why = "The key file cannot be created: " + SystemReason(errno);
            return std::nullopt;
        }
        fd = open(m_keyFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    }
    if (fd < 0) {
        why = "The key file cannot be opened: " + SystemReason(errno);
        return std::nullopt;
    }
    std::string key;
    const bool read = ReadAll(fd, key);
    const int error = errno;
    close(fd);
    if (!read) {
        why = key.size() > 4 * kKeySize ? wxString("The key file is not a key: it is too long.")
                                        : "The key file cannot be read: " + SystemReason(error);
        return std::nullopt;
    }
    if (key.size() != kKeySize) {
        why = wxString::Format("The key file is not a key: it holds %d bytes, not %d.",
                               int(key.size()), int(kKeySize));
        return std::nullopt;
    }
    return key;
}

// The result is the prefix, then Base64 of nonce, ciphertext and tag. Five plain bytes make 12 + 5
// + 16 = 33 bytes, so 44 characters after the 8 of the prefix. The context is authenticated but
// not stored: Open must be given the same one.
std::optional<std::string> AppSecretStore::Seal(const std::string& plain,
                                                const std::string& context)
{
    m_failure.clear();
    wxString why;
    const std::optional<std::string> key = LoadKey(true, why);
    if (!key) {
        m_failure = ttFailedSaveText(ttFromUtf8(m_keyFile), why);
        return std::nullopt;
    }
    // GCM breaks down if a nonce repeats under one key, so each call draws a new one; the same
    // text sealed twice therefore differs.
    unsigned char nonce[kNonceSize];
    if (RAND_bytes(nonce, sizeof nonce) != 1) {
        m_failure = "No random bytes could be had to seal a value.";
        return std::nullopt;
    }

    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    std::string sealed(reinterpret_cast<const char*>(nonce), kNonceSize);
    sealed.resize(kNonceSize + plain.size() + kTagSize);
    auto* out = reinterpret_cast<unsigned char*>(&sealed[kNonceSize]);
    int len = 0, total = 0;
    // An update with a null output feeds the context in as additional authenticated data; it must
    // come before the plain text.
    if (!ctx ||
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                           reinterpret_cast<const unsigned char*>(key->data()), nonce) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &len,
                          reinterpret_cast<const unsigned char*>(context.data()),
                          static_cast<int>(context.size())) != 1 ||
        EVP_EncryptUpdate(ctx.get(), out, &len,
                          reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1)
        return std::nullopt;
    total = len;
    if (EVP_EncryptFinal_ex(ctx.get(), out + total, &len) != 1)
        return std::nullopt;
    total += len;
    // The tag exists only after the final step, and goes right behind the ciphertext.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, out + total) != 1)
        return std::nullopt;
    sealed.resize(kNonceSize + total + kTagSize);
    return kPrefix + Base64Encode(sealed);
}

// Looks at the prefix alone, so a text that passes can still fail to open. One shorter than the
// prefix compares unequal.
bool AppSecretStore::IsSealedForm(const std::string& text)
{
    return text.compare(0, std::strlen(kPrefix), kPrefix) == 0;
}

// Every failure gives the same empty answer, be it the form, the key, the context or altered
// bytes; the reason from LoadKey is dropped.
std::optional<std::string> AppSecretStore::Open(const std::string& sealed,
                                                const std::string& context) const
{
    const size_t prefix = std::strlen(kPrefix);
    if (!IsSealedForm(sealed))
        return std::nullopt;
    const std::optional<std::string> raw = Base64Decode(sealed.substr(prefix));
    // Nonce and tag alone, 28 bytes, are a sealed empty text. Anything shorter would wrap the
    // unsigned subtraction for cipherSize.
    if (!raw || raw->size() < kNonceSize + kTagSize)
        return std::nullopt;
    wxString why;
    // No key is created here: a new one could not open a value sealed under another.
    const std::optional<std::string> key = LoadKey(false, why);
    if (!key)
        return std::nullopt;

    const auto* bytes = reinterpret_cast<const unsigned char*>(raw->data());
    const size_t cipherSize = raw->size() - kNonceSize - kTagSize;
    std::string plain(cipherSize, '\0');
    unsigned char tag[kTagSize];
    std::memcpy(tag, bytes + kNonceSize + cipherSize, kTagSize);
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int len = 0, total = 0;
    auto* out = reinterpret_cast<unsigned char*>(&plain[0]);
    if (!ctx ||
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                           reinterpret_cast<const unsigned char*>(key->data()), bytes) != 1 ||
        EVP_DecryptUpdate(ctx.get(), nullptr, &len,
                          reinterpret_cast<const unsigned char*>(context.data()),
                          static_cast<int>(context.size())) != 1 ||
        EVP_DecryptUpdate(ctx.get(), out, &len, bytes + kNonceSize, static_cast<int>(cipherSize)) !=
            1)
        return std::nullopt;
    total = len;
    // The tag is compared in the final step. Until that succeeds the decrypted bytes are
    // unverified, so they must not be returned or used earlier.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), out + total, &len) != 1)
        return std::nullopt;
    total += len;
    plain.resize(total);
    return plain;
}
