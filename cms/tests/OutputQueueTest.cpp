// The output queue: frames queued by moving their buffers come out as one stream of bytes,
// however the socket splits its writes.
#include <gtest/gtest.h>

#include <numeric>

#include "cms/detail/OutputQueue.h"

using cms::detail::OutputQueue;
using cms::openwire::Bytes;

namespace {

Bytes run(unsigned char first, std::size_t n)
{
    Bytes b(n);
    std::iota(b.begin(), b.end(), first);
    return b;
}

// What the next gathered write would hand the socket, as one string of bytes.
Bytes nextWrite(const OutputQueue& q)
{
    iovec slices[OutputQueue::kMaxSlices];
    int n = q.slices(slices);
    Bytes out;
    for (int k = 0; k < n; ++k) {
        auto* p = static_cast<const unsigned char*>(slices[k].iov_base);
        out.insert(out.end(), p, p + slices[k].iov_len);
    }
    return out;
}

}  // namespace

TEST(OutputQueueTest, FramesComeOutInOrderWhateverTheWritesTake)
{
    const std::size_t kLarge = OutputQueue::kSmallFrame + 12;
    // Each case: the sizes of the successive writes the socket takes.
    const std::vector<std::vector<std::size_t>> cases = {
        {10000},                        // everything at once
        {1, 1, 1, 500, 10000},          // inside the first frame, then the rest
        {10, kLarge - 5, 50, 10000},    // exactly at frame ends, then across them
        {0, 9, 2, 3, 5000, 10000},      // nothing taken, then across a partly written frame
        {10, kLarge - 6, 1, 99, 10000}  // up to a frame's last byte, then that byte
    };
    for (const auto& writes : cases) {
        SCOPED_TRACE(::testing::PrintToString(writes));
        OutputQueue q;
        Bytes a = run(0, 10);       // small frames are copied: the caller keeps its buffer
        Bytes b = run(50, kLarge);  // kept; its first 5 bytes were written by the sender
        Bytes c = run(100, 100);
        Bytes expected = a;
        expected.insert(expected.end(), b.begin() + 5, b.end());
        q.push(a);
        EXPECT_EQ(a, run(0, 10));
        Bytes large = b;
        q.push(large, 5);
        EXPECT_TRUE(large.empty());
        q.push(Bytes(3), 3);  // nothing left of it: not queued
        OutputQueue later;
        later.push(c);
        q.append(later);
        expected.insert(expected.end(), c.begin(), c.end());
        EXPECT_TRUE(later.empty());

        std::vector<Bytes> done;
        std::size_t written = 0;
        for (std::size_t take : writes) {
            ASSERT_EQ(q.bytes(), expected.size() - written);
            ASSERT_EQ(nextWrite(q),
                      Bytes(expected.begin() + static_cast<long>(written), expected.end()));
            take = std::min(take, q.bytes());
            q.consume(take, &done);
            written += take;
        }
        EXPECT_TRUE(q.empty());
        // The buffers of the written frames are handed back for reuse, in order.
        ASSERT_EQ(done.size(), 3u);
        EXPECT_EQ(done[0], a);
        EXPECT_EQ(done[1], b);
        EXPECT_EQ(done[2], c);
    }
}

TEST(OutputQueueTest, AWriteGathersAtMostTheSliceLimit)
{
    OutputQueue q;
    const std::size_t kSize = OutputQueue::kSmallFrame + 1;
    const int kFrames = 3 * OutputQueue::kMaxSlices + 5;
    for (int k = 0; k < kFrames; ++k) {
        q.push(Bytes(kSize, static_cast<unsigned char>(k % 251)));
    }
    std::size_t total = 0;
    while (!q.empty()) {
        iovec slices[OutputQueue::kMaxSlices];
        int n = q.slices(slices);
        ASSERT_GT(n, 0);
        ASSERT_LE(n, OutputQueue::kMaxSlices);
        // Each write starts where the one before ended.
        EXPECT_EQ(*static_cast<unsigned char*>(slices[0].iov_base),
                  static_cast<unsigned char>(total / kSize % 251));
        std::size_t take = kSize * static_cast<std::size_t>(n) - 1;  // stops inside a frame
        take = std::min(take, q.bytes());
        q.consume(take);
        total += take;
    }
    EXPECT_EQ(total, kSize * kFrames);
}
