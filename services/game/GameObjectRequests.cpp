// The objects on a hosted game's durodives and their conditions. An object
// is changed by the referee or by its owner (the row's PLAYER_ID); a
// player's object is owned by the player. The conditions live in the row's
// nested CONDITIONS, which only the condition requests change.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "TtGameLib/BitGrid.h"
#include "TtGameLib/NetSessionToken.h"
#include "services/game/GameHost.h"
#include "services/game/GameRows.h"
#include "services/lobby/LobbyRequest.h"

namespace {

constexpr int64_t kDefaultSize = 50;  // map cells and cell pixels, as the clients
constexpr int64_t kToken = 1;         // the TYPE of tokens
constexpr size_t kReplacesBytes = 4096;

// Fields an object request never puts into its row.
const std::set<std::string> kNotObjectFields = {NET_SESSION_TOKEN_FIELD, "CONDITIONS"};

// The row's conditions, each a nested message.
std::vector<NetMsg> ConditionsOf(const NetMsg& row)
{
    std::vector<NetMsg> conditions;
    const NetMsg* nested = nullptr;
    if (row.getMsg("CONDITIONS", nested) != NETMSG_OK || !nested)
        return conditions;
    for (uint32_t i = 0; i < nested->getFieldCount(); ++i)
        if (const NetMsg* condition = nested->fieldAt(i).msgValue())
            conditions.push_back(*condition);
    return conditions;
}

// row with its CONDITIONS replaced, at the end of the row.
NetMsg WithConditions(const NetMsg& row, const std::vector<NetMsg>& conditions)
{
    NetMsg out = WithoutFields(row, {"CONDITIONS"});
    NetMsg nested;
    for (size_t i = 0; i < conditions.size(); ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "CONDITION%03zu", i);
        nested.addMsg(name, conditions[i]);
    }
    out.addMsg("CONDITIONS", nested);
    return out;
}

// The ids of a REPLACES_LIST: separated by ",", blanks or "|".
std::set<std::string> ReplacedIds(const std::string& text)
{
    std::set<std::string> ids;
    std::string id;
    for (const char c : text + ",") {
        if (c == ',' || c == '|' || c == ' ' || c == '\t') {
            if (!id.empty())
                ids.insert(id);
            id.clear();
        } else {
            id += c;
        }
    }
    return ids;
}

// Whether any half cell under the footprint of a token at (x, y) of that
// size is hidden, in the half-cell mask of the durodive row: the cells from
// the one under the point, max(size, cell) / cell of them each way, clipped
// to the map, the way the clients find a footprint. A point off the map is
// hidden. A row without a mask of its map's size hides nothing.
bool FootprintHidden(const NetMsg& durodive, int64_t x, int64_t y, int64_t width, int64_t height)
{
    bool hasMask = false;
    (void)durodive.getBool("HAS_MASK", hasMask);
    const NetMsgField* mask = durodive.findField("MASK_DATA");
    if (!hasMask || !mask || mask->getType() != NETMSG_OPAQUE)
        return false;
    const int64_t mapX = RowInteger(durodive, "MAP_SIZE_X").value_or(kDefaultSize);
    const int64_t mapY = RowInteger(durodive, "MAP_SIZE_Y").value_or(kDefaultSize);
    const int64_t cellX = RowInteger(durodive, "GRID_SIZE_X").value_or(kDefaultSize);
    const int64_t cellY = RowInteger(durodive, "GRID_SIZE_Y").value_or(kDefaultSize);
    // Stored masks fit their map (at most 8192 bytes) and maps have at most
    // 1000 cells a side, so the grid is small; a row from before those
    // bounds builds none.
    if (mapX < 1 || mapY < 1 || mapX > 1000 || mapY > 1000)
        return false;
    BitGrid grid(int32_t(2 * mapX), int32_t(2 * mapY), false);
    if (!grid.Unpack(mask->blobData(), mask->blobLength()))
        return false;
    if (cellX < 1 || cellY < 1 || x < 0 || y < 0)
        return true;
    const int64_t c0 = x / cellX;
    const int64_t r0 = y / cellY;
    const int64_t c1 = std::min(c0 + std::max(width, cellX) / cellX, mapX);
    const int64_t r1 = std::min(r0 + std::max(height, cellY) / cellY, mapY);
    if (c0 >= c1 || r0 >= r1)
        return true;
    for (int64_t r = 2 * r0; r < 2 * r1; ++r)
        for (int64_t c = 2 * c0; c < 2 * c1; ++c)
            if (!grid.Get(int32_t(c), int32_t(r)))
                return true;
    return false;
}

}  // namespace

bool GameHost::FindObject(const std::string& durodiveId, const std::string& objectId,
                          std::string& listId, NetMsg& row)
{
    for (auto& [id, list] : m_objectLists) {
        if (!durodiveId.empty() && id != durodiveId)
            continue;
        std::lock_guard<NetList> held(*list);
        auto it = list->find(objectId);
        if (it != list->end()) {
            listId = id;
            row = it->second;
            return true;
        }
    }
    return false;
}

bool GameHost::ObjectToChange(LobbyRequest& r, const Caller& caller, std::string& listId,
                              NetMsg& row)
{
    std::string objectId, durodiveId;
    if (!r.Id("OBJECT_ID", "The object id", objectId) ||
        !r.Text("DURODIVE_ID", 20, "The durodive id", durodiveId))
        return false;
    if (!FindObject(durodiveId, objectId, listId, row)) {
        r.Refuse(kLobbyNotFound, "There is no such object.");
        return false;
    }
    if (!caller.referee && RowText(row, "PLAYER_ID") != caller.playerId) {
        r.Refuse(kLobbyNotAllowed, "Only the referee and its owner may change this object.");
        return false;
    }
    return true;
}

void GameHost::ApplyObjects(LobbyRequest& r, const std::string& listId, const Change& change)
{
    const bool published = PublishThenStore(*ObjectList(listId), change.put, change.removed, [&] {
        m_store.WriteObjects(m_game.gameId, listId, change.put, change.removed);
    });
    if (!published)
        r.NotPublished();
}

bool GameHost::MovesIntoFog(const std::string& listId, const NetMsg& old, const NetMsg& row)
{
    const auto x = RowInteger(row, "LOCATION_X");
    const auto y = RowInteger(row, "LOCATION_Y");
    // A token that stays where it is, at its size, may be changed under the
    // fog (the referee may have put it there).
    bool moved = false;
    for (const char* field : {"LOCATION_X", "LOCATION_Y", "SIZE_X", "SIZE_Y"})
        moved = moved || RowInteger(row, field) != RowInteger(old, field);
    const bool token = RowInteger(old, "TYPE") == kToken || RowInteger(row, "TYPE") == kToken;
    if (!moved || !token)
        return false;
    bool found = false;
    const NetMsg durodive = RowOf(GameTable::Durodives, listId, found);
    return found && FootprintHidden(durodive, x.value_or(0), y.value_or(0),
                                    RowInteger(row, "SIZE_X").value_or(0),
                                    RowInteger(row, "SIZE_Y").value_or(0));
}

void GameHost::ObjectAdd(LobbyRequest& r, const Caller& caller)
{
    std::string objectId, durodiveId;
    if (!r.Id("OBJECT_ID", "The object id", objectId) ||
        !r.Id("DURODIVE_ID", "The durodive id", durodiveId))
        return;
    NetMsg row = WithoutFields(r.Message(), kNotObjectFields);
    if (!caller.referee) {
        NetMsg owner;
        owner.addString("PLAYER_ID", caller.playerId);
        row = MergedRow(row, owner, {});
    }
    cms::MutexLock lock(m_lock);
    NetListSend* list = ObjectList(durodiveId);
    if (!list) {
        r.Refuse(kLobbyNotFound, "The durodive has no list of objects.");
        return;
    }
    // A new add of a held object keeps its conditions; only its owner and
    // the referee may replace it. An object id is one object in the whole
    // game: requests that name only the id find it.
    std::string listId;
    NetMsg old;
    const bool held = FindObject(std::string(), objectId, listId, old);
    if (held && listId != durodiveId) {
        r.Refuse(kLobbyExists, "An object of this id is on another durodive.");
        return;
    }
    if (held && !caller.referee && RowText(old, "PLAYER_ID") != caller.playerId) {
        r.Refuse(kLobbyNotAllowed, "Only the referee and its owner may change this object.");
        return;
    }
    // A player's token goes onto the durodive, or moves on it, only where
    // the fog lets it, as with a move.
    if (!caller.referee && MovesIntoFog(durodiveId, held ? old : NetMsg(), row)) {
        r.Refuse(kLobbyNotAllowed, "A token cannot go under the fog.");
        return;
    }
    const Change change{{WithConditions(row, ConditionsOf(old))}, {}};
    if (!FitsList(r, *list, change, kMaxObjectListBytes))
        return;
    ApplyObjects(r, durodiveId, change);
    r.Ok();
}

void GameHost::ObjectUpdate(LobbyRequest& r, const Caller& caller)
{
    cms::MutexLock lock(m_lock);
    std::string listId;
    NetMsg old;
    if (!ObjectToChange(r, caller, listId, old))
        return;
    if (!caller.referee && !r.Claimed("PLAYER_ID", caller.playerId))
        return;
    // The update names the object; it never moves it to another list.
    const NetMsg row = MergedRow(
        old, r.Message(), {NET_SESSION_TOKEN_FIELD, "CONDITIONS", "OBJECT_ID", "DURODIVE_ID"});
    if (!caller.referee && MovesIntoFog(listId, old, row)) {
        r.Refuse(kLobbyNotAllowed, "A token cannot go under the fog.");
        return;
    }
    const Change change{{row}, {}};
    if (!FitsList(r, *ObjectList(listId), change, kMaxObjectListBytes))
        return;
    ApplyObjects(r, listId, change);
    r.Ok();
}

void GameHost::ObjectDelete(LobbyRequest& r, const Caller& caller)
{
    cms::MutexLock lock(m_lock);
    std::string listId;
    NetMsg old;
    if (!ObjectToChange(r, caller, listId, old))
        return;
    ApplyObjects(r, listId, {{}, {RowText(old, "OBJECT_ID")}});
    r.Ok();
}

void GameHost::ConditionAdd(LobbyRequest& r, const Caller& caller)
{
    std::string conditionId, replaces;
    if (!r.Text("CONDITION_ID", 20, "The condition id", conditionId, true) ||
        !r.Text("REPLACES_LIST", kReplacesBytes, "The replaced conditions", replaces))
        return;
    cms::MutexLock lock(m_lock);
    std::string listId;
    NetMsg old;
    if (!ObjectToChange(r, caller, listId, old))
        return;
    const std::set<std::string> replaced = ReplacedIds(replaces);
    const std::vector<NetMsg> before = ConditionsOf(old);
    std::vector<NetMsg> after;
    bool present = false;
    for (const NetMsg& condition : before) {
        const std::string id = RowText(condition, "CONDITION_ID");
        if (id == conditionId)
            present = true;
        if (id == conditionId || !replaced.count(id))
            after.push_back(condition);
    }
    if (!present) {
        NetMsg condition;
        condition.addString("CONDITION_ID", conditionId);
        condition.addBool("ON_TOP_FLAG", r.Flag("ON_TOP_FLAG"));
        condition.addBool("GM_ONLY_FLAG", r.Flag("GM_ONLY_FLAG"));
        condition.addBool("STACK_LEFT_FLAG", r.Flag("STACK_LEFT_FLAG"));
        condition.addBool("TIMED_FLAG", false);
        condition.addI32("TIMER_MAX", -1);
        condition.addI32("TIMER_CURRENT", -1);
        after.push_back(condition);
    }
    if (after.size() != before.size() || !present)
        ApplyObjects(r, listId, {{WithConditions(old, after)}, {}});
    r.Ok();
}

void GameHost::ConditionDelete(LobbyRequest& r, const Caller& caller)
{
    std::string conditionId;
    const bool all = r.Flag("REMOVE_ALL_FLAG");
    if (!r.Text("CONDITION_ID", 20, "The condition id", conditionId, !all))
        return;
    cms::MutexLock lock(m_lock);
    std::string listId;
    NetMsg old;
    if (!ObjectToChange(r, caller, listId, old))
        return;
    const std::vector<NetMsg> before = ConditionsOf(old);
    std::vector<NetMsg> after;
    for (const NetMsg& condition : before)
        if (!all && RowText(condition, "CONDITION_ID") != conditionId)
            after.push_back(condition);
    // Deleting a condition the object does not have changes nothing.
    if (after.size() != before.size())
        ApplyObjects(r, listId, {{WithConditions(old, after)}, {}});
    r.Ok();
}
