// Readiness of a starting game from the lists' first batches, and the table
// of list handlers that leaving takes back.
#include <vector>

#include <gtest/gtest.h>

#include "DurodIve/session/GameReadiness.h"
#include "DurodIve/session/ListSubscriptions.h"
#include "TtGameLib/NetList.h"

namespace {

TEST(GameReadinessTest, EachListCountsOnceAndTheSixthMakesTheGameReadyOnce)
{
    GameReadiness ready;
    EXPECT_EQ(6, ready.ExpectedLists());
    for (int list = 1; list <= 5; ++list) {
        EXPECT_FALSE(ready.Heard(list)) << list;
        // A list heard again does not count twice.
        EXPECT_FALSE(ready.Heard(list)) << list;
    }
    EXPECT_FALSE(ready.IsReady());
    EXPECT_FALSE(ready.HasHeard(6));
    EXPECT_TRUE(ready.Heard(6));
    EXPECT_TRUE(ready.IsReady());
    EXPECT_TRUE(ready.HasHeard(6));
    // Later lists and batches never ready it again.
    EXPECT_FALSE(ready.Heard(6));
    EXPECT_FALSE(ready.Heard(7));
}

class Receiver
{
  public:
    void OnItem(NetListEvent& event) { items.push_back(event.GetId()); }
    void OnBatch(NetListEvent& event) { batches.push_back(event.GetId()); }
    std::vector<int> items;
    std::vector<int> batches;
};

void Deliver(wxEvtHandler& source, wxEventType type, int listId)
{
    NetListEvent event(NetListEventBatchEnd, type, nullptr, nullptr);
    event.SetId(listId);
    source.ProcessEvent(event);
}

TEST(ListSubscriptionsTest, BoundHandlersTakeTheirListsEventsUntilUnbound)
{
    wxEvtHandler source;
    Receiver receiver;
    {
        ListSubscriptions<Receiver> lists(source, receiver);
        lists.Bind(EVT_NET_LIST_BATCH, 11, &Receiver::OnBatch);
        lists.Bind(EVT_NET_LIST_BATCH, 12, &Receiver::OnBatch);
        lists.Bind(EVT_NET_LIST_ITEM, 12, &Receiver::OnItem);
        EXPECT_EQ((std::vector<int>{11, 12}), lists.Bound(EVT_NET_LIST_BATCH));
        EXPECT_EQ((std::vector<int>{12}), lists.Bound(EVT_NET_LIST_ITEM));

        Deliver(source, EVT_NET_LIST_BATCH, 11);
        Deliver(source, EVT_NET_LIST_ITEM, 11);  // no item handler of list 11
        Deliver(source, EVT_NET_LIST_ITEM, 12);
        Deliver(source, EVT_NET_LIST_BATCH, 13);  // not bound
        EXPECT_EQ((std::vector<int>{11}), receiver.batches);
        EXPECT_EQ((std::vector<int>{12}), receiver.items);

        lists.UnbindAll();
        EXPECT_TRUE(lists.Bound(EVT_NET_LIST_BATCH).empty());
        Deliver(source, EVT_NET_LIST_BATCH, 11);
        EXPECT_EQ(1u, receiver.batches.size());
        lists.Bind(EVT_NET_LIST_ITEM, 12, &Receiver::OnItem);
    }
    // The table going takes back what is still bound.
    Deliver(source, EVT_NET_LIST_ITEM, 12);
    EXPECT_EQ(1u, receiver.items.size());
}

}  // namespace
