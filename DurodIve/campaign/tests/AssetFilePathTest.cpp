// Resolving an asset's file: both rules side by side on the same cases, and
// every way out of the asset's folder refused.
#include "DurodIve/campaign/AssetFilePath.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "DurodIve/campaign/tests/CampaignTestSupport.h"

namespace {

// KeepFolders resolves the path as given and refuses it if it leads out of the folder; NameOnly
// drops all folders first, so ../outside.png becomes outside.png inside it. The file need not
// exist: assets/cave.png is not created here, yet both rules return it.
TEST(AssetFilePath, BothRulesSideBySide)
{
    TempFolder folder;
    const std::string dir = folder.path() + "/assets";
    folder.Write("assets/maps/cave.png", "c");
    folder.Write("outside.png", "o");
    ASSERT_EQ(0, symlink((folder.path() + "/outside.png").c_str(), (dir + "/link.png").c_str()));
    // Points back to the parent folder, so up/outside.png stays inside by its spelling and leaves
    // only through the link. NameOnly drops up and resolves; link.png is itself the last part, so
    // both rules refuse it.
    ASSERT_EQ(0, symlink(folder.path().c_str(), (dir + "/up").c_str()));

    struct Case
    {
        std::string file;
        const char* keepFolders;  // relative to dir; null: refused
        const char* nameOnly;
    } cases[] = {
        {"cave.png", "cave.png", "cave.png"},
        {"maps/cave.png", "maps/cave.png", "cave.png"},
        {dir + "/maps/cave.png", "maps/cave.png", "cave.png"},  // absolute, inside
        {"maps/../maps/cave.png", "maps/cave.png", "cave.png"},
        {"../outside.png", nullptr, "outside.png"},
        {"maps/../../outside.png", nullptr, "outside.png"},
        {folder.path() + "/outside.png", nullptr, "outside.png"},  // absolute, outside
        {"link.png", nullptr, nullptr},                            // link leading out
        {"up/outside.png", nullptr, "outside.png"},
        {"..", nullptr, nullptr},
        {"maps/..", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    const wxString wxDirectory = wxString::FromUTF8(dir);
    for (const Case& c : cases) {
        const wxString file = wxString::FromUTF8(c.file);
        const auto keep = ResolveAssetFile(wxDirectory, file, AssetFileRule::KeepFolders);
        const auto name = ResolveAssetFile(wxDirectory, file, AssetFileRule::NameOnly);
        if (c.keepFolders) {
            // ASSERT, as the next line dereferences the result.
            ASSERT_TRUE(keep) << c.file;
            EXPECT_EQ(dir + "/" + c.keepFolders, keep->utf8_string()) << c.file;
        } else {
            // The message is built only when the check fails, and then the result has a value to
            // print.
            EXPECT_FALSE(keep) << c.file << " gave " << keep->utf8_string();
        }
        if (c.nameOnly) {
            ASSERT_TRUE(name) << c.file;
            EXPECT_EQ(dir + "/" + c.nameOnly, name->utf8_string()) << c.file;
        } else {
            EXPECT_FALSE(name) << c.file << " gave " << name->utf8_string();
        }
    }
    // Without a folder nothing resolves.
    EXPECT_FALSE(ResolveAssetFile("", "cave.png", AssetFileRule::KeepFolders));
}

}  // namespace
