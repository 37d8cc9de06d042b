// Frames waiting for the socket.
#include "cms/detail/OutputQueue.h"

#include <iterator>

namespace cms::detail {

void OutputQueue::push(openwire::Bytes& frame, std::size_t from)
{
    if (from >= frame.size()) {
        return;
    }
    std::size_t n = frame.size() - from;
    m_bytes += n;
    if (n <= kSmallFrame) {
        // A new shared buffer is started when nothing is queued, when the last frame is a kept
        // one, or when the bytes would not fit: 62000 held plus 4000 makes 66000, beyond 65536.
        // The first test also guards back() on an empty vector.
        if (m_head == m_frames.size() || !m_frames.back().gathers ||
            m_frames.back().bytes.size() + n > kGatherBytes) {
            Frame gather;
            gather.gathers = true;
            gather.bytes.reserve(kGatherBytes);
            m_frames.push_back(std::move(gather));
        }
        openwire::Bytes& to = m_frames.back().bytes;
        to.insert(to.end(), frame.begin() + static_cast<std::ptrdiff_t>(from), frame.end());
        return;
    }
    m_frames.push_back(Frame{std::move(frame), from, false});
}

void OutputQueue::append(OutputQueue& other)
{
    if (other.empty()) {
        return;
    }
    if (empty()) {
        clear();
        std::swap(m_frames, other.m_frames);  // the two vectors take turns
        std::swap(m_head, other.m_head);
        std::swap(m_bytes, other.m_bytes);
        return;
    }
    // Frames before other.m_head are written already and must not be sent twice; a partly written
    // one keeps its offset in from.
    m_frames.insert(
        m_frames.end(),
        std::make_move_iterator(other.m_frames.begin() + static_cast<std::ptrdiff_t>(other.m_head)),
        std::make_move_iterator(other.m_frames.end()));
    m_bytes += other.m_bytes;
    other.clear();
}

int OutputQueue::slices(iovec* out) const
{
    int n = 0;
    for (std::size_t k = m_head; k < m_frames.size() && n < kMaxSlices; ++k) {
        const Frame& f = m_frames[k];
        out[n].iov_base = const_cast<unsigned char*>(f.bytes.data() + f.from);
        out[n].iov_len = f.bytes.size() - f.from;
        ++n;
    }
    return n;
}

void OutputQueue::consume(std::size_t n, std::vector<openwire::Bytes>* done)
{
    m_bytes -= n < m_bytes ? n : m_bytes;
    while (n > 0 && m_head < m_frames.size()) {
        Frame& f = m_frames[m_head];
        std::size_t left = f.bytes.size() - f.from;
        // With frames of 100 and 50 bytes, consume(130) finishes the first and leaves the second
        // with from at 30, where slices() resumes.
        if (n < left) {
            f.from += n;
            break;
        }
        n -= left;
        if (done) {
            done->push_back(std::move(f.bytes));
        }
        // Swapping with an empty buffer gives the memory back at once; the frame itself may stay
        // in the vector for a while.
        openwire::Bytes().swap(f.bytes);
        ++m_head;
    }
    if (m_head == m_frames.size()) {
        m_frames.clear();
        // Erasing shifts the frames left, so it waits until 256 written ones have gathered.
        m_head = 0;
    } else if (m_head >= kMaxSlices) {
        m_frames.erase(m_frames.begin(), m_frames.begin() + static_cast<std::ptrdiff_t>(m_head));
        m_head = 0;
    }
}

void OutputQueue::clear()
{
    m_frames.clear();
    m_head = 0;
    m_bytes = 0;
}

}  // namespace cms::detail
