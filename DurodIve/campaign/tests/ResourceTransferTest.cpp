// The resource transfer without a broker: block arithmetic and the CRC, the
// row handler's field types, and two participants sharing through an
// in-memory service that keeps pieces as the game service does, with
// failing replies, damaged pieces, refreshes and deleted rows.
#include "DurodIve/campaign/ResourceTransfer.h"

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "DurodIve/campaign/AppAssetStore.h"
#include "DurodIve/campaign/AppResourceStore.h"
#include "DurodIve/campaign/tests/CampaignTestSupport.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/ttLogger.h"

namespace {

// Drives complete resource shares on one thread, so that a test decides the order in which timers,
// rows and replies take effect. What a Participant sends goes straight into FakeService, which
// stores it and publishes the changed row to both fixture participants before the send returns.
// The reply is only queued, and a timer start only sets a flag. Step then runs one queued reply or
// one due timer, and Run steps both sides until they are idle. Some tests bypass the service and
// hand rows directly to OnListRow.
const TTID kPicture("Pic00000000000000001");
const TTID kPlayerA("PlayerA0000000000001");
const TTID kPlayerB("PlayerB0000000000001");

// The cases sit on the edges of the block layout. Files below 0x200000 bytes use blocks of 32768
// and larger ones use 131072, so 0x1FFFFF gives 64 blocks with 32767 bytes in the last, while one
// byte more gives 16 full blocks. The size 0xFFFFFFFF would wrap in 32 bits if the count were
// rounded up by first adding the block size.
TEST(ResourceBlocks, Arithmetic)
{
    struct Case
    {
        uint32_t size;
        uint32_t blockSize;
        uint32_t count;
        uint32_t lastLength;
    } cases[] = {
        {0, 32768, 0, 0},
        {1, 32768, 1, 1},
        {32768, 32768, 1, 32768},
        {32769, 32768, 2, 1},
        {65536, 32768, 2, 32768},
        {0x1FFFFF, 32768, 64, 32767},
        {0x200000, 131072, 16, 131072},
        {0xFFFFFFFF, 131072, 32768, 131071},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.blockSize, ResourceBlockSize(c.size)) << c.size;
        EXPECT_EQ(c.count, ResourceBlockCount(c.size)) << c.size;
        // An empty file has no last block, and count - 1 would wrap around to 0xFFFFFFFF.
        if (c.count) {
            EXPECT_EQ(c.lastLength, ResourceBlockLength(c.size, c.count - 1)) << c.size;
            EXPECT_EQ(c.count > 1 ? c.blockSize : c.lastLength, ResourceBlockLength(c.size, 0));
        }
        // The index just past the end has length 0. For the empty file that is already block 0.
        EXPECT_EQ(0u, ResourceBlockLength(c.size, c.count)) << c.size;
    }
    // The standard CRC-32 check value.
    EXPECT_EQ(0xCBF43926u, ttCrc32("123456789", 9, 0));
}

// PickMissing maps any draw to a block that is still to come, and returns -1 when there is none.
// Ten consecutive draws are enough to show every candidate here.
TEST(ResourceBlocks, MissingBlocksAreChosenAmongTheMissing)
{
    FileShareItem item;
    item.size = 5 * 32768;
    // Five blocks have the indexes 0 to 4, so 9 and -1 must not count: three blocks are received,
    // and 1 and 3 are missing.
    item.receivedBlocks = {{0, 1}, {2, 1}, {4, 1}, {9, 1}, {-1, 1}};
    EXPECT_EQ(3, item.CountBlocksReceived());
    EXPECT_EQ("X-X-X", item.GetReceivedMap('X', '-'));
    std::set<int> picked;
    for (uint32_t draw = 0; draw < 10; ++draw)
        picked.insert(item.PickMissing(item.receivedBlocks, draw));
    // The set proves two things at once: no draw picks a received or out-of-range block, and
    // neither missing block is unreachable.
    EXPECT_EQ((std::set<int>{1, 3}), picked);
    // Among the blocks another holds: only those missing here.
    const ResourceBlockMap held{{1, 0}, {2, 0}, {7, 0}, {-3, 0}};
    // Of the held blocks, 2 is already received and 7 and -3 are out of range, which leaves block
    // 1. Block 3 is missing too, but the other side does not hold it.
    picked.clear();
    for (uint32_t draw = 0; draw < 10; ++draw)
        picked.insert(item.PickMissing(item.receivedBlocks, draw, &held));
    EXPECT_EQ((std::set<int>{1}), picked);
    // An empty map differs from the null default: null allows every missing block, while an empty
    // map means that nobody holds one, so nothing can be picked.
    const ResourceBlockMap none;
    EXPECT_EQ(-1, item.PickMissing(item.receivedBlocks, 3, &none));
    item.receivedBlocks.insert({{1, 1}, {3, 1}});
    EXPECT_EQ(-1, item.PickMissing(item.receivedBlocks, 7));
}

// The game service's resource side, in memory: rows, pieces checked on
// arrival, and replies; it can fail replies or damage the pieces it sends.
struct FakeService
{
    struct Resource
    {
        // RowOf adds the index to a copy of this row, so it always reflects the pieces held at
        // that moment and old indexes do not pile up.
        NetMsg row;  // without DATA_INDEX
        uint32_t size = 0;
        std::map<uint32_t, std::string> pieces;
    };
    std::map<TTID, Resource> resources;
    int failReplies = 0;  // replies to fail before answering again
    bool damagePieces = false;
    int downloadRequests = 0;
    int uploadRequests = 0;
    int missingAsked = 0;  // download requests for pieces it does not hold
    // Called synchronously from Announce and Upload, so OnListRow runs while the sender is still
    // inside its send call. It must be set before anything is announced or a piece is accepted,
    // because calling an empty std::function throws.
    std::function<void(ResourceRowKind, const NetMsg&)> publish;

    // Builds the row as the participants see it, with one index entry per held piece carrying its
    // block number and CRC. An id that is not yet known gets an empty entry through operator[].
    NetMsg RowOf(const TTID& id)
    {
        Resource& r = resources[id];
        NetMsg row = r.row;
        NetMsg index;
        for (const auto& piece : r.pieces) {
            NetMsg entry;
            entry.addI32("BLOCK_IDX", int32_t(piece.first));
            entry.addI64("CRC32_CHECKSUM", ttCrc32(piece.second.data(), piece.second.size(), 0));
            index.addMsg("BLOCK", entry);
        }
        row.addMsg("DATA_INDEX", index);
        return row;
    }

    // Takes a new or repeated announcement and publishes its row at once, still without pieces.
    // The uploader therefore sees its own row before its UploadResource call has returned.
    void Announce(const NetMsg& a)
    {
        const char* id = nullptr;
        (void)a.getString("RESOURCE_ID", id);
        Resource& r = resources[TTID(id)];
        // Must be read before the entry is reset below, since a filled row is what tells Changed
        // from Added.
        const bool known = r.row.getFieldCount() != 0;
        int64_t size = 0, crc = 0, time = 0;
        const char* label = "";
        const char* source = "";
        uint16_t type = 0, subtype = 0;
        (void)a.getI64("FILE_SIZE", size);
        (void)a.getI64("CRC32_CHECKSUM", crc);
        (void)a.getI64("MODIFIED_TIME", time);
        (void)a.getString("LABEL", label);
        (void)a.getString("SOURCE_ID", source);
        (void)a.getU16("TYPE", type);
        (void)a.getU16("SUBTYPE", subtype);
        // Drops the pieces of the earlier content. Otherwise the new row would list old blocks
        // under the new size and checksum.
        r = Resource();
        r.size = uint32_t(size);
        r.row.addString("RESOURCE_ID", id);
        r.row.addI64("FILE_SIZE", size);
        r.row.addString("LABEL", label);
        r.row.addI32("SUBTYPE", subtype);
        r.row.addI32("TYPE", type);
        r.row.addString("SOURCE_ID", source);
        r.row.addI64("CRC32_CHECKSUM", crc);
        r.row.addDt("MODIFIED_TIME", NetMsgDt(time, 0));
        publish(known ? ResourceRowKind::Changed : ResourceRowKind::Added, RowOf(TTID(id)));
    }

    // Uses up one planned failure per call. Uploads and downloads share the counter, so with 2 set
    // the next two requests fail, whichever kind they are.
    bool Fail()
    {
        if (failReplies == 0)
            return false;
        --failReplies;
        return true;
    }

    // The reply to an upload, or null for a failed reply.
    std::unique_ptr<NetMsg> Upload(const NetMsg& m)
    {
        // Counted before the failure check, so a retry counts again: two blocks with one failed
        // reply make three requests.
        ++uploadRequests;
        if (Fail())
            return nullptr;
        const char* id = nullptr;
        const uint8_t* data = nullptr;
        uint32_t length = 0, block = 0;
        int64_t crc = 0;
        (void)m.getString("RESOURCE_ID", id);
        (void)m.getOpaque("DATA", data, length);
        (void)m.getU32("BLOCK_IDX", block);
        (void)m.getI64("CRC32_CHECKSUM", crc);
        Resource& r = resources[TTID(id)];
        // The length must fit the announced size and the block number. For 40000 bytes, block 0
        // has 32768 bytes and block 1 has 7232.
        EXPECT_EQ(ResourceBlockLength(r.size, block), length);
        EXPECT_EQ(uint32_t(crc), ttCrc32(data, length, 0));
        r.pieces[block] = std::string(reinterpret_cast<const char*>(data), length);
        auto reply = std::make_unique<NetMsg>();
        reply->addI32("CODE", 0);
        reply->addString("RESOURCE_ID", id);
        reply->addU32("BLOCK_IDX", block);
        reply->addU32("DATA_SIZE", length);
        // The row listing the new piece goes out before the uploader gets its reply, so a
        // downloader can ask for the piece while the upload is still unconfirmed.
        publish(ResourceRowKind::Changed, RowOf(TTID(id)));
        return reply;
    }

    std::unique_ptr<NetMsg> Download(const NetMsg& m)
    {
        ++downloadRequests;
        if (Fail())
            return nullptr;
        const char* id = nullptr;
        uint32_t block = 0;
        (void)m.getString("RESOURCE_ID", id);
        (void)m.getU32("BLOCK_IDX", block);
        auto reply = std::make_unique<NetMsg>();
        Resource& r = resources[TTID(id)];
        auto piece = r.pieces.find(block);
        // A piece that is not held gets a reply with a nonzero code, not a null one, and is
        // counted so that a test can show it was never asked for.
        if (piece == r.pieces.end()) {
            ++missingAsked;
            reply->addI32("CODE", 2);
            return reply;
        }
        std::string bytes = piece->second;
        // Computed before the damage, so a damaged piece no longer matches the checksum sent with
        // it. Only the copy is changed; the stored piece stays sound for later requests.
        const uint32_t crc = ttCrc32(bytes.data(), bytes.size(), 0);
        if (damagePieces)
            bytes[0] = char(bytes[0] ^ 0x55);
        reply->addI32("CODE", 0);
        reply->addString("RESOURCE_ID", id);
        reply->addU32("BLOCK_IDX", block);
        reply->addOpaque("DATA", bytes.data(), uint32_t(bytes.size()));
        reply->addI64("CRC32_CHECKSUM", crc);
        return reply;
    }
};

// One participant: its stores, its transfer and a host whose timers are
// flags the test fires.
struct Participant : ResourceTransferLink, ResourceTransferHost
{
    // The order of these members matters. The store takes its path from folder, and transfer takes
    // references to store and assets. Destruction runs backwards, so the folder is removed only
    // after its users are gone.
    TempFolder folder;
    AppResourceStore store;
    AppAssetStore assets;
    ResourceTransfer transfer;
    FakeService& service;
    bool uploadDue = false, downloadDue = false;
    bool uploadRetry = false, downloadRetry = false;
    int uploadStarts = 0, downloadStarts = 0;
    std::set<TTID> listRows;
    std::vector<TTID> loaded;
    int announcements = 0;
    uint32_t draws = 0;
    uint64_t gaugeRange = 0, gaugeValue = 0;
    std::deque<std::function<void()>> replies;

    // The members declared after transfer, such as service and replies, are not yet constructed
    // while the constructor of transfer runs, so that constructor must not call back into the link
    // or host passed to it.
    Participant(FakeService& s, const TTID& player)
        : store(wxString(folder.wx()) + "/cache"), transfer(store, assets, *this, *this), service(s)
    {
        transfer.SetOwnPlayer(player);
    }

    void SendAnnouncement(const NetMsg& m, bool) override
    {
        ++announcements;
        service.Announce(m);
    }
    void SendUploadPiece(const NetMsg& m) override
    {
        // The reply is held by a shared_ptr because std::function needs a copyable callable. A
        // null result stays null and is delivered as a failure.
        std::shared_ptr<NetMsg> reply = service.Upload(m);
        replies.push_back([this, reply] { transfer.OnUploadReply(reply.get(), !reply, "x"); });
    }
    void SendDownloadPiece(const NetMsg& m) override
    {
        std::shared_ptr<NetMsg> reply = service.Download(m);
        replies.push_back([this, reply] { transfer.OnDownloadReply(reply.get()); });
    }
    // Starting a timer that is already due leaves one firing, but the start is still counted, and
    // the latest retry value wins.
    void StartUploadTimer(bool retry) override
    {
        ++uploadStarts;
        uploadDue = true;
        uploadRetry = retry;
    }
    void StartDownloadTimer(bool retry) override
    {
        ++downloadStarts;
        downloadDue = true;
        downloadRetry = retry;
    }
    bool ListHasRow(const TTID& id) override { return listRows.count(id) != 0; }
    // Gives the same sequence in every run, so picks are repeatable. The product wraps in 32 bits:
    // 0, then 2654435761, then 1013904226.
    uint32_t Random() override { return draws++ * 2654435761u; }
    void ResourceUpdated(const TTID&) override {}
    void PieceReceived(const TTID&) override {}
    void PieceSent(const TTID&) override {}
    void ResourceLoaded(const TTID& id) override { loaded.push_back(id); }
    void AddGaugeRange(uint64_t b) override { gaugeRange += b; }
    void AddGaugeValue(uint64_t b) override { gaugeValue += b; }

    // Fires due timers and delivers replies; true when something ran.
    bool Step()
    {
        // Replies go before timers, and the upload timer before the download timer. Tests that
        // count single steps depend on this order.
        if (!replies.empty()) {
            // Copied and removed before it runs, since the callback may send again and append to
            // the queue.
            auto reply = replies.front();
            replies.pop_front();
            reply();
            return true;
        }
        if (uploadDue) {
            // Cleared before the call, because the handler may start the timer again and clearing
            // afterwards would lose that start.
            uploadDue = false;
            transfer.OnUploadTimer();
            return true;
        }
        if (downloadDue) {
            downloadDue = false;
            transfer.OnDownloadTimer();
            return true;
        }
        return false;
    }

    // Makes the picture available to this participant under the id of kPicture, which the xml
    // repeats literally. The two must stay equal.
    void ShareFile(const std::string& bytes)
    {
        folder.Write("assets/picture.png", bytes);
        folder.Write(
            "assets/picture.xml",
            "<ttasset><image id=\"Pic00000000000000001\" file=\"picture.png\"/></ttasset>");
        assets.LoadDirectory(folder.wx() + "/assets", nullptr);
    }
};

// The i * 7 part repeats every 256 bytes, so i >> 9 is what makes blocks differ: each block of
// 32768 starts 64 higher than the one before. Blocks 0 to 3 are distinct and a swapped pair would
// show; block 4 would equal block 0 again.
std::string Bytes(size_t n, char seed)
{
    std::string s(n, 0);
    for (size_t i = 0; i < n; ++i)
        s[i] = char(seed + i * 7 + (i >> 9));
    return s;
}

struct TwoParticipants : ::testing::Test
{
    wxLogNull quiet;
    FakeService service;
    Participant a{service, kPlayerA};
    Participant b{service, kPlayerB};

    TwoParticipants()
    {
        // Set once both participants exist. The id is entered in listRows before OnListRow, so
        // that ListHasRow already answers true while the row is handled. Participants created
        // inside a test are not reached from here and get their rows by hand.
        service.publish = [this](ResourceRowKind kind, const NetMsg& row) {
            for (Participant* p : {&a, &b}) {
                p->listRows.insert(kPicture);
                p->transfer.OnListRow(kind, row);
            }
        };
    }
    // Runs both until neither has anything to do; the steps taken.
    int Run(int limit = 10000)
    {
        int steps = 0;
        // The single | is deliberate: both sides step in every round, whereas || would hold B back
        // until A was idle. The limit ends runs that would retry forever.
        while (steps < limit && (a.Step() | b.Step()))
            ++steps;
        return steps;
    }
    std::string Held(Participant& p)
    {
        const AppResourcePtr r = p.store.GetResource(kPicture);
        return r ? std::string(r->data.begin(), r->data.end()) : "<none>";
    }
    std::string Cached(Participant& p)
    {
        const std::string file = ReadTextFile(p.store.GetCacheFileName(kPicture).utf8_string());
        // The picture's bytes start after the first 112 bytes of the cache file. A file of exactly
        // 112 bytes yields an empty string, and a shorter one counts as no copy.
        return file.size() >= 112 ? file.substr(112) : "<none>";
    }
};

TEST_F(TwoParticipants, ASharedPictureArrivesCheckedAndIsTakenFromTheCacheLater)
{
    const std::string picture = Bytes(2 * 32768 + 100, 'a');  // three blocks
    a.ShareFile(picture);
    EXPECT_TRUE(a.transfer.UploadResource(kPicture, false));
    Run();
    EXPECT_EQ(3u, service.resources[kPicture].pieces.size());
    EXPECT_EQ(picture, Held(b));
    EXPECT_EQ(picture, Cached(b));
    EXPECT_EQ(std::vector<TTID>{kPicture}, b.loaded);
    EXPECT_FALSE(b.transfer.IsDownloadQueued(kPicture));
    // Every byte added to the gauge's range has also been added to its value, so the progress
    // display ends full.
    EXPECT_EQ(b.gaugeRange, b.gaugeValue);

    // Shared again before anything changed: no second upload.
    EXPECT_FALSE(a.transfer.UploadResource(kPicture, false));

    // A client restarted on the same cache asks for no piece.
    Participant again(service, kPlayerB);
    // Must come before the row is handled, since the new participant starts with an empty cache
    // folder of its own. It has no assets either, so the picture can only come from B's cache or
    // from the service.
    again.store.SetCacheDirectory(b.store.GetCacheDirectory());
    const int before = service.downloadRequests;
    again.transfer.OnListRow(ResourceRowKind::Added, service.RowOf(kPicture));
    while (again.Step()) {
    }
    EXPECT_EQ(before, service.downloadRequests);
    EXPECT_EQ(std::vector<TTID>{kPicture}, again.loaded);
}

// Steps are counted by hand here. Sending a piece takes A two steps: the timer sends it and
// publishes the row, then the reply starts the timer for the next piece. B needs the same two
// steps for each piece it fetches.
TEST_F(TwoParticipants, DownloadsAskOnlyForHeldPiecesPacedOncePerStep)
{
    const std::string picture = Bytes(3 * 32768 + 10, 'h');  // four blocks
    a.ShareFile(picture);
    ASSERT_TRUE(a.transfer.UploadResource(kPicture, false));
    EXPECT_EQ(1, b.downloadStarts);  // the new row queues the download
    ASSERT_TRUE(b.Step());           // nothing held yet: nothing asked
    EXPECT_EQ(0, service.downloadRequests);
    EXPECT_FALSE(b.downloadDue);

    ASSERT_TRUE(a.Step());  // a piece goes up; its row wakes the download
    ASSERT_TRUE(a.Step());
    EXPECT_EQ(2, b.downloadStarts);
    ASSERT_TRUE(a.Step());  // the next row finds the start pending
    ASSERT_TRUE(a.Step());
    EXPECT_EQ(2, b.downloadStarts);
    ASSERT_TRUE(b.Step());  // a request goes out
    EXPECT_EQ(1, service.downloadRequests);
    ASSERT_TRUE(a.Step());  // a row while it is in flight starts nothing
    ASSERT_TRUE(a.Step());
    EXPECT_EQ(2, b.downloadStarts);
    // One start from UploadResource and three from the replies so far; the fourth piece is still
    // to be sent.
    EXPECT_EQ(4, a.uploadStarts);  // once at the start, then once per reply
    ASSERT_TRUE(b.Step());         // its reply starts the next step
    EXPECT_EQ(3, b.downloadStarts);

    Run();
    EXPECT_EQ(picture, Held(b));
    // Every piece asked for once, each one the service held, and uploaded once.
    EXPECT_EQ(4, service.downloadRequests);
    EXPECT_EQ(0, service.missingAsked);
    EXPECT_EQ(4, service.uploadRequests);
    EXPECT_FALSE(b.downloadRetry);
}

TEST_F(TwoParticipants, FailedRepliesAreRetriedUntilTheyWork)
{
    // Two blocks, of 32768 and 7232 bytes.
    const std::string picture = Bytes(40000, 'q');
    a.ShareFile(picture);
    service.failReplies = 1;  // the first upload reply fails
    a.transfer.UploadResource(kPicture, false);
    ASSERT_TRUE(a.Step());  // sends a piece
    ASSERT_TRUE(a.Step());  // its failed reply
    EXPECT_TRUE(a.uploadDue);
    EXPECT_TRUE(a.uploadRetry);
    Run();
    ASSERT_EQ(picture, Held(b));

    // Downloads: failing replies switch the timer to retrying.
    Participant c(service, TTID("PlayerC0000000000001"));
    // Set only after Run has finished, when A and B are idle, so both failures fall on C.
    service.failReplies = 2;
    c.transfer.OnListRow(ResourceRowKind::Added, service.RowOf(kPicture));
    ASSERT_TRUE(c.Step());
    ASSERT_TRUE(c.Step());
    EXPECT_TRUE(c.downloadRetry);
    while (c.Step()) {
    }
    // The retry state ends with the first good reply; it does not last until the download is
    // complete or beyond.
    EXPECT_FALSE(c.downloadRetry);
    EXPECT_EQ(picture, std::string(c.store.GetResource(kPicture)->data.begin(),
                                   c.store.GetResource(kPicture)->data.end()));
}

TEST_F(TwoParticipants, DamagedPiecesAreNeverUsed)
{
    const std::string picture = Bytes(70000, 'd');
    a.ShareFile(picture);
    service.damagePieces = true;
    a.transfer.UploadResource(kPicture, false);
    // B keeps asking for as long as the pieces arrive damaged, so this run would not end by
    // itself. 400 rounds leave ample time for A's three uploads and many refused downloads.
    Run(400);
    EXPECT_FALSE(b.store.HasResource(kPicture));
    // The record survives the refused pieces with nothing marked as received, which lets the later
    // run fetch all three blocks.
    EXPECT_EQ(0, b.transfer.GetRecord(kPicture)->CountBlocksReceived());
    EXPECT_EQ("<none>", Cached(b));
    // Once the pieces are sound again the download completes.
    service.damagePieces = false;
    Run();
    EXPECT_EQ(picture, Held(b));
}

TEST_F(TwoParticipants, ARefreshOfAnotherSizeReplacesTheCopies)
{
    a.ShareFile(Bytes(50000, 'o'));
    a.transfer.UploadResource(kPicture, false);
    Run();
    ASSERT_EQ(Bytes(50000, 'o'), Held(b));

    const std::string newer = Bytes(3 * 32768 + 5, 'n');
    a.folder.Write("assets/picture.png", newer);
    // Both writes can fall within the same second, so the file's time is moved an hour ahead to
    // make the new content clearly later.
    const wxDateTime later = wxDateTime::Now() + wxTimeSpan::Hours(1);
    wxFileName(a.folder.wx() + "/assets/picture.png").SetTimes(&later, &later, &later);
    EXPECT_TRUE(a.transfer.UploadResource(kPicture, true));
    Run();
    EXPECT_EQ(newer, Held(a));
    EXPECT_EQ(newer, Held(b));
    EXPECT_EQ(newer, Cached(b));
    // 3 * 32768 + 5 bytes make three full blocks and one of 5 bytes, where the old 50000 bytes had
    // two.
    EXPECT_EQ(4u, service.resources[kPicture].pieces.size());
}

TEST_F(TwoParticipants, AnEmptyResourceCompletesAtOnce)
{
    a.ShareFile("");
    a.transfer.UploadResource(kPicture, false);
    // Size 0 means no blocks, so there is no piece to send or to wait for, and the row alone
    // completes the resource on both sides.
    EXPECT_LT(Run(), 10);
    EXPECT_TRUE(b.store.HasResource(kPicture));
    EXPECT_EQ(0u, b.store.GetResource(kPicture)->size());
    EXPECT_FALSE(a.transfer.IsUploadQueued(kPicture));
}

TEST_F(TwoParticipants, ADeletedRowLeavesBothQueues)
{
    a.ShareFile(Bytes(100000, 'x'));
    a.transfer.UploadResource(kPicture, false);
    // Both queues are filled before the first step, because the row is published inside
    // UploadResource.
    ASSERT_TRUE(a.transfer.IsUploadQueued(kPicture));
    ASSERT_TRUE(b.transfer.IsDownloadQueued(kPicture));
    NetMsg row;
    row.addString("RESOURCE_ID", kPicture.str());
    a.transfer.OnListRow(ResourceRowKind::Deleted, row);
    b.transfer.OnListRow(ResourceRowKind::Deleted, row);
    EXPECT_FALSE(a.transfer.IsUploadQueued(kPicture));
    EXPECT_FALSE(b.transfer.IsDownloadQueued(kPicture));
    EXPECT_FALSE(b.transfer.GetRecord(kPicture));
    a.replies.clear();
    b.replies.clear();
    // The timer flags set before the deletion are still up, so both handlers run once with empty
    // queues.
    Run();  // the timers find nothing to do
    EXPECT_FALSE(b.store.HasResource(kPicture));
}

TEST_F(TwoParticipants, AForgedRowNamingUsAsSourceUploadsNothing)
{
    // B holds a picture of its own that it never shared.
    b.store.AddResource(kPicture, 100, 1, 15, "secret", "SECRET", 6);
    // The row names B as its source and carries the same 100 and 6 as the stored picture. What is
    // missing is an UploadResource call by B, and without one nothing may be queued.
    NetMsg row;
    row.addString("RESOURCE_ID", kPicture.str());
    row.addI64("FILE_SIZE", 6);
    row.addString("SOURCE_ID", kPlayerB.str());
    row.addDt("MODIFIED_TIME", NetMsgDt(100, 0));
    b.transfer.OnListRow(ResourceRowKind::Added, row);
    EXPECT_FALSE(b.transfer.IsUploadQueued(kPicture));
    Run();
    EXPECT_TRUE(service.resources[kPicture].pieces.empty());
}

// The row handler's reading of each field type.
TEST(ResourceRows, AcceptedAndRefusedFieldTypes)
{
    wxLogNull quiet;
    // Its publish stays empty, so an announcement or an accepted piece would throw here. These
    // cases must stop at reading rows.
    FakeService service;
    Participant p(service, kPlayerA);
    const auto rowWith = [](const std::function<void(NetMsg&)>& add) {
        NetMsg row;
        row.addString("RESOURCE_ID", kPicture.str());
        add(row);
        return row;
    };
    struct Case
    {
        const char* what;
        std::function<void(NetMsg&)> add;
        std::function<bool(const FileShareItem&)> holds;
    } cases[] = {
        {"FILE_SIZE u8", [](NetMsg& m) { m.addU8("FILE_SIZE", 9); },
         [](const FileShareItem& r) { return r.size == 9; }},
        {"FILE_SIZE u32", [](NetMsg& m) { m.addU32("FILE_SIZE", 70000); },
         [](const FileShareItem& r) { return r.size == 70000; }},
        {"FILE_SIZE u64 refused", [](NetMsg& m) { m.addU64("FILE_SIZE", 70000); },
         [](const FileShareItem& r) { return r.size == 0; }},
        {"SUBTYPE i16", [](NetMsg& m) { m.addI16("SUBTYPE", 15); },
         [](const FileShareItem& r) { return r.subtype == 15; }},
        {"SUBTYPE u32 refused", [](NetMsg& m) { m.addU32("SUBTYPE", 15); },
         [](const FileShareItem& r) { return r.subtype == 0; }},
        {"CRC u32", [](NetMsg& m) { m.addU32("CRC32_CHECKSUM", 0xDEADBEEF); },
         [](const FileShareItem& r) { return r.checksum == 0xDEADBEEF; }},
        {"time as date-time", [](NetMsg& m) { m.addDt("MODIFIED_TIME", NetMsgDt(1234, 99)); },
         [](const FileShareItem& r) { return r.modifiedTime == 1234; }},
        {"time as i64 refused", [](NetMsg& m) { m.addI64("MODIFIED_TIME", 1234); },
         [](const FileShareItem& r) { return r.modifiedTime == 0; }},
        {"index entries",
         [](NetMsg& m) {
             // With a size of 100000 there are four blocks, so block 2 is in range and is left out
             // only because its index is unsigned. The entry without an index and the plain number
             // are skipped too, and block 1 with checksum 77 remains.
             NetMsg index, good, unsignedIdx, noIdx;
             good.addI32("BLOCK_IDX", 1);
             good.addU32("CRC32_CHECKSUM", 77);
             unsignedIdx.addU32("BLOCK_IDX", 2);
             noIdx.addI64("CRC32_CHECKSUM", 5);
             index.addMsg("B", good);
             index.addMsg("B", unsignedIdx);
             index.addMsg("B", noIdx);
             index.addI32("NOT_A_MESSAGE", 3);
             m.addMsg("DATA_INDEX", index);
             m.addI64("FILE_SIZE", 100000);
         },
         [](const FileShareItem& r) {
             return r.serverBlocks == ResourceBlockMap{{1, 77}};
         }},
    };
    for (const Case& c : cases) {
        // Deleting the record first lets each case start from defaults, so a refused field shows
        // as 0 and not as the value of an earlier case. On the first pass there is no record to
        // delete yet.
        NetMsg removal = rowWith([](NetMsg&) {});
        p.transfer.OnListRow(ResourceRowKind::Deleted, removal);
        p.transfer.OnListRow(ResourceRowKind::Added, rowWith(c.add));
        const FileShareItem* record = p.transfer.GetRecord(kPicture);
        // A field of a refused type costs only that field; the row itself still creates a record.
        ASSERT_TRUE(record) << c.what;
        EXPECT_TRUE(c.holds(*record)) << c.what;
        // No buffer before a download starts.
        EXPECT_TRUE(record->data.empty()) << c.what;
    }

    // Rows that are dropped: ids that cannot name a file, oversized files.
    const std::pair<std::string, int64_t> dropped[] = {
        {"../../../../etc/pass", 10},
        {"short", 10},
        {"Qic0000000000000000123", 10},
        {"Pic00000000000000002", int64_t(ResourceTransfer::kDefaultMaxFileSize) + 1},
        {"Pic00000000000000003", -5}};
    // The path has 20 characters like a proper id, so its length does not give it away. The last
    // two ids are well formed, so only the size can drop them: one byte over the limit, and a
    // negative value that would become 4294967291 if cast to 32 bits unsigned.
    for (const auto& d : dropped) {
        NetMsg row;
        row.addString("RESOURCE_ID", d.first);
        row.addI64("FILE_SIZE", d.second);
        p.transfer.OnListRow(ResourceRowKind::Added, row);
        EXPECT_FALSE(p.transfer.GetRecord(TTID(d.first))) << d.first;
    }
}

}  // namespace
