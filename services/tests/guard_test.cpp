// The services' guards that need no broker: log-on back-off and hashing
// slots, snapshot rate limits, and the checks of every request.
#include <gtest/gtest.h>

#include <string>

#include "TtGameLib/NetMsg.h"
#include "services/RequestGuard.h"
#include "services/ServiceListSend.h"
#include "services/lobby/LogonGate.h"

namespace {

using std::chrono::milliseconds;

TEST(LogonGateTest, FailuresBackOffPerAccountAndPerConnection)
{
    LogonGate gate(2);
    const auto t0 = LogonGate::Clock::now();
    // Three free failures of one account, then waits that double.
    for (int i = 0; i < LogonGate::kFreeAccountFailures; ++i) {
        ASSERT_TRUE(gate.MayTry("Alice", "conn-1", t0));
        gate.Failed("alice", "conn-1", t0);
    }
    EXPECT_TRUE(gate.MayTry("ALICE", "conn-2", t0));
    gate.Failed("alice", "conn-2", t0);
    EXPECT_FALSE(gate.MayTry("alice", "conn-3", t0 + milliseconds(499)));
    EXPECT_TRUE(gate.MayTry("alice", "conn-3", t0 + milliseconds(500)));
    gate.Failed("alice", "conn-3", t0 + milliseconds(500));
    EXPECT_FALSE(gate.MayTry("alice", "conn-3", t0 + milliseconds(1499)));
    EXPECT_TRUE(gate.MayTry("bob", "conn-4", t0));
    // A success clears the account; a long rest forgets it.
    gate.Succeeded("Alice");
    EXPECT_TRUE(gate.MayTry("alice", "conn-5", t0 + milliseconds(501)));

    // One connection trying many names waits after its free failures.
    for (int i = 0; i < LogonGate::kFreeConnectionFailures + 1; ++i)
        gate.Failed("name" + std::to_string(i), "spray", t0);
    EXPECT_FALSE(gate.MayTry("fresh-name", "spray", t0 + milliseconds(100)));
    EXPECT_TRUE(gate.MayTry("fresh-name", "other", t0 + milliseconds(100)));
    EXPECT_TRUE(gate.MayTry("fresh-name", "spray", t0 + std::chrono::minutes(2)));

    struct Case
    {
        int failures;
        long long waitMs;
    } cases[] = {{0, 0}, {3, 0}, {4, 500}, {5, 1000}, {8, 8000}, {12, 30000}, {40, 30000}};
    for (const Case& c : cases)
        EXPECT_EQ(c.waitMs, LogonGate::BackOff(c.failures, 3).count()) << c.failures;
}

TEST(LogonGateTest, HashingSlotsAreBounded)
{
    LogonGate gate(2);
    auto a = gate.TakeSlot(milliseconds(0));
    auto b = gate.TakeSlot(milliseconds(0));
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(gate.TakeSlot(milliseconds(10)));
    a.reset();
    EXPECT_TRUE(gate.TakeSlot(milliseconds(0)));
}

TEST(SnapshotLimiterTest, EachConnectionHasABurstThenARefill)
{
    SnapshotLimiter limiter;
    const auto t0 = SnapshotLimiter::Clock::now();
    for (int i = 0; i < SnapshotLimiter::kBurst; ++i)
        EXPECT_TRUE(limiter.Take("greedy", t0));
    EXPECT_FALSE(limiter.Take("greedy", t0));
    EXPECT_TRUE(limiter.Take("honest", t0));
    EXPECT_FALSE(limiter.Take("greedy", t0 + SnapshotLimiter::kRefill / 2));
    EXPECT_TRUE(limiter.Take("greedy", t0 + SnapshotLimiter::kRefill));
    EXPECT_FALSE(limiter.Take("greedy", t0 + SnapshotLimiter::kRefill));
}

TEST(SnapshotLimiterTest, ManyConnectionsShareOneBudgetOfTheList)
{
    // One account opening connection after connection, each asking once:
    // the list's shared budget ends it, and refills for everyone alike.
    SnapshotLimiter limiter;
    const auto t0 = SnapshotLimiter::Clock::now();
    int granted = 0;
    for (int i = 0; i < 2 * SnapshotLimiter::kListBurst; ++i)
        granted += limiter.Take("connection-" + std::to_string(i), t0);
    EXPECT_EQ(SnapshotLimiter::kListBurst, granted);
    EXPECT_FALSE(limiter.Take("honest", t0));
    EXPECT_FALSE(limiter.Take("honest", t0 + SnapshotLimiter::kListRefill / 2));
    EXPECT_TRUE(limiter.Take("honest", t0 + SnapshotLimiter::kListRefill));
    EXPECT_FALSE(limiter.Take("other", t0 + SnapshotLimiter::kListRefill));
    // A refused request takes nothing from the asker's own bucket.
    const auto later = t0 + SnapshotLimiter::kListRefill * SnapshotLimiter::kListBurst;
    for (int i = 0; i < SnapshotLimiter::kBurst; ++i)
        EXPECT_TRUE(limiter.Take("other", later));
    EXPECT_FALSE(limiter.Take("other", later));
}

TEST(RequestGuardTest, MessageIdsNameTheirConnection)
{
    struct Case
    {
        const char* id;
        const char* connection;
    } cases[] = {
        {"ID:host-00ff:1:2:17", "ID:host-00ff"},
        {"ID:vm-44073-1797482342582-0:1:1:1:5", "ID:vm-44073-1797482342582-0:1"},
        {"no-colons", ""},
        {"", ""},
        {"::::", ":"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.connection, RequestGuard::SenderConnection(c.id)) << c.id;
}

TEST(RequestGuardTest, EveryTextOfARequestIsUtf8AndPoisonIsCounted)
{
    NetMsg good;
    good.addString("MESSAGE", "gr\xc3\xbc\xc3\x9f dich");
    NetMsg nested;
    nested.addString("NOTE", "ok");
    good.addMsg("EXTRA", nested);
    EXPECT_TRUE(RequestGuard::AllTextIsUtf8(good));
    NetMsg badNested = good;
    NetMsg inner;
    inner.addString("NOTE", "\xc3\x28");
    badNested.addMsg("MORE", inner);
    EXPECT_FALSE(RequestGuard::AllTextIsUtf8(badNested));
    NetMsg overlong;
    overlong.addString("OWNER", "\xc0\xaf");
    EXPECT_FALSE(RequestGuard::AllTextIsUtf8(overlong));

    RequestGuard guard;
    for (int i = 1; i <= RequestGuard::kMaxDeliveries + 1; ++i)
        EXPECT_EQ(i, guard.CountDelivery("ID:x:1:1:1"));
    EXPECT_EQ(1, guard.CountDelivery("ID:x:1:1:2"));
}

}  // namespace
