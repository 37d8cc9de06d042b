// The self-updater's transfers, signature check and update script.
#include "DurodIve/app/AppUpdater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "TtGameLib/TTID.h"
#include "TtGameLib/ttPath.h"
#include "TtGameLib/ttText.h"

namespace {

constexpr size_t kMaxSignatureBytes = 4096;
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
    return options.onTick() ? 0 : 1;  // non-zero aborts
}

// A protocol line as the log shows it: printable ASCII, the argument of a
// command that carries a secret replaced.
std::string TraceLine(std::string line, bool sent)
{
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

bool ReadWholeFile(const wxString& path, std::string& out)
{
    std::ifstream in(ttToUtf8(path), std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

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

size_t UpdateWriteCallback(char* data, size_t size, size_t count, void* context)
{
    auto& ctx = *static_cast<UpdateDownloadContext*>(context);
    const size_t n = size * count;
    const int64_t left = static_cast<int64_t>(ctx.bytesExpected) - static_cast<int64_t>(n);
    ctx.bytesExpected = static_cast<int32_t>(std::max<int64_t>(left, 0));
    if (ctx.progress) {
        const int64_t done = ctx.announcedSize - ctx.bytesExpected;
        ctx.progress(static_cast<int>(std::clamp<int64_t>(done, 0, INT_MAX)));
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
    if (n == 0)
        return 0;
    return std::fwrite(data, size, count, ctx.file.get());
}

size_t UpdateHeaderCallback(char*, size_t size, size_t count, void*)
{
    return size * count;
}

UpdateTransferLibrary::UpdateTransferLibrary()
{
    curl_global_init(CURL_GLOBAL_ALL);
}

UpdateTransferLibrary::~UpdateTransferLibrary()
{
    curl_global_cleanup();
}

UpdateStatus DownloadUpdatePackage(const UpdateDownloadRequest& request, wxString& fileName)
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
    result = curl_easy_perform(handle);

    // A file that cannot be completed on disk fails like a failed write.
    if (result == CURLE_OK && context.file) {
        FILE* file = context.file.release();
        if (std::fflush(file) != 0 || std::ferror(file))
            result = CURLE_WRITE_ERROR;
        if (std::fclose(file) != 0)
            result = CURLE_WRITE_ERROR;
    }
    context.file.reset();
    if (result != CURLE_OK) {
        // The partly written file stays where it is; it is never run, since
        // only a package whose signature checks is made executable.
        return UpdateStatus::Failure(
            wxString::Format("Could not retrieve file (%d) 0x0A", static_cast<int>(result)),
            wxString::Format("Could not retrieve file %s (libcurl=%d)", address,
                             static_cast<int>(result)));
    }
    fileName = name;
    return UpdateStatus::Success();
}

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

UpdateStatus VerifyUpdatePackage(const wxString& packagePath, const std::string& signature,
                                 const wxString& keyFile)
{
    const wxString name = wxFileName(packagePath).GetFullName();
    std::unique_ptr<EVP_PKEY, PkeyFree> key;
    {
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
    std::string package;
    if (!ReadWholeFile(packagePath, package)) {
        return UpdateStatus::Failure(
            wxString::Format("The downloaded update %s cannot be read.", packagePath));
    }
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    const bool valid =
        ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
        EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                         signature.size(), reinterpret_cast<const unsigned char*>(package.data()),
                         package.size()) == 1;
    if (!valid) {
        return UpdateStatus::Failure(wxString::Format(
            "The signature of the update %s is not valid: the package is damaged or was not "
            "made by the publisher.",
            name));
    }
    return UpdateStatus::Success();
}

UpdateStatus CheckUpdatePackage(const wxString& server, const std::string& credentials,
                                const wxString& packagePath, const wxString& keyFile,
                                const UpdateTransferOptions& options)
{
    std::string signature;
    UpdateStatus status = FetchUpdateSignature(
        server, credentials, wxFileName(packagePath).GetFullName(), signature, options);
    if (status)
        status = VerifyUpdatePackage(packagePath, signature, keyFile);
    if (!status)
        ::unlink(ttToUtf8(packagePath).c_str());
    return status;
}

std::string ShellQuote(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    out += "'";
    return out;
}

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
    if (::unlink(file.c_str()) != 0 && errno != ENOENT)
        return failure(errno);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (fd < 0)
        return failure(errno);
    int error = 0;
    if (::fchmod(fd, 0700) != 0)
        error = errno;
    size_t done = 0;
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
    const long pid = wxExecute(argv, wxEXEC_ASYNC);
    if (pid <= 0) {
        return UpdateStatus::Failure(
            wxString::Format("The update script %s could not be started.", path));
    }
    return UpdateStatus::Success();
}
