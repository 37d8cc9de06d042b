// Writing and reading back a typical 20-field message: NetMsg beside
// msgpack-c on the same fields (when the build found it), and a plain copy of
// the same bytes. Every variant writes the fields and reads them back into
// values that own their bytes; each reports its heap allocations per message
// ("allocs/msg"), and the end of the run lists every median CPU time as a
// multiple of BM_NetMsgWriteRead's.
//   BM_NetMsgWriteRead         a built message written, then read into a NetMsg
//   BM_NetMsgStructRoundTrip   the struct's fields added to a NetMsg, written,
//                              read, and taken back into a struct by the getters
//   BM_MsgpackMapAdaptor       the struct packed as a map, unpacked, converted
//                              into std::map<std::string, msgpack::object> and
//                              each field converted from its entry
//   BM_MsgpackMapHandWritten   the same map walked entry by entry, keys matched
//                              and converted into the struct
//   BM_MsgpackArray            the struct as a msgpack array (MSGPACK_DEFINE)
//   BM_ReadEveryValueVsMsgpackArray
//                              every value of a received message read by the
//                              getters, beside the same from the unpacked array,
//                              with the ratio ("vs_msgpack")
#include <benchmark/benchmark.h>

#include <time.h>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#if TT_HAVE_MSGPACK
#include <msgpack.hpp>
#endif

#include "AllocCount.h"
#include "BenchRatios.h"
#include "TtGameLib/NetMsg.h"

namespace {

// A date-time as msgpack carries it: an array of seconds and microseconds.
struct Stamp
{
    int64_t seconds = 0;
    int32_t micros = 0;
    bool operator==(const Stamp& o) const { return seconds == o.seconds && micros == o.micros; }
#if TT_HAVE_MSGPACK
    MSGPACK_DEFINE(seconds, micros);
#endif
};

// The fields of the typical message as owned values.
struct Typical
{
    std::string gameId, playerId, objectId, durodiveId, name, imageId;
    int32_t type = 0, x = 0, y = 0, width = 0, height = 0, rotation = 0;
    uint32_t colour = 0;
    int16_t layer = 0;
    uint8_t flags = 0;
    bool visible = false, locked = false;
    Stamp timestamp;
    int64_t sequence = 0;
    std::vector<unsigned char> extra;

#if TT_HAVE_MSGPACK
    MSGPACK_DEFINE(gameId, playerId, objectId, durodiveId, name, imageId, type, x, y, width, height,
                   rotation, colour, layer, flags, visible, locked, timestamp, sequence, extra);
#endif
};

// Calls f(name, member of each t...) for every field in message order.
template <class F, class... T>
void ForEachField(F&& f, T&... t)
{
    f("GAME_ID", t.gameId...);
    f("PLAYER_ID", t.playerId...);
    f("OBJECT_ID", t.objectId...);
    f("DURODIVE_ID", t.durodiveId...);
    f("NAME", t.name...);
    f("IMAGE_ID", t.imageId...);
    f("TYPE", t.type...);
    f("X", t.x...);
    f("Y", t.y...);
    f("WIDTH", t.width...);
    f("HEIGHT", t.height...);
    f("ROTATION", t.rotation...);
    f("COLOUR", t.colour...);
    f("LAYER", t.layer...);
    f("FLAGS", t.flags...);
    f("VISIBLE", t.visible...);
    f("LOCKED", t.locked...);
    f("TIMESTAMP", t.timestamp...);
    f("SEQUENCE", t.sequence...);
    f("EXTRA", t.extra...);
}

constexpr int kFieldCount = 20;

bool operator==(const Typical& a, const Typical& b)
{
    bool same = true;
    ForEachField([&same](const char*, const auto& x, const auto& y) { same = same && x == y; }, a,
                 b);
    return same;
}

Typical TypicalValues()
{
    Typical t;
    t.gameId = "GameGameGameGameGame";
    t.playerId = "aB3dE5fG7hI9jK1lM3nO";
    t.objectId = "zY8xW6vU4tS2rQ0pO8nM";
    t.durodiveId = "qW1eR2tY3uI4oP5aS6dF";
    t.name = "Goblin archer";
    t.imageId = "mN1bV2cX3zL4kJ5hG6fD";
    t.type = 3;
    t.x = 1250;
    t.y = -310;
    t.width = 70;
    t.height = 70;
    t.rotation = 90;
    t.colour = 0xFF8800u;
    t.layer = 2;
    t.flags = 5;
    t.visible = true;
    t.locked = false;
    t.timestamp = {1765800000, 250000};
    t.sequence = 123456789012LL;
    t.extra.assign(32, 0);
    for (unsigned char i = 0; i < 8; ++i)
        t.extra[i] = static_cast<unsigned char>(i + 1);
    return t;
}

// ------------------------------------------------------------ NetMsg

// The field's value added to m by the adder of its type.
template <class T>
void Add(NetMsg& m, const char* name, const T& v)
{
    if constexpr (std::is_same_v<T, std::string>)
        m.addString(name, v);
    else if constexpr (std::is_same_v<T, int32_t>)
        m.addI32(name, v);
    else if constexpr (std::is_same_v<T, uint32_t>)
        m.addU32(name, v);
    else if constexpr (std::is_same_v<T, int16_t>)
        m.addI16(name, v);
    else if constexpr (std::is_same_v<T, uint8_t>)
        m.addU8(name, v);
    else if constexpr (std::is_same_v<T, bool>)
        m.addBool(name, v);
    else if constexpr (std::is_same_v<T, int64_t>)
        m.addI64(name, v);
    else if constexpr (std::is_same_v<T, Stamp>)
        m.addDt(name, NetMsgDt(v.seconds, v.micros));
    else
        m.addOpaque(name, v.data(), static_cast<uint32_t>(v.size()));
}

// The field's value taken from m by the getter of its type (untouched when
// m has no such field).
template <class T>
void Get(const NetMsg& m, const char* name, T& v)
{
    if constexpr (std::is_same_v<T, std::string>) {
        const char* text = nullptr;
        if (m.getString(name, text) == NETMSG_OK)
            v = text;
    } else if constexpr (std::is_same_v<T, int32_t>) {
        (void)m.getI32(name, v);
    } else if constexpr (std::is_same_v<T, uint32_t>) {
        (void)m.getU32(name, v);
    } else if constexpr (std::is_same_v<T, int16_t>) {
        (void)m.getI16(name, v);
    } else if constexpr (std::is_same_v<T, uint8_t>) {
        (void)m.getU8(name, v);
    } else if constexpr (std::is_same_v<T, bool>) {
        (void)m.getBool(name, v);
    } else if constexpr (std::is_same_v<T, int64_t>) {
        (void)m.getI64(name, v);
    } else if constexpr (std::is_same_v<T, Stamp>) {
        NetMsgDt dt(0, 0);
        if (m.getDt(name, dt) == NETMSG_OK)
            v = {dt.seconds, dt.micros};
    } else {
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        if (m.getOpaque(name, data, length) == NETMSG_OK)
            v.assign(data, data + length);
    }
}

NetMsg ToNetMsg(const Typical& t)
{
    NetMsg m;
    ForEachField([&m](const char* name, const auto& v) { Add(m, name, v); }, t);
    return m;
}

Typical FromNetMsg(const NetMsg& m)
{
    Typical t;
    ForEachField([&m](const char* name, auto& v) { Get(m, name, v); }, t);
    return t;
}

// Sets the allocations counter of a benchmark from the counts at its start.
void ReportAllocs(benchmark::State& state, const AllocCount& before)
{
    const AllocCount after = CurrentAllocCount();
    const double n = static_cast<double>(state.iterations());
    state.counters["allocs/msg"] = static_cast<double>(after.allocs - before.allocs) / n;
    state.counters["frees/msg"] = static_cast<double>(after.frees - before.frees) / n;
}

void BM_NetMsgWriteRead(benchmark::State& state)
{
    const NetMsg msg = ToNetMsg(TypicalValues());
    std::vector<uint8_t> buf(msg.length());
    {
        uint32_t written = 0;
        NetMsg back;
        if (msg.writeMsg(buf.data(), static_cast<uint32_t>(buf.size()), &written) != NETMSG_OK ||
            back.readMsg(buf.data(), written) != NETMSG_OK ||
            !(FromNetMsg(back) == TypicalValues())) {
            state.SkipWithError("the message does not read back");
            return;
        }
    }
    const AllocCount before = CurrentAllocCount();
    for (auto _ : state) {
        uint32_t written = 0;
        (void)msg.writeMsg(buf.data(), static_cast<uint32_t>(buf.size()), &written);
        NetMsg back;
        (void)back.readMsg(buf.data(), written);
        benchmark::DoNotOptimize(back);
    }
    ReportAllocs(state, before);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(buf.size()));
}
BENCHMARK(BM_NetMsgWriteRead);

// Runs roundTrip, which writes source and reads it back into a struct, as
// the benchmark's work; false (the benchmark skipped) when the struct read
// back differs from source.
template <class RoundTrip>
bool RunStructRoundTrip(benchmark::State& state, const Typical& source, RoundTrip roundTrip)
{
    if (!(roundTrip() == source)) {
        state.SkipWithError("the struct does not read back");
        return false;
    }
    const AllocCount before = CurrentAllocCount();
    for (auto _ : state) {
        Typical back = roundTrip();
        benchmark::DoNotOptimize(back);
    }
    ReportAllocs(state, before);
    return true;
}

void BM_NetMsgStructRoundTrip(benchmark::State& state)
{
    const Typical source = TypicalValues();
    std::vector<uint8_t> buf(ToNetMsg(source).length());
    RunStructRoundTrip(state, source, [&source, &buf]() {
        const NetMsg msg = ToNetMsg(source);
        uint32_t written = 0;
        (void)msg.writeMsg(buf.data(), static_cast<uint32_t>(buf.size()), &written);
        NetMsg back;
        (void)back.readMsg(buf.data(), written);
        return FromNetMsg(back);
    });
}
BENCHMARK(BM_NetMsgStructRoundTrip);

// ------------------------------------------------------------ msgpack

#if TT_HAVE_MSGPACK

using Packer = msgpack::packer<msgpack::sbuffer>;

// The struct as a msgpack map of the NetMsg field names to the values.
void PackMap(Packer& packer, const Typical& t)
{
    packer.pack_map(kFieldCount);
    ForEachField(
        [&packer](const char* name, const auto& v) {
            packer.pack_str(static_cast<uint32_t>(std::strlen(name)));
            packer.pack_str_body(name, static_cast<uint32_t>(std::strlen(name)));
            packer.pack(v);
        },
        t);
}

// Each field converted from the map adaptor's entry of its name.
Typical ReadMapAdaptor(const msgpack::object& o)
{
    const auto entries = o.as<std::map<std::string, msgpack::object>>();
    Typical t;
    ForEachField([&entries](const char* name, auto& v) { entries.at(name).convert(v); }, t);
    return t;
}

// The map's entries walked in place: each key matched against the field
// names, the value converted into the field it names.
Typical ReadMapHandWritten(const msgpack::object& o)
{
    if (o.type != msgpack::type::MAP)
        throw msgpack::type_error();
    Typical t;
    for (uint32_t i = 0; i < o.via.map.size; ++i) {
        const msgpack::object_kv& kv = o.via.map.ptr[i];
        if (kv.key.type != msgpack::type::STR)
            continue;
        const std::string_view key(kv.key.via.str.ptr, kv.key.via.str.size);
        bool matched = false;
        ForEachField(
            [&](const char* name, auto& v) {
                if (!matched && key == name) {
                    kv.val.convert(v);
                    matched = true;
                }
            },
            t);
    }
    return t;
}

// One msgpack variant: pack writes the struct, read takes it back from the
// unpacked object.
template <class Pack, class Read>
void MsgpackRoundTrip(benchmark::State& state, Pack pack, Read read)
{
    const Typical source = TypicalValues();
    msgpack::sbuffer buffer;
    const bool ran = RunStructRoundTrip(state, source, [&]() {
        buffer.clear();
        Packer packer(buffer);
        pack(packer, source);
        const msgpack::object_handle handle = msgpack::unpack(buffer.data(), buffer.size());
        return read(handle.get());
    });
    if (ran)
        state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(buffer.size()));
}

void BM_MsgpackMapAdaptor(benchmark::State& state)
{
    MsgpackRoundTrip(state, PackMap, ReadMapAdaptor);
}
BENCHMARK(BM_MsgpackMapAdaptor);

void BM_MsgpackMapHandWritten(benchmark::State& state)
{
    MsgpackRoundTrip(state, PackMap, ReadMapHandWritten);
}
BENCHMARK(BM_MsgpackMapHandWritten);

void BM_MsgpackArray(benchmark::State& state)
{
    MsgpackRoundTrip(
        state, [](Packer& packer, const Typical& t) { packer.pack(t); },
        [](const msgpack::object& o) { return o.as<Typical>(); });
}
BENCHMARK(BM_MsgpackArray);

// ------------------------------------------------------------ reading every value

// The fields as a reader that only looks at them holds them: texts and bytes
// as views into the message read.
struct TypicalView
{
    std::string_view gameId, playerId, objectId, durodiveId, name, imageId;
    int32_t type = 0, x = 0, y = 0, width = 0, height = 0, rotation = 0;
    uint32_t colour = 0;
    int16_t layer = 0;
    uint8_t flags = 0;
    bool visible = false, locked = false;
    Stamp timestamp;
    int64_t sequence = 0;
    std::string_view extra;

    MSGPACK_DEFINE(gameId, playerId, objectId, durodiveId, name, imageId, type, x, y, width, height,
                   rotation, colour, layer, flags, visible, locked, timestamp, sequence, extra);
};

template <class T>
void GetView(const NetMsg& m, const char* name, T& v)
{
    if constexpr (std::is_same_v<T, std::string_view>) {
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        if (m.getString(name, v) == NETMSG_OK)
            return;
        if (m.getOpaque(name, data, length) == NETMSG_OK)
            v = std::string_view(reinterpret_cast<const char*>(data), length);
    } else {
        Get(m, name, v);
    }
}

TypicalView ViewOfNetMsg(const NetMsg& m)
{
    TypicalView t;
    ForEachField([&m](const char* name, auto& v) { GetView(m, name, v); }, t);
    return t;
}

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Every value of a received message read back: the getters of a message
// read from its bytes into views (what they hand out points into the
// message), beside the same struct's msgpack array (MSGPACK_DEFINE), already
// unpacked, converted into the struct that owns its values as
// BM_MsgpackArray does ("vs_msgpack"), and for comparison into views as well
// ("vs_msgpack_views"); and the same with the parse of the bytes included on
// both sides (readMsg, msgpack::unpack: "parsed_vs_msgpack",
// "parsed_vs_msgpack_views"). The sides run in turn within each iteration
// (1,000 reads each), timed by the thread's CPU clock so that the ratios hold
// however the load changes. Every ratio is msgpack's time over NetMsg's
// (above 1: NetMsg is faster).
void BM_ReadEveryValueVsMsgpackArray(benchmark::State& state)
{
    constexpr int kReads = 1000;
    const Typical source = TypicalValues();
    const std::vector<uint8_t> bytes = ToNetMsg(source).newBuffer();
    const auto size = static_cast<uint32_t>(bytes.size());
    NetMsg received;
    msgpack::sbuffer packed;
    Packer packer(packed);
    packer.pack(source);
    const msgpack::object_handle handle = msgpack::unpack(packed.data(), packed.size());
    if (received.readMsg(bytes.data(), size) != NETMSG_OK ||
        ViewOfNetMsg(received).name != source.name ||
        handle.get().as<TypicalView>().name != source.name) {
        state.SkipWithError("the values do not read back");
        return;
    }
    // NetMsg, msgpack owned, msgpack views; then the same with the parse.
    double times[6] = {};
    auto timed = [](double& total, auto&& read) {
        const double start = ThreadCpuSeconds();
        for (int i = 0; i < kReads; ++i)
            read();
        total += ThreadCpuSeconds() - start;
    };
    for (auto _ : state) {
        timed(times[0], [&] {
            TypicalView v = ViewOfNetMsg(received);
            benchmark::DoNotOptimize(v);
        });
        timed(times[1], [&] {
            Typical v = handle.get().as<Typical>();
            benchmark::DoNotOptimize(v);
        });
        timed(times[2], [&] {
            TypicalView v = handle.get().as<TypicalView>();
            benchmark::DoNotOptimize(v);
        });
        timed(times[3], [&] {
            NetMsg m;
            (void)m.readMsg(bytes.data(), size);
            TypicalView v = ViewOfNetMsg(m);
            benchmark::DoNotOptimize(v);
        });
        timed(times[4], [&] {
            const msgpack::object_handle h = msgpack::unpack(packed.data(), packed.size());
            Typical v = h.get().as<Typical>();
            benchmark::DoNotOptimize(v);
        });
        timed(times[5], [&] {
            const msgpack::object_handle h = msgpack::unpack(packed.data(), packed.size());
            TypicalView v = h.get().as<TypicalView>();
            benchmark::DoNotOptimize(v);
        });
    }
    const double reads = static_cast<double>(state.iterations()) * kReads;
    auto ratio = [&times](int theirs, int ours) {
        return times[ours] > 0 ? times[theirs] / times[ours] : 0;
    };
    state.counters["netmsg_ns"] = times[0] * 1e9 / reads;
    state.counters["msgpack_ns"] = times[1] * 1e9 / reads;
    state.counters["vs_msgpack"] = ratio(1, 0);
    state.counters["vs_msgpack_views"] = ratio(2, 0);
    state.counters["parsed_netmsg_ns"] = times[3] * 1e9 / reads;
    state.counters["parsed_msgpack_ns"] = times[4] * 1e9 / reads;
    state.counters["parsed_vs_msgpack"] = ratio(4, 3);
    state.counters["parsed_vs_msgpack_views"] = ratio(5, 3);
}
BENCHMARK(BM_ReadEveryValueVsMsgpackArray);

#endif  // TT_HAVE_MSGPACK

// ------------------------------------------------------------ anchor

void BM_MemcpySameBytes(benchmark::State& state)
{
    const NetMsg msg = ToNetMsg(TypicalValues());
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

int main(int argc, char** argv)
{
    return RunWithRatios(argc, argv, "BM_NetMsgWriteRead");
}
