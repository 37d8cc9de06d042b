// Splits the byte stream from the broker into size-prefixed frames and decodes them.
// One instance per connection, used by its I/O thread only.
#pragma once

#include <cstddef>

#include "cms/openwire/Commands.h"

namespace cms::openwire {

class FrameReader
{
  public:
    enum class Result
    {
        NeedMore,   // no complete frame buffered
        Command,    // a frame was decoded into the output
        Skipped,    // a frame of an unknown type was passed over
        Malformed,  // the stream is corrupt; the connection cannot go on
    };

    // Appends received bytes.
    void feed(const unsigned char* data, std::size_t size);
    // Room for at least `wanted` bytes behind those buffered, for a read to fill in place;
    // `room` is set to how many it may take. The bytes count once committed.
    unsigned char* space(std::size_t wanted, std::size_t& room);
    void commit(std::size_t n);
    // Takes the next frame off the buffer. After Malformed every call returns Malformed.
    Result next(Inbound& out);
    // Why the stream was found corrupt (after Malformed).
    const std::string& error() const { return m_error; }
    std::size_t buffered() const { return m_end - m_start; }

  private:
    Bytes m_buffer;  // bytes up to m_end are received, those from m_start not yet taken
    std::size_t m_start = 0;
    std::size_t m_end = 0;
    bool m_failed = false;
    std::string m_error;
};

}  // namespace cms::openwire
