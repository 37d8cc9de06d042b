// GameSenders: the game service queues that the game session's parts send on,
// seen through one small interface so that each part can be driven without a
// broker. GameSenderTable is the running game's: one sender of the game's
// endpoint manager per queue, none owned; a queue without one (no game) sends
// nothing. GUI thread.
#pragma once

#include <array>
#include <cstddef>

#include "TtGameLib/NetMsg.h"

class NetSenderEvt;

// The queues, each prefixed with the game id.
enum class GameQueue : int
{
    MemberUpdate,         // ".SERVICE.MEMBER.UPDATE"
    Chat,                 // ".SERVICE.CHAT"
    CombatStatus,         // ".SERVICE.COMBAT_STATUS"
    DataDictSet,          // ".SERVICE.DATA_DICTIONARY.SET"
    DataDictDelete,       // ".SERVICE.DATA_DICTIONARY.DELETE"
    DataDictArrayAdd,     // ".SERVICE.DATA_DICTIONARY.ARRAY_ADD"
    DataDictArrayDelete,  // ".SERVICE.DATA_DICTIONARY.ARRAY_DELETE"
    ObjectAdd,            // ".SERVICE.OBJECT.ADD"
    ObjectUpdate,         // ".SERVICE.OBJECT.UPDATE"
    ObjectDelete,         // ".SERVICE.OBJECT.DELETE"
    Doodle,               // ".SERVICE.DURODIVE.DOODLE"
    Ping,                 // ".SERVICE.DURODIVE.PING"
    DurodIveUpdate,       // ".SERVICE.DURODIVE.UPDATE"
    DurodIveAdd,          // ".SERVICE.DURODIVE.ADD"
    DurodIveDelete,       // ".SERVICE.DURODIVE.DELETE"
    NetListStartDynamic,  // ".SERVICE.NETLIST.START_DYNAMIC"
    NetListDelete,        // ".SERVICE.NETLIST.DELETE"
};
constexpr size_t kGameQueueCount = size_t(GameQueue::NetListDelete) + 1;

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
    // with nothing queued, without the queue.
    virtual bool SendDelayed(GameQueue queue, const NetMsg& message) = 0;
};

class GameSenderTable : public GameSenders
{
  public:
    // The queue's sender; null takes it away.
    void Set(GameQueue queue, NetSenderEvt* sender) { m_senders[size_t(queue)] = sender; }
    NetSenderEvt* Get(GameQueue queue) const { return m_senders[size_t(queue)]; }
    // Every queue loses its sender (leaving the game).
    void Clear() { m_senders.fill(nullptr); }

    bool Has(GameQueue queue) const override { return Get(queue) != nullptr; }
    bool Send(GameQueue queue, const NetMsg& message) override;
    bool SendDelayed(GameQueue queue, const NetMsg& message) override;

  private:
    std::array<NetSenderEvt*, kGameQueueCount> m_senders{};
};
