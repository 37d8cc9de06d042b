// Frame splitting of the broker's byte stream.
#include "cms/openwire/FrameReader.h"

namespace cms::openwire {

void FrameReader::feed(const unsigned char* data, std::size_t size)
{
    if (m_start > 0 && m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    } else if (m_start > 65536 && m_start * 2 > m_buffer.size()) {
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_start));
        m_start = 0;
    }
    m_buffer.insert(m_buffer.end(), data, data + size);
}

FrameReader::Result FrameReader::next(Inbound& out)
{
    if (m_failed) {
        return Result::Malformed;
    }
    std::size_t available = m_buffer.size() - m_start;
    if (available < 4) {
        return Result::NeedMore;
    }
    const unsigned char* p = m_buffer.data() + m_start;
    std::uint32_t size = (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
                         (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
    if (size == 0 || size > kMaxFrameSize) {
        m_failed = true;
        m_error = "frame size " + std::to_string(size) + " out of range";
        return Result::Malformed;
    }
    if (available - 4 < size) {
        return Result::NeedMore;
    }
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
