// Initiative keys: the steps of a round with their sentinels and wraps, equal
// keys, and a key that travelled as "%f" text.
#include <vector>

#include <gtest/gtest.h>

#include "TtGameLib/ttInitiative.h"
#include "TtGameLib/ttScan.h"
#include "TtGameLib/ttText.h"

namespace {

TEST(Initiative, StepsWrapsAndSentinels)
{
    const std::vector<float> three = {18.0f, 15.5f, 12.0f};
    const std::vector<float> withZero = {15.5f, 0.0f, 18.0f, 12.0f};
    const struct
    {
        const char* what;
        std::vector<float> keys;
        double marker;
        bool forward;
        double step;  // ttNextInitiative
        double next;  // ttStepInitiative
        bool wraps;
    } cases[] = {
        {"next from the middle", three, 15.5, true, 12.0, 12.0, false},
        {"previous from the middle", three, 15.5, false, 18.0, 18.0, false},
        {"next from the lowest wraps to the highest", three, 12.0, true, 0, 18.0, true},
        {"previous from the highest wraps to the lowest", three, 18.0, false, 1000, 12.0, true},
        {"a key of 0 is the lowest of the wrap", withZero, 18.0, false, 1000, 0.0, true},
        {"forward never lands on 0", withZero, 12.0, true, 0, 18.0, true},
        {"marker 0: the round starts at the highest", three, 0, true, 0, 18.0, true},
        {"keys equal to each other are one step", {20, 14, 14, 9}, 20, true, 14, 14, false},
        {"and the next step passes them together", {20, 14, 14, 9}, 14, true, 9, 9, false},
        {"backward never lands on 1000 or above", {1000, 1200, 8}, 8, false, 1000, 8, true},
        {"no rows: the wrap keeps the sentinel", {}, 12.0, true, 0, 0, true},
        {"no rows backward", {}, 12.0, false, 1000, 1000, true},
        {"a marker between keys", three, 16.0, true, 15.5, 15.5, false},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(c.step, ttNextInitiative(c.keys, c.marker, c.forward)) << c.what;
        bool wraps = !c.wraps;
        EXPECT_NEAR(c.next, ttStepInitiative(c.keys, c.marker, c.forward, wraps), 1e-6) << c.what;
        EXPECT_EQ(c.wraps, wraps) << c.what;
    }
}

TEST(Initiative, KeysMatchAfterTravellingAsText)
{
    // 15 with a tie-break of 12 and 7 with 3: keys whose float value is not
    // the decimal the marker's "%f" text reads back as.
    const struct
    {
        const char* value;
        int secondary;
    } keys[] = {{"15", 12}, {"7", 3}, {"19", 9999}, {"3", 1}, {"0.5", 40}};
    for (const auto& k : keys) {
        const float key = ttInitiativeKey(k.value, k.secondary);
        const double travelled = ttScanDouble(ttFormatFixed(key).c_str());
        EXPECT_TRUE(ttSameInitiative(key, travelled)) << k.value << " " << ttFormatFixed(key);
        // One tie-break step apart is another turn.
        EXPECT_FALSE(ttSameInitiative(key, travelled + 0.0001)) << k.value;
        EXPECT_FALSE(ttSameInitiative(key, travelled - 0.0001)) << k.value;
    }
    // The tie-break counts only for an initiative above 0.
    EXPECT_FLOAT_EQ(0.5f, ttInitiativeKey("0.5", 40));
    EXPECT_FLOAT_EQ(12.0003f, ttInitiativeKey("12", 3));
    EXPECT_FLOAT_EQ(12.0f, ttInitiativeKey("12", std::nullopt));
}

}  // namespace
