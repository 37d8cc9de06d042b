// A change of a game's list goes out before it is stored, and a store that
// fails puts the list back as it was.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "TtGameLib/NetListSend.h"
#include "TtGameLib/NetMsg.h"
#include "services/game/GameRows.h"

namespace {

// An object's row at (x, 0).
NetMsg Row(const std::string& id, int32_t x)
{
    NetMsg row;
    row.addString("OBJECT_ID", id);
    // Both coordinates are written as 32-bit integers, because Held reads LOCATION_X back with
    // getI32.
    for (const auto& [field, value] :
         {std::pair<const char*, int32_t>{"LOCATION_X", x}, {"LOCATION_Y", 0}})
        row.addI32(field, value);
    return row;
}

// The list's rows as id -> LOCATION_X.
std::map<std::string, int32_t> Held(NetListSend& list)
{
    // The list is its own lock, held while its rows are walked. Held also runs inside the store
    // callback, so PublishThenStore has to call the store at a point where this lock can be taken.
    std::lock_guard<NetList> held(list);
    std::map<std::string, int32_t> rows;
    for (const auto& entry : list) {
        int32_t x = 0;
        (void)entry.second.getI32("LOCATION_X", x);
        rows[std::string(entry.first)] = x;
    }
    return rows;
}

// One change and its outcome: after is what the store must find in the list, and what stays there
// if the store succeeds.
struct Case
{
    const char* what;
    std::vector<NetMsg> put;
    std::vector<std::string> removed;
    std::map<std::string, int32_t> after;
};

TEST(ListChange, TheListChangesBeforeTheStoreAndComesBackWhenTheStoreFails)
{
    const std::map<std::string, int32_t> before = {{"A", 1}, {"B", 2}};
    const std::vector<Case> cases = {
        {"a row replaced", {Row("A", 10)}, {}, {{"A", 10}, {"B", 2}}},
        {"a row added", {Row("C", 3)}, {}, {{"A", 1}, {"B", 2}, {"C", 3}}},
        {"a row removed", {}, {"B"}, {{"A", 1}}},
        {"a key the list lacks removed", {}, {"Z"}, {{"A", 1}, {"B", 2}}},
        {"all at once, a key twice",
         {Row("A", 11), Row("C", 3), Row("A", 12)},
         {"B"},
         {{"A", 12}, {"C", 3}}},
    };
    for (const Case& c : cases) {
        for (const bool fails : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (fails ? ", store fails" : ""));
            NetListSend list("OBJECT_ID");
            list.BeginBatch();
            list.AddItem(Row("A", 1));
            list.AddItem(Row("B", 2));
            list.CommitBatch();
            std::map<std::string, int32_t> seenByStore;
            // The snapshot is taken before the throw, so a failing run also records what the list
            // held while the store was running.
            auto store = [&] {
                seenByStore = Held(list);
                if (fails)
                    throw std::runtime_error("disk full");
            };
            if (fails)
                EXPECT_THROW(PublishThenStore(list, c.put, c.removed, store), std::runtime_error);
            else
                EXPECT_TRUE(PublishThenStore(list, c.put, c.removed, store));
            // In the last case A goes 1 to 11 to 12, B leaves and C comes, so both runs see {A 12,
            // C 3} here. Afterwards the failing run must be back at {A 1, B 2}, with the added C
            // gone and the removed B returned.
            EXPECT_EQ(c.after, seenByStore);
            EXPECT_EQ(fails ? before : c.after, Held(list));
        }
    }
}

}  // namespace
