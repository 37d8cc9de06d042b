// GameSenderTable: the running game's senders by queue.
#include "DurodIve/session/GameSenders.h"

#include "DurodIve/session/GameNetworkLink.h"
#include "TtGameLib/NetSender.h"

// Translates between two enums with different orders: Chat is 1 as a GameQueue but 25 as a
// GameEndpoint, so casting one to the other would pick a wrong destination.
GameEndpoint GameEndpointOf(GameQueue queue)
{
    // Rows follow GameQueue. A queue added without a row still compiles, and the last entry then
    // becomes 0, which is GAME_DURODIVE_ADD.
    static constexpr GameEndpoint kEndpoints[kGameQueueCount] = {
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
        GAME_MEMBER_ACTIVATE,
        GAME_PLAYER_PING,
        GAME_PLAYER_LOGOFF,
        GAME_RESOURCE_ADD,
        GAME_RESOURCE_UPDATE,
        GAME_RESOURCE_UPLOAD_PIECE,
        GAME_RESOURCE_DOWNLOAD_PIECE,
        GAME_DURODIVE_ADD,
        GAME_DURODIVE_DELETE,
        GAME_NETLIST_START_DYNAMIC,
        GAME_NETLIST_DELETE,
        GAME_HANDOUT_ADD,
        GAME_HANDOUT_UPDATE,
        GAME_MEMBER_ADD_NPC,
        GAME_GAME_UPDATE,
    };
    return kEndpoints[size_t(queue)];
}

// Both arrays are written so that Has and Send, which read m_plain, and SendDelayed, which reads
// m_senders, agree on the queue.
void GameSenderTable::Set(GameQueue queue, NetSenderEvt* sender)
{
    m_senders[size_t(queue)] = sender;
    m_plain[size_t(queue)] = sender;
}

void GameSenderTable::SetPlain(GameQueue queue, NetSender* sender)
{
    // Cleared so that an earlier sender with events is not left behind for SendDelayed to use.
    m_senders[size_t(queue)] = nullptr;
    m_plain[size_t(queue)] = sender;
}

// Copies the pointers as they are now and does not follow the link afterwards. Call it once the
// network is open, and call Clear when the network closes, because the endpoints go with it.
void GameSenderTable::Fill(const GameNetworkLink& link)
{
    for (size_t q = 0; q < kGameQueueCount; ++q) {
        const GameEndpoint endpoint = GameEndpointOf(GameQueue(q));
        // The kind decides which getter to ask, since the link returns null for an endpoint of
        // another kind. GameUpdate and PlayerLogoff are the plain ones among the queues.
        if (GameEndpoints()[endpoint].kind == GameEndpointKind::Plain)
            SetPlain(GameQueue(q), link.GetGamePlainSender(endpoint));
        else
            Set(GameQueue(q), link.GetGameSender(endpoint));
    }
}

void GameSenderTable::Clear()
{
    m_senders.fill(nullptr);
    m_plain.fill(nullptr);
}

bool GameSenderTable::Send(GameQueue queue, const NetMsg& message)
{
    // m_plain holds senders of both kinds, so one lookup serves every queue.
    NetSender* sender = m_plain[size_t(queue)];
    if (!sender)
        return false;
    // The true that follows means the message was handed to the sender, not that a reply came.
    sender->Send(message, kGameRequestTimeoutMs);
    return true;
}

bool GameSenderTable::SendDelayed(GameQueue queue, const NetMsg& message)
{
    // Get reads m_senders, which is null for a plain queue, so this returns false there even
    // though Has returns true.
    NetSenderEvt* sender = Get(queue);
    if (!sender)
        return false;
    sender->SendDelayed(message);
    return true;
}
