// ResourceSenders: the resource requests, the resources list and the draws.
#include "DurodIve/session/ResourceSenders.h"

#include <mutex>

#include "DurodIve/session/GameNetworkLink.h"
#include "DurodIve/session/GameSenders.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/ttRandom.h"

// Passes resource messages to their queues through SendDelayed, looks ids up in the replicated
// resources list and supplies random numbers. The list is fetched from the network link on each
// lookup, so no pointer to it is kept here.
ResourceSenders::ResourceSenders(GameSenders& senders, const GameNetworkLink& network)
    : m_senders(senders), m_network(network)
{
}

void ResourceSenders::SendAnnouncement(const NetMsg& message, bool refresh)
{
    m_senders.SendDelayed(refresh ? GameQueue::ResourceUpdate : GameQueue::ResourceAdd, message);
}

void ResourceSenders::SendUploadPiece(const NetMsg& message)
{
    m_senders.SendDelayed(GameQueue::ResourceUploadPiece, message);
}

void ResourceSenders::SendDownloadPiece(const NetMsg& message)
{
    m_senders.SendDelayed(GameQueue::ResourceDownloadPiece, message);
}

bool ResourceSenders::ListHasRow(const TTID& id)
{
    NetListEventReceive* list = m_network.GetGameList(GAME_LIST_RESOURCES);
    if (!list)
        return false;
    // Held until the count is taken, because the replica can change on another thread.
    std::lock_guard<NetList> lock(*list);
    return list->count(id.str()) != 0;
}

uint32_t ResourceSenders::Random()
{
    // The first operand is shifted by 15 bits; draws below 32768 therefore do not overlap and give
    // a value below 2^30.
    return uint32_t(ttRand()) << 15 | uint32_t(ttRand());
}
