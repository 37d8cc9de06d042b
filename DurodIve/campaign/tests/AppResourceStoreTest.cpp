// The resource store: the cache file's bytes, reading back what was written,
// refusing damaged files and ids that cannot name a file, the freshness
// table, and reading an asset's file.
#include "DurodIve/campaign/AppResourceStore.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/datetime.h>
#include <wx/filename.h>

#include "DurodIve/campaign/AppAssetStore.h"
#include "DurodIve/campaign/ResourceCacheFile.h"
#include "DurodIve/campaign/tests/CampaignTestSupport.h"

namespace {

// Twenty letters and digits, a form IsPlainResourceId accepts.
const TTID kId("Abcdefghij0123456789");
// The 0 and the 0xFF catch code that treats the data as text: a copy ending at the zero byte would
// keep three of the six bytes.
const std::vector<uint8_t> kBytes = {'p', 'i', 'c', 0, 0xFF, 7};

// Sets access, modification and creation time alike, in whole seconds. A failed ASSERT leaves only
// this helper; the calling test goes on, with the failure recorded.
void SetFileTime(const wxString& path, int64_t seconds)
{
    const wxDateTime when(static_cast<time_t>(seconds));
    ASSERT_TRUE(wxFileName(path).SetTimes(&when, &when, &when));
}

// Layout in 112 bytes: the letters TTID at 0, type at 4 and subtype at 6 with the low byte first,
// the name field from 8 to 107, and the size in the last four, low byte first. Files already in a
// cache depend on it, so a changed layout makes them unreadable.
TEST(ResourceCacheFile, HeaderBytesAreFixed)
{
    ResourceCacheHeader header;
    header.type = 1;
    header.subtype = 0x0F;
    header.name = "map";
    // Four different bytes, so a swapped byte order cannot pass.
    header.size = 0x01020304;
    const auto block = EncodeCacheHeader(header);
    // Zero filled, so the unused part of the name field is compared too.
    std::vector<uint8_t> expected(112, 0);
    const uint8_t head[] = {'T', 'T', 'I', 'D', 1, 0, 0x0F, 0, 'm', 'a', 'p'};
    std::copy(std::begin(head), std::end(head), expected.begin());
    expected[108] = 0x04;
    expected[109] = 0x03;
    expected[110] = 0x02;
    expected[111] = 0x01;
    EXPECT_EQ(expected, std::vector<uint8_t>(block.begin(), block.end()));

    // A long name keeps 99 bytes and a zero byte before the size.
    header.name = std::string(150, 'n');
    const auto longBlock = EncodeCacheHeader(header);
    // Of 150 letters, 99 land in bytes 8 to 106 and byte 107 stays zero, so the name ends before
    // the size and can be read as a terminated string.
    EXPECT_EQ(std::string(99, 'n'), std::string(longBlock.begin() + 8, longBlock.begin() + 107));
    EXPECT_EQ(0, longBlock[107]);
    ResourceCacheHeader back;
    ASSERT_TRUE(DecodeCacheHeader(longBlock.data(), back));
    EXPECT_EQ(std::string(99, 'n'), back.name);
    EXPECT_EQ(0x01020304u, back.size);
}

// The three bad ids with dots or slashes are twenty characters long as well, so it is their
// characters and not their length that is refused.
TEST(ResourceCacheFile, OnlyPlainIdsNameFiles)
{
    struct Case
    {
        const char* id;
        bool plain;
    } cases[] = {{"Abcdefghij0123456789", true},  {"abc", false},
                 {"../../../../etc/pass", false}, {"Abcdefghij012345678.", false},
                 {"Abcdefghij01234567/9", false}, {"", false}};
    AppResourceStore store;
    for (const Case& c : cases) {
        EXPECT_EQ(c.plain, IsPlainResourceId(TTID(c.id))) << c.id;
        EXPECT_EQ(c.plain, !store.GetCacheFileName(TTID(c.id)).empty()) << c.id;
        // A refused id must fail at the write too, not just yield an empty name, or bytes could
        // land under a path built from the id.
        EXPECT_EQ(c.plain, store.WriteToCache(TTID(c.id), 5, 1, 15, "x", "ab", 2)) << c.id;
    }
    // Without a folder the name is the id and the extension.
    EXPECT_EQ("Abcdefghij0123456789.TTID", store.GetCacheFileName(kId));
    // The loop's one successful write went to the working directory, as this store has no folder.
    wxRemoveFile("Abcdefghij0123456789.TTID");
}

TEST(ResourceStore, CacheFileRoundTrip)
{
    TempFolder folder;
    const wxString cache = folder.wx() + "/cache/game";
    {
        // The block ends the writer, so the reader below starts with nothing in memory and must
        // take everything from the file.
        AppResourceStore writer(cache);
        ASSERT_TRUE(wxFileName::DirExists(cache));
        ASSERT_TRUE(writer.StoreResource(kId, 1700000000, 1, 15, wxString::FromUTF8("Map \xc3\xa9"),
                                         kBytes.data(), kBytes.size()));
        ASSERT_TRUE(writer.HasResource(kId));
    }
    const wxString path = cache + "/Abcdefghij0123456789.TTID";
    const std::string file = ReadTextFile(path.utf8_string());
    ASSERT_EQ(112u + kBytes.size(), file.size());
    EXPECT_EQ(std::string(kBytes.begin(), kBytes.end()), file.substr(112));
    EXPECT_FALSE(Exists((path + ".tmp").utf8_string()));

    AppResourceStore reader(cache);
    ASSERT_TRUE(reader.LoadFromCache(kId));
    const AppResourcePtr r = reader.GetResource(kId);
    ASSERT_TRUE(r);
    EXPECT_EQ(kBytes, r->data);
    EXPECT_EQ(wxString::FromUTF8("Map \xc3\xa9"), r->name);
    EXPECT_EQ(1u, r->type);
    EXPECT_EQ(15u, r->subtype);
    EXPECT_EQ(1700000000, r->time);  // from the file's time
}

TEST(ResourceStore, DamagedCacheFilesAreRefused)
{
    ResourceCacheHeader header;
    header.type = 1;
    header.subtype = 15;
    header.size = 10;
    const auto block = EncodeCacheHeader(header);
    const std::string good(block.begin(), block.end());
    std::string wrongMagic = good;
    wrongMagic[0] = 'X';
    // The header is reused for the next blocks; those already encoded are copies and keep their
    // size.
    header.size = 0xFFFFFFFF;
    const auto huge = EncodeCacheHeader(header);
    header.size = 5;
    const auto small = EncodeCacheHeader(header);
    struct Case
    {
        const char* what;
        std::string bytes;
        bool loads;
    } cases[] = {
        {"whole", good + std::string(10, 'd'), true},
        {"shorter than the header", good.substr(0, 50), false},
        {"wrong magic", wrongMagic + std::string(10, 'd'), false},
        {"data shorter than the size", good + std::string(9, 'd'), false},
        {"size field far too large", std::string(huge.begin(), huge.end()) + "dddddddddd", false},
        {"data longer than the size", std::string(small.begin(), small.end()) + "dddddddddd",
         false},
    };
    // A new folder and store per case, so a record loaded by one case cannot answer for the next.
    for (const Case& c : cases) {
        TempFolder folder;
        AppResourceStore store(folder.wx());
        WriteTextFile(store.GetCacheFileName(kId).utf8_string(), c.bytes);
        EXPECT_EQ(c.loads, store.LoadFromCache(kId)) << c.what;
        // A refused file leaves no half-read record in memory.
        EXPECT_EQ(c.loads, store.HasResource(kId)) << c.what;
    }
    // A header with size 0 and nothing after it is an empty resource.
    TempFolder folder;
    AppResourceStore store(folder.wx());
    header.size = 0;
    const auto empty = EncodeCacheHeader(header);
    WriteTextFile(store.GetCacheFileName(kId).utf8_string(),
                  std::string(empty.begin(), empty.end()));
    ASSERT_TRUE(store.LoadFromCache(kId));
    EXPECT_EQ(0u, store.GetResource(kId)->size());
}

// The rule behind the rows: a held copy older than the announced time needs a refresh, an equal or
// newer one does not. 999 against 1000 refreshes, 1001 does not; an announced 0 refreshes only the
// copy with time -1. The state returned also tells whether the copy is in memory or in the cache.
TEST(ResourceStore, FreshnessTable)
{
    enum Held
    {
        None,
        InMemory,
        InCache
    };
    struct Case
    {
        Held held;
        int64_t localTime;
        int64_t remoteTime;
        AppResourceStore::t_ResourceLoaded expected;
    } cases[] = {
        {None, 0, 1000, AppResourceStore::ResourceAbsent},
        {InCache, 1000, 1000, AppResourceStore::ResourceInCache},
        {InCache, 999, 1000, AppResourceStore::ResourceRefresh},
        {InCache, 1001, 1000, AppResourceStore::ResourceInCache},
        {InCache, 1000, 0, AppResourceStore::ResourceInCache},  // no time announced
        {InMemory, 1000, 1000, AppResourceStore::ResourceLoaded},
        {InMemory, 999, 1000, AppResourceStore::ResourceRefresh},
        {InMemory, -1, 0, AppResourceStore::ResourceRefresh},
        {InMemory, 1000, 0, AppResourceStore::ResourceLoaded},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        AppResourceStore store(folder.wx());
        if (c.held == InMemory)
            store.AddResource(kId, c.localTime, 1, 15, "m", "ab", 2);
        if (c.held == InCache) {
            ASSERT_TRUE(store.WriteToCache(kId, c.localTime, 1, 15, "m", "ab", 2));
            // The age of a cached copy is its file's time, so the test sets that time itself and
            // does not depend on the write.
            SetFileTime(store.GetCacheFileName(kId), c.localTime);
        }
        EXPECT_EQ(c.expected, store.CheckResource(kId, c.remoteTime))
            << c.held << " " << c.localTime << " " << c.remoteTime;
    }
}

TEST(ResourceStore, HeldRecordsAndReplacement)
{
    TempFolder folder;
    AppResourceStore store(folder.wx());
    ASSERT_TRUE(store.AddResource(kId, 10, 1, 15, "first", "aa", 2));
    // Keeps its own reference, which is what lets the record outlive its replacement in the store.
    const AppResourcePtr first = store.GetResource(kId);
    // A second add keeps the first record; loading from the cache too.
    ASSERT_TRUE(store.AddResource(kId, 20, 1, 15, "second", "bbb", 3));
    ASSERT_TRUE(store.WriteToCache(kId, 30, 1, 15, "cached", "ccc", 3));
    ASSERT_TRUE(store.LoadFromCache(kId));
    // Both calls returned true although they left the held record alone: true means the id is
    // held, not that the given bytes were taken.
    EXPECT_EQ(first, store.GetResource(kId));

    // Storing replaces the held copy; a reader's old record stays valid.
    ASSERT_TRUE(store.StoreResource(kId, 40, 1, 15, "new", "dddd", 4));
    EXPECT_EQ("new", store.GetResource(kId)->name);
    EXPECT_EQ(4u, store.GetResource(kId)->size());
    EXPECT_EQ("first", first->name);

    // A cache that cannot be written still leaves the bytes in memory.
    AppResourceStore blocked(wxString::FromUTF8(folder.Write("file", "x")) + "/cache");
    // The cache path lies below a regular file, so no folder can be made there. Capturing starts
    // after the constructor, which leaves its messages out of the count.
    LogCapture log;
    // False reports the failed cache write alone; the resource is still usable.
    EXPECT_FALSE(blocked.StoreResource(kId, 40, 1, 15, "new", "dddd", 4));
    EXPECT_TRUE(blocked.HasResource(kId));
    EXPECT_EQ(1, log.Count("Cannot update cached object: Abcdefghij0123456789"));

    store.Clear();
    EXPECT_FALSE(store.HasResource(kId));
}

// The extension decides, in upper or lower case; webp and a name without an extension both give
// subtype 50.
TEST(ResourceStore, TypeFromFileName)
{
    const std::pair<const char*, uint16_t> cases[] = {
        {"a.bmp", 1},  {"a.JPG", 17},  {"a.jpeg", 17}, {"a.png", 15},  {"a.gif", 13},
        {"a.tif", 11}, {"a.TIFF", 11}, {"a.pcx", 21},  {"a.webp", 50}, {"noext", 50}};
    for (const auto& c : cases) {
        // Both start at values no case expects, so an output left unset fails.
        uint32_t type = 0;
        uint16_t subtype = 0;
        GetResourceTypeFromFile(c.first, type, subtype);
        EXPECT_EQ(1u, type) << c.first;
        EXPECT_EQ(c.second, subtype) << c.first;
    }
}

TEST(ResourceStore, LoadFromAssetsStaysInsideTheFolder)
{
    TempFolder folder;
    folder.Write("assets/maps/cave.png", "CAVE");
    // Really exists, so the refusal of ../secret.png comes from the path and not from a missing
    // file.
    folder.Write("secret.png", "SECRET");
    const wxString assets = folder.wx() + "/assets";
    struct Case
    {
        const char* file;
        const char* expected;  // null: refused
    } cases[] = {{"maps/cave.png", "CAVE"}, {"../secret.png", nullptr}, {"", nullptr}};
    for (const Case& c : cases) {
        AppResourceStore store;
        AppAsset asset;
        asset.id = kId;
        asset.kind = "image";
        asset.attributes.SetString("directory", assets);
        asset.attributes.SetString("file", c.file);
        LogCapture log;
        EXPECT_EQ(c.expected != nullptr, store.LoadFromAssets(asset)) << c.file;
        if (c.expected) {
            const AppResourcePtr r = store.GetResource(kId);
            ASSERT_TRUE(r);
            EXPECT_EQ(std::string(c.expected), std::string(r->data.begin(), r->data.end()));
            // The record's name is the file name without folder and extension.
            EXPECT_EQ("cave", r->name);
            EXPECT_EQ(15u, r->subtype);
        } else {
            EXPECT_FALSE(store.HasResource(kId));
            // One log record for each refusal, the empty file name included.
            EXPECT_EQ(1u, log.records.size()) << c.file;
        }
    }
}

}  // namespace
