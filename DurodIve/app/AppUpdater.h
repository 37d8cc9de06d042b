// The self-updater's work without windows: the package's name and address on
// the update server, its download over FTP with progress reports (at most a
// set size, hashed as it arrives), the detached Ed25519 signature that is
// fetched after it and checked against the pinned public key, and the update
// script that runs the package and starts the program again. The application object adds the
// progress dialog and the message boxes (AppDurodIve::InstallUpdate). GUI thread: every call blocks
// for its whole transfer, which calls back often enough (UpdateTransferOptions)
// for the caller to keep its windows alive, and which fails once it stalls.
// While the toolkit's log takes trace records, each transfer's protocol
// exchange is logged at trace level, the arguments of USER, PASS and ACCT as
// "****"; the transfer library never writes to standard error.
//
// The update server offers, for release M.N.B,
//   tavrstall-M-N-B.run       an executable installer that takes the install
//                             directory as its one argument
//   tavrstall-M-N-B.run.sig   the 64-byte Ed25519 signature of the package's
//                             signed form (UpdateSignedMessage): its name,
//                             size and SHA-256, so that a signed package
//                             counts only under its own name, as its own
//                             release
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>

struct TTID;
struct evp_md_ctx_st;

// Settings keys: the update server ("host" or "host:port"), the pinned
// public key (a PEM file) and the largest package accepted (bytes).
inline constexpr char kUpdateServerKey[] = "update-server";
inline constexpr char kUpdatePublicKeyKey[] = "update-public-key";
inline constexpr char kUpdateMaxSizeKey[] = "update-max-size";
// The largest package accepted when the settings name no other: 512 MiB.
inline constexpr int64_t kDefaultUpdateMaxSize = int64_t(512) << 20;
// The update server used when the settings name none.
inline constexpr char kDefaultUpdateServer[] = "ftp.tavrinel.net";
// The pinned public key shipped in the install directory.
inline constexpr char kUpdatePublicKeyFile[] = "tavrinel-update.pem";
// The program's executable in the install directory.
inline constexpr char kProgramFile[] = "tavrinel";
inline constexpr char kUpdateScriptFile[] = "kqxupd.sh";
// "Code" of the updater's error records.
inline constexpr uint32_t kUpdateLogCode = 0xFE0C1023;

// The transfer library's process-wide state: set up by the constructor,
// released by the destructor. The application object holds the one of the
// process from its start to its end, before any other thread runs; every
// transfer below REQUIRES it alive. Not copyable.
class UpdateTransferLibrary
{
  public:
    UpdateTransferLibrary();
    ~UpdateTransferLibrary();
    UpdateTransferLibrary(const UpdateTransferLibrary&) = delete;
    UpdateTransferLibrary& operator=(const UpdateTransferLibrary&) = delete;
};

// When a transfer gives up (whole seconds, each above 0; every one fails with
// the transfer library's time-out, code 28): no connection, login included,
// within connectTimeout; a command of the server left unanswered for
// responseTimeout; fewer than lowSpeedLimit bytes a second (the library's
// rate over the last few seconds) for lowSpeedTime while data is due. A slow
// transfer that keeps moving has no end time.
struct UpdateTransferLimits
{
    std::chrono::seconds connectTimeout{15};
    std::chrono::seconds responseTimeout{15};
    long lowSpeedLimit = 1;  // bytes per second
    std::chrono::seconds lowSpeedTime{30};
};

// What every transfer of the updater works with besides its address.
struct UpdateTransferOptions
{
    UpdateTransferLimits limits;
    // Called from inside the transfer whenever the transfer library reports
    // on it: about once a second while nothing arrives, more often while
    // data flows. The caller keeps its windows alive here; false aborts the
    // transfer (code 42). Null: nothing is called.
    std::function<bool()> onTick;
};

// "tavrstall-%d-%d-%d.run".
wxString UpdatePackageName(int major, int minor, int build);
// "ftp://" + server + "/" + file name.
wxString UpdateAddress(const wxString& server, const wxString& fileName);
// "anonymous:" followed by the player id, or by "(invalid)" for an empty id.
std::string UpdateCredentials(const TTID& player);
// The largest package accepted, from the "update-max-size" setting: 1 to 18
// decimal digits alone, giving 1 or more bytes; anything else (also no
// setting) gives kDefaultUpdateMaxSize.
int64_t UpdateMaxSize(const wxString& setting);

// SHA-256 over bytes given piece by piece. Not copyable.
class UpdateSha256
{
  public:
    UpdateSha256();
    ~UpdateSha256();
    UpdateSha256(const UpdateSha256&) = delete;
    UpdateSha256& operator=(const UpdateSha256&) = delete;

    void Add(const void* data, size_t size);
    // The 32-byte digest of everything added; empty when the hash could not
    // be made. Call once.
    std::string Finish();

  private:
    struct Free
    {
        void operator()(evp_md_ctx_st* ctx) const;
    };
    std::unique_ptr<evp_md_ctx_st, Free> m_ctx;
    bool m_ok = false;
};

// What the signature of a package covers.
struct UpdatePackageDigest
{
    std::string name;    // the package name that was asked for (UpdatePackageName)
    int64_t size = 0;    // the bytes received
    std::string sha256;  // their SHA-256, 32 bytes
};

// The signed form of a package, the bytes that its publisher signs with
// Ed25519 (pure, no pre-hash) and its ".sig" file holds the signature of:
// four lines of ASCII, each ended by one line feed and nothing else,
//   tavrinel-update
//   name=<the package's file name, e.g. tavrstall-1-3-7.run>
//   size=<its size in bytes, decimal, no sign or leading zeros>
//   sha256=<the SHA-256 of its bytes, 64 lower-case hexadecimal digits>
std::string UpdateSignedMessage(const UpdatePackageDigest& package);

// The outcome of a step. A failure carries the text of its message box
// (caption "UPDATE FAILED") and, when the failure is logged, the text of its
// error record ("Code" kUpdateLogCode).
struct UpdateStatus
{
    bool ok = true;
    wxString message;
    wxString log;

    static UpdateStatus Success() { return UpdateStatus(); }
    static UpdateStatus Failure(const wxString& message, const wxString& log = wxString())
    {
        return UpdateStatus{false, message, log};
    }
    explicit operator bool() const { return ok; }
};

struct FileCloser
{
    void operator()(FILE* file) const { std::fclose(file); }
};

// What the write callback of the download works with.
struct UpdateDownloadContext
{
    // Advances the progress display to a value of 0 .. announced size.
    std::function<void(int)> progress;
    int32_t bytesExpected = 0;  // lowered by every block, never below 0
    std::string targetPath;
    int64_t announcedSize = 0;
    std::unique_ptr<FILE, FileCloser> file;   // opened by the first block
    int64_t maxSize = kDefaultUpdateMaxSize;  // more bytes than this abort
    int64_t received = 0;                     // the bytes written, all hashed
    bool tooBig = false;                      // aborted for passing maxSize
    UpdateSha256 hash;                        // of the bytes written
};

// The transfer library's write callback: lowers the bytes still expected,
// reports the progress, opens the target file on the first block (0, which
// aborts the transfer, when it cannot be opened), refuses a block that would
// take the bytes received past maxSize (0, tooBig set, nothing of it
// written), writes the block and adds what was written to the hash.
size_t UpdateWriteCallback(char* data, size_t size, size_t count, void* context);
// The header callback of the size request: takes every byte, keeps none.
size_t UpdateHeaderCallback(char* data, size_t size, size_t count, void* user);

// One package download.
struct UpdateDownloadRequest
{
    wxString server;          // "host" or "host:port"
    wxString userDir;         // the package lands here
    std::string credentials;  // UpdateCredentials
    int major = 0;
    int minor = 0;
    int build = 0;
    // Called once the size is known, before the transfer: the progress range.
    std::function<void(int64_t)> onStart;
    // Called for every block with the value announced size minus bytes still
    // expected.
    std::function<void(int)> onProgress;
    // The limits and the tick of both transfers, the size request's and the
    // download's.
    UpdateTransferOptions transfer;
    // The largest package accepted (UpdateMaxSize).
    int64_t maxSize = kDefaultUpdateMaxSize;
};

// Asks the server for the package's size (anonymous login), then downloads it
// with the request's credentials to userDir + sep + package name, hashing it
// as it arrives. On success fileName is the package name (not the path) and
// package its digest (that name, the bytes received and their SHA-256).
// Failures, also a time-out or an abort (request.transfer): the size request
// failed or announced no size ("Could not retrieve file (%d) 0x1F"); the
// announced size, or the bytes arriving, pass request.maxSize ("The update
// %s is too big: ...", nothing downloaded when the size said so); the
// download or the file failed ("Could not retrieve file (%d) 0x0A"). A
// partly written file stays; it is never made executable.
UpdateStatus DownloadUpdatePackage(const UpdateDownloadRequest& request, wxString& fileName,
                                   UpdatePackageDigest& package);

// Downloads fileName + ".sig" from the server into signature (at most 4096
// bytes). A missing signature, or one whose transfer fails or times out, is a
// failure that names it.
UpdateStatus FetchUpdateSignature(const wxString& server, const std::string& credentials,
                                  const wxString& fileName, std::string& signature,
                                  const UpdateTransferOptions& options = UpdateTransferOptions());

// The check between download and start: fetches the signature of the
// downloaded package (package.name + ".sig", FetchUpdateSignature) and
// verifies the package's digest with it against keyFile
// (VerifyUpdateSignature). On any failure the package at packagePath is
// deleted, so that nothing unverified stays in the user folder.
UpdateStatus CheckUpdatePackage(const wxString& server, const std::string& credentials,
                                const wxString& packagePath, const UpdatePackageDigest& package,
                                const wxString& keyFile,
                                const UpdateTransferOptions& options = UpdateTransferOptions());

// Checks the detached Ed25519 signature of the package's signed form
// (UpdateSignedMessage of the name asked for, the bytes received and their
// hash) against the public key in the PEM file keyFile (an Ed25519 key; any
// other kind is refused). So the signature of another release, or of the
// package under another name or size, does not match. Failures name the
// reason: an unreadable key, a signature of the wrong length, one that does
// not match.
UpdateStatus VerifyUpdateSignature(const UpdatePackageDigest& package, const std::string& signature,
                                   const wxString& keyFile);

// Text quoted for the POSIX shell: in single quotes, each single quote
// written as '\''.
std::string ShellQuote(const std::string& text);

// The program's arguments (without the program name) for its restart: the
// same, in order, without the "turn-password" option and its value, in any of
// its forms ("--turn-password X", "--turn-password=X", "-4 X", "-4X").
std::vector<std::string> UpdateRestartArguments(const std::vector<std::string>& args);

// The update script: runs the package with the install directory, then starts
// the program of the install directory from there with the arguments, every
// path and argument quoted for the shell.
std::string UpdateScriptText(const std::string& packagePath, const std::string& installDir,
                             const std::vector<std::string>& arguments);

// Makes the verified package executable by its owner (mode 0700).
UpdateStatus MakePackageExecutable(const wxString& packagePath);

// Creates the script at path exclusively (an old script or link of that name
// is removed first; the new file is never a link) with mode 0700 and writes
// text. On a failure nothing stays behind.
UpdateStatus WriteUpdateScript(const wxString& path, const std::string& text);

// Starts the script without waiting for it.
UpdateStatus StartUpdateScript(const wxString& path);
