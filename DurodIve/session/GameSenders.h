// GameSenders: the game service queues that the game session's parts send on,
// seen through one small interface so that each part can be driven without a
// broker. GameSenderTable is the running game's: one sender of the game's
// endpoint manager per queue, none owned; a queue without one (no game) sends
// nothing. GUI thread.
#pragma once

#include <array>
#include <cstddef>

#include "DurodIve/session/GameNetwork.h"
#include "TtGameLib/NetMsg.h"

class GameNetworkLink;
class NetSender;
class NetSenderEvt;

// The queues, each prefixed with the game id unless named as it stands.
enum class GameQueue : int
{
    MemberUpdate,           // ".SERVICE.MEMBER.UPDATE"
    Chat,                   // ".SERVICE.CHAT"
    CombatStatus,           // ".SERVICE.COMBAT_STATUS"
    DataDictSet,            // ".SERVICE.DATA_DICTIONARY.SET"
    DataDictDelete,         // ".SERVICE.DATA_DICTIONARY.DELETE"
    DataDictArrayAdd,       // ".SERVICE.DATA_DICTIONARY.ARRAY_ADD"
    DataDictArrayDelete,    // ".SERVICE.DATA_DICTIONARY.ARRAY_DELETE"
    ObjectAdd,              // ".SERVICE.OBJECT.ADD"
    ObjectUpdate,           // ".SERVICE.OBJECT.UPDATE"
    ObjectDelete,           // ".SERVICE.OBJECT.DELETE"
    Doodle,                 // ".SERVICE.DURODIVE.DOODLE"
    Ping,                   // ".SERVICE.DURODIVE.PING"
    DurodIveUpdate,         // ".SERVICE.DURODIVE.UPDATE"
    MemberActivate,         // ".SERVICE.MEMBER.ACTIVATE"
    PlayerPing,             // "LOBBY.SERVICE.PLAYER.PING", as it stands
    PlayerLogoff,           // "LOBBY.SERVICE.PLAYER.LOGOFF", as it stands; a plain sender
    ResourceAdd,            // ".SERVICE.RESOURCE.ADD"
    ResourceUpdate,         // ".SERVICE.RESOURCE.UPDATE"
    ResourceUploadPiece,    // ".SERVICE.RESOURCE.UPLOAD_PIECE"
    ResourceDownloadPiece,  // ".SERVICE.RESOURCE.DOWNLOAD_PIECE"
    DurodIveAdd,            // ".SERVICE.DURODIVE.ADD"
    DurodIveDelete,         // ".SERVICE.DURODIVE.DELETE"
    NetListStartDynamic,    // ".SERVICE.NETLIST.START_DYNAMIC"
    NetListDelete,          // ".SERVICE.NETLIST.DELETE"
    HandoutAdd,             // ".SERVICE.HANDOUT.ADD"
    HandoutUpdate,          // ".SERVICE.HANDOUT.UPDATE"
    MemberAddNpc,           // ".SERVICE.MEMBER.ADD_NPC"
    GameUpdate,             // "LOBBY.SERVICE.GAME.UPDATE", as it stands; a plain sender
};
constexpr size_t kGameQueueCount = size_t(GameQueue::GameUpdate) + 1;

// The game endpoint that serves the queue.
GameEndpoint GameEndpointOf(GameQueue queue);

// Every request waits this long for its reply.
constexpr int kGameRequestTimeoutMs = 7000;

class GameSenders
{
  public:
    virtual ~GameSenders() = default;
    // Whether the game has the queue.
    virtual bool Has(GameQueue queue) const = 0;
    // Sends at once with the request time-out; false, with nothing sent,
    // without the queue.
    virtual bool Send(GameQueue queue, const NetMsg& message) = 0;
    // Sends through the application object's queued path (3500 ms); false,
    // with nothing queued, without the queue or on a plain sender's queue.
    virtual bool SendDelayed(GameQueue queue, const NetMsg& message) = 0;
};

class GameSenderTable : public GameSenders
{
  public:
    // The queue's sender; null takes it away. SetPlain gives the queue a
    // sender whose replies nobody handles (no queued sends).
    void Set(GameQueue queue, NetSenderEvt* sender);
    void SetPlain(GameQueue queue, NetSender* sender);
    NetSenderEvt* Get(GameQueue queue) const { return m_senders[size_t(queue)]; }
    // Every queue takes its sender from the open game network (null for an
    // endpoint it does not hold).
    void Fill(const GameNetworkLink& link);
    // Every queue loses its sender (leaving the game).
    void Clear();

    bool Has(GameQueue queue) const override { return m_plain[size_t(queue)] != nullptr; }
    bool Send(GameQueue queue, const NetMsg& message) override;
    bool SendDelayed(GameQueue queue, const NetMsg& message) override;

  private:
    std::array<NetSenderEvt*, kGameQueueCount> m_senders{};
    // Every queue's sender, with or without reply events.
    std::array<NetSender*, kGameQueueCount> m_plain{};
};
