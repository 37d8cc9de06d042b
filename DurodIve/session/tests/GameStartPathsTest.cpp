// The outside values a game start turns into paths: only plain ids make a
// cache folder, only an existing plain folder name makes a rules folder.
#include <gtest/gtest.h>

#include <wx/filefn.h>
#include <wx/filename.h>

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
}

TEST(GameStartPathsTest, OnlyAnExistingPlainFolderNameMakesTheRulesFolder)
{
    const wxString rules = wxFileName::CreateTempFileName("rules");
    wxRemoveFile(rules);
    ASSERT_TRUE(wxMkdir(rules));
    ASSERT_TRUE(wxMkdir(rules + "/Sample"));
    EXPECT_EQ(GameRuleSystemDirectory(rules, "Sample"), rules + "/Sample");
    for (const char* bad : {"Missing", "", ".", "..", "../Sample", "Sample/", "/tmp", "a\\b"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(GameRuleSystemDirectory(rules, bad), "");
    }
    wxRmdir(rules + "/Sample");
    wxRmdir(rules);
}

}  // namespace
