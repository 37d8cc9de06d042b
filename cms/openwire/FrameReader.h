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
    // Takes the next frame off the buffer. After Malformed every call returns Malformed.
    Result next(Inbound& out);
    // Why the stream was found corrupt (after Malformed).
    const std::string& error() const { return m_error; }
    std::size_t buffered() const { return m_buffer.size() - m_start; }

  private:
    Bytes m_buffer;
    std::size_t m_start = 0;
    bool m_failed = false;
    std::string m_error;
};

}  // namespace cms::openwire
