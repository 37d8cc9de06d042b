// The self-updater's transfers, package digest, signature check and update
// script.
#include "DurodIve/app/AppUpdater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "TtGameLib/TTID.h"
#include "TtGameLib/ttPath.h"
#include "TtGameLib/ttText.h"

namespace {

// Fetches an update package by FTP with libcurl, checks it against a separate Ed25519 signature
// and starts a shell script that runs the package and then the program again.
// DownloadUpdatePackage writes and hashes the bytes in one callback, and the resulting name, size
// and SHA-256 go to CheckUpdatePackage, which fetches the signature and verifies it.
// MakePackageExecutable, WriteUpdateScript and StartUpdateScript come after that, in this order;
// none of them checks the signature itself. The transfers share their limits, tick and trace
// through SetTransferOptions, and failures travel back as UpdateStatus.
constexpr size_t kMaxSignatureBytes = 4096;
// This counts raw bytes: a signature stored as hex or base64 text has another length and is
// refused.
constexpr size_t kEd25519SignatureBytes = 64;

wxString ErrorText(int error)
{
    return ttFromUtf8(std::strerror(error));
}

struct EasyHandleFree
{
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
// One transfer handle; null when it cannot be created.
using EasyHandle = std::unique_ptr<CURL, EasyHandleFree>;

UpdateStatus NoTransferHandle()
{
    return UpdateStatus::Failure("Could not connect to update server!",
                                 "Could initialize libcurl!");
}

// The transfer library's progress function: the caller's tick.
int TransferTick(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto& options = *static_cast<const UpdateTransferOptions*>(user);
    // onTick needs no test here, since SetTransferOptions installs this function only when it is
    // set. After a non-zero result curl_easy_perform returns an error, which the callers treat
    // like another failed transfer.
    return options.onTick() ? 0 : 1;  // non-zero aborts
}

// A protocol line as the log shows it: printable ASCII, the argument of a
// command that carries a secret replaced.
std::string TraceLine(std::string line, bool sent)
{
    // The FTP commands that carry secrets have four letters, so index 4 holds the blank: "PASS
    // abc" is logged as "PASS ****". Replies are not masked.
    if (sent && line.size() >= 5 && line[4] == ' ') {
        std::string command = line.substr(0, 4);
        for (char& c : command)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (command == "USER" || command == "PASS" || command == "ACCT")
            line = command + " ****";
    }
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            c = '?';
    return line;
}

// The transfer library's trace function: its notes ("*"), the commands sent
// (">") and the replies received ("<") go to the log at trace level, one
// record a line; the file data does not.
int TraceTransfer(CURL*, curl_infotype type, char* data, size_t size, void*)
{
    const char* mark = type == CURLINFO_TEXT         ? "*"
                       : type == CURLINFO_HEADER_OUT ? ">"
                       : type == CURLINFO_HEADER_IN  ? "<"
                                                     : nullptr;
    if (!mark)
        return 0;
    // data is not zero-terminated, so size must bound the copy. "220 ok\r\n230 in" gives the two
    // records "220 ok" and "230 in".
    const std::string text(data, size);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty()) {
            wxLogGeneric(wxLOG_Trace, "Update transfer %s %s", mark,
                         ttFromUtf8(TraceLine(line, type == CURLINFO_HEADER_OUT)));
        }
        start = end + 1;
    }
    return 0;
}

// What every transfer sets besides its address and data: the limits, the
// tick, and the trace, which is on only while the log takes trace records
// and never goes to standard error. options must outlive the transfer.
void SetTransferOptions(CURL* handle, const UpdateTransferOptions& options)
{
    const UpdateTransferLimits& limits = options.limits;
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT,
                     static_cast<long>(limits.connectTimeout.count()));
    curl_easy_setopt(handle, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                     static_cast<long>(limits.responseTimeout.count()));
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedLimit);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(limits.lowSpeedTime.count()));
    if (options.onTick) {
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &TransferTick);
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &options);
        // Progress calls are off by default in libcurl; without this line the tick would not run.
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    }
    const bool trace = wxLog::IsLevelEnabled(wxLOG_Trace, wxASCII_STR(wxLOG_COMPONENT));
    curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, &TraceTransfer);
    curl_easy_setopt(handle, CURLOPT_VERBOSE, trace ? 1L : 0L);
}

// The size request's body (the size as text) is not wanted.
size_t DiscardBody(char*, size_t, size_t count, void*)
{
    return count;
}

size_t AppendSignature(char* data, size_t size, size_t count, void* user)
{
    auto* out = static_cast<std::string*>(user);
    const size_t n = size * count;
    // Tests the running total, since a reply can arrive in several pieces: 4000 bytes held and 200
    // more make 4200, over 4096, and the transfer ends with a write error.
    if (out->size() + n > kMaxSignatureBytes)
        return 0;  // no signature is this long: abort
    out->append(data, n);
    return count;
}

struct PkeyFree
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree
{
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

constexpr size_t kSha256Bytes = 32;

UpdateStatus TooBig(const wxString& name, const wxString& address, int64_t maxSize)
{
    return UpdateStatus::Failure(
        wxString::Format("The update %s is too big: it has more than the %lld bytes accepted.",
                         name, static_cast<long long>(maxSize)),
        wxString::Format("Refused update %s: more than %lld bytes", address,
                         static_cast<long long>(maxSize)));
}

}  // namespace

// 2, 5 and 13 give "tavrstall-2-5-13.run". The name serves for the address, the local file and the
// signed message, so a changed format must also be used when packages are signed.
wxString UpdatePackageName(int major, int minor, int build)
{
    return wxString::Format("%s-%d-%d-%d.run", "tavrstall", major, minor, build);
}

wxString UpdateAddress(const wxString& server, const wxString& fileName)
{
    return "ftp://" + server + "/" + fileName;
}

std::string UpdateCredentials(const TTID& player)
{
    return "anonymous:" + (player.IsEmpty() ? std::string("(invalid)") : player.str());
}

// "5000" gives 5000. Empty text, "0", "-5", "10 MB" and anything longer than 18 characters,
// leading zeros included, give the default.
int64_t UpdateMaxSize(const wxString& setting)
{
    const std::string text = ttToUtf8(setting);
    if (text.empty() || text.size() > 18)  // 18 digits never pass INT64_MAX
        return kDefaultUpdateMaxSize;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return kDefaultUpdateMaxSize;
        value = value * 10 + (c - '0');
    }
    return value > 0 ? value : kDefaultUpdateMaxSize;
}

void UpdateSha256::Free::operator()(evp_md_ctx_st* ctx) const
{
    EVP_MD_CTX_free(ctx);
}

// A failed set-up is kept in m_ok, so Add then does nothing and Finish returns an empty text,
// which VerifyUpdateSignature refuses.
UpdateSha256::UpdateSha256() : m_ctx(EVP_MD_CTX_new())
{
    m_ok = m_ctx && EVP_DigestInit_ex(m_ctx.get(), EVP_sha256(), nullptr) == 1;
}

UpdateSha256::~UpdateSha256() = default;

void UpdateSha256::Add(const void* data, size_t size)
{
    if (m_ok && size > 0)
        m_ok = EVP_DigestUpdate(m_ctx.get(), data, size) == 1;
}

// Gives the digest once: m_ok is cleared on both paths, so a later Add is ignored and a second
// Finish returns an empty text.
std::string UpdateSha256::Finish()
{
    std::string digest(EVP_MAX_MD_SIZE, '\0');
    unsigned int length = 0;
    if (!m_ok ||
        EVP_DigestFinal_ex(m_ctx.get(), reinterpret_cast<unsigned char*>(&digest[0]), &length) !=
            1 ||
        length != kSha256Bytes) {
        m_ok = false;
        return std::string();
    }
    m_ok = false;  // spent
    digest.resize(length);
    return digest;
}

// Builds the exact bytes that the signature covers, so the signer must write the same layout down
// to the last newline. The name in it binds the signature to one version: a signature made for
// another package name does not verify. A digest byte 0x3F becomes "3f".
std::string UpdateSignedMessage(const UpdatePackageDigest& package)
{
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : package.sha256) {
        hex += kHex[c >> 4];
        hex += kHex[c & 0xF];
    }
    return "tavrinel-update\nname=" + package.name + "\nsize=" + std::to_string(package.size) +
           "\nsha256=" + hex + "\n";
}

size_t UpdateWriteCallback(char* data, size_t size, size_t count, void* context)
{
    auto& ctx = *static_cast<UpdateDownloadContext*>(context);
    const size_t n = size * count;
    // With 1000 bytes announced and a first piece of 400, 600 remain and the progress shows 400.
    // Bytes beyond the announced size hold the rest at 0 instead of making it negative.
    const int64_t left = static_cast<int64_t>(ctx.bytesExpected) - static_cast<int64_t>(n);
    ctx.bytesExpected = static_cast<int32_t>(std::max<int64_t>(left, 0));
    if (ctx.progress) {
        const int64_t done = ctx.announcedSize - ctx.bytesExpected;
        ctx.progress(static_cast<int>(std::clamp<int64_t>(done, 0, INT_MAX)));
    }
    // The announced size does not bind the server, so the real count is checked before anything is
    // written. Subtracting avoids an overflowing sum: with maxSize 1000 and 900 received, 100 more
    // pass (900 > 900 is false) and 101 are refused.
    if (ctx.received > ctx.maxSize - static_cast<int64_t>(std::min<size_t>(n, INT64_MAX))) {
        ctx.tooBig = true;
        return 0;
    }
    if (!ctx.file) {
        // The user's own file, never followed through a link.
        const int fd = ::open(ctx.targetPath.c_str(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return 0;
        FILE* file = ::fdopen(fd, "wb");
        if (!file) {
            ::close(fd);
            return 0;
        }
        ctx.file.reset(file);
    }
    // Comes after the opening so that an empty piece still creates the file. Here 0 equals the
    // number of bytes offered, so libcurl does not take it as an error.
    if (n == 0)
        return 0;
    const size_t written = std::fwrite(data, size, count, ctx.file.get());
    // Hashes just what fwrite accepted, so received and the digest describe the same bytes; a
    // short count is returned and stops the transfer.
    ctx.hash.Add(data, written * size);
    ctx.received += static_cast<int64_t>(written * size);
    return written;
}

size_t UpdateHeaderCallback(char*, size_t size, size_t count, void*)
{
    return size * count;
}

UpdateTransferLibrary::UpdateTransferLibrary()
{
    // Has to run before the first transfer handle is made. Keep the object alive until the last
    // transfer has ended, as its destructor releases libcurl's global state.
    curl_global_init(CURL_GLOBAL_ALL);
}

UpdateTransferLibrary::~UpdateTransferLibrary()
{
    curl_global_cleanup();
}

// Uses one handle twice: first to ask for the size, then to fetch the data into userDir. fileName
// and package are set only on success, and the caller still has to check the signature.
UpdateStatus DownloadUpdatePackage(const UpdateDownloadRequest& request, wxString& fileName,
                                   UpdatePackageDigest& package)
{
    const EasyHandle curl(curl_easy_init());
    CURL* handle = curl.get();
    if (!handle)
        return NoTransferHandle();

    const std::string credentials = request.credentials;
    const wxString name = UpdatePackageName(request.major, request.minor, request.build);
    const wxString address = UpdateAddress(request.server, name);
    const std::string url = ttToUtf8(address);
    const wxString location = ttJoinPath(request.userDir, name);

    // The size: no body, headers to a callback that drops them, the library's
    // own anonymous login.
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &UpdateHeaderCallback);
    curl_easy_setopt(handle, CURLOPT_HEADER, 0L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &DiscardBody);
    SetTransferOptions(handle, request.transfer);
    CURLcode result = curl_easy_perform(handle);
    curl_off_t length = 0;
    if (result == CURLE_OK)
        curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // An unknown size (-1) counts as none.
    if (result != CURLE_OK || length <= 0) {
        return UpdateStatus::Failure(
            wxString::Format("Could not retrieve file (%d) 0x1F", static_cast<int>(result)),
            wxString::Format("Unable to get file size %s (libcurl=%d)", address,
                             static_cast<int>(result)));
    }
    // Not a byte of a package that says it is too big.
    if (length > request.maxSize)
        return TooBig(name, address, request.maxSize);

    // Clears the options of the size request but keeps the open connection for reuse, which is why
    // the address, limits and trace are set again below.
    curl_easy_reset(handle);
    UpdateDownloadContext context;
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &UpdateWriteCallback);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &context);
    curl_easy_setopt(handle, CURLOPT_USERPWD, credentials.c_str());
    SetTransferOptions(handle, request.transfer);
    if (request.onStart)
        request.onStart(length);
    context.progress = request.onProgress;
    context.bytesExpected = static_cast<int32_t>(std::min<curl_off_t>(length, INT32_MAX));
    context.targetPath = ttToUtf8(location);
    context.announcedSize = length;
    context.maxSize = request.maxSize;
    result = curl_easy_perform(handle);

    // A file that cannot be completed on disk fails like a failed write.
    if (result == CURLE_OK && context.file) {
        // Closed by hand because data may still sit in the buffer: a full disk can show first in
        // fflush or fclose, and the smart pointer would drop that result.
        FILE* file = context.file.release();
        if (std::fflush(file) != 0 || std::ferror(file))
            result = CURLE_WRITE_ERROR;
        if (std::fclose(file) != 0)
            result = CURLE_WRITE_ERROR;
    }
    context.file.reset();
    // Asked before result, since a refusal by size arrives here as a plain write error.
    if (context.tooBig)
        return TooBig(name, address, request.maxSize);
    if (result != CURLE_OK) {
        // The partly written file stays where it is; it is never run, since
        // only a package whose signature checks is made executable.
        return UpdateStatus::Failure(
            wxString::Format("Could not retrieve file (%d) 0x0A", static_cast<int>(result)),
            wxString::Format("Could not retrieve file %s (libcurl=%d)", address,
                             static_cast<int>(result)));
    }
    // The outputs are filled only now. The size is the number of bytes received, not the announced
    // one, so the signed size is held against what was really written.
    fileName = name;
    package.name = ttToUtf8(name);
    package.size = context.received;
    package.sha256 = context.hash.Finish();
    return UpdateStatus::Success();
}

// Fetches the small ".sig" file into memory and leaves signature as it was on failure. A missing
// file, a timeout, a stop by the tick and a reply over the cap are reported alike, as not signed.
UpdateStatus FetchUpdateSignature(const wxString& server, const std::string& credentials,
                                  const wxString& fileName, std::string& signature,
                                  const UpdateTransferOptions& options)
{
    const EasyHandle curl(curl_easy_init());
    CURL* handle = curl.get();
    if (!handle)
        return NoTransferHandle();
    const wxString sigName = fileName + ".sig";
    const std::string url = ttToUtf8(UpdateAddress(server, sigName));
    std::string received;
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &AppendSignature);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &received);
    curl_easy_setopt(handle, CURLOPT_USERPWD, credentials.c_str());
    SetTransferOptions(handle, options);
    const CURLcode result = curl_easy_perform(handle);
    if (result != CURLE_OK) {
        return UpdateStatus::Failure(wxString::Format(
            "The update %s is not signed: its signature %s could not be retrieved (%d).", fileName,
            sigName, static_cast<int>(result)));
    }
    signature = std::move(received);
    return UpdateStatus::Success();
}

UpdateStatus VerifyUpdateSignature(const UpdatePackageDigest& package, const std::string& signature,
                                   const wxString& keyFile)
{
    const wxString name = ttFromUtf8(package.name);
    std::unique_ptr<EVP_PKEY, PkeyFree> key;
    {
        // A null key after this block means a missing, unreadable or malformed key file.
        std::unique_ptr<FILE, FileCloser> file(std::fopen(ttToUtf8(keyFile).c_str(), "rb"));
        if (file)
            key.reset(PEM_read_PUBKEY(file.get(), nullptr, nullptr, nullptr));
    }
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) {
        return UpdateStatus::Failure(wxString::Format(
            "The update %s cannot be checked: the update signing key %s is missing or is not an "
            "Ed25519 public key.",
            name, keyFile));
    }
    if (signature.size() != kEd25519SignatureBytes) {
        return UpdateStatus::Failure(
            wxString::Format("The signature of the update %s is not valid (it has %d bytes).", name,
                             static_cast<int>(signature.size())));
    }
    if (package.sha256.size() != kSha256Bytes) {
        return UpdateStatus::Failure(wxString::Format(
            "The downloaded update %s cannot be checked: it was not hashed.", name));
    }
    const std::string message = UpdateSignedMessage(package);
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // The digest argument is null because Ed25519 hashes the message itself and takes it in one
    // call, without separate update steps. Only 1 means valid: OpenSSL also returns 0 or negative
    // numbers on failure.
    const bool valid =
        ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
        EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                         signature.size(), reinterpret_cast<const unsigned char*>(message.data()),
                         message.size()) == 1;
    if (!valid) {
        return UpdateStatus::Failure(wxString::Format(
            "The signature of the update %s is not valid: the package is damaged or was not "
            "made by the publisher.",
            name));
    }
    return UpdateStatus::Success();
}

UpdateStatus CheckUpdatePackage(const wxString& server, const std::string& credentials,
                                const wxString& packagePath, const UpdatePackageDigest& package,
                                const wxString& keyFile, const UpdateTransferOptions& options)
{
    std::string signature;
    UpdateStatus status =
        FetchUpdateSignature(server, credentials, ttFromUtf8(package.name), signature, options);
    if (status)
        status = VerifyUpdateSignature(package, signature, keyFile);
    // Removes the package after a failed fetch as well as after a failed check, so that no refused
    // package is left to be run. packagePath must name the file that the digest was computed from;
    // the result of unlink does not change the status.
    if (!status)
        ::unlink(ttToUtf8(packagePath).c_str());
    return status;
}

std::string ShellQuote(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        // Nothing can be escaped within single quotes, so the quote is closed, an escaped one
        // added and a new one opened: it's becomes 'it'\''s'. An empty text becomes '', still one
        // argument.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    out += "'";
    return out;
}

// Leaves out the TURN password so that it does not land in the script file: "-4 secret -A" gives
// "-A". The forms dropped are those that ScrubSecretArguments blanks.
std::vector<std::string> UpdateRestartArguments(const std::vector<std::string>& args)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            out.insert(out.end(), args.begin() + i, args.end());
            break;
        }
        if (arg == "--turn-password" || arg == "-4") {
            ++i;  // and its value
            continue;
        }
        if (arg.rfind("--turn-password=", 0) == 0 || arg.rfind("-4", 0) == 0)
            continue;
        out.push_back(arg);
    }
    return out;
}

// The script runs the package with the install directory as its argument, then starts the program.
// arguments must not contain the program name, which is added here. The cd matters because
// ResolveStartupDefaults takes the working directory as the default install directory.
std::string UpdateScriptText(const std::string& packagePath, const std::string& installDir,
                             const std::vector<std::string>& arguments)
{
    std::string text = "#!/bin/sh\n";
    text += ShellQuote(packagePath) + " " + ShellQuote(installDir) + "\n";
    text +=
        "cd " + ShellQuote(installDir) + " && exec " + ShellQuote(installDir + "/" + kProgramFile);
    for (const std::string& arg : arguments)
        text += " " + ShellQuote(arg);
    text += "\n";
    return text;
}

// Call this only after CheckUpdatePackage has succeeded: UpdateWriteCallback creates the package
// with mode 0600, and this step is what lets it run.
UpdateStatus MakePackageExecutable(const wxString& packagePath)
{
    if (::chmod(ttToUtf8(packagePath).c_str(), 0700) != 0) {
        const int error = errno;
        return UpdateStatus::Failure(wxString::Format("The update %s cannot be made executable: %s",
                                                      packagePath, ErrorText(error)));
    }
    return UpdateStatus::Success();
}

UpdateStatus WriteUpdateScript(const wxString& path, const std::string& text)
{
    const std::string file = ttToUtf8(path);
    auto failure = [&](int error) {
        return UpdateStatus::Failure(
            wxString::Format("The update script %s cannot be written: %s", path, ErrorText(error)));
    };
    // Needed because O_EXCL below refuses an existing name, so a script left from an earlier
    // update would block this one. A link is removed itself, not its target.
    if (::unlink(file.c_str()) != 0 && errno != ENOENT)
        return failure(errno);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (fd < 0)
        return failure(errno);
    int error = 0;
    // open cuts its mode by the umask; a umask of 0177 would leave 0600, which cannot be executed.
    if (::fchmod(fd, 0700) != 0)
        error = errno;
    size_t done = 0;
    // write may take only a part: of 300 bytes it may accept 200, and the next round sends the
    // other 100. An interrupted call (EINTR) is repeated from the same place.
    while (error == 0 && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno != EINTR)
                error = errno;
            continue;
        }
        done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0 && error == 0)
        error = errno;
    // A partly written script is removed so that it cannot be started. The message uses the saved
    // number, since unlink may change errno.
    if (error != 0) {
        ::unlink(file.c_str());
        return failure(error);
    }
    return UpdateStatus::Success();
}

UpdateStatus StartUpdateScript(const wxString& path)
{
    const wxString argv0 = path;
    const wchar_t* argv[] = {argv0.wc_str(), nullptr};
    // The array form passes the path as one argument even with blanks in it. wxEXEC_ASYNC does not
    // wait, so success means that the script was started, not that the update worked.
    const long pid = wxExecute(argv, wxEXEC_ASYNC);
    if (pid <= 0) {
        return UpdateStatus::Failure(
            wxString::Format("The update script %s could not be started.", path));
    }
    return UpdateStatus::Success();
}
