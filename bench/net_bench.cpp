// Broker endpoints and replicated lists:
//  - request/reply round trips through the broker with the stand-in services
//    answering, as the GUI thread sees them (NetSenderEvt and the event loop),
//    beside the blocking NetServer::SendWait;
//  - list snapshots of 10,000 and 100,000 items applied by the receiver,
//    beside parsing the same items' bytes with NetMsg::readMsg, and the two
//    in turn with the ratio of their times (BM_ListSnapshotApplyVsParse,
//    "apply/parse", also with the list's tear-down: "apply+free/parse"), and
//    the heap the applied list holds per item beside the item's bytes
//    ("heap/item", "heap/bytes").
// The broker comes from TT_BENCH_BROKER_URL, or is started for the run with
// scripts/broker; the stand-in is started as a process.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <cms/cms.h>
#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>

#include "AllocCount.h"
#include "BenchEnvironment.h"
#include "TtGameLib/NetEvents.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/NetSender.h"
#include "TtGameLib/NetServer.h"
#include "TtGameLib/NetTimeouts.h"

namespace {

// ---------------------------------------------------------------------------
// Broker and stand-in for the round trips.

const char* const kPrefix = "BENCH.";

BenchEnvironment& Env()
{
    static BenchEnvironment env("/tmp/tt-bench-net-");
    return env;
}

bool StartEnvironment()
{
    return Env().Start(kPrefix, {"--test-services"});
}

// Ends the event loop at every reply, time-out or status event.
class ReplyWaiter : public wxEvtHandler
{
  public:
    explicit ReplyWaiter(wxEventLoopBase& loop) : m_loop(loop)
    {
        Bind(EVT_NET_SENDER, [this](NetServerSenderEvent& e) {
            ok = !e.IsTimedOut() && !e.IsStatus() && e.GetReply() != nullptr;
            m_loop.ScheduleExit();
        });
    }
    bool ok = false;

  private:
    wxEventLoopBase& m_loop;
};

NetMsg TypicalRequest()
{
    NetMsg m;
    m.addString("GAME_ID", "GameGameGameGameGame");
    m.addString("PLAYER_ID", "aB3dE5fG7hI9jK1lM3nO");
    m.addString("OBJECT_ID", "zY8xW6vU4tS2rQ0pO8nM");
    m.addI32("X", 1250);
    m.addI32("Y", -310);
    return m;
}

void BM_RequestReplyEventLoop(benchmark::State& state)
{
    if (!StartEnvironment()) {
        state.SkipWithError(Env().Error().c_str());
        return;
    }
    std::unique_ptr<wxEventLoopBase> loop(
        wxAppConsole::GetInstance()->GetTraits()->CreateEventLoop());
    ReplyWaiter waiter(*loop);
    NetServer manager;
    manager.SetConnection(Env().Connection());
    NetSenderEvt* sender =
        manager.CreateSenderEvt(&waiter, std::string(kPrefix) + "TEST.SERVICE.ECHO", false);
    const NetMsg request = TypicalRequest();
    for (auto _ : state) {
        waiter.ok = false;
        sender->Send(request, kRequestTimeoutMs);
        loop->Run();
        if (!waiter.ok) {
            state.SkipWithError("a request failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    manager.DeleteAll();
}
BENCHMARK(BM_RequestReplyEventLoop)->Unit(benchmark::kMicrosecond)->MinTime(3.0)->UseRealTime();

void BM_RequestReplySendWait(benchmark::State& state)
{
    if (!StartEnvironment()) {
        state.SkipWithError(Env().Error().c_str());
        return;
    }
    NetServer manager;
    manager.SetConnection(Env().Connection());
    auto session = Env().Connection()->createSession(cms::Session::DUPS_OK_ACKNOWLEDGE);
    const NetMsg request = TypicalRequest();
    const std::string queue = std::string(kPrefix) + "TEST.SERVICE.ECHO";
    for (auto _ : state) {
        NetMsg reply;
        if (manager.SendWait(queue, request, reply, kRequestTimeoutMs, session.get()) !=
            NETMSG_OK) {
            state.SkipWithError("a request failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    session->close();
}
BENCHMARK(BM_RequestReplySendWait)->Unit(benchmark::kMicrosecond)->MinTime(3.0)->UseRealTime();

// ---------------------------------------------------------------------------
// List snapshots of 10,000 and 100,000 items.

NetMsg ListItem(int i)
{
    char id[32];
    std::snprintf(id, sizeof id, "obj%017d", i);
    NetMsg m;
    m.addString("OBJECT_ID", id);
    m.addString("DURODIVE_ID", "qW1eR2tY3uI4oP5aS6dF");
    m.addString("NAME", "Goblin archer");
    m.addString("IMAGE_ID", "mN1bV2cX3zL4kJ5hG6fD");
    m.addI32("TYPE", 3);
    m.addI32("X", i * 7 % 4000);
    m.addI32("Y", i * 13 % 3000);
    m.addI32("WIDTH", 70);
    m.addI32("HEIGHT", 70);
    m.addU32("COLOUR", 0xFF8800u);
    m.addBool("VISIBLE", true);
    return m;
}

std::vector<unsigned char> ItemBytes(const NetMsg& m)
{
    std::vector<unsigned char> bytes(m.length());
    uint32_t written = 0;
    (void)m.writeMsg(bytes.data(), static_cast<uint32_t>(bytes.size()), &written);
    bytes.resize(written);
    return bytes;
}

struct Snapshot
{
    std::vector<std::vector<unsigned char>> items;
    cms::MapMessage message;
    size_t itemBytes = 0;

    explicit Snapshot(int count)
    {
        message.setIntProperty("__NetListAction", NetListActionSnapshot);
        for (int i = 0; i < count; ++i) {
            items.push_back(ItemBytes(ListItem(i)));
            itemBytes += items.back().size();
            char name[16];
            std::snprintf(name, sizeof name, "ADD%08d", i);
            message.setBytes(name, items.back());
        }
    }
};

// The snapshot of that many items, made at its first use and kept.
const Snapshot& TheSnapshot(int count)
{
    static std::map<int, std::unique_ptr<Snapshot>> snapshots;
    std::unique_ptr<Snapshot>& snapshot = snapshots[count];
    if (!snapshot)
        snapshot = std::make_unique<Snapshot>(count);
    return *snapshot;
}

// A receiver without notifications: the cost of applying alone.
class PlainReceiver : public NetListReceive
{
  public:
    PlainReceiver() : NetListReceive("OBJECT_ID") {}
};

// Bytes of the heap in use (glibc's count).
double HeapInUse()
{
    return static_cast<double>(mallinfo2().uordblks);
}

// Applying into an empty list; the items are freed outside the timing. The
// heap the list holds per item is taken from the first application.
void BM_ListSnapshotApplied(benchmark::State& state)
{
    const Snapshot& snapshot = TheSnapshot(static_cast<int>(state.range(0)));
    const double items = static_cast<double>(snapshot.items.size());
    uint64_t allocs = 0;
    double heap = -1;
    for (auto _ : state) {
        const uint64_t before = CurrentAllocCount().allocs;
        const double heapBefore = heap < 0 ? HeapInUse() : 0;
        auto list = std::make_unique<PlainReceiver>();
        list->onMessage(&snapshot.message);
        benchmark::DoNotOptimize(list->size());
        allocs += CurrentAllocCount().allocs - before;
        state.PauseTiming();
        if (heap < 0)
            heap = HeapInUse() - heapBefore;
        list.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(items));
    state.counters["allocs/item"] =
        static_cast<double>(allocs) / (static_cast<double>(state.iterations()) * items);
    state.counters["heap/item"] = heap / items;
    state.counters["bytes/item"] = static_cast<double>(snapshot.itemBytes) / items;
    state.counters["heap/bytes"] = heap / static_cast<double>(snapshot.itemBytes);
}
BENCHMARK(BM_ListSnapshotApplied)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same with the list's teardown inside the timing.
void BM_ListSnapshotAppliedAndFreed(benchmark::State& state)
{
    const Snapshot& snapshot = TheSnapshot(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        PlainReceiver list;
        list.onMessage(&snapshot.message);
        benchmark::DoNotOptimize(list.size());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(snapshot.items.size()));
}
BENCHMARK(BM_ListSnapshotAppliedAndFreed)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ListSnapshotAppliedWithEvents(benchmark::State& state)
{
    const Snapshot& snapshot = TheSnapshot(10000);
    wxEvtHandler sink;
    for (auto _ : state) {
        auto list = std::make_unique<NetListEventReceive>(&sink, "OBJECT_ID");
        list->onMessage(&snapshot.message);
        state.PauseTiming();
        list.reset();
        sink.DeletePendingEvents();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ListSnapshotAppliedWithEvents)->Unit(benchmark::kMillisecond);

void BM_ListSnapshotReappliedUnchanged(benchmark::State& state)
{
    const Snapshot& snapshot = TheSnapshot(10000);
    PlainReceiver list;
    list.onMessage(&snapshot.message);
    for (auto _ : state)
        list.onMessage(&snapshot.message);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ListSnapshotReappliedUnchanged)->Unit(benchmark::kMillisecond);

// Parses every item's bytes into a message that is dropped at once.
void ParseItems(const Snapshot& snapshot)
{
    for (const std::vector<unsigned char>& bytes : snapshot.items) {
        NetMsg item;
        (void)item.readMsg(bytes.data(), static_cast<uint32_t>(bytes.size()));
        benchmark::DoNotOptimize(item);
    }
}

// The reference: parsing the same items' bytes, nothing else.
void BM_ParseSameItemBytes(benchmark::State& state)
{
    const Snapshot& snapshot = TheSnapshot(static_cast<int>(state.range(0)));
    const uint64_t before = CurrentAllocCount().allocs;
    for (auto _ : state)
        ParseItems(snapshot);
    const double items = static_cast<double>(snapshot.items.size());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(items));
    state.counters["allocs/item"] = static_cast<double>(CurrentAllocCount().allocs - before) /
                                    (static_cast<double>(state.iterations()) * items);
}
BENCHMARK(BM_ParseSameItemBytes)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// BM_ListSnapshotApplied and BM_ParseSameItemBytes in turn within every
// iteration, timed by the thread's CPU clock, so that their ratio
// ("apply/parse") holds however the machine's load changes during the run;
// the list's tear-down is timed too ("apply+free/parse").
void BM_ListSnapshotApplyVsParse(benchmark::State& state)
{
    const Snapshot& snapshot = TheSnapshot(static_cast<int>(state.range(0)));
    double parse = 0;
    double apply = 0;
    double freed = 0;
    for (auto _ : state) {
        const double start = ThreadCpuSeconds();
        ParseItems(snapshot);
        const double parsed = ThreadCpuSeconds();
        auto list = std::make_unique<PlainReceiver>();
        list->onMessage(&snapshot.message);
        benchmark::DoNotOptimize(list->size());
        const double applied = ThreadCpuSeconds();
        list.reset();
        const double gone = ThreadCpuSeconds();
        parse += parsed - start;
        apply += applied - parsed;
        freed += gone - applied;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["parse_ms"] = parse * 1e3 / n;
    state.counters["apply_ms"] = apply * 1e3 / n;
    state.counters["free_ms"] = freed * 1e3 / n;
    state.counters["apply/parse"] = parse > 0 ? apply / parse : 0;
    state.counters["apply+free/parse"] = parse > 0 ? (apply + freed) / parse : 0;
}
BENCHMARK(BM_ListSnapshotApplyVsParse)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunToolkitBenchmarks(argc, argv, [] { Env().Stop(); });
}
