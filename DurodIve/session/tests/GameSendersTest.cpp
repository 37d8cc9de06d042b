// Each game queue is served by the endpoint of its service, and a table
// filled from a link without a game network has none of them.
#include <string>

#include <gtest/gtest.h>

#include "DurodIve/session/GameSenders.h"
#include "DurodIve/session/tests/ReplicaLink.h"

namespace {

TEST(GameSendersTest, EachQueueIsItsServicesEndpoint)
{
    const char* const suffixes[] = {
        ".SERVICE.MEMBER.UPDATE",
        ".SERVICE.CHAT",
        ".SERVICE.COMBAT_STATUS",
        ".SERVICE.DATA_DICTIONARY.SET",
        ".SERVICE.DATA_DICTIONARY.DELETE",
        ".SERVICE.DATA_DICTIONARY.ARRAY_ADD",
        ".SERVICE.DATA_DICTIONARY.ARRAY_DELETE",
        ".SERVICE.OBJECT.ADD",
        ".SERVICE.OBJECT.UPDATE",
        ".SERVICE.OBJECT.DELETE",
        ".SERVICE.DURODIVE.DOODLE",
        ".SERVICE.DURODIVE.PING",
        ".SERVICE.DURODIVE.UPDATE",
        ".SERVICE.MEMBER.ACTIVATE",
        "LOBBY.SERVICE.PLAYER.PING",
        "LOBBY.SERVICE.PLAYER.LOGOFF",
        ".SERVICE.RESOURCE.ADD",
        ".SERVICE.RESOURCE.UPDATE",
        ".SERVICE.RESOURCE.UPLOAD_PIECE",
        ".SERVICE.RESOURCE.DOWNLOAD_PIECE",
        ".SERVICE.DURODIVE.ADD",
        ".SERVICE.DURODIVE.DELETE",
        ".SERVICE.NETLIST.START_DYNAMIC",
        ".SERVICE.NETLIST.DELETE",
        ".SERVICE.HANDOUT.ADD",
        ".SERVICE.HANDOUT.UPDATE",
        ".SERVICE.MEMBER.ADD_NPC",
        "LOBBY.SERVICE.GAME.UPDATE",
    };
    ASSERT_EQ(kGameQueueCount, std::size(suffixes));
    for (size_t q = 0; q < kGameQueueCount; ++q)
        EXPECT_EQ(std::string(suffixes[q]), GameEndpoints()[GameEndpointOf(GameQueue(q))].suffix)
            << q;

    ReplicaLink link;
    GameSenderTable senders;
    senders.Fill(link);
    EXPECT_FALSE(senders.Has(GameQueue::Chat));
    EXPECT_FALSE(senders.Send(GameQueue::ResourceAdd, NetMsg()));
    EXPECT_FALSE(senders.SendDelayed(GameQueue::ResourceDownloadPiece, NetMsg()));
}

}  // namespace
