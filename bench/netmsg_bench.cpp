// Writing and reading back a typical 20-field message, against a plain copy of
// the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>

#include "TtGameLib/NetMsg.h"

namespace {

NetMsg TypicalMessage()
{
    NetMsg m;
    m.addString("GAME_ID", "GameGameGameGameGame");
    m.addString("PLAYER_ID", "aB3dE5fG7hI9jK1lM3nO");
    m.addString("OBJECT_ID", "zY8xW6vU4tS2rQ0pO8nM");
    m.addString("DURODIVE_ID", "qW1eR2tY3uI4oP5aS6dF");
    m.addString("NAME", "Goblin archer");
    m.addString("IMAGE_ID", "mN1bV2cX3zL4kJ5hG6fD");
    m.addI32("TYPE", 3);
    m.addI32("X", 1250);
    m.addI32("Y", -310);
    m.addI32("WIDTH", 70);
    m.addI32("HEIGHT", 70);
    m.addI32("ROTATION", 90);
    m.addU32("COLOUR", 0xFF8800u);
    m.addI16("LAYER", 2);
    m.addU8("FLAGS", 5);
    m.addBool("VISIBLE", true);
    m.addBool("LOCKED", false);
    m.addDt("TIMESTAMP", NetMsgDt(1765800000, 250000));
    m.addI64("SEQUENCE", 123456789012LL);
    const uint8_t blob[32] = {1, 2, 3, 4, 5, 6, 7, 8};
    m.addOpaque("EXTRA", blob, sizeof blob);
    return m;
}

void BM_NetMsgWriteRead(benchmark::State& state)
{
    const NetMsg msg = TypicalMessage();
    std::vector<uint8_t> buf(msg.length());
    for (auto _ : state) {
        uint32_t written = 0;
        msg.writeMsg(buf.data(), static_cast<uint32_t>(buf.size()), &written);
        NetMsg back;
        back.readMsg(buf.data(), written);
        benchmark::DoNotOptimize(back);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(buf.size()));
}
BENCHMARK(BM_NetMsgWriteRead);

void BM_MemcpySameBytes(benchmark::State& state)
{
    const NetMsg msg = TypicalMessage();
    const std::vector<uint8_t> src = msg.newBuffer();
    std::vector<uint8_t> a(src.size()), b(src.size());
    for (auto _ : state) {
        std::memcpy(a.data(), src.data(), src.size());
        benchmark::ClobberMemory();
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(src.size()));
}
BENCHMARK(BM_MemcpySameBytes);

}  // namespace

BENCHMARK_MAIN();
