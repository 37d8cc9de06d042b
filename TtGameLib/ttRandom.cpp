#include "TtGameLib/ttRandom.h"

#include <random>

namespace {
// The portable generator of the C standard's example implementation.
uint32_t g_next = 1;
}  // namespace

void ttSrand(uint32_t seed)
{
    g_next = seed;
}

int ttRand()
{
    g_next = g_next * 1103515245u + 12345u;
    return static_cast<int>((g_next / 65536u) % 32768u);
}

uint32_t ttDeviceSeed()
{
    std::random_device device;
    return device();
}
