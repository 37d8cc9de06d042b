// A 20 MiB picture shared by participant A of a game until participant B has
// it stored (A reads and announces it, uploads it piece by piece through the
// stand-in, B follows the resources list and downloads every piece, checks
// and stores the whole), beside sending the same bytes as raw broker
// messages of the same piece sizes from A's connection to B's. Both run in
// turn within every iteration, so their ratio ("share/raw") holds however
// the machine's load changes during the run; "pieces/s" is the pieces that
// reached B per second of the share. The share is paced: one piece per 50 ms
// timer step in each direction, so its floor is pieces x 50 ms, and
// "share/floor" (goal at most 2) is its ratio to that floor.
//
// The broker comes from TT_BENCH_BROKER_URL, or is started for the run with
// scripts/broker; the stand-in runs as a process with its own database.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <cms/cms.h>

#include "BenchEnvironment.h"
#include "BenchGame.h"
#include "TtGameLib/ResourceBlocks.h"
#include "TtGameLib/TTID.h"
#include "services/tests/support/ResourcePeer.h"

namespace {

const char* const kPrefix = "BENCH.RESOURCE.";
// The picture's side: 2644 * 2644 random RGB pixels are about 20 MiB of PNG.
constexpr int kSide = 2644;
constexpr int kShareTimeoutMs = 600000;
constexpr int kRawTimeoutMs = 60000;
// The transfer's pacing step (one piece per step).
constexpr double kPacingMs = 50;

using Clock = std::chrono::steady_clock;

BenchEnvironment& Env()
{
    static BenchEnvironment env("/tmp/tt-bench-resource-");
    return env;
}

BenchGame& TheGame()
{
    static BenchGame game;
    static bool made = false;
    if (!made) {
        made = true;
        MakeBenchGame(Env(), kPrefix, TT_RULES_DIR, "bench_share", game);
    }
    return game;
}

double Millis(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

void BM_ShareUntilStoredVsRawMessages(benchmark::State& state)
{
    BenchGame& game = TheGame();
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    const std::string picturePath = Env().DataDir() + "/picture.png";
    const std::string picture = WritePicture(picturePath, kSide, 5);
    if (picture.empty()) {
        state.SkipWithError("the picture could not be written");
        return;
    }
    const uint32_t size = uint32_t(picture.size());
    const uint32_t pieces = ResourceBlockCount(size);
    const std::string stem = kPrefix + game.id;
    ResourcePeer a(game.a.manager, game.a.connection.get(), stem, game.a.id,
                   wxString::FromUTF8(Env().DataDir() + "/cache-a"));
    ResourcePeer b(game.b.manager, game.b.connection.get(), stem, game.b.id,
                   wxString::FromUTF8(Env().DataDir() + "/cache-b"));

    // The raw messages: a topic of the benchmarks' own names, one bytes
    // message per piece with the piece's length.
    BenchMessageCounter raw;
    std::unique_ptr<cms::Session> rawIn = game.b.connection->createSession();
    std::unique_ptr<cms::Session> rawOut = game.a.connection->createSession();
    std::unique_ptr<cms::Topic> rawTopic = rawOut->createTopic(kPrefix + ("RAW." + game.id));
    std::unique_ptr<cms::MessageConsumer> rawConsumer = rawIn->createConsumer(rawTopic.get());
    rawConsumer->setMessageListener(&raw);
    std::unique_ptr<cms::MessageProducer> rawProducer = rawOut->createProducer(rawTopic.get());
    rawProducer->setDeliveryMode(cms::DeliveryMode::NON_PERSISTENT);
    std::vector<std::unique_ptr<cms::BytesMessage>> rawMessages;
    for (uint32_t i = 0; i < pieces; ++i) {
        const size_t offset = size_t(i) * ResourceBlockSize(size);
        rawMessages.push_back(rawOut->createBytesMessage(
            reinterpret_cast<const unsigned char*>(picture.data()) + offset,
            int(ResourceBlockLength(size, i))));
    }

    double shareMs = 0;
    double rawMs = 0;
    long sent = 0;
    bool failed = false;
    for (auto _ : state) {
        // A fresh id per iteration: a new resource of the same file.
        const TTID id = TTID::Generate();
        auto asset = std::make_shared<AppAsset>();
        asset->id = id;
        asset->kind = "image";
        asset->attributes.SetString("directory", wxString::FromUTF8(Env().DataDir()));
        asset->attributes.SetString("file", "picture.png");
        asset->attributes.SetString("name", "Bench picture");
        a.assets.AddAsset(asset);

        const Clock::time_point start = Clock::now();
        if (!a.transfer.UploadResource(id, false) ||
            !BenchRunLoopUntil([&] { return b.store.HasResource(id); }, kShareTimeoutMs))
            failed = true;
        const Clock::time_point stored = Clock::now();
        for (const auto& message : rawMessages)
            rawProducer->send(message.get());
        sent += long(pieces);
        if (!raw.WaitFor(sent, kRawTimeoutMs))
            failed = true;
        const Clock::time_point arrived = Clock::now();
        shareMs += Millis(stored - start);
        rawMs += Millis(arrived - stored);

        state.PauseTiming();
        failed = failed || b.store.GetResource(id)->data.size() != size;
        a.store.Clear();
        b.store.Clear();
        state.ResumeTiming();
    }
    if (failed)
        state.SkipWithError("a share or the raw messages did not arrive whole in time");
    const double n = static_cast<double>(state.iterations());
    const double piecesPerSecond = shareMs > 0 ? pieces * n / (shareMs / 1000) : 0;
    state.counters["share_ms"] = shareMs / n;
    state.counters["raw_ms"] = rawMs / n;
    state.counters["share/raw"] = rawMs > 0 ? shareMs / rawMs : 0;
    state.counters["pieces/s"] = piecesPerSecond;
    const double floorMs = double(pieces) * kPacingMs;
    state.counters["share/floor"] = shareMs / n / floorMs;
    std::printf(
        "%u bytes in %u pieces: shared until stored %.0f ms, raw messages %.0f ms, ratio %.1f, "
        "%.1f pieces/s; pacing floor %.0f ms, share/floor %.2f\n",
        unsigned(size), unsigned(pieces), shareMs / n, rawMs / n, rawMs > 0 ? shareMs / rawMs : 0,
        piecesPerSecond, floorMs, shareMs / n / floorMs);

    rawConsumer->close();
    rawIn->close();
    rawOut->close();
}
BENCHMARK(BM_ShareUntilStoredVsRawMessages)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

}  // namespace

int main(int argc, char** argv)
{
    return RunToolkitBenchmarks(argc, argv, [] {
        TheGame().Close();
        Env().Stop();
    });
}
