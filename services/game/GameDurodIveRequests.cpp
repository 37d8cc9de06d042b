// The durodives of a hosted game: their rows with the fog mask, the start
// and end of their object lists, the handouts, and the relays of doodles and
// pings. Only the referee changes durodives, lists and handouts.
#include <cms/cms.h>

#include <cstdio>
#include <string>

#include "TtGameLib/NetSessionToken.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"
#include "services/ServiceListSend.h"
#include "services/ServiceLog.h"
#include "services/game/GameHost.h"
#include "services/game/GameRows.h"
#include "services/lobby/LobbyRequest.h"

namespace {

// The most bytes of a fog mask.
constexpr size_t kMaxMaskBytes = 8192;
// A map side (in cells) when the row has none, and the most cells a side.
constexpr int64_t kDefaultMapSize = 50;
// A durodive may have sides this long without a mask, but a mask limits it further: a square map
// of 128 cells needs 256 rows of 32 bytes, exactly the 8192 allowed.
constexpr int64_t kMaxMapSide = 1000;
// The most bytes of a doodle or ping passed on to the game.
constexpr size_t kMaxRelayBytes = 256u << 10;
// How long a doodle or ping waits on the broker for its readers.
constexpr long long kRelayTtlMs = 10000;
constexpr size_t kLabelBytes = 1024;
// The prefix of an object list's table name.
const std::string kTablePrefix = "tto_";

// Request fields that never go into a row: the requester's token, a claim
// that is never a right, and a resource description (kept in its own list).
const std::set<std::string> kNotInRows = {NET_SESSION_TOKEN_FIELD, "GAME_MASTER", "RESOURCE"};

// Only the part after the game id; callers put the id in front. DurodIveAdd reports this name to
// the client and StartObjectList publishes under it, so both have to build it here to agree.
std::string ObjectListName(const std::string& durodiveId)
{
    return ".LIST." + durodiveId + ".OBJECTS";
}

// Three digits are the least width, not a limit: index 7 gives POINT_X007 and index 1000 gives
// POINT_X1000. The buffer holds even the longest 64-bit number.
std::string PointField(char axis, int64_t index)
{
    char name[32];
    std::snprintf(name, sizeof name, "POINT_%c%03lld", axis, static_cast<long long>(index));
    return name;
}

}  // namespace

// On false the refusal has already been sent, so the caller just returns. Handlers chain this with
// their field checks by ||, which stops at the first failure and so leaves the later checks unrun.
bool GameHost::RefereeOnly(LobbyRequest& r, const Caller& caller)
{
    if (caller.referee)
        return true;
    r.Refuse(kLobbyNotAllowed, "Only the referee may do this.");
    return false;
}

// Needs the row as it will be stored, not just the changed fields: a new map size has to be
// checked against a mask the row already holds.
bool GameHost::MaskFits(LobbyRequest& r, const NetMsg& row)
{
    for (const char* side : {"MAP_SIZE_X", "MAP_SIZE_Y"}) {
        if (!row.hasField(side))
            continue;
        const std::optional<int64_t> cells = RowInteger(row, side);
        if (!cells || *cells < 1 || *cells > kMaxMapSide) {
            r.Refuse(kLobbyBadRequest,
                     "A durodive has 1 to " + std::to_string(kMaxMapSide) + " cells a side.");
            return false;
        }
    }
    const NetMsgField* mask = row.findField("MASK_DATA");
    if (!mask)
        return true;
    // There are two mask bits per cell along each side, and a mask row is padded to whole bytes.
    // The default map of 50 by 50 cells has 100 rows of 100 bits, so 13 bytes a row and 1300 in
    // all.
    const int64_t columns = 2 * RowInteger(row, "MAP_SIZE_X").value_or(kDefaultMapSize);
    const int64_t rows = 2 * RowInteger(row, "MAP_SIZE_Y").value_or(kDefaultMapSize);
    if (mask->getType() != NETMSG_OPAQUE || mask->blobLength() > kMaxMaskBytes || columns < 0 ||
        rows < 0 || int64_t(mask->blobLength()) != rows * ((columns + 7) / 8)) {
        r.Refuse(kLobbyBadRequest,
                 "The fog mask does not fit the map: it needs one bit per half cell, at most " +
                     std::to_string(kMaxMaskBytes) + " bytes.");
        return false;
    }
    return true;
}

void GameHost::DurodIveAdd(LobbyRequest& r, const Caller& caller)
{
    std::string id, label;
    if (!RefereeOnly(r, caller) || !r.Id("DURODIVE_ID", "The durodive id", id) ||
        !r.Text("LABEL", kLabelBytes, "The durodive's name", label))
        return;
    NetMsg row = WithoutFields(r.Message(), kNotInRows);
    // Players see a durodive only when its row says it is active.
    if (!row.hasField("ACTIVE"))
        row.addBool("ACTIVE", false);
    // This looks at nothing but the request's own row, so it can run before the lock is taken.
    if (!MaskFits(r, row))
        return;
    cms::MutexLock lock(m_lock);
    const Change change{{row}, {}};
    // Room for the row is checked before NestedResource runs, so a durodive that does not fit goes
    // no further, and a failing NestedResource keeps the row from being written.
    if (!Fits(r, GameTable::Durodives, change) || !NestedResource(r, caller))
        return;
    Apply(r, GameTable::Durodives, change);
    NetMsg reply;
    // NetListStartDynamic and NetListDelete take this prefix off again to find the durodive: id
    // "7" goes out as "tto_7" and comes back as "7".
    reply.addString("TABLE_NAME", kTablePrefix + id);
    reply.addString("GAME_ID", m_game.gameId);
    reply.addString("LIST_SUBJECT", m_game.gameId + ObjectListName(id));
    r.Ok(&reply);
}

void GameHost::DurodIveUpdate(LobbyRequest& r, const Caller& caller)
{
    std::string id, label;
    if (!RefereeOnly(r, caller) || !r.Id("DURODIVE_ID", "The durodive id", id) ||
        !r.Text("LABEL", kLabelBytes, "The durodive's name", label))
        return;
    // Held from reading the old row until the merged one is applied. Otherwise two updates could
    // start from the same old row and the second would undo the first.
    cms::MutexLock lock(m_lock);
    bool found = false;
    const NetMsg old = RowOf(GameTable::Durodives, id, found);
    if (!found) {
        r.Refuse(kLobbyNotFound, "There is no such durodive.");
        return;
    }
    // The checks below run on the merged row, so fields the request left out are checked together
    // with the new ones.
    const NetMsg row = MergedRow(old, r.Message(), kNotInRows);
    const Change change{{row}, {}};
    if (!MaskFits(r, row) || !Fits(r, GameTable::Durodives, change))
        return;
    Apply(r, GameTable::Durodives, change);
    r.Ok();
}

void GameHost::DurodIveDelete(LobbyRequest& r, const Caller& caller)
{
    std::string id;
    std::optional<std::string> resourceId;
    if (!RefereeOnly(r, caller) || !r.Id("DURODIVE_ID", "The durodive id", id) ||
        !r.OptionalText("RESOURCE_ID", 20, "The resource id", resourceId))
        return;
    cms::MutexLock lock(m_lock);
    bool found = false;
    RowOf(GameTable::Durodives, id, found);
    if (!found) {
        r.Refuse(kLobbyNotFound, "There is no such durodive.");
        return;
    }
    // Only the row goes here. An open object list stays in m_objectLists until NetListDelete is
    // asked to close it, which works without the durodive's row.
    Apply(r, GameTable::Durodives, {{}, {id}});
    // A resource that is no longer held is passed over, so a stale id does not turn the deletion
    // into a failure.
    if (resourceId) {
        bool held = false;
        RowOf(GameTable::Resources, *resourceId, held);
        if (held)
            RemoveResource(r, *resourceId);
    }
    r.Ok();
}

void GameHost::NetListStartDynamic(LobbyRequest& r, const Caller& caller)
{
    std::string table;
    if (!RefereeOnly(r, caller) || !r.Text("TABLE_NAME", 64, "The table name", table, true))
        return;
    // A name without the prefix becomes an empty id and is left to the lookup below.
    const std::string id = table.compare(0, kTablePrefix.size(), kTablePrefix) == 0
                               ? table.substr(kTablePrefix.size())
                               : std::string();
    cms::MutexLock lock(m_lock);
    bool found = false;
    RowOf(GameTable::Durodives, id, found);
    if (!found) {
        r.Refuse(kLobbyNotFound, "There is no durodive of this table.");
        return;
    }
    // Starting a list that is already open changes nothing and still answers Ok. For a new one the
    // store is told first, because OpenObjectList reads its rows from there and the constructor
    // reopens the lists the store names.
    if (!ObjectList(id)) {
        m_store.AddObjectList(m_game.gameId, id);
        OpenObjectList(id);
    }
    r.Ok();
}

void GameHost::NetListDelete(LobbyRequest& r, const Caller& caller)
{
    std::string table;
    if (!RefereeOnly(r, caller) || !r.Text("LIST_NAME", 64, "The list name", table, true))
        return;
    const std::string id = table.compare(0, kTablePrefix.size(), kTablePrefix) == 0
                               ? table.substr(kTablePrefix.size())
                               : std::string();
    cms::MutexLock lock(m_lock);
    auto it = m_objectLists.find(id);
    if (it == m_objectLists.end()) {
        r.Refuse(kLobbyNotFound, "There is no such list.");
        return;
    }
    // Stopped while it still exists: erasing the entry destroys the sender, and with it any
    // pointer that ObjectList handed out.
    it->second->Stop();
    m_objectLists.erase(it);
    m_store.RemoveObjectList(m_game.gameId, id);
    r.Ok();
}

// Returns null when the list is not open. The map keeps ownership, so the pointer holds only until
// the entry is erased; keep m_lock while using it.
NetListSend* GameHost::ObjectList(const std::string& durodiveId)
{
    auto it = m_objectLists.find(durodiveId);
    return it == m_objectLists.end() ? nullptr : it->second.get();
}

// Serves both the constructor, which runs before the game is hosted, and NetListStartDynamic. The
// rows go in as one batch before the list starts, so its first snapshot is complete.
void GameHost::OpenObjectList(const std::string& durodiveId)
{
    auto list = std::make_unique<ServiceListSend>("OBJECT_ID");
    list->BeginBatch();
    for (const NetMsg& row : m_store.ObjectRows(m_game.gameId, durodiveId))
        list->AddItem(row);
    list->CommitBatch();
    // Before hosting the list is only filled, and GameHost::Start publishes it later with the
    // others. Once the game is hosted nothing else would start it, so it has to happen here.
    if (m_hosting)
        StartObjectList(durodiveId, *list);
    m_objectLists.emplace(durodiveId, std::move(list));
}

void GameHost::StartObjectList(const std::string& durodiveId, NetListSend& list)
{
    const std::string name = m_host.Name(m_game.gameId + ObjectListName(durodiveId));
    bool started = false;
    // Failure can come back as false or as an exception, and both end in the same log line. The
    // list stays in m_objectLists either way, so the caller carries on with a list that is held
    // but not published.
    try {
        started = list.Start(m_host.ListSession(), name);
    } catch (const cms::CMSException&) {
    }
    if (!started)
        TT_LOG(wxLOG_Error, SV_LOG_LIST_FAILED, "Cannot publish the list %s", ttFromUtf8(name));
}

void GameHost::HandoutAdd(LobbyRequest& r, const Caller& caller)
{
    std::string id, name;
    if (!RefereeOnly(r, caller) || !r.Id("HANDOUT_ID", "The handout id", id) ||
        !r.Text("NAME", kLabelBytes, "The handout's name", name))
        return;
    NetMsg row = WithoutFields(r.Message(), kNotInRows);
    // The handout pages are titled by LABEL.
    if (!row.hasField("LABEL"))
        row.addString("LABEL", name);
    // As with a durodive, a row that says nothing about it is stored as not active.
    if (!row.hasField("ACTIVE"))
        row.addBool("ACTIVE", false);
    cms::MutexLock lock(m_lock);
    const Change change{{row}, {}};
    if (!Fits(r, GameTable::Handouts, change))
        return;
    Apply(r, GameTable::Handouts, change);
    r.Ok();
}

void GameHost::HandoutUpdate(LobbyRequest& r, const Caller& caller)
{
    std::string id, label;
    if (!RefereeOnly(r, caller) || !r.Id("HANDOUT_ID", "The handout id", id) ||
        !r.Text("LABEL", kLabelBytes, "The handout's name", label))
        return;
    // With "LABEL" alone, say "Map", the row's "NAME" becomes "Map" too; a request that sends both
    // keeps its own "NAME".
    NetMsg changes = WithoutFields(r.Message(), kNotInRows);
    // A rename names the handout both ways.
    if (r.Has("LABEL") && !changes.hasField("NAME"))
        changes.addString("NAME", label);
    cms::MutexLock lock(m_lock);
    bool found = false;
    const NetMsg old = RowOf(GameTable::Handouts, id, found);
    if (!found) {
        r.Refuse(kLobbyNotFound, "There is no such handout.");
        return;
    }
    // Nothing more is left out in the merge, because changes has already lost the fields in
    // kNotInRows.
    const Change change{{MergedRow(old, changes, {})}, {}};
    if (!Fits(r, GameTable::Handouts, change))
        return;
    Apply(r, GameTable::Handouts, change);
    r.Ok();
}

void GameHost::DurodIveDoodle(LobbyRequest& r, const Caller& caller)
{
    Relay(r, caller, ".BROADCAST.DURODIVE.DOODLE");
}

void GameHost::DurodIvePing(LobbyRequest& r, const Caller& caller)
{
    Relay(r, caller, ".BROADCAST.DURODIVE.PING");
}

// Passes marks on to a topic of the game without touching a list or the store, so it needs no
// m_lock. Any admitted member may send them; there is no referee check.
void GameHost::Relay(LobbyRequest& r, const Caller& caller, const char* topic)
{
    const NetMsg& in = r.Message();
    // COUNT points, each as POINT_X%03d and POINT_Y%03d, and no others.
    const std::optional<int64_t> count = RowInteger(in, "COUNT");
    int64_t points = 0;
    for (uint32_t i = 0; i < in.getFieldCount(); ++i) {
        const NetMsgField& f = in.fieldAt(i);
        if (f.hasName() && std::string(f.getName()).compare(0, 6, "POINT_") == 0)
            ++points;
    }
    // Count and names together rule out strays and duplicates. COUNT 2 needs exactly four POINT_
    // fields, and the loop then wants X000, Y000, X001 and Y001 among them, which leaves no place
    // for another.
    bool whole = count && *count >= 0 && points == 2 * *count;
    for (int64_t i = 0; whole && i < *count; ++i)
        whole = in.hasField(PointField('X', i).c_str()) && in.hasField(PointField('Y', i).c_str());
    if (!whole) {
        r.Refuse(kLobbyBadRequest, "The points do not match their count.");
        return;
    }
    // The sender is the token's player; the other fields go out as sent.
    NetMsg out;
    if (!in.hasField("PLAYER_ID"))
        out.addString("PLAYER_ID", caller.playerId);
    // A "PLAYER_ID" in the request is replaced where it stands, whatever it held, so the order of
    // the fields is kept. The session token is dropped, as it would otherwise reach all readers of
    // the topic.
    for (uint32_t i = 0; i < in.getFieldCount(); ++i) {
        const NetMsgField& f = in.fieldAt(i);
        if (!f.hasName()) {
            out.addField(f);
            continue;
        }
        const std::string name = f.getName();
        if (name == "PLAYER_ID")
            out.addString("PLAYER_ID", caller.playerId);
        else if (name != NET_SESSION_TOKEN_FIELD)
            out.addField(f);
    }

    // Checked before the buffer is allocated, so the limit also bounds the memory taken for a
    // relay.
    if (out.length() > kMaxRelayBytes) {
        r.Refuse(kLobbyTooLarge, "The marks are too large to pass on: at most " +
                                     std::to_string(kMaxRelayBytes >> 10) + " KiB.");
        return;
    }
    std::vector<unsigned char> body(out.length(), 0);
    if (out.writeMsg(body.data(), static_cast<uint32_t>(body.size())) != NETMSG_OK) {
        r.Refuse(kLobbyBadRequest, "The marks are too large to pass on.");
        return;
    }
    // On a shared session: a relay costs no thread of its own.
    try {
        cms::Session& session = m_host.PooledSession();
        std::unique_ptr<cms::Topic> destination =
            session.createTopic(m_host.Name(m_game.gameId + topic));
        // The producer is made from the topic's raw pointer. Declared in this order, the producer
        // is destroyed before the topic.
        std::unique_ptr<cms::MessageProducer> producer = session.createProducer(destination.get());
        std::unique_ptr<cms::BytesMessage> message =
            session.createBytesMessage(body.data(), body.size());
        // After the delivery mode come the priority, 4 being the CMS default, and the time to live
        // in milliseconds.
        producer->send(message.get(), cms::DeliveryMode::NON_PERSISTENT, 4, kRelayTtlMs);
        producer->close();
    } catch (const cms::CMSException& ex) {
        TT_LOG(wxLOG_Error, SV_LOG_GAME_FAILED, "Cannot pass on to %s: %s",
               ttFromUtf8(m_game.gameId + topic), ttFromUtf8(ex.getMessage()));
        r.Refuse(kLobbyServiceFailed, "The game could not pass this on just now.");
        return;
    }
    r.Ok();
}
