// Stored settings: defaults, Save, the machine-wide fallback, per-game groups
// and protected values.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <wx/filefn.h>
#include <wx/filename.h>

#include "DurodIve/app/AppConfig.h"
#include "TtGameLib/tests/support/FileTestSupport.h"
#include "TtGameLib/ttText.h"

namespace {

// Exactly twenty letters and digits, the only form of game id that the per-game tests find
// accepted.
const char kGame[] = "Ab3jCcPg8cXwCf1nGgSt";

// Gives each test its own temporary folder with the paths of a per-user and a machine-wide
// settings file, neither of which exists yet. Tests pass state through these files: they write
// one, open a config, let it go and open another, so the second sees just what reached the disk.
class AppConfigTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X's in place, so this must be a writable array; afterwards it
        // holds the name of the folder made.
        char pattern[] = "/tmp/tt-configtest-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_dir = pattern;
        m_local = m_dir + "/user/tavrinel/tavrinel.conf";
        m_machine = m_dir + "/etc/tavrinel/tavrinel.conf";
    }
    void TearDown() override { wxFileName::Rmdir(m_dir, wxPATH_RMDIR_RECURSIVE); }

    // Each call reads the files anew, so a test must write them before opening. The archive path
    // names a file that no test creates.
    std::unique_ptr<AppConfig> Open()
    {
        return std::make_unique<AppConfig>(
            "tavrinel", "Quillfen Software", wxString(m_local), wxString(m_machine),
            wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE, wxString(m_dir + "/none.zip"));
    }

    static void WriteFile(const std::string& path, const std::string& text)
    {
        // Makes the missing parent folders too, since SetUp only chooses the paths.
        wxFileName::Mkdir(wxFileName(path).GetPath(), 0700, wxPATH_MKDIR_FULL);
        // Replaces the whole file. The temporary stream closes at the end of this statement, so
        // the text is on disk before a config opens it.
        std::ofstream(path) << text;
    }
    // The "key=value" lines of a settings file at its root.
    static std::map<std::string, std::string> RootKeys(const std::string& path)
    {
        std::map<std::string, std::string> keys;
        std::istringstream in(ReadTextFile(path));
        std::string line;
        while (std::getline(in, line)) {
            // Keys below the first group header belong to a game, such as its "directory", and
            // must not count as root keys.
            if (!line.empty() && line[0] == '[')
                break;
            // Only the first '=' separates, so a value may contain more of them: "a=b=c" gives key
            // "a" and value "b=c".
            const size_t eq = line.find('=');
            if (eq != std::string::npos)
                keys[line.substr(0, eq)] = line.substr(eq + 1);
        }
        return keys;
    }
    static unsigned Mode(const std::string& path)
    {
        struct stat st;
        // The mask drops the file type bits and leaves the permissions. A missing file gives 0,
        // which fails a comparison with 0600 instead of passing unnoticed.
        return stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
    }

    std::string m_dir, m_local, m_machine;
};

}  // namespace

TEST_F(AppConfigTest, EmptyStoreGivesDefaults)
{
    auto config = Open();
    const AppOptions& o = config->Options();
    EXPECT_TRUE(o.chatOverGameBoard);
    EXPECT_EQ(10, o.chatOverGameBoardLines);
    EXPECT_TRUE(o.makeDiceSounds);
    EXPECT_EQ(1, o.gmAttackDiceVisibility);
    EXPECT_EQ(1, o.gmDamageDiceVisibility);
    EXPECT_EQ(17840, o.rtpPort);
    EXPECT_EQ(3, o.myTokenDisplayHps);
    EXPECT_FALSE(o.tokenHideHps);
    EXPECT_FALSE(o.tokenHideName);
    EXPECT_FALSE(o.tokenHideConditions);
    EXPECT_EQ(kDefaultStunServer, config->GetStunServer());
    EXPECT_EQ("", config->ReadString("Username"));
    EXPECT_EQ("", config->ReadProtected("Password"));
    EXPECT_FALSE(config->ReadBool("Remember-Username", false));
    EXPECT_FALSE(config->ReadBool("Remember-Password", false));
    EXPECT_EQ(0, config->GetInstallerVersion().GetMajor());
    EXPECT_EQ(0, config->GetInstallerVersion().GetMinor());
    EXPECT_EQ(0, config->GetInstallerVersion().GetRevision());
    EXPECT_FALSE(wxFileName::FileExists(m_local)) << "reading writes nothing";
}

TEST_F(AppConfigTest, SaveWritesExactlyTheTenOptionKeys)
{
    {
        // Only two options are changed, yet all ten keys must appear: Save also writes options
        // that still have their default.
        auto config = Open();
        config->Options().makeDiceSounds = false;
        config->Options().chatOverGameBoardLines = 25;
        ASSERT_TRUE(config->Save());
    }
    const auto keys = RootKeys(m_local);
    std::set<std::string> names;
    for (const auto& [k, v] : keys)
        names.insert(k);
    // Comparing whole sets catches an extra key as well as a missing one.
    const std::set<std::string> expected = {
        "chat-over-game-board",      "chat-over-game-board-lines",
        "make-dice-sounds",          "gm-attack-dice-visibility",
        "gm-damage-dice-visibility", "rtp-port",
        "my-token-display-hps",      "token-hide-hps",
        "token-hide-name",           "token-hide-conditions"};
    EXPECT_EQ(expected, names);
    EXPECT_EQ("0", keys.at("make-dice-sounds"));
    EXPECT_EQ("25", keys.at("chat-over-game-board-lines"));
    EXPECT_EQ(0600u, Mode(m_local));
    EXPECT_EQ(0700u, Mode(wxFileName(m_local).GetPath().utf8_string()));

    auto again = Open();
    EXPECT_FALSE(again->Options().makeDiceSounds);
    EXPECT_EQ(25, again->Options().chatOverGameBoardLines);
}

TEST_F(AppConfigTest, FailedSaveSaysWhichFolderAndWhy)
{
    // A file stands where the settings file's folder should be made.
    WriteFile(m_dir + "/user", "not a folder");
    auto config = Open();
    EXPECT_FALSE(config->Save());
    const std::string why = config->GetSaveError().utf8_string();
    EXPECT_NE(std::string::npos, why.find("Cannot create the folder " + m_dir + "/user")) << why;
    EXPECT_FALSE(wxFileName::FileExists(m_local));

    // With the obstacle gone, the same config object can save again, and the success clears the
    // error text of the failed attempt.
    wxRemoveFile(m_dir + "/user");
    EXPECT_TRUE(config->Save());
    EXPECT_EQ("", config->GetSaveError());
    EXPECT_TRUE(wxFileName::FileExists(m_local));
}

TEST_F(AppConfigTest, MachineWideValuesAreTheFallbackAndSaveCopiesThem)
{
    WriteFile(m_machine,
              "make-dice-sounds=0\nchat-over-game-board-lines=20\nrtp-port=9000\n"
              "user-directory=/srv/tt\ninstaller-version=1.4\n[" +
                  std::string(kGame) + "]\ndirectory=/srv/campaign\n");
    // Overrides a single key, so the checks can tell the merged sources apart: 9100 comes from
    // here, while 20 lines and silent dice come from the machine-wide file.
    WriteFile(m_local, "rtp-port=9100\n");
    {
        auto config = Open();
        EXPECT_FALSE(config->Options().makeDiceSounds);
        EXPECT_EQ(20, config->Options().chatOverGameBoardLines);
        EXPECT_EQ(9100, config->Options().rtpPort) << "the per-user value wins";
        EXPECT_TRUE(config->HasEntry("user-directory"));
        EXPECT_EQ("/srv/tt", config->ReadString("user-directory"));
        EXPECT_EQ("/srv/campaign", config->GetCampaignDirectory(TTID(kGame)));
        EXPECT_EQ(1, config->GetInstallerVersion().GetMajor());
        EXPECT_EQ(4, config->GetInstallerVersion().GetMinor());
        EXPECT_EQ(0, config->GetInstallerVersion().GetRevision());
        ASSERT_TRUE(config->Save());
    }
    // Save stores the options in effect, so the machine-wide 0 and 20 are now per-user values as
    // well. "user-directory" is not one of the options and stays out.
    const auto keys = RootKeys(m_local);
    EXPECT_EQ("0", keys.at("make-dice-sounds"));
    EXPECT_EQ("20", keys.at("chat-over-game-board-lines"));
    EXPECT_EQ("9100", keys.at("rtp-port"));
    EXPECT_EQ(0u, keys.count("user-directory"));
    EXPECT_NE(std::string::npos, ReadTextFile(m_machine).find("rtp-port=9000"))
        << "the machine-wide file is never written";
}

TEST_F(AppConfigTest, MachineWideFileIsIgnoredWithoutTheStyle)
{
    WriteFile(m_machine, "make-dice-sounds=0\n");
    // Built directly because Open always passes the global-file style. The stored 0 differs from
    // the default, so reading the file by mistake would show.
    AppConfig config("tavrinel", "Quillfen Software", wxString(m_local), wxString(m_machine),
                     wxCONFIG_USE_LOCAL_FILE, wxString(m_dir + "/none.zip"));
    EXPECT_TRUE(config.Options().makeDiceSounds);
}

TEST_F(AppConfigTest, ValuesOfTheWrongKindGiveDefaultsAndTextStaysAsStored)
{
    // "lots" and "maybe" cannot be parsed and fall back to 10 and true, while the blanks around
    // 1234 do no harm. The third part of version 2.3.7 is read as the revision, not as the micro
    // number.
    WriteFile(m_local,
              "chat-over-game-board-lines=lots\nmake-dice-sounds=maybe\nrtp-port= 1234 \n"
              "installer-version=2.3.7\nUsername=$HOME/path\n");
    auto config = Open();
    EXPECT_EQ(10, config->Options().chatOverGameBoardLines);
    EXPECT_TRUE(config->Options().makeDiceSounds);
    EXPECT_EQ(1234, config->Options().rtpPort);
    EXPECT_EQ(2, config->GetInstallerVersion().GetMajor());
    EXPECT_EQ(3, config->GetInstallerVersion().GetMinor());
    EXPECT_EQ(0, config->GetInstallerVersion().GetMicro());
    EXPECT_EQ(7, config->GetInstallerVersion().GetRevision());
    EXPECT_EQ("$HOME/path", config->ReadString("Username")) << "no variable expansion";
}

TEST_F(AppConfigTest, DestructionWritesNothing)
{
    {
        auto config = Open();
        // A plain Write stays in memory until Save. WriteGameSettings and WriteProtected differ:
        // their values are found on disk without one.
        config->Write("Username", "someone");
    }
    EXPECT_FALSE(wxFileName::FileExists(m_local));
}

TEST_F(AppConfigTest, PerGameGroupAcceptsOnlyTwentyLettersAndDigits)
{
    // The lambda below captures this by reference, so it has to outlive the config that holds the
    // lambda.
    TTID current(kGame);
    {
        auto config = Open();
        ASSERT_TRUE(config->WriteGameSettings(TTID(kGame), "/home/u/camp"));
        // Ids that each break the rule: path characters, nineteen characters, then twenty with a
        // slash, a blank or an underscore, and an empty one. A slash matters most, as it separates
        // groups in a wxConfig path.
        for (const char* bad :
             {"../../../etc/passwd", "Ab3jCcPg8cXwCf1nGgS", "Ab5rWcSq0fSzVh9qYf/f",
              "Ab3dEfGh1jKlMn0pQr t", "Ab3dEfGh1jKlMn0pQr_t", ""}) {
            SCOPED_TRACE(bad);
            EXPECT_FALSE(config->WriteGameSettings(TTID(bad), "/x"));
            EXPECT_EQ("", config->GetCampaignDirectory(TTID(bad)));
        }
    }
    // Added by hand, since WriteGameSettings refuses such a name. It shows that reading checks the
    // id too, even when the group exists.
    WriteFile(m_local, ReadTextFile(m_local) + "[bad/group]\ndirectory=/evil\n");
    auto config = Open();
    EXPECT_EQ("/home/u/camp", config->GetCampaignDirectory(TTID(kGame)));
    EXPECT_EQ("/home/u/camp", config->GetCampaignAssetDirectory(TTID(kGame)));
    EXPECT_EQ("/home/u/camp/campaign.xml", config->GetCampaignFile(TTID(kGame)));
    // WriteGameSettings derived this entry from the directory; reading it by group and key shows
    // the stored value itself.
    EXPECT_EQ("/home/u/camp/assets", config->ReadString(wxString(kGame) + "/assets"));
    EXPECT_EQ("", config->GetCampaignDirectory(TTID("bad/group")));
    EXPECT_EQ("", config->GetCampaignDirectory(TTID("ZZZZZZZZZZZZZZZZZZZZ")));
    EXPECT_EQ("", config->GetCampaignFile(TTID("ZZZZZZZZZZZZZZZZZZZZ")));

    EXPECT_EQ("", config->GetCampaignDirectory(TTID_NONE)) << "no game being played";
    // TTID_NONE stands for the game being played, which the config asks of this function; until it
    // is set, such lookups give an empty string.
    config->SetCurrentGameSource([&] { return current; });
    EXPECT_EQ("/home/u/camp", config->GetCampaignDirectory(TTID_NONE));
    EXPECT_EQ("/home/u/camp/campaign.xml", config->GetCampaignFile(TTID_NONE));
    EXPECT_EQ("", config->GetPath()) << "the lookup returns to the root";
}

TEST_F(AppConfigTest, ProtectedValuesRoundTripSealed)
{
    // The two escaped bytes are one UTF-8 character, so the round trip also covers text beyond
    // ASCII.
    const wxString secret = wxString::FromUTF8("s3cr3t p\xC3\xA4ss");
    {
        auto config = Open();
        ASSERT_TRUE(config->WriteProtected("Password", secret));
        ASSERT_TRUE(config->WriteProtected("turn-password", "other"));
        EXPECT_EQ(secret, config->ReadProtected("Password"));
    }
    const std::string file = ReadTextFile(m_local);
    EXPECT_EQ(std::string::npos, file.find("s3cr3t"));
    EXPECT_EQ(std::string::npos, file.find("other"));
    // rfind from position 0 can match only at the start, so this tests for the prefix.
    EXPECT_EQ(0u, RootKeys(m_local).at("Password").rfind("aesgcm1:", 0));
    const std::string keyFile = m_dir + "/user/tavrinel/tavrinel.key";
    EXPECT_EQ(0600u, Mode(keyFile));

    auto config = Open();
    EXPECT_EQ(secret, config->ReadProtected("Password"));
    EXPECT_EQ("other", config->ReadProtected("turn-password"));
    ASSERT_TRUE(config->WriteProtected("Password", ""));
    EXPECT_EQ("", RootKeys(m_local).at("Password")) << "not remembered: stored as empty";
    EXPECT_EQ("", config->ReadProtected("Password"));
}

TEST_F(AppConfigTest, TamperedOrForeignProtectedValuesReadAsNone)
{
    std::string sealed;
    {
        auto config = Open();
        ASSERT_TRUE(config->WriteProtected("Password", "hunter2"));
        sealed = RootKeys(m_local).at("Password");
    }
    std::string flipped = sealed;
    // 'A' becomes 'B' and any other character becomes 'A', so the text always changes but stays
    // within the base64 alphabet. The value is thus refused for its content, not its spelling.
    flipped[flipped.size() / 2] = flipped[flipped.size() / 2] == 'A' ? 'B' : 'A';
    // Cutting four characters removes one whole base64 group, so the rest is still well formed.
    // The moved value is intact, which shows that a seal holds only for the key name it was made
    // for.
    const struct
    {
        const char* name;
        std::string line;
        const char* key;
    } cases[] = {
        {"one character changed", "Password=" + flipped, "Password"},
        {"cut short", "Password=" + sealed.substr(0, sealed.size() - 4), "Password"},
        {"moved to another key", "turn-password=" + sealed, "turn-password"},
        {"plain text", "Password=hunter2", "Password"},
        {"not base64", "Password=aesgcm1:!!!!", "Password"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the settings file is replaced; the key file stays, so no case fails merely for want
        // of the right key.
        WriteFile(m_local, c.line + "\n");
        EXPECT_EQ("", Open()->ReadProtected(c.key));
    }

    // Sealed under a key that is gone: none, and never replaced silently.
    WriteFile(m_local, "Password=" + sealed + "\n");
    const std::string keyFile = m_dir + "/user/tavrinel/tavrinel.key";
    WriteFile(keyFile, "short");
    auto config = Open();
    EXPECT_EQ("", config->ReadProtected("Password"));
    // The write has to fail rather than make a new key, because values sealed under the old one
    // could then never be read again.
    EXPECT_FALSE(config->WriteProtected("Password", "new"));
    EXPECT_EQ(ttFromUtf8(keyFile) + "\nThe key file is not a key: it holds 5 bytes, not 32.",
              config->GetSaveError());
    EXPECT_EQ("short", ReadTextFile(keyFile));
    EXPECT_EQ(sealed, RootKeys(m_local).at("Password")) << "nothing written in plain text";
}

TEST_F(AppConfigTest, AKeyFileThatCannotBeMadeIsNamedWithWhy)
{
    // A file stands where the key's folder should be made.
    WriteFile(m_dir + "/user", "not a folder");
    auto config = Open();
    EXPECT_FALSE(config->WriteProtected("Password", "hunter2"));
    const std::string why = config->GetSaveError().utf8_string();
    // The message must begin with the key file's path on a line of its own; the reason follows.
    EXPECT_EQ(0u, why.find(m_dir + "/user/tavrinel/tavrinel.key\n")) << why;
    EXPECT_NE(std::string::npos, why.find("Cannot create the folder " + m_dir + "/user")) << why;
}

TEST_F(AppConfigTest, HeldValuesAreNeverWritten)
{
    {
        auto config = Open();
        config->SetStunServer("stun.example:3478");
        config->SetTurnServer("turn.example", "u", "pw");
        config->Directories().user = "/elsewhere";
        ASSERT_TRUE(config->Save());
        EXPECT_EQ("pw", config->GetTurnServer().password);
    }
    // Searching the raw text covers key names, values and groups alike. None of the ten option
    // keys contains these words, so a match could only come from a held value.
    const std::string file = ReadTextFile(m_local);
    EXPECT_EQ(std::string::npos, file.find("stun"));
    EXPECT_EQ(std::string::npos, file.find("turn"));
    EXPECT_EQ(std::string::npos, file.find("elsewhere"));
}
