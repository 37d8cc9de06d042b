// Frames waiting for the socket, in order, each kept in the buffer it was encoded into: queueing
// a frame moves it rather than copying its bytes, and the socket takes many frames in one
// gathered write.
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
    static constexpr int kMaxSlices = 64;

    bool empty() const { return m_bytes == 0; }
    // Bytes not yet written.
    std::size_t bytes() const { return m_bytes; }
    // Appends the frame's bytes from offset `from` (the part a socket did not take already).
    void push(openwire::Bytes frame, std::size_t from = 0);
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
    };
    std::vector<Frame> m_frames;
    std::size_t m_head = 0;  // m_frames before it are written
    std::size_t m_bytes = 0;
};

}  // namespace cms::detail
