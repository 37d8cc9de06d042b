// The process's standard pseudo-random generator: 15-bit values (0 to 32767)
// with srand/rand semantics, the same sequence on every platform. The dice of
// the formula language and the first letter of new ids draw from it; the
// application seeds it from the system's random device at start-up and again
// when a game becomes ready, tests seed it afterwards to script rolls.
//
// Not locked: it is drawn from and seeded on the GUI thread only.
#pragma once

#include <cstdint>

constexpr int TT_RAND_MAX = 32767;

void ttSrand(uint32_t seed);
int ttRand();

// A seed drawn from the system's random device: it differs between
// processes started at the same moment.
uint32_t ttDeviceSeed();
