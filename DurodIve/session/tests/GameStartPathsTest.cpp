// The outside values a game start turns into paths: only plain ids make a
// cache folder, which is private to the user; only an existing plain folder
// name makes a rules folder.
#include <gtest/gtest.h>

#include <wx/filefn.h>
#include <wx/filename.h>

#include <sys/stat.h>

#include "DurodIve/session/GameStartPaths.h"

namespace {

const TTID kPlayer("Player00000000000001");
const TTID kGame("Game0000000000000001");

TEST(GameStartPathsTest, OnlyPlainIdsMakeTheCacheFolder)
{
    const wxString sep = wxFileName::GetPathSeparator();
    EXPECT_EQ(GameCacheDirectory("/home/u", kPlayer, kGame),
              "/home/u" + sep + "Player00000000000001" + sep + "Game0000000000000001");
    for (const char* bad : {"../../../../etc/xxxx", "Game00000000000000/1", "short", "",
                            "Game00000000000000.1", "Game000000000000000 "}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(GameCacheDirectory("/home/u", kPlayer, TTID(bad)), "");
        EXPECT_EQ(GameCacheDirectory("/home/u", TTID(bad), kGame), "");
    }
    // No user folder: no folder at the root or under the working folder.
    EXPECT_EQ(GameCacheDirectory("", kPlayer, kGame), "");
    EXPECT_EQ(GameCacheDirectory("home/u", kPlayer, kGame), "");
}

int Mode(const wxString& path)
{
    struct stat st;
    return stat(path.fn_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The cache folder and the player's folder above it are 0700 whatever the
// process's mask, and a wider folder of an earlier run is narrowed.
TEST(GameStartPathsTest, TheCacheFolderIsMadeAndKeptPrivate)
{
    const wxString user = wxFileName::CreateTempFileName("user");
    wxRemoveFile(user);
    ASSERT_TRUE(wxMkdir(user, 0755));
    const mode_t mask = umask(0);
    const wxString cache = GameCacheDirectory(user, kPlayer, kGame);
    EXPECT_TRUE(MakeGameCacheDirectory(cache));
    umask(mask);
    EXPECT_EQ(Mode(cache), 0700);
    EXPECT_EQ(Mode(user + "/Player00000000000001"), 0700);

    ASSERT_EQ(0, chmod(cache.fn_str(), 0755));
    EXPECT_TRUE(MakeGameCacheDirectory(cache));
    EXPECT_EQ(Mode(cache), 0700);
    EXPECT_FALSE(MakeGameCacheDirectory(""));

    wxRmdir(cache);
    wxRmdir(user + "/Player00000000000001");
    wxRmdir(user);
}

TEST(GameStartPathsTest, OnlyAnExistingPlainFolderNameMakesTheRulesFolder)
{
    const wxString rules = wxFileName::CreateTempFileName("rules");
    wxRemoveFile(rules);
    ASSERT_TRUE(wxMkdir(rules));
    ASSERT_TRUE(wxMkdir(rules + "/Sample"));
    const wxString lookalike = wxString::FromUTF8("Sample\xE2\x88\x95x");
    ASSERT_TRUE(wxMkdir(rules + "/" + lookalike));
    EXPECT_EQ(GameRuleSystemDirectory(rules, "Sample"), rules + "/Sample");
    // The last one, an existing folder, draws a division slash, which reads
    // as a separator.
    for (const char* bad : {"Missing", "", ".", "..", "../Sample", "Sample/", "/tmp", "a\\b",
                            "Sample\xE2\x88\x95x"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(GameRuleSystemDirectory(rules, wxString::FromUTF8(bad)), "");
    }
    wxRmdir(rules + "/Sample");
    wxRmdir(rules + "/" + lookalike);
    wxRmdir(rules);
}

}  // namespace
