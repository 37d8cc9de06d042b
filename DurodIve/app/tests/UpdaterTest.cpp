// The self-updater's work without windows against a real FTP server (vsftpd
// on loopback): names, the download and its failures and size limit, the
// package's signed form and its signature check, the publishing script, the
// update script and its start.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <wx/log.h>

#include "DurodIve/app/AppUpdater.h"
#include "FtpTestServer.h"
#include "TtGameLib/TTID.h"
#include "TtGameLib/tests/support/FileTestSupport.h"
#include "TtGameLib/ttText.h"
#include "UpdateTestKeys.h"

namespace {

// The transfers need the transfer library's state (wxExecute the toolkit's
// base, started by tt_test_wxbase); the log takes no trace records, as in the
// program by default.
class TransferEnvironment : public ::testing::Environment
{
  public:
    // Runs once before the first test, so the library's state is made when main is already running
    // and not during static initialisation.
    void SetUp() override
    {
        m_transfers = std::make_unique<UpdateTransferLibrary>();
        wxLog::SetLogLevel(wxLOG_Info);
    }
    // Runs after the last test, so the state is released before the program's static objects are
    // destroyed.
    void TearDown() override { m_transfers.reset(); }

  private:
    std::unique_ptr<UpdateTransferLibrary> m_transfers;
};
// The initialiser registers the environment before main calls RUN_ALL_TESTS. Google Test takes
// over the object and deletes it, so the pointer kept here must not be deleted.
const auto* const g_transfers = ::testing::AddGlobalTestEnvironment(new TransferEnvironment);

std::string RandomBytes(size_t n)
{
    // The fixed seed makes each call start the same sequence: failures can be repeated, and a
    // shorter result equals the beginning of a longer one.
    std::mt19937 random(1234);
    std::string out(n, '\0');
    for (char& c : out)
        c = static_cast<char>(random() & 0xFF);
    return out;
}

// While alive, the log's records (text by level) are kept here, at the given
// log level.
class ScopedLogCapture : public wxLog
{
  public:
    // The old level is read in the initialiser list, before the body changes it.
    explicit ScopedLogCapture(wxLogLevel level) : m_oldLevel(wxLog::GetLogLevel())
    {
        // The target is switched before the level, so records let through by the new level do not
        // reach the old target.
        m_old = wxLog::SetActiveTarget(this);
        wxLog::SetLogLevel(level);
    }
    ~ScopedLogCapture() override
    {
        // The log must stop using this object before it is gone; the old target takes over again.
        wxLog::SetActiveTarget(m_old);
        wxLog::SetLogLevel(m_oldLevel);
    }

    std::vector<std::pair<wxLogLevel, std::string>> records;

  protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        records.emplace_back(level, msg.utf8_string());
    }

  private:
    wxLog* m_old = nullptr;
    wxLogLevel m_oldLevel;
};

// While alive, what this process writes to its standard error goes to a file.
class ScopedStderrCapture
{
  public:
    explicit ScopedStderrCapture(const std::string& file) : m_file(file)
    {
        // Text still buffered belongs to the real standard error and has to leave before the
        // descriptor is redirected.
        std::fflush(stderr);
        // The duplicate keeps the real standard error open while descriptor 2 points to the file;
        // Stop needs it to switch back.
        m_saved = dup(STDERR_FILENO);
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            // Descriptor 2 itself is replaced, so output of C libraries that write to stderr is
            // caught too. The copy keeps the file open after fd is closed.
            dup2(fd, STDERR_FILENO);
            close(fd);
        }
    }
    ~ScopedStderrCapture() { Stop(); }

    // Restores standard error; what was written meanwhile.
    std::string Stop()
    {
        // Setting m_saved to -1 marks the capture as ended. A test may call Stop itself, and the
        // destructor's second call then only reads the file again.
        if (m_saved >= 0) {
            // What is still buffered was written during the capture and must go to the file before
            // the descriptor is switched back.
            std::fflush(stderr);
            dup2(m_saved, STDERR_FILENO);
            close(m_saved);
            m_saved = -1;
        }
        return ReadTextFile(m_file);
    }

  private:
    std::string m_file;
    int m_saved = -1;
};

class UpdaterFtpTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes Google Test skip the test's body, so tests can rely on a
        // running server and an existing folder.
        ASSERT_TRUE(m_server.Start());
        m_userDir = MakeTempDir("tt-update");
        ASSERT_FALSE(m_userDir.empty());
    }
    void TearDown() override { RemoveTree(m_userDir); }

    // Gives a request that succeeds if the package is on m_server; tests then change single fields
    // to provoke a failure. The callbacks append to the fixture's lists, so several downloads in
    // one test add up there. They hold this, so a request must not outlive the fixture.
    UpdateDownloadRequest Request(int major, int minor, int build)
    {
        UpdateDownloadRequest request;
        request.server = ttFromUtf8(m_server.Host());
        request.userDir = ttFromUtf8(m_userDir);
        request.credentials = UpdateCredentials(TTID());
        request.major = major;
        request.minor = minor;
        request.build = build;
        request.onStart = [this](int64_t size) { m_started.push_back(size); };
        request.onProgress = [this](int value) { m_progress.push_back(value); };
        return request;
    }

    FtpTestServer m_server;
    std::string m_userDir;
    std::vector<int64_t> m_started;
    std::vector<int> m_progress;
};

}  // namespace

TEST(UpdaterNamesTest, SignedFormNamesThePackageItsSizeAndItsHash)
{
    UpdateSha256 hash;
    // Fed in two pieces, as a download delivers its blocks: the result must be the hash of "abc",
    // wherever the data is split.
    hash.Add("ab", 2);
    hash.Add("c", 1);
    UpdatePackageDigest package{"tavrstall-1-3-7.run", 3, hash.Finish()};
    EXPECT_EQ(
        "tavrinel-update\n"
        "name=tavrstall-1-3-7.run\n"
        "size=3\n"
        "sha256=ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n",
        UpdateSignedMessage(package));
    // Finishing without any data must give the SHA-256 of the empty input, not an error or an
    // empty text.
    UpdateSha256 none;
    package = {"tavrstall-10-0-4711.run", 0, none.Finish()};
    EXPECT_EQ(
        "tavrinel-update\n"
        "name=tavrstall-10-0-4711.run\n"
        "size=0\n"
        "sha256=e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\n",
        UpdateSignedMessage(package));
    // Ties the two spellings together. UpdateSignedForm is written apart from the program, so a
    // change of name, order or line ends on one side alone shows up here.
    EXPECT_EQ(UpdateSignedForm("tavrstall-1-3-7.run", "abc"),
              UpdateSignedMessage({"tavrstall-1-3-7.run", 3,
                                   [] {
                                       UpdateSha256 h;
                                       h.Add("abc", 3);
                                       return h.Finish();
                                   }()}))
        << "the tests sign what the program checks";
}

TEST(UpdaterNamesTest, MaxSizeSettingIsAPositiveByteCount)
{
    const int64_t kDefault = int64_t(512) * 1024 * 1024;
    EXPECT_EQ(kDefault, kDefaultUpdateMaxSize);
    // The whole text must be decimal digits. " 10", "10k" and "1e6" are there because a lenient
    // parser would take their leading number. Eighteen nines still fit into 64 bits; nineteen
    // exceed the largest signed value, 9223372036854775807, and give the default instead of a
    // cut-off number.
    const struct
    {
        const char* setting;
        int64_t size;
    } cases[] = {
        {"", kDefault},
        {"1048576", 1048576},
        {"1", 1},
        {"0", kDefault},
        {"-5", kDefault},
        {" 10", kDefault},
        {"10k", kDefault},
        {"1e6", kDefault},
        {"0x100", kDefault},
        {"999999999999999999", 999999999999999999},
        {"9999999999999999999", kDefault},
        {"99999999999999999999999", kDefault},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        EXPECT_EQ(c.size, UpdateMaxSize(c.setting));
    }
}

TEST(UpdaterNamesTest, PackageAddressAndCredentials)
{
    // The numbers are joined without padding, so the name follows from the release alone, and the
    // server must store the package under just this name.
    EXPECT_EQ("tavrstall-1-2-3.run", UpdatePackageName(1, 2, 3));
    EXPECT_EQ("tavrstall-10-0-4711.run", UpdatePackageName(10, 0, 4711));
    EXPECT_EQ("ftp://updates.example:2121/tavrstall-1-2-3.run",
              UpdateAddress("updates.example:2121", UpdatePackageName(1, 2, 3)));
    // Before a game the own player id is empty.
    EXPECT_EQ("anonymous:(invalid)", UpdateCredentials(TTID()));
    // The player id stands in the password's place after "anonymous:", which is why the trace test
    // below treats it as a secret.
    EXPECT_EQ("anonymous:Abcdefghij0123456789", UpdateCredentials(TTID("Abcdefghij0123456789")));
}

TEST(UpdaterScriptTest, RestartArgumentsLoseTheTurnPasswordInEveryForm)
{
    using Args = std::vector<std::string>;
    // The option is written in four ways: long or short, with its value as the next argument or
    // attached. A value in an argument of its own has to go with the option, or the password would
    // stay on the command line. Neighbouring arguments keep their order, and an option at the very
    // end is dropped without reading past the list.
    const struct
    {
        Args in;
        Args out;
    } cases[] = {
        {{}, {}},
        {{"--no-splash", "-s", "tcp://h:61616"}, {"--no-splash", "-s", "tcp://h:61616"}},
        {{"--turn-server", "t:3478", "--turn-password", "secret", "-A"},
         {"--turn-server", "t:3478", "-A"}},
        {{"--turn-password=secret", "--log", "9"}, {"--log", "9"}},
        {{"-4", "secret", "--turn-username", "u"}, {"--turn-username", "u"}},
        {{"-4secret", "-S"}, {"-S"}},
        {{"-S", "--turn-password"}, {"-S"}},  // no value follows
    };
    for (const auto& c : cases) {
        // Joined only to name the row in a failure message.
        std::string shown;
        for (const std::string& a : c.in)
            shown += a + " ";
        SCOPED_TRACE(shown);
        EXPECT_EQ(c.out, UpdateRestartArguments(c.in));
    }
}

TEST(UpdaterScriptTest, TextRunsThePackageThenThePlainProgramWithQuotedArguments)
{
    // A single quote cannot be escaped inside single quotes, so the quoted text is closed, an
    // escaped quote is added and a new quoted text begins: 'it' then \' then 's'.
    EXPECT_EQ("'it'\\''s'", ShellQuote("it's"));
    // Without the quotes an empty argument would vanish from the command line and the ones after
    // it would move up.
    EXPECT_EQ("''", ShellQuote(""));
    // Inside single quotes the shell expands nothing, so dollar sign, backticks, double quotes and
    // the backslash pass through unchanged.
    EXPECT_EQ("'$HOME `id` \"x\" \\'", ShellQuote("$HOME `id` \"x\" \\"));

    // The package gets the install folder as its only argument. The program starts only if the
    // change of folder succeeds, and exec lets it take the shell's place. The restart does not
    // depend on the package's exit status, as the two commands stand on separate lines.
    EXPECT_EQ(
        "#!/bin/sh\n"
        "'/home/u/tavrinel/tavrstall-1-2-3.run' '/opt/tavrinel'\n"
        "cd '/opt/tavrinel' && exec '/opt/tavrinel/tavrinel'\n",
        UpdateScriptText("/home/u/tavrinel/tavrstall-1-2-3.run", "/opt/tavrinel", {}));
    // A folder with a space must stay one word in all three places, and each restart argument is
    // quoted by itself.
    EXPECT_EQ(
        "#!/bin/sh\n"
        "'/u/p.run' '/opt/my dir'\n"
        "cd '/opt/my dir' && exec '/opt/my dir/tavrinel' '--dir' '/a b/c'\n",
        UpdateScriptText("/u/p.run", "/opt/my dir", {"--dir", "/a b/c"}));
}

TEST(UpdaterScriptTest, ScriptIsCreatedAfreshForItsOwnerAlone)
{
    const std::string dir = MakeTempDir("tt-update");
    const std::string script = dir + "/kqxupd.sh";

    ASSERT_TRUE(WriteUpdateScript(ttFromUtf8(script), "#!/bin/sh\necho one\n"));
    // The owner may read, write and run the script; nobody else has any access.
    EXPECT_EQ(0700u, Mode(script));
    EXPECT_EQ("#!/bin/sh\necho one\n", ReadTextFile(script));

    // An old script is replaced; a link put in its place is removed and the
    // file it pointed to is left alone.
    ASSERT_TRUE(WriteUpdateScript(ttFromUtf8(script), "#!/bin/sh\necho two\n"));
    EXPECT_EQ("#!/bin/sh\necho two\n", ReadTextFile(script));
    const std::string victim = dir + "/victim";
    ASSERT_TRUE(WriteTextFile(victim, "keep", 0644));
    // symlink fails if the name exists, so the script has to go before the link can take its
    // place.
    ASSERT_EQ(0, unlink(script.c_str()));
    ASSERT_EQ(0, symlink(victim.c_str(), script.c_str()));
    ASSERT_TRUE(WriteUpdateScript(ttFromUtf8(script), "#!/bin/sh\necho three\n"));
    // Had the script been written through the link, this file would now hold the third script.
    EXPECT_EQ("keep", ReadTextFile(victim));
    EXPECT_EQ(0700u, Mode(script)) << "a plain file, not the link";
    EXPECT_EQ("#!/bin/sh\necho three\n", ReadTextFile(script));

    // A folder that does not exist: a failure that names the script.
    const UpdateStatus missing =
        WriteUpdateScript(ttFromUtf8(dir + "/gone/kqxupd.sh"), "#!/bin/sh\n");
    // The status converts to false, and its message must give both the path and the system's
    // reason, so that a user can see what to correct.
    EXPECT_FALSE(missing);
    EXPECT_NE(wxNOT_FOUND, missing.message.Find(ttFromUtf8(dir + "/gone/kqxupd.sh")));
    EXPECT_NE(wxNOT_FOUND, missing.message.Find("No such file or directory"));
    RemoveTree(dir);
}

TEST(UpdaterScriptTest, StartedScriptRunsThePackageAndRestartsWithTheSameArguments)
{
    const std::string dir = MakeTempDir("tt-update");
    // The space in the name puts the quoting to the test in a real shell, not only in the expected
    // text.
    const std::string install = dir + "/install dir";
    ASSERT_EQ(0, mkdir(install.c_str(), 0700));
    const std::string package = dir + "/tavrstall-1-2-3.run";
    ASSERT_TRUE(
        WriteTextFile(package, "#!/bin/sh\necho \"installed into $1\" > \"$1/installed\"\n", 0600));
    // The package is written with mode 0600, as a download leaves it. The script runs it directly,
    // so without this step the installation would fail.
    ASSERT_TRUE(MakePackageExecutable(ttFromUtf8(package)));
    EXPECT_EQ(0700u, Mode(package));
    // The "program" writes its working folder and each argument on a line.
    ASSERT_TRUE(
        WriteTextFile(install + "/tavrinel",
                      "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } "
                      "> restarted.tmp && mv restarted.tmp restarted\n",
                      0700));
    // The password and its value are to disappear here. The arguments with a quote, $(...) and
    // backticks would be changed or run by a shell that met them unquoted.
    const std::vector<std::string> args = UpdateRestartArguments(
        {"--dir", "/a b/it's", "--turn-password", "secret", "$(touch pwned)", "`id`", "-S"});
    const std::string script = dir + "/kqxupd.sh";
    ASSERT_TRUE(WriteUpdateScript(ttFromUtf8(script), UpdateScriptText(package, install, args)));
    ASSERT_TRUE(StartUpdateScript(ttFromUtf8(script)));

    ASSERT_TRUE(WaitForFile(install + "/restarted", 10000));
    EXPECT_EQ("installed into " + install + "\n", ReadTextFile(install + "/installed"));
    // The first line is the working folder, which shows that the script changed to it; then come
    // the arguments in their order and without the password.
    EXPECT_EQ(install + "\n--dir\n/a b/it's\n$(touch pwned)\n`id`\n-S\n",
              ReadTextFile(install + "/restarted"));
    // Had the shell run the $(touch pwned) argument, the file would be here, since the script
    // changes to this folder before it starts the program.
    EXPECT_FALSE(Exists(install + "/pwned"));
    RemoveTree(dir);
}

TEST(UpdaterWriteTest, MoreDataThanAnnouncedKeepsTheProgressAtItsMaximumAndIsWritten)
{
    const std::string dir = MakeTempDir("tt-update");
    UpdateDownloadContext context;
    std::vector<int> progress;
    context.progress = [&](int v) { progress.push_back(v); };
    // Both are set by hand, as no transfer runs: the first is the size the server announced, the
    // second what is still to come.
    context.announcedSize = 10;
    context.bytesExpected = 10;
    context.targetPath = dir + "/package";
    char block[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
    EXPECT_EQ(6u, UpdateWriteCallback(block, 1, 6, &context));
    // The number of items written, as the transfer library counts them.
    EXPECT_EQ(3u, UpdateWriteCallback(block, 2, 3, &context));
    EXPECT_EQ(3u, UpdateWriteCallback(block, 2, 3, &context));
    EXPECT_EQ(0, context.bytesExpected);
    // Blocks of 6 bytes against an announced 10: the first leaves 4 to come, the second would
    // reach 12 but is reported as 10, and the third stays at 10. A progress bar with this maximum
    // never gets a value beyond its range, while all 18 bytes are written.
    EXPECT_EQ((std::vector<int>{6, 10, 10}), progress);
    // The context gives up its file first, so the text read back is complete.
    context.file.reset();
    EXPECT_EQ(std::string("abcdef") + "abcdef" + "abcdef", ReadTextFile(dir + "/package"));
    EXPECT_EQ(0600u, Mode(dir + "/package"));

    // A target that cannot be opened aborts the transfer.
    UpdateDownloadContext blocked;
    blocked.announcedSize = blocked.bytesExpected = 10;
    blocked.targetPath = dir + "/gone/package";
    // libcurl takes a return value other than the number of items offered as a write error. That
    // is the code 23 which the FTP test of a missing folder expects.
    EXPECT_EQ(0u, UpdateWriteCallback(block, 1, 6, &blocked));
    RemoveTree(dir);
}

TEST(UpdaterWriteTest, BlocksPastTheLargestSizeAbortAndAreNotWritten)
{
    const std::string dir = MakeTempDir("tt-update");
    UpdateDownloadContext context;
    // The limit must hold against the bytes that arrive, not against the announced size: 4 are
    // announced, 10 accepted.
    context.announcedSize = context.bytesExpected = 4;  // the server understated it
    context.maxSize = 10;
    context.targetPath = dir + "/package";
    char block[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
    EXPECT_EQ(6u, UpdateWriteCallback(block, 1, 6, &context));
    // Two items of two bytes: 6 + 4 = 10 is exactly the limit and still accepted. The next single
    // byte would make 11.
    EXPECT_EQ(2u, UpdateWriteCallback(block, 2, 2, &context)) << "up to the limit itself";
    EXPECT_FALSE(context.tooBig);
    EXPECT_EQ(0u, UpdateWriteCallback(block, 1, 1, &context)) << "one byte past it";
    // The flag tells this end apart from other write errors, which also return 0.
    EXPECT_TRUE(context.tooBig);
    // The refused byte is not counted, so the count, the file and the hash agree on the same 10
    // bytes.
    EXPECT_EQ(10, context.received);
    context.file.reset();
    EXPECT_EQ("abcdefabcd", ReadTextFile(dir + "/package"));
    EXPECT_EQ(Sha256Hex("abcdefabcd"), [&] {
        const std::string digest = context.hash.Finish();
        std::string hex;
        char pair[3];
        // unsigned char matters: where char is signed, byte 0xba would reach the format as a
        // negative number, print as ffffffba and be cut to "ff".
        for (unsigned char c : digest) {
            std::snprintf(pair, sizeof pair, "%02x", c);
            hex += pair;
        }
        return hex;
    }()) << "the hash holds the bytes written";

    // A block larger than the limit at once.
    UpdateDownloadContext huge;
    huge.maxSize = 5;
    huge.targetPath = dir + "/huge";
    // The first block alone exceeds the limit: 0 bytes received + 6 > 5, so the check has to come
    // before the write, not after it.
    EXPECT_EQ(0u, UpdateWriteCallback(block, 1, 6, &huge));
    EXPECT_TRUE(huge.tooBig);
    RemoveTree(dir);
}

TEST_F(UpdaterFtpTest, DownloadsThePackageIntoTheUserDirectoryWithProgress)
{
    // 716817 bytes: enough for many blocks, and the odd 17 make it unlikely that the size is a
    // multiple of the block size.
    const std::string package = RandomBytes(700 * 1024 + 17);
    m_server.Put("tavrstall-1-2-3.run", package);

    wxString name;
    UpdatePackageDigest digest;
    const UpdateStatus status = DownloadUpdatePackage(Request(1, 2, 3), name, digest);
    ASSERT_TRUE(status) << status.message.utf8_string();
    EXPECT_EQ("tavrstall-1-2-3.run", name);
    EXPECT_EQ("tavrstall-1-2-3.run", digest.name);
    EXPECT_EQ(static_cast<int64_t>(package.size()), digest.size);
    // The digest was taken while the blocks came in; here it must match a hash made independently
    // over the whole package.
    EXPECT_EQ(UpdateSignedForm("tavrstall-1-2-3.run", package), UpdateSignedMessage(digest))
        << "hashed as it came";
    const std::string path = m_userDir + "/tavrstall-1-2-3.run";
    // Compared inside EXPECT_TRUE so that a failure does not print 700 KB of binary data.
    EXPECT_TRUE(ReadTextFile(path) == package);
    EXPECT_EQ(0600u, Mode(path)) << "executable only once verified";
    // onStart is called just once and with the full size, so that the receiver knows the maximum
    // before progress values come.
    EXPECT_EQ((std::vector<int64_t>{static_cast<int64_t>(package.size())}), m_started);
    ASSERT_FALSE(m_progress.empty());
    // The values are running totals, not block sizes: they may not fall, and the last one equals
    // the package size.
    EXPECT_TRUE(std::is_sorted(m_progress.begin(), m_progress.end()));
    EXPECT_EQ(static_cast<int>(package.size()), m_progress.back());
    EXPECT_GT(m_progress.size(), 2u) << "advanced block by block";
}

TEST_F(UpdaterFtpTest, SizeAndDownloadFailuresGiveTheirMessages)
{
    m_server.Put("tavrstall-1-2-4.run", "");
    const std::string address = "ftp://" + m_server.Host() + "/";
    const int closedPort = FreeLoopbackPort();
    // The number in brackets is libcurl's code: 78 for a file not found, 7 for a refused
    // connection, 23 for a failed write. In these rows 0x1F goes with a failed size query and 0x0A
    // with a failed download. The empty package shows that a query without an error (code 0) still
    // fails when the size is 0.
    const struct
    {
        const char* what;
        int build;
        std::string server;
        std::string userDir;
        const char* message;
        std::string log;
    } cases[] = {
        {"missing package", 9, m_server.Host(), m_userDir, "Could not retrieve file (78) 0x1F",
         "Unable to get file size " + address + "tavrstall-1-2-9.run (libcurl=78)"},
        {"empty package", 4, m_server.Host(), m_userDir, "Could not retrieve file (0) 0x1F",
         "Unable to get file size " + address + "tavrstall-1-2-4.run (libcurl=0)"},
        {"no server", 3, "127.0.0.1:" + std::to_string(closedPort), m_userDir,
         "Could not retrieve file (7) 0x1F",
         "Unable to get file size ftp://127.0.0.1:" + std::to_string(closedPort) +
             "/tavrstall-1-2-3.run (libcurl=7)"},
        {"target cannot be written", 3, m_server.Host(), m_userDir + "/gone",
         "Could not retrieve file (23) 0x0A",
         "Could not retrieve file " + address + "tavrstall-1-2-3.run (libcurl=23)"},
    };
    // The table holds only texts, so the package may be put on the server after it; it has to be
    // there before the loop, so that the last row gets past the size query and fails on writing.
    m_server.Put("tavrstall-1-2-3.run", "#!/bin/sh\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateDownloadRequest request = Request(1, 2, c.build);
        request.server = ttFromUtf8(c.server);
        request.userDir = ttFromUtf8(c.userDir);
        // A marker: the output parameter must change only on success, so a caller cannot go on
        // with the name of a package it does not have.
        wxString name = "untouched";
        UpdatePackageDigest digest;
        const UpdateStatus status = DownloadUpdatePackage(request, name, digest);
        EXPECT_FALSE(status);
        EXPECT_EQ(c.message, status.message.utf8_string());
        EXPECT_EQ(c.log, status.log.utf8_string());
        EXPECT_EQ("untouched", name);
    }
    // Both failed at the size query, before a target file was opened, so not even an empty file
    // may remain.
    EXPECT_FALSE(Exists(m_userDir + "/tavrstall-1-2-9.run"));
    EXPECT_FALSE(Exists(m_userDir + "/tavrstall-1-2-4.run"));
}

TEST_F(UpdaterFtpTest, PackageLargerThanTheLimitIsRefusedBeforeItIsDownloaded)
{
    const std::string package = RandomBytes(300 * 1024);
    m_server.Put("tavrstall-1-2-3.run", package);
    UpdateDownloadRequest request = Request(1, 2, 3);
    // The package has 307200 bytes, three times this limit, and the server announces its size
    // truthfully. The refusal can thus come from the size query alone; the write tests above cover
    // a server that understates it.
    request.maxSize = 100 * 1024;
    wxString name = "untouched";
    UpdatePackageDigest digest;
    const UpdateStatus status = DownloadUpdatePackage(request, name, digest);
    EXPECT_FALSE(status);
    EXPECT_EQ(
        "The update tavrstall-1-2-3.run is too big: it has more than the 102400 bytes "
        "accepted.",
        status.message.utf8_string());
    EXPECT_EQ(
        "Refused update ftp://" + m_server.Host() + "/tavrstall-1-2-3.run: more than 102400 bytes",
        status.log.utf8_string());
    EXPECT_EQ("untouched", name);
    // Has to be checked before the second download below, which adds its own entry to the same
    // list.
    EXPECT_TRUE(m_started.empty()) << "no download begun";
    EXPECT_FALSE(Exists(m_userDir + "/tavrstall-1-2-3.run"));

    // Exactly the limit is accepted.
    request.maxSize = static_cast<int64_t>(package.size());
    // The same request with a limit of 307200 bytes: the limit is the largest size accepted, not
    // the first one refused.
    EXPECT_TRUE(DownloadUpdatePackage(request, name, digest));
    EXPECT_TRUE(ReadTextFile(m_userDir + "/tavrstall-1-2-3.run") == package);
}

TEST_F(UpdaterFtpTest, SignatureIsFetchedAfterThePackageAndChecked)
{
    const TestSigningKey publisher = TestSigningKey::Ed25519();
    // A second, equally well-formed key pair: its signatures have the right length and fail only
    // against the pinned key.
    const TestSigningKey stranger = TestSigningKey::Ed25519();
    const std::string key = m_userDir + "/pinned.pem";
    const std::string otherKind = m_userDir + "/p256.pem";
    ASSERT_TRUE(publisher.WritePublicKey(key));
    ASSERT_TRUE(TestSigningKey::P256().WritePublicKey(otherKind));

    const std::string kName = "tavrstall-2-0-0.run";
    const std::string package = RandomBytes(5000);
    const std::string good = publisher.SignUpdate(kName, package);
    ASSERT_EQ(64u, good.size());
    std::string damaged = package;
    // One flipped bit leaves the size at 5000, so only the hash line of the signed form can reveal
    // the change.
    damaged[4000] ^= 1;
    // An older release, published and signed under its own name.
    const std::string older = RandomBytes(4000) + "older";
    // In the signature column only null or not null matters; the bytes served come from
    // sigContent. The signed form binds name, size and hash, and the rows break them in turn: a
    // genuine signature for another name, for 5001 bytes instead of 5000, or over the bare package
    // must fail like a forged one. The last rows fail for their own reasons, each with its own
    // message.
    const struct
    {
        const char* what;
        std::string served;     // the package
        const char* signature;  // null: no signature on the server
        std::string sigContent;
        std::string keyFile;
        const char* reason;  // null: valid
    } cases[] = {
        {"signed by the publisher", package, "sig", good, key, nullptr},
        {"damaged package", damaged, "sig", good, key, "is not valid: the package is damaged"},
        {"signed by someone else", package, "sig", stranger.SignUpdate(kName, package), key,
         "is not valid: the package is damaged"},
        {"older release replayed under this name", older, "sig",
         publisher.SignUpdate("tavrstall-1-9-9.run", older), key,
         "is not valid: the package is damaged"},
        {"this package signed under another name", package, "sig",
         publisher.SignUpdate("tavrstall-2-0-1.run", package), key,
         "is not valid: the package is damaged"},
        {"signed with another size", package, "sig",
         publisher.Sign("tavrinel-update\nname=" + kName +
                        "\nsize=5001\nsha256=" + Sha256Hex(package) + "\n"),
         key, "is not valid: the package is damaged"},
        {"the bare bytes signed", package, "sig", publisher.Sign(package), key,
         "is not valid: the package is damaged"},
        {"cut signature", package, "sig", good.substr(0, 63), key, "is not valid (it has 63"},
        {"no signature", package, nullptr, "", key,
         "is not signed: its signature tavrstall-2-0-0.run.sig could not be retrieved (78)"},
        {"no key", package, "sig", good, m_userDir + "/absent.pem",
         "cannot be checked: the update signing key"},
        {"key of another kind", package, "sig", good, otherKind, "is not an Ed25519 public key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_server.Put(kName, c.served);
        // Removes the signature of the row before, or the row without one would find it. That
        // there is none in the first row does not matter.
        unlink((m_server.Root() + "/" + kName + ".sig").c_str());
        if (c.signature)
            m_server.Put(kName + ".sig", c.sigContent);
        wxString name;
        UpdatePackageDigest digest;
        // The download succeeds in each row, also with the damaged package, because it does not
        // look at the signature; that is the work of the check that follows.
        ASSERT_TRUE(DownloadUpdatePackage(Request(2, 0, 0), name, digest));
        const std::string path = m_userDir + "/" + ttToUtf8(name);
        ASSERT_TRUE(Exists(path));
        const UpdateStatus status =
            CheckUpdatePackage(ttFromUtf8(m_server.Host()), UpdateCredentials(TTID()),
                               ttFromUtf8(path), digest, ttFromUtf8(c.keyFile));
        if (!c.reason) {
            EXPECT_TRUE(status) << status.message.utf8_string();
            EXPECT_TRUE(ReadTextFile(path) == package) << "the checked package stays";
        } else {
            EXPECT_FALSE(status);
            EXPECT_NE(wxNOT_FOUND, status.message.Find(c.reason)) << status.message.utf8_string();
            EXPECT_TRUE(status.log.empty()) << "signature failures are not logged";
            // Holds for each failing row, also when the key file is at fault: what could not be
            // verified must not stay behind ready to be run.
            EXPECT_FALSE(Exists(path)) << "an unverified package is deleted";
        }
    }
}

TEST_F(UpdaterFtpTest, PublishingScriptSignsWhatTheProgramChecks)
{
    const TestSigningKey publisher = TestSigningKey::Ed25519();
    const std::string pinned = m_userDir + "/pinned.pem";
    const std::string secret = m_userDir + "/publisher.pem";
    ASSERT_TRUE(publisher.WritePublicKey(pinned));
    ASSERT_TRUE(publisher.WritePrivateKey(secret));
    const std::string release = MakeTempDir("tt-update");
    // Zero bytes, quotes and a space in the content: the script must sign the file byte for byte,
    // whatever it holds.
    const std::string package = RandomBytes(70000) + "it's a \"package\"";
    ASSERT_TRUE(WriteTextFile(release + "/tavrstall-3-1-4.run", package));
    // Paths are put in single quotes for the shell. Both output streams go to a file, whose text
    // is shown if the script fails.
    const std::string command = std::string(TT_SIGN_UPDATE_SCRIPT) + " '" + secret + "' '" +
                                release + "/tavrstall-3-1-4.run' > '" + release + "/out' 2>&1";
    ASSERT_EQ(0, std::system(command.c_str())) << ReadTextFile(release + "/out");
    // The script puts the signature beside the package, under its name with ".sig" added, which is
    // also the name the program asks the server for.
    const std::string signature = ReadTextFile(release + "/tavrstall-3-1-4.run.sig");
    EXPECT_EQ(64u, signature.size());
    EXPECT_TRUE(signature == publisher.SignUpdate("tavrstall-3-1-4.run", package))
        << "Ed25519 signs deterministically: the same signed form";

    // The comparison above used the tests' own signing; from here the same signature takes the
    // program's whole path of download, fetch and check.
    m_server.Put("tavrstall-3-1-4.run", package);
    m_server.Put("tavrstall-3-1-4.run.sig", signature);
    wxString name;
    UpdatePackageDigest digest;
    ASSERT_TRUE(DownloadUpdatePackage(Request(3, 1, 4), name, digest));
    const UpdateStatus status = CheckUpdatePackage(
        ttFromUtf8(m_server.Host()), UpdateCredentials(TTID()),
        ttFromUtf8(m_userDir + "/tavrstall-3-1-4.run"), digest, ttFromUtf8(pinned));
    EXPECT_TRUE(status) << status.message.utf8_string();

    // Signed under the name of a later release, it is that release's package
    // alone.
    const std::string renamed = std::string(TT_SIGN_UPDATE_SCRIPT) + " '" + secret + "' '" +
                                release + "/tavrstall-3-1-4.run' tavrstall-3-1-5.run > '" +
                                release + "/out' 2>&1";
    // The optional second argument is the name to sign under, and the signature file is named
    // after it, not after the package that was read.
    ASSERT_EQ(0, std::system(renamed.c_str())) << ReadTextFile(release + "/out");
    // Served as the signature of 3-1-4 although its name line says 3-1-5. Bytes, size and key all
    // match, so only the name can make the check fail.
    m_server.Put("tavrstall-3-1-4.run.sig", ReadTextFile(release + "/tavrstall-3-1-5.run.sig"));
    ASSERT_TRUE(DownloadUpdatePackage(Request(3, 1, 4), name, digest));
    EXPECT_FALSE(CheckUpdatePackage(ttFromUtf8(m_server.Host()), UpdateCredentials(TTID()),
                                    ttFromUtf8(m_userDir + "/tavrstall-3-1-4.run"), digest,
                                    ttFromUtf8(pinned)));
    RemoveTree(release);
}

TEST_F(UpdaterFtpTest, StalledTransfersEndAtTheirLimitsAndLeaveNothingToRun)
{
    using Clock = std::chrono::steady_clock;
    using std::chrono::seconds;
    // Declared before the table and alive for the whole test, so its port stays taken while the
    // rows use it.
    const SilentTcpListener silent;
    ASSERT_TRUE(silent.Listening());
    // Sends the first 4096 bytes, then about a byte a second.
    FtpTestServer stalled;
    stalled.SetMaxRate(1);
    ASSERT_TRUE(stalled.Start());
    // After the first 4096 bytes 61440 remain, about 17 hours at a byte a second, so the download
    // cannot end by itself within the test.
    stalled.Put("tavrstall-1-2-3.run", RandomBytes(64 * 1024));

    // Given to the limits a row does not test. It lies far above the 12 seconds allowed below, so
    // a row that ended by the wrong limit would fail.
    const seconds kLong(60);
    // Each of the first three rows has one short limit and expects libcurl's time-out code 28. The
    // last has none, so only the tick can end it, with 42, the code for an abort by a callback.
    // The silent server already stalls the size query (0x1F), the slow one only the download
    // (0x0A).
    const struct
    {
        const char* what;
        std::string server;
        UpdateTransferLimits limits;
        bool abortOnData;  // the tick aborts once the package file is begun
        const char* message;
        seconds atLeast;  // the limit that ends it
    } cases[] = {
        {"silent server, connect time-out",
         silent.Host(),
         {seconds(1), kLong, 1, kLong},
         false,
         "Could not retrieve file (28) 0x1F",
         seconds(1)},
        {"silent server, response time-out",
         silent.Host(),
         {kLong, seconds(1), 1, kLong},
         false,
         "Could not retrieve file (28) 0x1F",
         seconds(1)},
        {"stalled download, low speed",
         stalled.Host(),
         {kLong, kLong, 1, seconds(2)},
         false,
         "Could not retrieve file (28) 0x0A",
         seconds(2)},
        {"stalled download, aborted by the tick",
         stalled.Host(),
         {kLong, kLong, 1, kLong},
         true,
         "Could not retrieve file (42) 0x0A",
         seconds(0)},
    };
    const std::string path = m_userDir + "/tavrstall-1-2-3.run";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A partly written package of the case before stays; start afresh.
        std::remove(path.c_str());
        UpdateDownloadRequest request = Request(1, 2, 3);
        request.server = ttFromUtf8(c.server);
        request.transfer.limits = c.limits;
        std::vector<Clock::time_point> ticks;
        bool begun = false;
        // Called during the transfer; returning false aborts it. begun stays true once the package
        // file has been seen, so the last row aborts only after data has come, not during the size
        // query.
        request.transfer.onTick = [&] {
            ticks.push_back(Clock::now());
            begun = begun || Exists(path);
            return !(c.abortOnData && begun);
        };
        wxString name;
        UpdatePackageDigest digest;
        const Clock::time_point start = Clock::now();
        const UpdateStatus status = DownloadUpdatePackage(request, name, digest);
        const Clock::time_point end = Clock::now();

        EXPECT_FALSE(status);
        EXPECT_EQ(c.message, status.message.utf8_string());
        // The lower bound shows that the limit was waited for and no earlier error ended the
        // transfer.
        EXPECT_GE(end - start, c.atLeast);
        EXPECT_LT(end - start, seconds(12)) << "the limits given, not the defaults";
        // The caller is called back all along, also while nothing comes.
        ticks.insert(ticks.begin(), start);
        // With start and end in the list, the waits before the first and after the last tick count
        // as gaps too. If no tick came at all, the whole duration would be one gap and fail the
        // test.
        ticks.push_back(end);
        Clock::duration longestGap{0};
        for (size_t i = 1; i < ticks.size(); ++i)
            longestGap = std::max(longestGap, ticks[i] - ticks[i - 1]);
        EXPECT_LT(longestGap, std::chrono::milliseconds(1500));
        // Only the two rows with the slow server reach the package file; the silent one must end
        // before it is created.
        EXPECT_EQ(c.server == stalled.Host(), begun) << "the download had begun";
        // The partly written package stays, never executable.
        if (Exists(path)) {
            EXPECT_NE(0, access(path.c_str(), X_OK)) << "never made executable";
        }
    }
}

TEST_F(UpdaterFtpTest, ProtocolTraceGoesToTheLogWithoutSecretsAndNeverToStandardError)
{
    m_server.Put("tavrstall-1-2-3.run", RandomBytes(20000));
    // Has the length of a signature but is none. This test only fetches it, so it need not be
    // valid.
    m_server.Put("tavrstall-1-2-3.run.sig", std::string(64, 's'));
    const std::string password = "Abcdefghij0123456789";
    for (const wxLogLevel level : {wxLOG_Trace, wxLOG_Info}) {
        SCOPED_TRACE(level == wxLOG_Trace ? "trace" : "info");
        // Both captures live for one pass of the loop, so each level starts with an empty list and
        // a new file.
        ScopedLogCapture log(level);
        ScopedStderrCapture err(m_userDir + "/stderr.txt");
        UpdateDownloadRequest request = Request(1, 2, 3);
        request.credentials = UpdateCredentials(TTID(password));
        wxString name;
        UpdatePackageDigest digest;
        EXPECT_TRUE(DownloadUpdatePackage(request, name, digest));
        std::string signature;
        EXPECT_TRUE(FetchUpdateSignature(request.server, request.credentials, name, signature));
        // libcurl writes its verbose output to stderr unless it is given a callback, so an empty
        // text shows that the trace took no other way than the log.
        EXPECT_EQ("", err.Stop());

        int passLines = 0;
        int userLines = 0;
        for (const auto& [recordLevel, text] : log.records) {
            // At the lower level the loop has nothing to visit; at trace level no record may claim
            // to be more than a trace.
            EXPECT_EQ(wxLOG_Trace, recordLevel) << text;
            EXPECT_EQ(std::string::npos, text.find(password)) << text;
            EXPECT_EQ(std::string::npos, text.find("ftp@example.com")) << "the default password";
            if (text.find("> PASS") != std::string::npos) {
                // Compared as a whole line, so nothing may follow the mask, neither part of the
                // password nor its length.
                EXPECT_EQ("Update transfer > PASS ****", text);
                ++passLines;
            }
            if (text.find("> USER") != std::string::npos) {
                EXPECT_EQ("Update transfer > USER ****", text);
                ++userLines;
            }
        }
        if (level == wxLOG_Trace) {
            // The size request, the download and the signature each log in.
            EXPECT_EQ(3, passLines);
            // The counts are needed because the checks in the loop would also pass if no login had
            // been traced at all.
            EXPECT_EQ(3, userLines);
        } else {
            // At the program's usual level a successful download leaves no record at all.
            EXPECT_TRUE(log.records.empty());
        }
    }
}
