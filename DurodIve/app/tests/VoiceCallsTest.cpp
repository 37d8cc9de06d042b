// The voice call map: the first call of a participant stays, and the voice
// thread's inserts and the GUI thread's reads may run at the same time.
#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DurodIve/app/AppVoiceCalls.h"

namespace {

const TTID kBob("bbbbbbbbbbbbbbbbbbb2");
const TTID kCarol("ccccccccccccccccccc3");

TEST(VoiceCalls, TheFirstCallOfAParticipantStays)
{
    AppVoiceCalls calls;
    EXPECT_TRUE(calls.GetAll().empty());
    EXPECT_FALSE(calls.Find(kBob).has_value());
    EXPECT_FALSE(calls.Remove(kBob)) << "nothing to remove";

    EXPECT_TRUE(calls.Add(kBob, 3));
    EXPECT_FALSE(calls.Add(kBob, 7)) << "a second call of Bob";
    EXPECT_TRUE(calls.Add(kCarol, 0)) << "call id 0 is a call like any other";
    EXPECT_EQ(3, calls.Find(kBob).value_or(-1));
    EXPECT_EQ(0, calls.Find(kCarol).value_or(-1));
    EXPECT_EQ((std::map<TTID, int32_t>{{kBob, 3}, {kCarol, 0}}), calls.GetAll());

    EXPECT_TRUE(calls.Remove(kBob));
    EXPECT_FALSE(calls.Find(kBob).has_value());
    EXPECT_TRUE(calls.Add(kBob, 7)) << "after its removal a new call is recorded";
    EXPECT_EQ((std::map<TTID, int32_t>{{kBob, 7}, {kCarol, 0}}), calls.GetAll());
}

TEST(VoiceCalls, ConcurrentCallsOfOneParticipantLeaveOneWinner)
{
    constexpr int kThreads = 8;
    constexpr int kParticipants = 200;
    AppVoiceCalls calls;
    std::vector<TTID> ids;
    for (int i = 0; i < kParticipants; ++i)
        ids.emplace_back("p" + std::to_string(100000 + i));

    // Every thread calls every participant; exactly one Add of each id wins,
    // and the map holds the winner's call id. A reader takes copies meanwhile.
    std::vector<std::vector<bool>> won(kThreads, std::vector<bool>(kParticipants));
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done) {
            for (const auto& [id, call] : calls.GetAll())
                ASSERT_GE(call, 0) << id.str();
            calls.Find(ids.back());
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < kParticipants; ++i)
                won[t][i] = calls.Add(ids[i], t * kParticipants + i);
        });
    for (std::thread& w : writers)
        w.join();
    done = true;
    reader.join();

    const std::map<TTID, int32_t> all = calls.GetAll();
    ASSERT_EQ(size_t(kParticipants), all.size());
    for (int i = 0; i < kParticipants; ++i) {
        int winners = 0;
        for (int t = 0; t < kThreads; ++t)
            if (won[t][i]) {
                ++winners;
                EXPECT_EQ(t * kParticipants + i, all.at(ids[i])) << ids[i].str();
            }
        EXPECT_EQ(1, winners) << ids[i].str();
    }
}

}  // namespace
