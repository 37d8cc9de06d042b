// The services' guards that need no broker: log-on back-off and hashing
// slots, snapshot rate limits, and the checks of every request.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TtGameLib/NetMsg.h"
#include "services/RequestGuard.h"
#include "services/ServiceListSend.h"
#include "services/lobby/LogonGate.h"

namespace {

using std::chrono::milliseconds;

// Whether condition came true within 20 s (looked at each millisecond).
bool WaitUntil(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(milliseconds(1));
    }
    return true;
}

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
    gate.Succeeded("Alice", "conn-1", t0);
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
    using Standing = LogonGate::Standing;
    LogonGate gate(2);
    const auto now = LogonGate::Clock::now();
    auto a = gate.TakeSlot(Standing::Unknown, milliseconds(0), now);
    auto b = gate.TakeSlot(Standing::Failing, milliseconds(0), now);
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(gate.TakeSlot(Standing::Known, milliseconds(10), now));
    a.reset();
    EXPECT_TRUE(gate.TakeSlot(Standing::Unknown, milliseconds(0), now));
}

// A flood of wrong log-ons from many connections under many names: once many
// fail, the tries of accounts and connections that logged on before go
// first, and the flood waits for no more than the slots.
TEST(LogonGateTest, UnderPressureKnownTriesGoFirstAndTheFloodIsRefusedAtOnce)
{
    using Standing = LogonGate::Standing;
    LogonGate gate(1);
    const auto t0 = LogonGate::Clock::now();
    gate.Succeeded("Honest", "honest-conn", t0);
    gate.Failed("typo", "spray", t0);
    gate.Failed("typo2", "spray", t0);
    struct Case
    {
        const char* account;
        const char* connection;
        Standing standing;
    } cases[] = {{"HONEST", "new-conn", Standing::Known},
                 {"someone", "honest-conn", Standing::Known},
                 {"stranger", "fresh", Standing::Unknown},
                 {"honest", "spray", Standing::Failing}};
    for (const Case& c : cases)
        EXPECT_EQ(c.standing, gate.StandingOf(c.account, c.connection, t0)) << c.account;

    // Without pressure a Failing try waits its turn like any other.
    auto held = gate.TakeSlot(Standing::Unknown, milliseconds(0), t0);
    ASSERT_TRUE(held);
    std::thread patient(
        [&] { EXPECT_TRUE(gate.TakeSlot(Standing::Failing, milliseconds(20000), t0)); });
    ASSERT_TRUE(WaitUntil([&] { return gate.Waiting() == 1; }));
    held.reset();
    patient.join();

    for (int i = 0; i < LogonGate::kPressureFailures; ++i)
        gate.Failed("nobody" + std::to_string(i), "flood" + std::to_string(i), t0);
    held = gate.TakeSlot(Standing::Unknown, milliseconds(0), t0);
    ASSERT_TRUE(held);
    std::mutex lock;
    std::vector<Standing> order;
    const auto waiter = [&](Standing standing) {
        return std::thread([&, standing] {
            auto slot = gate.TakeSlot(standing, milliseconds(20000), t0);
            ASSERT_TRUE(slot);
            std::lock_guard<std::mutex> guard(lock);
            order.push_back(standing);
        });
    };
    std::thread unknown = waiter(Standing::Unknown);
    ASSERT_TRUE(WaitUntil([&] { return gate.Waiting() == 1; }));
    // The line holds as many Unknown tries as there are slots; beyond, and
    // every Failing try, are refused without waiting.
    EXPECT_FALSE(gate.TakeSlot(Standing::Unknown, milliseconds(20000), t0));
    EXPECT_FALSE(gate.TakeSlot(Standing::Failing, milliseconds(20000), t0));
    std::thread known = waiter(Standing::Known);
    ASSERT_TRUE(WaitUntil([&] { return gate.Waiting() == 2; }));
    held.reset();
    unknown.join();
    known.join();
    EXPECT_EQ((std::vector<Standing>{Standing::Known, Standing::Unknown}), order);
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

TEST(RequestGuardTest, EveryTextOfARequestIsUtf8)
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
}

}  // namespace
