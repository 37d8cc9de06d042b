// The resource transfer's requests against recording queues: each request on
// its queue, queued; the resources list's rows seen through the game's link;
// the random draws; and a transfer that downloads a listed resource and will
// not share one the list holds, through these senders.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "DurodIve/campaign/AppAssetStore.h"
#include "DurodIve/campaign/AppResourceStore.h"
#include "DurodIve/session/ResourceSenders.h"
#include "DurodIve/session/tests/RecordingSenders.h"
#include "DurodIve/session/tests/ReplicaLink.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/ResourceBlocks.h"

namespace {

const TTID kPicture("Pic00000000000000001");
const TTID kOther("Player00000000000002");

NetMsg Tagged(const char* tag)
{
    NetMsg message;
    message.addString("TAG", tag);
    return message;
}

class TimerFlags : public ResourceTransferHost
{
  public:
    void StartUploadTimer(bool) override { ++uploadStarts; }
    void StartDownloadTimer(bool) override { ++downloadStarts; }
    void ResourceUpdated(const TTID&) override {}
    void PieceReceived(const TTID&) override {}
    void PieceSent(const TTID&) override {}
    void ResourceLoaded(const TTID&) override {}
    void AddGaugeRange(uint64_t) override {}
    void AddGaugeValue(uint64_t) override {}
    int uploadStarts = 0;
    int downloadStarts = 0;
};

class ResourceSendersTest : public ::testing::Test
{
  protected:
    RecordingSenders senders_;
    ReplicaLink link_;
    ResourceSenders sends_{senders_, link_};
};

TEST_F(ResourceSendersTest, EachRequestIsQueuedOnItsQueue)
{
    sends_.SendAnnouncement(Tagged("new"), false);
    sends_.SendAnnouncement(Tagged("refresh"), true);
    sends_.SendUploadPiece(Tagged("up"));
    sends_.SendDownloadPiece(Tagged("down"));
    struct Expected
    {
        GameQueue queue;
        const char* tag;
    } expected[] = {
        {GameQueue::ResourceAdd, "new"},
        {GameQueue::ResourceUpdate, "refresh"},
        {GameQueue::ResourceUploadPiece, "up"},
        {GameQueue::ResourceDownloadPiece, "down"},
    };
    ASSERT_EQ(std::size(expected), senders_.Sent().size());
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(expected[i].queue, senders_.Sent()[i].queue) << i;
        EXPECT_EQ(expected[i].tag, Text(senders_.Sent()[i].message, "TAG")) << i;
        EXPECT_TRUE(senders_.Sent()[i].delayed) << i;
    }

    // Without a game nothing goes out.
    senders_.RemoveAll();
    sends_.SendUploadPiece(Tagged("lost"));
    EXPECT_EQ(std::size(expected), senders_.Sent().size());
}

TEST_F(ResourceSendersTest, TheListRowIsTheReplicasAndDrawsSpreadBeyondFifteenBits)
{
    EXPECT_FALSE(sends_.ListHasRow(kPicture));  // no lists running
    link_.List(GAME_LIST_RESOURCES);
    EXPECT_FALSE(sends_.ListHasRow(kPicture));
    link_.AddRow(GAME_LIST_RESOURCES, kPicture.str(), NetMsg());
    EXPECT_TRUE(sends_.ListHasRow(kPicture));
    EXPECT_FALSE(sends_.ListHasRow(kOther));

    std::set<uint32_t> draws;
    bool high = false;
    for (int i = 0; i < 64; ++i) {
        const uint32_t draw = sends_.Random();
        draws.insert(draw);
        high = high || draw > 0x7FFF;
        EXPECT_LT(draw, 1u << 30);
    }
    EXPECT_TRUE(high);
    EXPECT_GT(draws.size(), 32u);
}

TEST_F(ResourceSendersTest, TheTransferAsksForMissingPiecesAndSharesNothingListed)
{
    AppResourceStore store;
    AppAssetStore assets;
    TimerFlags host;
    ResourceTransfer transfer(store, assets, sends_, host);
    transfer.SetOwnPlayer(TTID("Player00000000000001"));
    link_.AddRow(GAME_LIST_RESOURCES, kPicture.str(), NetMsg());

    // Listed already: shared by nobody a second time, nothing sent.
    EXPECT_FALSE(transfer.UploadResource(kPicture, false));
    EXPECT_TRUE(senders_.Sent().empty());

    // Another player's resource of three blocks that the store lacks, of
    // which the service holds the middle one so far.
    NetMsg row;
    row.addString("RESOURCE_ID", kPicture.str());
    row.addI64("FILE_SIZE", 3 * 32768);
    row.addString("SOURCE_ID", kOther.str());
    row.addMsg("DATA_INDEX", MakeDataIndex({{1, 0}}));
    transfer.OnListRow(ResourceRowKind::Added, row);
    ASSERT_TRUE(transfer.IsDownloadQueued(kPicture));
    EXPECT_EQ(1, host.downloadStarts);
    transfer.OnDownloadTimer();
    const std::vector<NetMsg> asked = senders_.On(GameQueue::ResourceDownloadPiece);
    ASSERT_EQ(1u, asked.size());
    EXPECT_EQ(kPicture.str(), Text(asked[0], "RESOURCE_ID"));
    uint32_t block = 99;
    ASSERT_EQ(NETMSG_OK, asked[0].getU32("BLOCK_IDX", block));
    EXPECT_EQ(1u, block);
    EXPECT_EQ(1u, senders_.Sent().size());
}

}  // namespace
