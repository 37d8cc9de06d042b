// The asset catalogue: the description format as a table of small files,
// the order of a walk and of several folders, and shared ownership.
#include "DurodIve/campaign/AppAssetStore.h"

#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/log.h>

#include "DurodIve/campaign/tests/CampaignTestSupport.h"
#include "TtGameLib/DurodIveFile.h"

namespace {

// Exercises the asset catalogue on small XML files written into temporary folders. One table
// checks which entries a description yields; the other tests check the order of reports, which
// files are skipped, which description wins for an id, and the assets made from a record. Reports
// arrive through the callback given to LoadDirectory, which the store keeps for assets added
// later. The two ids here are shared by most cases.
const char kToken[] = "Tok00000000000000001";
const char kImage[] = "Img00000000000000001";

// Puts body under the root the catalogue expects; body may hold several elements side by side.
std::string Description(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ttasset>" + body + "</ttasset>\n";
}

// Reads one file into a fresh catalogue; the ids in the order reported.
struct OneFile
{
    TempFolder folder;
    AppAssetStore store;
    std::vector<std::string> reported;
    // The path of the written file, which the ".asset-source-file" entry must equal.
    std::string path;

    explicit OneFile(const std::string& body)
    {
        path = folder.Write("assets/a.xml", Description(body));
        // Silences the toolkit's log until the constructor ends.
        wxLogNull quiet;
        // The store keeps this callback, and it holds this, so a OneFile must not be copied or
        // moved while its store is in use.
        store.LoadDirectory(folder.wx() + "/assets",
                            [this](const AppAssetPtr& a) { reported.push_back(a->id.str()); });
    }
    wxString Get(const char* id, const char* key) const
    {
        const AppAssetPtr a = store.GetAsset(TTID(id));
        // Two different texts, so a failed case shows whether the asset or only the entry was
        // absent.
        return a ? a->attributes.GetString(key, "<none>") : "<no asset>";
    }
};

TEST(AssetDescription, EntriesFromAttributesAndChildren)
{
    // Array items are keyed by prefix, a three-digit number from 000, a point and the field. In
    // the gap case Img0 is item 000, the comment uses up 001 and Img2 is 002, hence a count of 3.
    // An array without a name takes its prefix from the first item's element, here "id".
    struct Case
    {
        const char* what;
        std::string body;
        const char* id;
        const char* key;
        // The expected text, or "@dir" or "@file" for paths known only once the temporary folder
        // exists.
        const char* value;
    } cases[] = {
        {"attribute beats child",
         "<token id=\"Tok00000000000000001\" name=\" Orc \"><name>Elf</name></token>", kToken,
         "name", "Orc"},
        {"child text trimmed", "<token id=\"Tok00000000000000001\"><hp>\n 12 \n</hp></token>",
         kToken, "hp", "12"},
        {"CDATA child", "<token id=\"Tok00000000000000001\"><hp><![CDATA[7]]></hp></token>", kToken,
         "hp", "7"},
        {"blank attribute gives nothing", "<token id=\"Tok00000000000000001\" hp=\"  \"/>", kToken,
         "hp", "<none>"},
        {"element-only child gives nothing",
         "<token id=\"Tok00000000000000001\"><hp><x>1</x></hp></token>", kToken, "hp", "<none>"},
        {"directory cannot be overridden",
         "<token id=\"Tok00000000000000001\" directory=\"/etc\"><directory>/x</directory></token>",
         kToken, "directory", "@dir"},
        {"source file is the description", "<token id=\"Tok00000000000000001\"/>", kToken,
         ".asset-source-file", "@file"},
        {"image named after its file", "<image id=\"Img00000000000000001\" file=\"m/cave.png\"/>",
         kImage, "name", "cave"},
        {"token not named after its file", "<token id=\"Tok00000000000000001\" file=\"cave.png\"/>",
         kToken, "name", "<none>"},
        {"short id padded", "<token id=\"Tok\" hp=\"3\"/>", "Tok", "hp", "3"},
        {"array with a comment gap",
         "<token id=\"Tok00000000000000001\"><array name=\"image_id\">"
         "<image id=\"Img0\"/><!-- gap --><image id=\"Img2\"/></array></token>",
         kToken, "image_id002.image_id", "Img2"},
        {"array count includes the gap",
         "<token id=\"Tok00000000000000001\"><array name=\"image_id\">"
         "<image id=\"Img0\"/><!-- gap --><image id=\"Img2\"/></array></token>",
         kToken, "_image_id-count", "3"},
        {"array prefix from its first item",
         "<token id=\"Tok00000000000000001\"><array><id>A1</id><id>A2</id></array></token>", kToken,
         "id001.id", "A2"},
        {"array item fields and attributes",
         "<token id=\"Tok00000000000000001\"><array name=\"attack\">"
         "<item range=\"5\"><name>Bite</name></item></array></token>",
         kToken, "attack000.range", "5"},
        {"children array",
         "<token id=\"Tok00000000000000001\"><array name=\"children\">"
         "<id>T1</id><id>T2</id></array></token>",
         kToken, "_children-count", "2"},
    };
    for (const Case& c : cases) {
        // A new folder and catalogue for each case, so no entry carries over from the one before.
        OneFile one(c.body);
        std::string expected = c.value;
        if (expected == "@dir")
            expected = one.folder.path() + "/assets";
        if (expected == "@file")
            expected = one.path;
        EXPECT_EQ(expected, one.Get(c.id, c.key).utf8_string()) << c.what;
    }
}

TEST(AssetDescription, NestedImagesComeBeforeTheirParent)
{
    // Two images inside a token, then an element without an id and a handout beside it.
    OneFile one(
        "<token id=\"Tok00000000000000001\"><image id=\"Img00000000000000001\" "
        "file=\"orc.png\"/><image id=\"Img00000000000000002\"/></token>"
        "<note>no id</note><handout id=\"Han00000000000000001\"/>");
    // Both images come before the token that holds them, in document order; the note has no id and
    // is not reported.
    EXPECT_EQ(
        (std::vector<std::string>{kImage, "Img00000000000000002", kToken, "Han00000000000000001"}),
        one.reported);
    EXPECT_EQ(kImage, one.Get(kToken, "image_id"));  // the first nested image
    // A nested image gets the folder and source file of the description it stands in.
    EXPECT_EQ(one.Get(kToken, "directory"), one.Get(kImage, "directory"));
    EXPECT_EQ(one.Get(kToken, ".asset-source-file"), one.Get(kImage, ".asset-source-file"));
    EXPECT_EQ("orc", one.Get(kImage, "name"));
    EXPECT_EQ("image", one.store.GetAsset(TTID(kImage))->kind);
    // Two images, the token and the handout; the note adds nothing.
    EXPECT_EQ(4u, one.store.GetCount());
}

TEST(AssetCatalogue, FilesThatDescribeNothingAreSkipped)
{
    TempFolder folder;
    // The files fail in different ways: no content, no XML, a foreign root and, for the last, the
    // wrong extension.
    folder.Write("a/1-empty.xml", "");
    folder.Write("a/2-text.xml", "not xml at all");
    folder.Write("a/3-root.xml", "<other><token id=\"Tok00000000000000009\"/></other>");
    folder.Write("a/4-good.xml", Description("<token id=\"Tok00000000000000001\"/>"));
    folder.Write("a/5-good.txt", Description("<token id=\"Tok00000000000000002\"/>"));
    AppAssetStore store;
    wxLogNull quiet;
    // A null callback is allowed: the assets are catalogued without a report.
    store.LoadDirectory(folder.wx() + "/a", nullptr);
    // Only 4-good.xml counts, so a bad file costs no more than itself.
    EXPECT_EQ(1u, store.GetCount());
    EXPECT_TRUE(store.HasAsset(TTID(kToken)));
}

TEST(AssetCatalogue, LaterDescriptionsWin)
{
    TempFolder folder;
    // The same id each time, with hp telling which file the held asset came from.
    const auto token = [](const char* hp) {
        return Description(std::string("<token id=\"Tok00000000000000001\" hp=\"") + hp + "\"/>");
    };
    // A sub-folder is read before the files beside it.
    folder.Write("assets/top.xml", token("top"));
    folder.Write("assets/sub/deep.xml", token("sub"));
    folder.Write("local/l.xml", token("local"));
    // Has an id of its own, so that finding it proves a folder with a leading dot is walked.
    folder.Write("assets/.hidden/h.xml",
                 Description("<token id=\"Tok00000000000000002\" hp=\"hidden\"/>"));
    // Points at the local folder, whose token would show up as a fourth report if links were
    // followed. The test stops if the link cannot be made, as the count would then prove nothing.
    ASSERT_EQ(
        0, symlink((folder.path() + "/local").c_str(), (folder.path() + "/assets/linked").c_str()));
    AppAssetStore store;
    std::vector<AppAssetPtr> seen;
    const auto keep = [&seen](const AppAssetPtr& a) { seen.push_back(a); };
    store.LoadDirectory(folder.wx() + "/assets", keep);
    // Held across the next load to show that replacing an asset in the catalogue leaves the old
    // object intact.
    const AppAssetPtr fromAssets = store.GetAsset(TTID(kToken));
    EXPECT_EQ("top", fromAssets->attributes.GetString("hp"));
    EXPECT_TRUE(store.HasAsset(TTID("Tok00000000000000002")));
    // The three are sub/deep.xml, top.xml and .hidden/h.xml.
    EXPECT_EQ(3u, seen.size());  // the linked folder is not walked

    // The local folder, read next, beats the asset folder; whoever holds the
    // replaced asset still has it.
    store.LoadDirectory(folder.wx() + "/local", keep);
    EXPECT_EQ("local", store.GetAsset(TTID(kToken))->attributes.GetString("hp"));
    EXPECT_EQ("top", fromAssets->attributes.GetString("hp"));

    // An added asset never replaces a held one, but is still reported.
    auto extra = std::make_shared<AppAsset>();
    // Takes the held token's id but has no hp, so reading "local" below shows that the old asset
    // stayed.
    extra->id = TTID(kToken);
    extra->kind = "token";
    store.AddAsset(extra);
    EXPECT_EQ("local", store.GetAsset(TTID(kToken))->attributes.GetString("hp"));
    // Compares pointers: the callback gets the very object that was added.
    EXPECT_EQ(extra, seen.back());

    // Clearing keeps the callback.
    store.Clear();
    EXPECT_EQ(0u, store.GetCount());
    store.AddAsset(extra);
    // With the id free again the same object is taken in, not a copy.
    EXPECT_EQ(extra, store.GetAsset(TTID(kToken)));
}

TEST(AssetCatalogue, AssetsFromADurodIveRecord)
{
    DurodIveFile record;
    record.ImageId = TTID(kImage);
    record.DurodIveId = TTID("Dur00000000000000001");
    record.ImageFile = "/maps/forest/glade.jpg";
    record.ThumbnailFile = "/maps/forest/glade_t.jpg";
    record.HasMask = true;
    record.Name = "Glade";
    record.GridSize = ttSize{50, 40};
    record.MapSize = ttSize{20, 15};
    AppAssetStore store;
    std::vector<std::string> reported;
    // The folder does not exist and yields no asset; the call is here to set the callback that
    // AddDurodIveAssets then reports through.
    store.LoadDirectory("/nonexistent-folder", [&reported](const AppAssetPtr& a) {
        reported.push_back(a->kind.utf8_string());
    });
    AppAssetPtr image, durodive;
    // Stops the test on failure, because both pointers are dereferenced below.
    ASSERT_TRUE(store.AddDurodIveAssets(record, image, durodive, true));
    // The image is reported before the asset that refers to it, as with nested images.
    EXPECT_EQ((std::vector<std::string>{"image", "durodive"}), reported);
    // The record's full path is split: folder, file name with extension, and base name as the
    // image's name.
    EXPECT_EQ("/maps/forest", image->attributes.GetString("directory"));
    EXPECT_EQ("glade.jpg", image->attributes.GetString("file"));
    EXPECT_EQ("glade", image->attributes.GetString("name"));
    EXPECT_EQ("glade_t.jpg", image->attributes.GetString("thumbnail"));
    EXPECT_EQ("1", durodive->attributes.GetString("has_mask"));
    // The record leaves this flag unset, and it is still written, as "0" and not left out.
    EXPECT_EQ("0", durodive->attributes.GetString("is_hexagonal"));
    EXPECT_EQ("50,40", durodive->attributes.GetString("grid_size"));
    EXPECT_EQ("20,15", durodive->attributes.GetString("map_size"));
    // The link between the two assets is the image's id.
    EXPECT_EQ(kImage, durodive->attributes.GetString("image_id"));
    // No description file stands behind these assets, so unlike those read from XML they have no
    // such entry.
    EXPECT_FALSE(durodive->attributes.Has(".asset-source-file"));
    EXPECT_TRUE(store.HasAsset(record.DurodIveId));
}

}  // namespace
