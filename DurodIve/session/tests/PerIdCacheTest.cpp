// The per-id cache of made values: made once per variant, the least recently
// asked variant of an id goes when the id is full, and dropping one id keeps
// the others.
#include "DurodIve/session/PerIdCache.h"

#include <gtest/gtest.h>

namespace {

const TTID kA("AAAAAAAAAAAAAAAAAAA1");
const TTID kB("BBBBBBBBBBBBBBBBBBB2");

TEST(PerIdCache, MakesEachVariantOnceAndEvictsTheLeastRecent)
{
    PerIdCache<int> cache(2);
    int made = 0;
    auto make = [&made] { return ++made; };

    EXPECT_EQ(1, cache.Get(kA, 10, make));
    EXPECT_EQ(2, cache.Get(kA, 20, make));
    EXPECT_EQ(1, cache.Get(kA, 10, make));  // kept; 20 is now the older one
    EXPECT_EQ(2, made);

    EXPECT_EQ(3, cache.Get(kA, 30, make));  // full: 20 goes, 10 stays
    EXPECT_EQ(2u, cache.Held(kA));
    EXPECT_EQ(1, cache.Get(kA, 10, make));
    EXPECT_EQ(4, cache.Get(kA, 20, make));
    EXPECT_EQ(4, made);
}

TEST(PerIdCache, DropForgetsOneIdOnly)
{
    PerIdCache<int> cache(4);
    int made = 0;
    auto make = [&made] { return ++made; };
    cache.Get(kA, 1, make);
    cache.Get(kB, 1, make);

    cache.Drop(kA);
    EXPECT_EQ(0u, cache.Held(kA));
    EXPECT_EQ(2, cache.Get(kB, 1, make));
    EXPECT_EQ(3, cache.Get(kA, 1, make));
}

}  // namespace
