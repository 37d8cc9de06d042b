// Frames waiting for the socket, in order. A large frame stays in the buffer it was encoded
// into (queueing it moves the buffer, its bytes are not copied); small ones are copied back to
// back into buffers of the queue's own. The socket takes many of them in one gathered write.
#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <vector>

#include "cms/openwire/Codec.h"

namespace cms::detail {

class OutputQueue
{
  public:
    // Most buffers one gathered write is handed.
    static constexpr int kMaxSlices = 256;
    // Frames up to this size are copied into a shared buffer of up to kGatherBytes.
    static constexpr std::size_t kSmallFrame = 4096;
    static constexpr std::size_t kGatherBytes = 64u << 10;

    bool empty() const { return m_bytes == 0; }
    // Bytes not yet written.
    std::size_t bytes() const { return m_bytes; }
    // Appends the frame's bytes from offset `from` (the part a socket did not take already).
    // A frame that is copied is left to the caller (its buffer may be used again); one that
    // is kept is moved from.
    void push(openwire::Bytes& frame, std::size_t from = 0);
    void push(openwire::Bytes&& frame, std::size_t from = 0) { push(frame, from); }
    // Appends every frame of `other`, in order, and leaves it empty.
    void append(OutputQueue& other);
    // The buffers to write next, at most kMaxSlices; returns how many were filled in.
    int slices(iovec* out) const;
    // Drops the first n bytes (written); the buffers of the frames done with go to `done`
    // when given, else they are freed.
    void consume(std::size_t n, std::vector<openwire::Bytes>* done = nullptr);
    void clear();

  private:
    struct Frame
    {
        openwire::Bytes bytes;
        std::size_t from = 0;
        bool gathers = false;  // the queue's own buffer of small frames
    };
    std::vector<Frame> m_frames;
    std::size_t m_head = 0;  // m_frames before it are written
    std::size_t m_bytes = 0;
};

}  // namespace cms::detail
