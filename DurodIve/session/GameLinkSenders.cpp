// GameLinkSenders: the queues of the link's running game.
#include "DurodIve/session/GameLinkSenders.h"

#include <array>

#include "DurodIve/session/GameNetworkLink.h"
#include "TtGameLib/NetSender.h"

// Translates a queue to its endpoint through a fixed table, then asks the link for that endpoint's
// sender on each call; no sender is kept between calls, so a network that opens or closes takes
// effect at once.
GameEndpoint GameEndpointOf(GameQueue queue)
{
    // Indexed by the numeric value of GameQueue, so the order must follow that enum: value 1 gives
    // GAME_CHAT. A missing last entry would still compile and yield the endpoint with value 0.
    static constexpr std::array<GameEndpoint, kGameQueueCount> kEndpoints = {
        GAME_MEMBER_UPDATE,
        GAME_CHAT,
        GAME_COMBAT_STATUS,
        GAME_DATA_DICTIONARY_SET,
        GAME_DATA_DICTIONARY_DELETE,
        GAME_DATA_DICTIONARY_ARRAY_ADD,
        GAME_DATA_DICTIONARY_ARRAY_DELETE,
        GAME_OBJECT_ADD,
        GAME_OBJECT_UPDATE,
        GAME_OBJECT_DELETE,
        GAME_DURODIVE_DOODLE,
        GAME_DURODIVE_PING,
        GAME_DURODIVE_UPDATE,
        GAME_RESOURCE_ADD,
        GAME_RESOURCE_UPDATE,
        GAME_RESOURCE_UPLOAD_PIECE,
        GAME_RESOURCE_DOWNLOAD_PIECE,
    };
    return kEndpoints[size_t(queue)];
}

bool GameLinkSenders::Has(GameQueue queue) const
{
    return m_link.GetGameSender(GameEndpointOf(queue)) != nullptr;
}

bool GameLinkSenders::Send(GameQueue queue, const NetMsg& message)
{
    NetSenderEvt* sender = m_link.GetGameSender(GameEndpointOf(queue));
    if (!sender)
        return false;
    sender->Send(message, kGameRequestTimeoutMs);
    // True says that a sender existed, not that the message arrived.
    return true;
}

bool GameLinkSenders::SendDelayed(GameQueue queue, const NetMsg& message)
{
    NetSenderEvt* sender = m_link.GetGameSender(GameEndpointOf(queue));
    if (!sender)
        return false;
    sender->SendDelayed(message);
    return true;
}
