// Frame splitting of the broker's byte stream.
#include "cms/openwire/FrameReader.h"

#include <cstring>

namespace cms::openwire {

namespace {

// A buffer grown beyond this for a large frame is let go of once it is empty again.
constexpr std::size_t kRetained = 4u << 20;

}  // namespace

void FrameReader::feed(const unsigned char* data, std::size_t size)
{
    // The room beyond size is ignored here: space() gives at least size bytes, and the copy must
    // come before commit() makes them visible to next().
    std::size_t room = 0;
    std::memcpy(space(size, room), data, size);
    commit(size);
}

unsigned char* FrameReader::space(std::size_t wanted, std::size_t& room)
{
    if (m_start == m_end) {
        m_start = m_end = 0;
        if (m_buffer.size() > kRetained && wanted <= kRetained) {
            Bytes().swap(m_buffer);
        }
    }
    // Moving is put off until the tail is too short, so most small reads cost no copy. The
    // leftover may overlap its new place, hence memmove. This and the resize below make pointers
    // from earlier space() calls useless.
    if (m_buffer.size() - m_end < wanted && m_start > 0) {
        // The part of a frame left over goes to the front.
        std::memmove(m_buffer.data(), m_buffer.data() + m_start, m_end - m_start);
        m_end -= m_start;
        m_start = 0;
    }
    if (m_buffer.size() - m_end < wanted) {
        m_buffer.resize(m_end + wanted);
    }
    room = m_buffer.size() - m_end;
    return m_buffer.data() + m_end;
}

void FrameReader::commit(std::size_t n)
{
    m_end += n;
}

FrameReader::Result FrameReader::next(Inbound& out)
{
    if (m_failed) {
        return Result::Malformed;
    }
    std::size_t available = m_end - m_start;
    if (available < 4) {
        return Result::NeedMore;
    }
    const unsigned char* p = m_buffer.data() + m_start;
    std::uint32_t size = (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
                         (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
    // Checked before waiting for the body, so an absurd size fails at once instead of being
    // buffered for. Zero is refused too, because p[4] below must exist as the type byte.
    if (size == 0 || size > kMaxFrameSize) {
        m_failed = true;
        m_error = "frame size " + std::to_string(size) + " out of range";
        return Result::Malformed;
    }
    if (available - 4 < size) {
        return Result::NeedMore;
    }
    // The fields are decoded in place, then the whole frame is passed over whatever the status: a
    // size of 10 moves m_start by 14. An unknown type thus leaves the reader at the next frame,
    // while a malformed one sets m_failed for good.
    DecodeStatus status = decodeCommand(p + 4, size, out);
    std::uint8_t type = p[4];
    m_start += 4 + size;
    switch (status) {
        case DecodeStatus::Ok:
            return Result::Command;
        case DecodeStatus::Unknown:
            return Result::Skipped;
        case DecodeStatus::Malformed:
            break;
    }
    m_failed = true;
    m_error = "malformed frame of type " + std::to_string(type);
    return Result::Malformed;
}

}  // namespace cms::openwire
