// The durodive services of the stand-in as a separate process on the test
// broker, with scripted clients: durodive rows and their object lists, object
// rows merged around their conditions, the conditions, who may change what,
// the fog mask's bounds and a player's move under it, the deletion of a
// durodive with its resource, and the doodle and ping relays.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TtGameLib/NetList.h"
#include "TtGameLib/NetSessionToken.h"
#include "TtGameLib/TTID.h"
#include "TtGameLib/tests/support/NetTestApp.h"
#include "services/tests/GameTestFixture.h"

namespace {

// The name of the object list's table is this id with "tto_" before it, as the first test checks
// and others rely on.
const char* const kDurodive = "Durodive000000000001";
const char* const kTokenId = "Token000000000000001";

// A client's receiver of one durodive's object list.
class ObjectView
{
  public:
    // m_list keeps a pointer to m_events, so m_events is declared first: it is built before the
    // list and destroyed after it. The check is an EXPECT because a fatal assertion cannot be used
    // in a constructor.
    ObjectView(cms::Connection* connection, const std::string& gameId,
               const std::string& durodiveId)
        : m_list(&m_events, "OBJECT_ID")
    {
        EXPECT_TRUE(
            m_list.Start(connection, Prefixed(gameId + ".LIST." + durodiveId + ".OBJECTS")));
    }
    ~ObjectView() { m_list.Stop(); }
    bool WaitSnapshot()
    {
        // Looks through all events recorded so far, so a batch end that came before this call
        // counts too.
        return RunLoopUntil(
            [&] {
                for (const auto& e : m_events.list)
                    if (e->GetKind() == NetListEventBatchEnd)
                        return true;
                return false;
            },
            8000);
    }
    NetMsg Row(const std::string& key)
    {
        // The list is locked while it is searched, and the row is returned by value so that the
        // caller can read it after the lock is gone. A missing row comes back as a message without
        // fields, which the tests recognise by getFieldCount() being 0.
        std::lock_guard<NetList> lock(m_list);
        auto it = m_list.find(key);
        return it == m_list.end() ? NetMsg() : it->second;
    }
    // Waits until the row of key meets test (an empty row when there is none).
    bool Wait(const std::string& key, const std::function<bool(const NetMsg&)>& test)
    {
        // The row is fetched anew for each check, so test sees the current state and not the one
        // at the time of the call.
        return RunLoopUntil([&] { return test(Row(key)); }, 5000);
    }

  private:
    EventRecorder m_events;
    NetListEventReceive m_list;
};

// The messages published on one broadcast topic, as one client hears them.
class Broadcasts
{
  public:
    // The handler uses m_lock and m_heard, so m_service is declared last: both exist before a
    // message can arrive, and both are still there while the service is being destroyed.
    Broadcasts(NetServer& manager, const std::string& topic)
        : m_service(
              manager, Prefixed(topic),
              [this](TestService&, const NetMsg& m) {
                  std::lock_guard<std::mutex> lock(m_lock);
                  m_heard.push_back(m);
              },
              true)
    {
    }
    bool WaitCount(size_t count)
    {
        // Met by count or more messages. A test that must rule out extra ones compares the size of
        // Heard() afterwards.
        return RunLoopUntil(
            [&] {
                std::lock_guard<std::mutex> lock(m_lock);
                return m_heard.size() >= count;
            },
            5000);
    }
    std::vector<NetMsg> Heard()
    {
        // Hands out a copy taken under the lock, as the handler may append while the caller reads.
        std::lock_guard<std::mutex> lock(m_lock);
        return m_heard;
    }

  private:
    std::mutex m_lock;
    std::vector<NetMsg> m_heard;
    TestService m_service;
};

// The condition ids of an object row, in order.
std::vector<std::string> ConditionIds(const NetMsg& row)
{
    // A row without CONDITIONS and one with an empty CONDITIONS both give an empty vector. Where
    // the difference matters, the test asks hasField as well.
    std::vector<std::string> ids;
    const NetMsg* conditions = nullptr;
    if (row.getMsg("CONDITIONS", conditions) != NETMSG_OK || !conditions)
        return ids;
    for (uint32_t i = 0; i < conditions->getFieldCount(); ++i)
        if (const NetMsg* c = conditions->fieldAt(i).msgValue())
            ids.push_back(c->getValueText("CONDITION_ID", ""));
    return ids;
}

// The fog mask of a map of cells x rows cells, in half cells: revealed
// where reveal(half column, half row) says so.
std::vector<uint8_t> Mask(int cells, int rows, const std::function<bool(int, int)>& reveal)
{
    // Each half row starts on a byte of its own. 10 cells are 20 half columns, so (20 + 7) / 8 = 3
    // bytes; 8 rows are 16 half rows, which makes 48 bytes in all.
    const int stride = (2 * cells + 7) / 8;
    std::vector<uint8_t> bytes(size_t(stride * 2 * rows), 0);
    // The highest bit of a byte is its leftmost half cell: column 10 is bit 0x80 >> 2 = 0x20 of
    // byte 1. The spare bits at the end of a row, columns 20 to 23 in the 10 cell map, stay 0.
    for (int r = 0; r < 2 * rows; ++r)
        for (int c = 0; c < 2 * cells; ++c)
            if (reveal(c, r))
                bytes[size_t(r * stride + c / 8)] |= uint8_t(0x80 >> (c % 8));
    return bytes;
}

class DurodIveTest : public GameTest
{
  protected:
    // The add request of a 10 x 8 cell map of 50 pixel cells.
    NetMsg AddRequest(const std::vector<uint8_t>& mask)
    {
        NetMsg m;
        m.addString("GAME_ID", gameId);
        // The claim is sent in every request built here, whoever the sender is, which lets the
        // rights test send it from a player.
        m.addBool("GAME_MASTER", true);
        m.addString("DURODIVE_ID", kDurodive);
        m.addString("IMAGE_ID", "Image000000000000001");
        m.addBool("HAS_MASK", true);
        m.addBool("IS_HEXAGONAL", false);
        m.addString("LABEL", "Cellar");
        for (const char* field : {"GRID_OFFSET_X", "GRID_OFFSET_Y"})
            m.addI32(field, 0);
        for (const char* field : {"GRID_SIZE_X", "GRID_SIZE_Y"})
            m.addI32(field, 50);
        // With 50 pixel cells the map is 500 x 400 pixels and a half cell is 25. Token locations
        // are in pixels, so x = 250 is the left edge of column 5.
        m.addI32("MAP_SIZE_X", 10);
        m.addI32("MAP_SIZE_Y", 8);
        m.addI32("IMAGE_ORIGIN_X", 0);
        m.addI32("IMAGE_ORIGIN_Y", 0);
        m.addBool("ACTIVE", true);
        // The mask is passed on as given, without a check against the map size, so tests can send
        // one that does not fit.
        m.addOpaque("MASK_DATA", mask.data(), uint32_t(mask.size()));
        return m;
    }
    // A durodive of the referee with its object list started.
    void MakeDurodive(const std::vector<uint8_t>& mask)
    {
        // The assertions here leave just this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        const LobbyOutcome added = Game(*referee, "DURODIVE.ADD", AddRequest(mask));
        ASSERT_EQ(0, added.code) << added.reason;
        // The add alone does not open the object list. Without this start, OBJECT.ADD is answered
        // with 4, as the first test shows.
        ASSERT_EQ(0, Game(*referee, "NETLIST.START_DYNAMIC",
                          Fields({{"TABLE_NAME", added.Text("TABLE_NAME")},
                                  {"GAME_ID", added.Text("GAME_ID")}}))
                         .code);
    }
    // A token as the window writes it.
    static NetMsg Token(const std::string& id, int32_t x, int32_t y, const std::string& owner,
                        const std::string& durodive = kDurodive)
    {
        NetMsg m;
        m.addString("LABEL", "Orc");
        m.addString("RESOURCE_ID", "Image000000000000002");
        m.addString("PARENT_ASSET_ID", "");
        // Current and maximum hitpoints start out equal at 12, so after a change of the current
        // value an untouched maximum still reads 12.
        for (const char* field : {"ARMOUR_CLASS", "HITPOINTS_CURRENT", "HITPOINTS_MAXIMUM"})
            m.addI32(field, 12);
        m.addI32("MOVE", 6);
        m.addI32("SPELL_DC", 0);
        m.addI32("TYPE", 1);
        m.addI32("FLAGS", 0);
        m.addString("OBJECT_ID", id);
        m.addI32("LOCATION_X", x);
        m.addI32("LOCATION_Y", y);
        // The token covers one grid cell. The fog test swaps in a larger size to reach over a cell
        // border.
        m.addI32("SIZE_X", 50);
        m.addI32("SIZE_Y", 50);
        m.addU8("HEADING", 255);
        // An empty owner or durodive leaves the field out altogether instead of sending an empty
        // text. That is how tests make a token without an owner or an add without DURODIVE_ID.
        if (!owner.empty())
            m.addString("PLAYER_ID", owner);
        if (!durodive.empty())
            m.addString("DURODIVE_ID", durodive);
        return m;
    }
    static NetMsg Condition(const std::string& objectId, const std::string& conditionId,
                            const std::string& replaces = "")
    {
        // GM_ONLY_FLAG and the timers are deliberately absent from the request, so whatever the
        // row shows for them was filled in by the services.
        NetMsg m = Fields({{"OBJECT_ID", objectId}, {"CONDITION_ID", conditionId}});
        m.addBool("STACK_LEFT_FLAG", false);
        m.addBool("ON_TOP_FLAG", true);
        m.addString("DURODIVE_ID", kDurodive);
        if (!replaces.empty())
            m.addString("REPLACES_LIST", replaces);
        return m;
    }
};

// row with the fields of changes in place of its own of the same names.
NetMsg Merged(const NetMsg& row, const NetMsg& changes)
{
    NetMsg out;
    // Goes by the fields of row and keeps their order, so a field that stands in changes alone is
    // dropped. Merging SIZE_X = 100 into a token replaces its 50, but a name the token lacks could
    // not be added this way.
    for (uint32_t i = 0; i < row.getFieldCount(); ++i) {
        const NetMsgField& f = row.fieldAt(i);
        const NetMsgField* changed = changes.findField(f.getName());
        out.addField(changed ? *changed : f);
    }
    return out;
}

std::vector<uint8_t> Revealed(int cells, int rows)
{
    // For 10 x 8 cells each half row is FF FF F0: 20 set bits and 4 spare ones left 0.
    return Mask(cells, rows, [](int, int) { return true; });
}

TEST_F(DurodIveTest, AnAddedDurodivePublishesItsRowAndObjectList)
{
    MakeGameWithPlayer();
    GameLists lists(connection.get(), gameId);
    // With the snapshots already in, the row of the new durodive has to arrive as a change to a
    // running list.
    ASSERT_TRUE(lists.WaitSnapshots());
    // The pattern shifts from one half row to the next: row 0 starts with 0x92 (columns 0, 3, 6)
    // and row 1 with 0x24 (columns 2 and 5). A mask stored with a wrong stride or bit order would
    // therefore not compare equal.
    const std::vector<uint8_t> mask = Mask(10, 8, [](int c, int r) { return (c + r) % 3 == 0; });
    NetMsg add = AddRequest(mask);
    // The image is announced inside the same request. It must turn up as a row of the resource
    // list and not as a field of the durodive's row.
    add.addMsg("RESOURCE", Announcement("Image000000000000001", referee->playerId, "pixels"));
    const LobbyOutcome added = Game(*referee, "DURODIVE.ADD", add);
    ASSERT_EQ(0, added.code) << added.reason;
    EXPECT_EQ(std::string("tto_") + kDurodive, added.Text("TABLE_NAME"));
    EXPECT_EQ(gameId, added.Text("GAME_ID"));
    EXPECT_FALSE(added.Text("LIST_SUBJECT").empty());

    // The row carries what was sent, the mask byte for byte; never the
    // token, the claim or the nested description, which is a resource row.
    ASSERT_TRUE(lists.WaitField(kDurodives, kDurodive, "LABEL", "Cellar"));
    const NetMsg row = lists.Row(kDurodives, kDurodive);
    const NetMsgField* stored = row.findField("MASK_DATA");
    ASSERT_TRUE(stored);
    EXPECT_EQ(mask, std::vector<uint8_t>(stored->blobData(), stored->blobData() + mask.size()));
    EXPECT_EQ(mask.size(), stored->blobLength());
    int32_t mapX = 0;
    EXPECT_EQ(NETMSG_OK, row.getI32("MAP_SIZE_X", mapX));
    EXPECT_EQ(10, mapX);
    EXPECT_EQ("true", row.getValueText("ACTIVE", ""));
    for (const char* absent : {NET_SESSION_TOKEN_FIELD, "GAME_MASTER", "RESOURCE"})
        EXPECT_FALSE(row.hasField(absent)) << absent;
    EXPECT_TRUE(
        lists.WaitField(kResourceList, "Image000000000000001", "SOURCE_ID", referee->playerId));

    // Objects need a started list; once started, its snapshot comes on
    // request and its changes follow.
    NetMsg token = Token(kTokenId, 100, 100, player->playerId);
    // The same token is refused here and accepted below, once the list has been started, so the 4
    // is due to the list and not to the token.
    EXPECT_EQ(4, Game(*referee, "OBJECT.ADD", token).code);
    ASSERT_EQ(0, Game(*referee, "NETLIST.START_DYNAMIC",
                      Fields({{"TABLE_NAME", added.Text("TABLE_NAME")}, {"GAME_ID", gameId}}))
                     .code);
    EXPECT_EQ(4, Game(*referee, "NETLIST.START_DYNAMIC",
                      Fields({{"TABLE_NAME", "tto_NoSuchDurodive00001"}, {"GAME_ID", gameId}}))
                     .code);
    // The view opens before the add, so the token has to reach it as a change after the snapshot.
    ObjectView objects(connection.get(), gameId, kDurodive);
    ASSERT_TRUE(objects.WaitSnapshot());
    ASSERT_EQ(0, Game(*referee, "OBJECT.ADD", token).code);
    ASSERT_TRUE(objects.Wait(kTokenId, [](const NetMsg& m) { return m.getFieldCount() > 0; }));
    NetMsg object = objects.Row(kTokenId);
    uint8_t heading = 0;
    EXPECT_EQ(NETMSG_OK, object.getU8("HEADING", heading));
    EXPECT_EQ(255, heading);
    EXPECT_EQ(player->playerId, object.getValueText("PLAYER_ID", ""));
    // Token sends no conditions, so the services add the field themselves: it is present and
    // empty, not missing.
    EXPECT_TRUE(object.hasField("CONDITIONS"));
    EXPECT_TRUE(ConditionIds(object).empty());
    EXPECT_FALSE(object.hasField(NET_SESSION_TOKEN_FIELD));

    // A partial update names only the object and merges what it carries.
    NetMsg hit;
    // The request carries neither DURODIVE_ID nor GAME_ID, so the services have to find the object
    // by its id alone.
    hit.addI32("HITPOINTS_CURRENT", 3);
    hit.addString("OBJECT_ID", kTokenId);
    ASSERT_EQ(0, Game(*referee, "OBJECT.UPDATE", hit).code);
    ASSERT_TRUE(objects.Wait(
        kTokenId, [](const NetMsg& m) { return m.getValueText("HITPOINTS_CURRENT", "") == "3"; }));
    object = objects.Row(kTokenId);
    EXPECT_EQ("12", object.getValueText("HITPOINTS_MAXIMUM", ""));
    EXPECT_EQ("Orc", object.getValueText("LABEL", ""));
    // Reading it as U8 again shows that the merge kept the type of a field the update did not
    // mention.
    EXPECT_EQ(NETMSG_OK, object.getU8("HEADING", heading));

    // The list and its rows outlive a restart of the services.
    ASSERT_NO_FATAL_FAILURE(RestartStandIn());
    // A new view has no rows from before the restart, so the 3 hitpoints it finds must come from
    // the restarted services.
    ObjectView again(connection.get(), gameId, kDurodive);
    ASSERT_TRUE(again.Wait(
        kTokenId, [](const NetMsg& m) { return m.getValueText("HITPOINTS_CURRENT", "") == "3"; }));

    // Unknown ids and lists, and a delete across the lists.
    const NetMsg ghost = Fields({{"OBJECT_ID", "Ghost000000000000001"}});
    EXPECT_EQ(4, Game(*referee, "OBJECT.UPDATE", ghost).code);
    EXPECT_EQ(4, Game(*referee, "OBJECT.DELETE", ghost).code);
    const std::string other = "Token000000000000002";
    // First without a DURODIVE_ID, then with one that names no durodive. Any code but 0 will do,
    // as the test does not fix which one.
    EXPECT_NE(0, Game(*referee, "OBJECT.ADD", Token(other, 0, 0, "", "")).code);
    EXPECT_NE(0, Game(*referee, "OBJECT.ADD", Token(other, 0, 0, "", "Elsewhere00000000001")).code);
    // The delete also names just the object. The row is gone when the view returns a message
    // without fields.
    ASSERT_EQ(0, Game(*referee, "OBJECT.DELETE", Fields({{"OBJECT_ID", kTokenId}})).code);
    ASSERT_TRUE(again.Wait(kTokenId, [](const NetMsg& m) { return m.getFieldCount() == 0; }));

    // Deleting the list ends it: no more objects go into it.
    ASSERT_EQ(0, Game(*referee, "NETLIST.DELETE",
                      Fields({{"LIST_NAME", std::string("tto_") + kDurodive}}))
                     .code);
    // The very token that was accepted above is answered with 4 again, as before the list was
    // started.
    EXPECT_EQ(4, Game(*referee, "OBJECT.ADD", token).code);
}

// The conditions live in the row: every kind of object request keeps them,
// and only the condition requests change them.
TEST_F(DurodIveTest, ConditionsAreKeptByObjectRequestsAndChangedByTheirOwn)
{
    MakeGameWithPlayer();
    ASSERT_NO_FATAL_FAILURE(MakeDurodive(Revealed(10, 8)));
    ObjectView objects(connection.get(), gameId, kDurodive);
    ASSERT_TRUE(objects.WaitSnapshot());
    // The token belongs to the player, who could not send the condition and object requests below
    // for a token of someone else.
    ASSERT_EQ(0, Game(*referee, "OBJECT.ADD", Token(kTokenId, 50, 50, player->playerId)).code);
    using Ids = std::vector<std::string>;
    // Compares the whole list including its order, so a condition that moved, doubled or stayed
    // behind fails the wait.
    auto conditions = [&](const Ids& ids) {
        return objects.Wait(kTokenId, [&](const NetMsg& m) { return ConditionIds(m) == ids; });
    };
    ASSERT_EQ(0, Game(*player, "CONDITION.ADD", Condition(kTokenId, "prone")).code);
    ASSERT_TRUE(conditions({"prone"}));
    // The row is held in a local because nested and prone below refer to what lies inside it.
    const NetMsg first = objects.Row(kTokenId);
    const NetMsg* nested = nullptr;
    ASSERT_EQ(NETMSG_OK, first.getMsg("CONDITIONS", nested));
    ASSERT_EQ(1u, nested->getFieldCount());
    const NetMsg& prone = *nested->fieldAt(0).msgValue();
    EXPECT_EQ("true", prone.getValueText("ON_TOP_FLAG", ""));
    // The request sent none of these three fields: false and -1 are the defaults that the services
    // write into a new condition.
    EXPECT_EQ("false", prone.getValueText("GM_ONLY_FLAG", ""));
    EXPECT_EQ("-1", prone.getValueText("TIMER_MAX", ""));
    EXPECT_EQ("-1", prone.getValueText("TIMER_CURRENT", ""));

    // The steps form one sequence: each starts from the conditions its predecessor left, so none
    // can be moved or taken out without adjusting the after lists that follow.
    struct Step
    {
        const char* name;
        LobbyTestClient* sender;
        const char* queue;
        NetMsg request;
        Ids after;
    };
    // These requests differ in what they leave out. partial and menuPath name no durodive, so the
    // object is found by its id; clear has no CONDITION_ID, since REMOVE_ALL_FLAG stands for all
    // of them.
    NetMsg partial = Fields({{"LABEL", "Orc chief"}, {"OBJECT_ID", kTokenId}});
    NetMsg moved = Token(kTokenId, 100, 50, player->playerId);
    NetMsg clear = Fields({{"OBJECT_ID", kTokenId}, {"DURODIVE_ID", kDurodive}});
    clear.addBool("REMOVE_ALL_FLAG", true);
    const NetMsg menuPath = Fields({{"OBJECT_ID", kTokenId}, {"CONDITION_ID", "blessed"}});
    // Adding a held condition again does not double it. In "prone, dazed|x" the comma and the bar
    // both separate ids, the space is ignored, and x, which is not held, does no harm: stunned
    // alone remains. The delete of stunned carries blessed in REPLACES_LIST, yet blessed stays, so
    // a delete takes away just its CONDITION_ID. Deleting a missing condition still answers 0.
    const Step steps[] = {
        {"a second condition",
         player,
         "CONDITION.ADD",
         Condition(kTokenId, "dazed"),
         {"prone", "dazed"}},
        {"the same again",
         referee,
         "CONDITION.ADD",
         Condition(kTokenId, "dazed"),
         {"prone", "dazed"}},
        {"a full update", player, "OBJECT.UPDATE", moved, {"prone", "dazed"}},
        {"a partial update", player, "OBJECT.UPDATE", partial, {"prone", "dazed"}},
        {"an add of the held id",
         referee,
         "OBJECT.ADD",
         Token(kTokenId, 0, 0, player->playerId),
         {"prone", "dazed"}},
        {"one replacing two",
         player,
         "CONDITION.ADD",
         Condition(kTokenId, "stunned", "prone, dazed|x"),
         {"stunned"}},
        {"without a durodive", player, "CONDITION.ADD", menuPath, {"stunned", "blessed"}},
        {"a delete",
         player,
         "CONDITION.DELETE",
         Condition(kTokenId, "stunned", "blessed"),
         {"blessed"}},
        {"a delete of a missing one",
         player,
         "CONDITION.DELETE",
         Condition(kTokenId, "hasted"),
         {"blessed"}},
        {"clear all", referee, "CONDITION.DELETE", clear, {}},
    };
    // Fatal assertions end the test at the first step that goes wrong, because the later ones
    // would start from a wrong list.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const LobbyOutcome outcome = Game(*step.sender, step.queue, step.request);
        ASSERT_EQ(0, outcome.code) << outcome.reason;
        ASSERT_TRUE(conditions(step.after));
    }
    const NetMsg row = objects.Row(kTokenId);
    EXPECT_EQ("Orc", row.getValueText("LABEL", ""));  // the add replaced the row
    // The token began at 50 and the full update moved it to 100, so 0 can come only from the later
    // add under the same id.
    EXPECT_EQ("0", row.getValueText("LOCATION_X", ""));
    EXPECT_EQ(4, Game(*referee, "CONDITION.ADD", Condition("Ghost000000000000001", "prone")).code);
}

// Who may do what: the referee the durodives, lists and handouts, the
// referee or the owner an object; a claim of being the referee counts for
// nothing, and a player's new object is the player's.
TEST_F(DurodIveTest, RightsFollowTheTokenNotTheClaims)
{
    MakeGameWithPlayer();
    ASSERT_NO_FATAL_FAILURE(MakeDurodive(Revealed(10, 8)));
    ObjectView objects(connection.get(), gameId, kDurodive);
    ASSERT_TRUE(objects.WaitSnapshot());
    const std::string mine = "Token000000000000011";
    const std::string theirs = "Token000000000000012";
    // A player's add is the player's, whoever it names.
    ASSERT_EQ(0, Game(*player, "OBJECT.ADD", Token(mine, 0, 0, referee->playerId)).code);
    // This token has no owner at all, so the player is neither its owner nor the referee.
    ASSERT_EQ(0, Game(*referee, "OBJECT.ADD", Token(theirs, 50, 0, "")).code);
    // The add named the referee as owner. The row must show the player instead, taken from who
    // sent the request.
    ASSERT_TRUE(objects.Wait(mine, [&](const NetMsg& m) {
        return m.getValueText("PLAYER_ID", "") == player->playerId;
    }));
    ASSERT_TRUE(objects.Wait(theirs, [](const NetMsg& m) { return m.getFieldCount() > 0; }));

    // Apart from its sender this request is the one that succeeds for the referee in MakeDurodive,
    // so a refusal can be put down to the player alone.
    NetMsg forgedAdd = AddRequest(Revealed(10, 8));
    // Sent twice, by the player for a 3 and by the referee for a 0. Both times it claims
    // GAME_MASTER, which must not end up in the row.
    NetMsg rename = Fields({{"DURODIVE_ID", kDurodive}, {"LABEL", "Mine now"}});
    rename.addBool("GAME_MASTER", true);
    NetMsg handout = Fields({{"GAME_ID", gameId},
                             {"HANDOUT_ID", "Handout0000000000001"},
                             {"IMAGE_ID", "Image000000000000003"},
                             {"NAME", "Letter"}});
    handout.addBool("ACTIVE", true);
    NetMsg hp = Fields({{"OBJECT_ID", theirs}});
    hp.addI32("HITPOINTS_CURRENT", 1);
    // The player owns this token and may change it, but not hand it to somebody else.
    NetMsg give = Fields({{"OBJECT_ID", mine}, {"PLAYER_ID", referee->playerId}});
    auto npc = [&](const std::string& id) {
        NetMsg m = Fields({{"GAME_ID", gameId}, {"PLAYER_ID", id}});
        m.addU32("COLOUR", 0x102030u);
        m.addString("CHARACTER_NAME", "Grub the Orc");
        m.addString("PLAYER_NAME", "NPC");
        m.addBool("NPC_FLAG", true);
        return m;
    };
    const std::string orc = "Npc00000000000000001";
    // The expected codes are 0 for done, 3 for a sender without the right and 4 for an unknown id.
    // Order matters for the handout, which the referee must add before the renames can find it.
    // The add over theirs names the player as owner and is still refused, as the owner of the row
    // already held counts. Even the referee may not enter an NPC under the id of a player.
    struct Case
    {
        const char* name;
        LobbyTestClient* sender;
        const char* queue;
        NetMsg request;
        int code;
    } cases[] = {
        {"a player's durodive with the referee's claim", player, "DURODIVE.ADD", forgedAdd, 3},
        {"a player's rename", player, "DURODIVE.UPDATE", rename, 3},
        {"a player's unload", player, "DURODIVE.DELETE", Fields({{"DURODIVE_ID", kDurodive}}), 3},
        {"a player's list start", player, "NETLIST.START_DYNAMIC",
         Fields({{"TABLE_NAME", std::string("tto_") + kDurodive}}), 3},
        {"a player's list end", player, "NETLIST.DELETE",
         Fields({{"LIST_NAME", std::string("tto_") + kDurodive}}), 3},
        {"a player's handout", player, "HANDOUT.ADD", handout, 3},
        {"the referee's handout", referee, "HANDOUT.ADD", handout, 0},
        {"a player's handout rename", player, "HANDOUT.UPDATE",
         Fields({{"LABEL", "Mine"}, {"HANDOUT_ID", "Handout0000000000001"}}), 3},
        {"the referee's handout rename", referee, "HANDOUT.UPDATE",
         Fields({{"LABEL", "Old letter"}, {"HANDOUT_ID", "Handout0000000000001"}}), 0},
        {"a rename of an unknown handout", referee, "HANDOUT.UPDATE",
         Fields({{"LABEL", "Lost"}, {"HANDOUT_ID", "Handout0000000000009"}}), 4},
        {"a player's update of another's token", player, "OBJECT.UPDATE", hp, 3},
        {"a player's delete of another's token", player, "OBJECT.DELETE",
         Fields({{"OBJECT_ID", theirs}}), 3},
        {"a player's condition on another's token", player, "CONDITION.ADD",
         Condition(theirs, "prone"), 3},
        {"a player's add over another's token", player, "OBJECT.ADD",
         Token(theirs, 0, 0, player->playerId), 3},
        {"a player giving away a token", player, "OBJECT.UPDATE", give, 3},
        {"the referee's update of a player's token", referee, "OBJECT.UPDATE",
         Fields({{"OBJECT_ID", mine}, {"LABEL", "Checked"}}), 0},
        {"the referee's rename", referee, "DURODIVE.UPDATE", rename, 0},
        {"a player's NPC", player, "MEMBER.ADD_NPC", npc("Npc00000000000000002"), 3},
        {"the referee's NPC under a player's id", referee, "MEMBER.ADD_NPC", npc(player->playerId),
         3},
        {"the referee's NPC", referee, "MEMBER.ADD_NPC", npc(orc), 0},
    };
    // The expectation is not fatal, so one wrong answer does not hide the cases after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LobbyOutcome outcome = Game(*c.sender, c.queue, c.request);
        EXPECT_EQ(c.code, outcome.code) << outcome.reason;
    }
    // The lists are opened after all requests have been answered, so they show where the cases
    // ended up.
    GameLists lists(connection.get(), gameId);
    ASSERT_TRUE(lists.WaitSnapshots());
    EXPECT_TRUE(lists.WaitField(kDurodives, kDurodive, "LABEL", "Mine now"));
    EXPECT_FALSE(lists.Row(kDurodives, kDurodive).hasField("GAME_MASTER"));
    // The referee's NPC is a member; the refused ones are not.
    ASSERT_TRUE(lists.WaitField(kMembers, orc, "NPC_FLAG", "true"));
    EXPECT_EQ("Grub the Orc", lists.Row(kMembers, orc).getValueText("CHARACTER_NAME", ""));
    uint32_t colour = 0;
    EXPECT_EQ(NETMSG_OK, lists.Row(kMembers, orc).getU32("COLOUR", colour));
    EXPECT_EQ(0x102030u, colour);
    // The refused NPC was sent before the accepted one, whose row has already been seen above. An
    // empty row here therefore means that it was not stored.
    EXPECT_EQ(0u, lists.Row(kMembers, "Npc00000000000000002").getFieldCount());
    EXPECT_TRUE(lists.WaitField(kHandouts, "Handout0000000000001", "LABEL", "Old letter"));
    // The handout was added with the NAME "Letter" and the rename sent just a LABEL, so the
    // services carry the new label over into NAME.
    EXPECT_EQ("Old letter", lists.Row(kHandouts, "Handout0000000000001").getValueText("NAME", ""));
    EXPECT_TRUE(objects.Wait(
        mine, [](const NetMsg& m) { return m.getValueText("LABEL", "") == "Checked"; }));
    // The refused update asked for 1; the 12 is what Token wrote.
    EXPECT_EQ("12", objects.Row(theirs).getValueText("HITPOINTS_CURRENT", ""));
    // A durodive nobody added cannot be changed.
    EXPECT_EQ(4, Game(*referee, "DURODIVE.UPDATE",
                      Fields({{"DURODIVE_ID", "NoSuchDurodive000001"}, {"LABEL", "x"}}))
                     .code);
}

// The mask is held at its half-cell size only; a player's token stays out
// of the fog, the referee's moves anywhere.
TEST_F(DurodIveTest, TheMaskIsBoundedAndKeepsPlayersOutOfTheFog)
{
    MakeGameWithPlayer();
    // Only the left half of the 10 x 8 map is revealed: cells 0..4.
    const std::vector<uint8_t> mask = Mask(10, 8, [](int c, int) { return c < 10; });
    ASSERT_NO_FATAL_FAILURE(MakeDurodive(mask));
    ObjectView objects(connection.get(), gameId, kDurodive);
    ASSERT_TRUE(objects.WaitSnapshot());
    // The token covers pixels 0 to 49, well inside the revealed half, so the player may place it
    // there.
    ASSERT_EQ(0, Game(*player, "OBJECT.ADD", Token(kTokenId, 0, 0, player->playerId)).code);

    // Half columns 0 to 9 are revealed, which is pixels 0 to 249. At x = 200 a 50 pixel token ends
    // at 249 and is allowed; at 250 it is in hidden column 5; at 200 with a size of 100 it reaches
    // 299 and is refused although its corner is revealed. A negative place is refused too. The
    // referee may go to 400.
    struct Move
    {
        const char* name;
        LobbyTestClient* sender;
        int32_t x, y, size;
        int code;
    } moves[] = {
        {"within the revealed part", player, 200, 100, 50, 0},
        {"onto a hidden cell", player, 250, 100, 50, 3},
        {"half under the fog", player, 200, 100, 100, 3},
        {"off the map", player, -10, 0, 50, 3},
        {"the referee onto a hidden cell", referee, 400, 300, 50, 0},
    };
    // Holds the last accepted place, which the row must still show after a refused move: 200 after
    // the first four moves, then 400.
    int32_t x = 0;
    for (const Move& m : moves) {
        SCOPED_TRACE(m.name);
        NetMsg size;
        size.addI32("SIZE_X", m.size);
        size.addI32("SIZE_Y", m.size);
        const LobbyOutcome outcome = Game(
            *m.sender, "OBJECT.UPDATE", Merged(Token(kTokenId, m.x, m.y, player->playerId), size));
        EXPECT_EQ(m.code, outcome.code) << outcome.reason;
        if (m.code == 0)
            x = m.x;
        const std::string want = std::to_string(x);
        EXPECT_TRUE(objects.Wait(kTokenId, [&](const NetMsg& row) {
            return row.getValueText("LOCATION_X", "") == want;
        }));
    }
    // A token already under the fog may still be changed where it stands.
    NetMsg hp = Fields({{"OBJECT_ID", kTokenId}});
    hp.addI32("HITPOINTS_CURRENT", 2);
    EXPECT_EQ(0, Game(*player, "OBJECT.UPDATE", hp).code);

    // The mask's size: the map's half cells, at most 8192 bytes.
    auto update = [&](const std::vector<uint8_t>& bytes) {
        NetMsg m = Fields({{"DURODIVE_ID", kDurodive}});
        m.addBool("HAS_MASK", true);
        m.addOpaque("MASK_DATA", bytes.data(), uint32_t(bytes.size()));
        return Game(*referee, "DURODIVE.UPDATE", m).code;
    };
    // 48 bytes fit, 49 do not, and 8193 is one over the upper bound. Mask(5, 4) yields 16 bytes,
    // which is what 10 x 8 cells would need at one bit per whole cell. The refused updates leave
    // the fully revealed mask in place for the player's move at the end.
    EXPECT_EQ(0, update(Revealed(10, 8)));
    EXPECT_NE(0, update(std::vector<uint8_t>(Revealed(10, 8).size() + 1, 0xFF)));
    EXPECT_NE(0, update(std::vector<uint8_t>(8193, 0xFF)));
    EXPECT_NE(0, update(Mask(5, 4, [](int, int) { return true; })));  // whole cells
    EXPECT_NE(0, Game(*referee, "DURODIVE.ADD", AddRequest(std::vector<uint8_t>(3, 0))).code);
    // The largest map whose mask fits: 128 x 128 cells, 8192 bytes.
    NetMsg large = AddRequest(Revealed(128, 128));
    NetMsg bounds = Fields({{"DURODIVE_ID", "Durodive000000000002"}});
    bounds.addI32("MAP_SIZE_X", 128);
    bounds.addI32("MAP_SIZE_Y", 128);
    EXPECT_EQ(0, Game(*referee, "DURODIVE.ADD", Merged(large, bounds)).code);
    // After the revealing update the player may walk anywhere on the map.
    EXPECT_EQ(0, Game(*player, "OBJECT.UPDATE", Token(kTokenId, 450, 350, player->playerId)).code);
}

// A player's add follows the fog as a move does, an object id names one
// object in the whole game, and a map has 1 to 1000 cells a side.
TEST_F(DurodIveTest, AddsFollowTheFogIdsAreOneObjectAndMapsAreBounded)
{
    MakeGameWithPlayer();
    const std::vector<uint8_t> mask = Mask(10, 8, [](int c, int) { return c < 10; });
    ASSERT_NO_FATAL_FAILURE(MakeDurodive(mask));
    ObjectView objects(connection.get(), gameId, kDurodive);
    ASSERT_TRUE(objects.WaitSnapshot());
    // x = 400 is column 8, under the fog. The id is not held yet, so this tests a new object; the
    // same request two lines on tests an add over an existing one, which would otherwise be a way
    // round the check on moves.
    EXPECT_EQ(3, Game(*player, "OBJECT.ADD", Token(kTokenId, 400, 100, player->playerId)).code);
    ASSERT_EQ(0, Game(*player, "OBJECT.ADD", Token(kTokenId, 100, 100, player->playerId)).code);
    EXPECT_EQ(3, Game(*player, "OBJECT.ADD", Token(kTokenId, 400, 100, player->playerId)).code);
    const std::string hidden = "Token000000000000009";
    // The referee may place an object in the fog.
    EXPECT_EQ(0, Game(*referee, "OBJECT.ADD", Token(hidden, 400, 100, "")).code);
    // The refused second add must not have replaced the row, so the place is still that of the
    // accepted one.
    EXPECT_TRUE(objects.Wait(
        kTokenId, [](const NetMsg& row) { return row.getValueText("LOCATION_X", "") == "100"; }));

    // A second durodive takes no object of an id the first holds, so that
    // the requests that name only the id find the one object.
    const std::string second = "Durodive000000000002";
    const LobbyOutcome added =
        Game(*referee, "DURODIVE.ADD", Merged(AddRequest(mask), Fields({{"DURODIVE_ID", second}})));
    ASSERT_EQ(0, added.code) << added.reason;
    // The second list is started too, so that the 5 below cannot stem from a list that does not
    // run.
    ASSERT_EQ(0, Game(*referee, "NETLIST.START_DYNAMIC",
                      Fields({{"TABLE_NAME", added.Text("TABLE_NAME")}, {"GAME_ID", gameId}}))
                     .code);
    // The id is held in the first durodive, so even the referee gets a 5 here. The next add, with
    // a fresh id, shows that the second list does take objects.
    EXPECT_EQ(5, Game(*referee, "OBJECT.ADD", Token(hidden, 0, 0, "", second)).code);
    EXPECT_EQ(0,
              Game(*referee, "OBJECT.ADD", Token("Token000000000000008", 0, 0, "", second)).code);
    // The update names no durodive. The view belongs to the first one, so seeing the 3 there
    // proves that the update reached the right object.
    NetMsg damage = Fields({{"OBJECT_ID", hidden}});
    damage.addI32("HITPOINTS_CURRENT", 3);
    EXPECT_EQ(0, Game(*referee, "OBJECT.UPDATE", damage).code);
    EXPECT_TRUE(objects.Wait(hidden, [](const NetMsg& row) {
        return row.getValueText("HITPOINTS_CURRENT", "") == "3";
    }));

    // Map sizes, without a mask.
    struct Size
    {
        int64_t x, y;
        int code;
    } sizes[] = {{10, 12500000, 1}, {0, 12500000, 1}, {0, 8, 1}, {1001, 10, 1}, {1000, 1000, 0}};
    // Ids ending in 1 and 2 are taken by the durodives above. The five sizes use 3 to 7, so an
    // accepted add does not meet an id already held.
    int n = 3;
    // One side out of range is enough for a refusal with 1: a 0 is too small and 1001 is one too
    // many. 1000 x 1000 is accepted, so the bound itself is allowed on both sides.
    for (const Size& size : sizes) {
        SCOPED_TRACE(std::to_string(size.x) + " x " + std::to_string(size.y));
        NetMsg row;
        const NetMsg request = AddRequest(mask);
        // Copied field by field because Merged can replace fields but not leave them out. The mask
        // has to go: at 1000 x 1000 cells it would need 250 x 2000 = 500000 bytes, far over the
        // 8192 allowed, and its size would decide the answer instead of the map's.
        for (uint32_t i = 0; i < request.getFieldCount(); ++i) {
            const std::string name = request.fieldAt(i).getName();
            if (name == "MAP_SIZE_X")
                row.addI32("MAP_SIZE_X", int32_t(size.x));
            else if (name == "MAP_SIZE_Y")
                row.addI32("MAP_SIZE_Y", int32_t(size.y));
            else if (name == "DURODIVE_ID")
                row.addString("DURODIVE_ID", "Durodive00000000000" + std::to_string(n++));
            else if (name != "MASK_DATA" && name != "HAS_MASK")
                row.addField(request.fieldAt(i));
        }
        EXPECT_EQ(size.code, Game(*referee, "DURODIVE.ADD", row).code);
    }
}

// Unloading a durodive drops its row, and with RESOURCE_ID its image too.
TEST_F(DurodIveTest, AnUnloadDropsTheRowAndOnRequestTheResource)
{
    MakeGameWithPlayer();
    GameLists lists(connection.get(), gameId);
    ASSERT_TRUE(lists.WaitSnapshots());
    const std::string image = "Image000000000000001";
    NetMsg add = AddRequest(Revealed(10, 8));
    add.addMsg("RESOURCE", Announcement(image, referee->playerId, "pixels"));
    ASSERT_EQ(0, Game(*referee, "DURODIVE.ADD", add).code);
    ASSERT_TRUE(lists.WaitField(kResourceList, image, "SOURCE_ID", referee->playerId));
    // Names no RESOURCE_ID, so this unload concerns the durodive alone. The same message with the
    // image id added serves for the second unload.
    const NetMsg unload =
        Fields({{"DURODIVE_ID", kDurodive}, {"GAME_ID", gameId}, {"LABEL", "Cellar"}});
    ASSERT_EQ(0, Game(*referee, "DURODIVE.DELETE", unload).code);
    // A row that is gone has no LABEL, so waiting for an empty text is waiting for its removal.
    ASSERT_TRUE(lists.WaitField(kDurodives, kDurodive, "LABEL", ""));
    // The durodive is no longer known, so a repeated unload is answered with 4 and not passed over
    // as done.
    EXPECT_EQ(4, Game(*referee, "DURODIVE.DELETE", unload).code);
    // Read after the durodive's row has gone, so the unload has taken effect and has left the
    // image alone.
    EXPECT_TRUE(lists.Row(kResourceList, image).getFieldCount() > 0);

    // The id is free again after the unload. This add announces no image, so the resource row
    // tested below is still the one from the first add.
    ASSERT_EQ(0, Game(*referee, "DURODIVE.ADD", AddRequest(Revealed(10, 8))).code);
    NetMsg withData = unload;
    withData.addString("RESOURCE_ID", image);
    ASSERT_EQ(0, Game(*referee, "DURODIVE.DELETE", withData).code);
    // Both rows must go: the image named by RESOURCE_ID and the durodive itself.
    EXPECT_TRUE(lists.WaitField(kResourceList, image, "SOURCE_ID", ""));
    EXPECT_TRUE(lists.WaitField(kDurodives, kDurodive, "LABEL", ""));
}

// Doodles and pings reach every listener with the sender's id from the
// token and every other field in its own type; malformed ones go nowhere.
TEST_F(DurodIveTest, DoodlesAndPingsAreRelayedToEveryone)
{
    MakeGameWithPlayer();
    const std::string doodleTopic = gameId + ".BROADCAST.DURODIVE.DOODLE";
    const std::string pingTopic = gameId + ".BROADCAST.DURODIVE.PING";
    // Two listeners on the managers of different clients, one of them the sender's own, show that
    // the relay reaches both. They are set up before anything is sent, as the test counts what
    // arrives from the start.
    Broadcasts doodlesA(referee->manager, doodleTopic);
    Broadcasts doodlesB(player->manager, doodleTopic);
    Broadcasts pings(referee->manager, pingTopic);

    // The player sends this under the referee's id, so the relay has to put the sender's id in its
    // place.
    NetMsg doodle = Fields({{"PLAYER_ID", referee->playerId}, {"DURODIVE_ID", kDurodive}});
    doodle.addI32("COUNT", 2);
    // COLOUR is a U64 in a doodle and a U32 in the ping below. A relay that rebuilt the field in
    // one fixed type would fail one of the two type checks.
    doodle.addU64("COLOUR", 0x00C08040);
    // Points are numbered from 000, with an X and a Y for each, and COUNT 2 calls for 000 and 001.
    // 32768 lies just beyond what 16 signed bits hold, so a narrowed coordinate would show.
    doodle.addI32("POINT_X000", 10);
    doodle.addI32("POINT_Y000", 20);
    doodle.addI32("POINT_X001", -32767);
    doodle.addI32("POINT_Y001", 32768);
    ASSERT_EQ(0, Game(*player, "DURODIVE.DOODLE", doodle).code);
    ASSERT_TRUE(doodlesA.WaitCount(1));
    ASSERT_TRUE(doodlesB.WaitCount(1));
    for (const NetMsg& heard : {doodlesA.Heard()[0], doodlesB.Heard()[0]}) {
        EXPECT_EQ(player->playerId, heard.getValueText("PLAYER_ID", ""));
        EXPECT_FALSE(heard.hasField(NET_SESSION_TOKEN_FIELD));
        uint64_t colour = 0;
        EXPECT_EQ(NETMSG_OK, heard.getU64("COLOUR", colour));
        EXPECT_EQ(NETMSG_U64, heard.findField("COLOUR")->getType());
        EXPECT_EQ("32768", heard.getValueText("POINT_Y001", ""));
        // Both have 8 fields: PLAYER_ID was replaced and not added a second time, and nothing was
        // lost or put in on the way.
        EXPECT_EQ(doodle.getFieldCount(), heard.getFieldCount());
    }

    // The id sent is no player's, and the relayed ping must still carry the referee's.
    NetMsg ping = Fields({{"PLAYER_ID", "(invalid)"}, {"DURODIVE_ID", kDurodive}});
    ping.addDt("UPDATE_TIME", NetMsgDt(1700000000, 5));
    ping.addI32("COUNT", 1);
    ping.addI32("POINT_X000", 7);
    ping.addI32("POINT_Y000", 8);
    ping.addU32("COLOUR", 0x112233);
    ping.addBool("FORCE_LOCATE", false);
    ASSERT_EQ(0, Game(*referee, "DURODIVE.PING", ping).code);
    ASSERT_TRUE(pings.WaitCount(1));
    const NetMsg heard = pings.Heard()[0];
    EXPECT_EQ(referee->playerId, heard.getValueText("PLAYER_ID", ""));
    EXPECT_EQ(NETMSG_U32, heard.findField("COLOUR")->getType());
    // A time field keeps its own type as well, and is not turned into text or a number.
    EXPECT_EQ(NETMSG_DT, heard.findField("UPDATE_TIME")->getType());
    EXPECT_EQ("false", heard.getValueText("FORCE_LOCATE", ""));

    // A count that the points do not match is refused and relayed to no one.
    NetMsg shortDoodle = doodle;
    shortDoodle.addI32("POINT_X002", 1);
    NetMsg noCount = Fields({{"DURODIVE_ID", kDurodive}});
    NetMsg negative = noCount;
    negative.addI32("COUNT", -1);
    // Two coordinate fields for a COUNT of 1 would pass a mere count of fields, but one of them is
    // a Z where the Y belongs, so the names have to be checked too.
    NetMsg halfPoint = noCount;
    halfPoint.addI32("COUNT", 1);
    halfPoint.addI32("POINT_X000", 1);
    halfPoint.addI32("POINT_Z000", 1);
    for (const NetMsg& bad : {shortDoodle, noCount, negative, halfPoint})
        EXPECT_NE(0, Game(*player, "DURODIVE.DOODLE", bad).code);
    EXPECT_NE(0, Game(*player, "DURODIVE.PING", halfPoint).code);
    // A good doodle follows the bad ones as an end mark. Had a bad one been relayed before it, the
    // listener would hold more than 2 messages by the time this one has come.
    ASSERT_EQ(0, Game(*player, "DURODIVE.DOODLE", doodle).code);
    ASSERT_TRUE(doodlesA.WaitCount(2));
    EXPECT_EQ(2u, doodlesA.Heard().size());
    EXPECT_EQ(1u, pings.Heard().size());
}

}  // namespace
