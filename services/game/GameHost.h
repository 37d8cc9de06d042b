// GameHost: one hosted game. It publishes the game's six lists
// ("<game>.LIST.RESOURCES", ".DURODIVES", ".MEMBERS", ".DATA_DICTIONARY",
// ".CHAT", ".HANDOUTS") and the object lists of its durodives, filled from the
// GameStore, and answers every request queue "<game>.SERVICE.*" that clients
// send to.
//
// Every request needs a valid session token ("Not logged on" otherwise) of a
// member of the game (the players and the referee). Rights:
//   MEMBER.ACTIVATE, MEMBER.UPDATE: own row only (the referee also NPC rows);
//   DATA_DICTIONARY.*: the sender's own rows and those of the sender's
//     characters, the referee any row; rows of the game itself (owner
//     TTID_GAME) and of other members (players and NPCs) never a player's,
//     but for the one step of "initiative_marker" past the player on the
//     player's own combat turn (with the next "round_number" when the step
//     wraps the round);
//   COMBAT_STATUS: BEGIN and CONCLUDE the referee only, INITIATIVE as the
//     data dictionary;
//   CHAT: any member; "FROM_ID" is the token's player (a line without one
//     only from the referee or to the sender alone), announcements
//     (CONTENT_CODE 4) the referee only, but for "Start of Round %d" of the
//     player whose turn ends the round;
//   RESOURCE.ADD (and a "RESOURCE" nested in MEMBER.UPDATE): any member,
//     who becomes the source; an id another member shares is refused;
//     RESOURCE.UPDATE and UPLOAD_PIECE: the source only; DOWNLOAD_PIECE: any;
//     RESOURCE.DELETE {RESOURCE_ID}: the source or the referee, and it
//     removes the row and the pieces.
//   DURODIVE.ADD/UPDATE/DELETE, NETLIST.START_DYNAMIC/DELETE, HANDOUT.ADD/
//     UPDATE: the referee only ("GAME_MASTER" is never a right);
//   OBJECT.UPDATE/DELETE, CONDITION.ADD/DELETE: the referee or the object's
//     owner (its row's PLAYER_ID); an OBJECT.ADD of a player makes the
//     player the owner; a player's move of a token onto a hidden half cell
//     of the durodive's mask is refused, by an update or an add alike; an
//     object id names one object in the whole game (an add of an id held on
//     another durodive is refused);
//   DURODIVE.DOODLE and PING: any member; they are relayed on
//     "<game>.BROADCAST.DURODIVE.DOODLE" / ".PING" with PLAYER_ID the
//     token's player and the other fields as sent.
// A character is an owner id that is neither a member nor a player; the
// first to write its rows owns it, stored with the game.
// The queues whose services are not built yet answer CODE 0 and do nothing.
//
// A durodive's objects are published on "<game>.LIST.<durodive id>.OBJECTS"
// (key OBJECT_ID) once NETLIST.START_DYNAMIC names its table "tto_<id>",
// until NETLIST.DELETE names it; each row is the object as sent with a
// nested CONDITIONS, one nested {CONDITION_ID, ON_TOP_FLAG, GM_ONLY_FLAG,
// STACK_LEFT_FLAG, TIMED_FLAG, TIMER_MAX i32, TIMER_CURRENT i32} per
// condition, that only the condition requests change.
// A durodive's MASK_DATA holds 2 x MAP_SIZE_Y rows of (2 x MAP_SIZE_X + 7) / 8
// bytes (half cells, most significant bit first, 1 = revealed), at most 8192
// bytes; a mask of any other length is refused.
//
// A ".LIST.RESOURCES" row: RESOURCE_ID, FILE_SIZE i64, LABEL, SUBTYPE i32,
// TYPE i32, SOURCE_ID, CRC32_CHECKSUM i64, MODIFIED_TIME date-time, and
// DATA_INDEX, one "BLOCK" {BLOCK_IDX i32, CRC32_CHECKSUM i64} per piece held.
// Pieces lie beside the database, one file each.
//
// A data-dictionary KEY is the owner id (20 characters) + VARIABLE, and for
// an element that + "." + INDEX; array elements are numbered "%08d" from 0
// without gaps.
//
//   GameHost game(host, lobbyStore, gameStore, gameRecord);
//   game.Start();          // lists and listeners on the host's connection
//   game.SetActive(playerId, false);
//   game.Stop();           // before the connection goes
//
// Thread rules: Start and Stop on one thread at a time, never on a delivery
// thread of the game's own listeners. Requests run on their listeners'
// delivery threads and serialise on the game's lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TtGameLib/NetListSend.h"
#include "cms/ThreadAnnotations.h"
#include "services/ServiceHost.h"
#include "services/game/GameStore.h"
#include "services/lobby/LobbyStore.h"

class LobbyRequest;

class GameHost
{
  public:
    GameHost(ServiceHost& host, LobbyStore& lobby, GameStore& store, GameRecord game);
    ~GameHost();
    GameHost(const GameHost&) = delete;
    GameHost& operator=(const GameHost&) = delete;

    // Publishes the lists, the started object lists too (a first snapshot
    // each), and listens on the game's queues. Throws cms::CMSException when
    // the broker refuses a listener.
    void Start();
    // Stops the listeners, then the lists (which keep their rows).
    void Stop();

    // Sets the member row's ACTIVE when the player has one.
    void SetActive(const std::string& playerId, bool active);

    const std::string& GameId() const { return m_game.gameId; }

    // Handles message as a request to the game's queue (".SERVICE.CHAT" and
    // so on) answered through service, as its listener does; false for a
    // queue the game has not. The request's thread, as a listener's.
    bool Handle(const std::string& queue, ServiceReplier& service, const NetMsg& message);
    // The game's queues, in order ("" past the end).
    static size_t QueueCount();
    static const char* QueueName(size_t index);

  private:
    // Who sent a request.
    struct Caller
    {
        std::string playerId;
        bool referee = false;
    };
    using Handler = void (GameHost::*)(LobbyRequest&, const Caller&);
    struct Queue
    {
        const char* name;
        Handler handler;
    };
    // One published list and the table it is stored in.
    struct List
    {
        const char* name;  // ".LIST.MEMBERS"
        const char* keyField;
        std::optional<GameTable> table;  // none: not stored yet
        std::unique_ptr<NetListSend> sender;
    };
    // A change to one list: rows put and keys removed, published as one
    // batch and stored in one transaction.
    struct Change
    {
        std::vector<NetMsg> put;
        std::vector<std::string> removed;
    };

    static const std::vector<Queue>& Queues();
    // Admits the request's sender and runs handler (what throws is logged
    // and refused).
    void Dispatch(Handler handler, ServiceReplier& service, const NetMsg& message);
    // The token's player, who must be a member; refuses otherwise.
    bool Admit(LobbyRequest& r, Caller& caller);
    // The list of a table (every table has one).
    List& ListOf(GameTable table);
    // Publishes a change, then stores it (the caller holds m_lock); false
    // when the broker did not take the batch (see PublishThenStore).
    bool Apply(GameTable table, const Change& change) REQUIRES(m_lock);
    // The same for a request, which then fails (CODE != 0) instead of
    // replying success when the batch did not go out.
    void Apply(LobbyRequest& r, GameTable table, const Change& change) REQUIRES(m_lock);
    // The most bytes of rows and keys of one of the game's lists: its
    // snapshot is one message of at most kMaxOutgoingBytes, well inside the
    // broker's frame limit of 16 MiB. A durodive's object list, whose
    // snapshot goes out in several messages, holds up to kMaxObjectListBytes
    // (100,000 tokens and more).
    static constexpr uint64_t kMaxListBytes = kMaxOutgoingBytes - (512u << 10);
    static constexpr uint64_t kMaxObjectListBytes = 64u << 20;
    // Whether the list, once change is applied, still holds at most
    // kMaxListBytes (maxBytes); refuses otherwise. The cost is the change's,
    // whatever the list holds. The caller holds m_lock.
    bool Fits(LobbyRequest& r, GameTable table, const Change& change) REQUIRES(m_lock);
    bool FitsList(LobbyRequest& r, NetListSend& list, const Change& change, uint64_t maxBytes);
    // A copy of the row of key in the list; empty when there is none.
    NetMsg RowOf(GameTable table, const std::string& key, bool& found);
    // The member row of a first activation.
    NetMsg NewMemberRow(const std::string& playerId);
    // The owner id of a data-dictionary request ("PLAYER_ID", 20
    // characters); refuses otherwise.
    static bool Owner(LobbyRequest& r, std::string& owner);
    // Characters claimed by a request and not yet stored: id -> owner.
    using Claims = std::map<std::string, std::string>;
    // May caller write the data-dictionary rows of owner? Refuses when not.
    // A character nobody owns yet is claimed for the caller in claims. The
    // caller holds m_lock.
    bool MayWriteData(LobbyRequest& r, const Caller& caller, const std::string& owner,
                      Claims& claims) REQUIRES(m_lock);
    // Stores and keeps the claims (the caller holds m_lock).
    void Claim(const Claims& claims) REQUIRES(m_lock);
    // The stored owners of the game's characters (from the constructor).
    void LoadCharacterOwners() REQUIRES(m_lock);
    // A data-dictionary row.
    static NetMsg DataRow(const std::string& owner, const std::string& variable,
                          const std::string& index, const std::string& value, int32_t treatAs,
                          const std::string& source);
    // The keys of the elements of owner's variable, in index order.
    std::vector<std::string> ElementKeys(const std::string& base);

    // The value of owner's plain data-dictionary variable; none without one.
    std::optional<std::string> DataValue(const std::string& owner, const std::string& variable);
    // The combat as the game's values say: phase, marker, round and each
    // member's initiative key, keyed as the clients' players panels key them.
    struct Turn
    {
        int32_t phase = 0;
        double marker = 0;
        int32_t round = 1;
        std::vector<float> keys;
        std::map<std::string, float> keyOf;
    };
    Turn CurrentTurn();
    // Whether rounds run and the player's key is the marker's.
    static bool IsTurnOf(const Turn& turn, const std::string& playerId);
    // The game's values that a player's data-dictionary set names: the
    // marker and the round, and whether it names any other.
    struct TurnStep
    {
        std::optional<std::string> marker;
        std::optional<int32_t> round;
        bool others = false;
    };
    // A player's set of the game's values: only the one step of the marker
    // past the player on the player's own turn, with the next round's number
    // when the step wraps; refuses anything else. The caller holds m_lock.
    bool MayEndTurn(LobbyRequest& r, const Caller& caller, const TurnStep& step) REQUIRES(m_lock);
    // A player's announcement of the next round on the player's own turn,
    // when ending that turn wraps the round.
    bool MayAnnounceRound(const Caller& caller, const std::string& message) REQUIRES(m_lock);

    // A queue that is kept only because clients look for its consumer:
    // nothing is done, and the request is refused, never acknowledged.
    void NotOffered(LobbyRequest& r, const Caller& caller);
    void MemberActivate(LobbyRequest& r, const Caller& caller);
    void MemberUpdate(LobbyRequest& r, const Caller& caller);
    // The referee's non-player characters join the members.
    void MemberAddNpc(LobbyRequest& r, const Caller& caller);
    void DataSet(LobbyRequest& r, const Caller& caller);
    void DataDelete(LobbyRequest& r, const Caller& caller);
    void DataArrayAdd(LobbyRequest& r, const Caller& caller);
    void DataArrayDelete(LobbyRequest& r, const Caller& caller);
    void CombatStatus(LobbyRequest& r, const Caller& caller);
    void Chat(LobbyRequest& r, const Caller& caller);
    // Shared resources: announcements (also those nested as "RESOURCE" in
    // other requests), refreshes, and pieces checked by index, length and
    // CRC-32 before they are stored.
    void ResourceAdd(LobbyRequest& r, const Caller& caller);
    void ResourceUpdate(LobbyRequest& r, const Caller& caller);
    void Announce(LobbyRequest& r, const Caller& caller, bool refresh);
    void ResourceUploadPiece(LobbyRequest& r, const Caller& caller);
    void ResourceDownloadPiece(LobbyRequest& r, const Caller& caller);
    void ResourceDelete(LobbyRequest& r, const Caller& caller);
    // The row of the resource id; refuses (not found) when there is none.
    // The caller holds m_lock.
    bool ResourceRow(LobbyRequest& r, const std::string& id, NetMsg& row) REQUIRES(m_lock);
    // Drops a resource's row and its stored pieces. Under m_lock.
    void RemoveResource(LobbyRequest& r, const std::string& id) REQUIRES(m_lock);
    // Announces the description nested as "RESOURCE" unless its id is held;
    // true when there is none or it was taken (a refusal replies).
    bool NestedResource(LobbyRequest& r, const Caller& caller) REQUIRES(m_lock);
    // A resource row of the announcement; refuses (and replies) when a field
    // is not valid. The caller holds m_lock.
    bool DescriptionRow(LobbyRequest& r, const NetMsg& announcement, const Caller& caller,
                        NetMsg& row) REQUIRES(m_lock);

    // The durodives, their objects, handouts, doodles and pings. The
    // callers of the helpers hold m_lock unless said otherwise.
    bool RefereeOnly(LobbyRequest& r, const Caller& caller);
    // Whether the row's map size, if any, is 1 to 1000 cells a side and its
    // MASK_DATA, if any, has the length of its map size; refuses otherwise.
    static bool MaskFits(LobbyRequest& r, const NetMsg& row);
    // The object list of a durodive; null when it was not started.
    NetListSend* ObjectList(const std::string& durodiveId) REQUIRES(m_lock);
    // Makes, fills from the store and (while hosting) starts the list.
    void OpenObjectList(const std::string& durodiveId) REQUIRES(m_lock);
    // Publishes the list on the host's connection (logged when refused).
    void StartObjectList(const std::string& durodiveId, NetListSend& list) REQUIRES(m_lock);
    // Finds the object's row, in durodiveId's list or (empty) in every list;
    // listId is the list that holds it.
    bool FindObject(const std::string& durodiveId, const std::string& objectId, std::string& listId,
                    NetMsg& row) REQUIRES(m_lock);
    // The object of the request's OBJECT_ID (and DURODIVE_ID when present)
    // that the caller may change; refuses otherwise.
    bool ObjectToChange(LobbyRequest& r, const Caller& caller, std::string& listId, NetMsg& row)
        REQUIRES(m_lock);
    // Publishes and stores a change of one object list (PublishThenStore);
    // the request fails when the batch did not go out.
    void ApplyObjects(LobbyRequest& r, const std::string& listId, const Change& change)
        REQUIRES(m_lock);
    // Whether a player's update of the object row old to row moves or
    // resizes a token onto a hidden half cell of its durodive's mask.
    bool MovesIntoFog(const std::string& listId, const NetMsg& old, const NetMsg& row)
        REQUIRES(m_lock);
    // Relays a doodle or ping on "<game>" + topic (no lock held).
    void Relay(LobbyRequest& r, const Caller& caller, const char* topic) EXCLUDES(m_lock);

    void DurodIveAdd(LobbyRequest& r, const Caller& caller);
    void DurodIveUpdate(LobbyRequest& r, const Caller& caller);
    void DurodIveDelete(LobbyRequest& r, const Caller& caller);
    void NetListStartDynamic(LobbyRequest& r, const Caller& caller);
    void NetListDelete(LobbyRequest& r, const Caller& caller);
    void HandoutAdd(LobbyRequest& r, const Caller& caller);
    void HandoutUpdate(LobbyRequest& r, const Caller& caller);
    void DurodIveDoodle(LobbyRequest& r, const Caller& caller);
    void DurodIvePing(LobbyRequest& r, const Caller& caller);
    void ObjectAdd(LobbyRequest& r, const Caller& caller);
    void ObjectUpdate(LobbyRequest& r, const Caller& caller);
    void ObjectDelete(LobbyRequest& r, const Caller& caller);
    void ConditionAdd(LobbyRequest& r, const Caller& caller);
    void ConditionDelete(LobbyRequest& r, const Caller& caller);

    ServiceHost& m_host;
    LobbyStore& m_lobby;
    GameStore& m_store;
    GameRecord m_game;
    cms::Mutex m_lock;  // serialises the requests' changes
    std::vector<List> m_lists;
    // The started object lists by durodive id.
    std::map<std::string, std::unique_ptr<NetListSend>> m_objectLists GUARDED_BY(m_lock);
    bool m_hosting GUARDED_BY(m_lock) = false;
    std::map<std::string, std::string> m_characterOwners GUARDED_BY(m_lock);
    std::vector<std::unique_ptr<ServiceListener>> m_listeners;
};
