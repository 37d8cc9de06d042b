// ChatRefreshPacer: the chat list's refresh delay.
#include "DurodIve/session/ChatRefreshPacer.h"

#include <algorithm>

std::optional<int> ChatRefreshPacer::OnEntry(int64_t nowMs)
{
    if (!m_firstWaiting) {
        m_firstWaiting = nowMs;
        return kQuietMs;
    }
    const int64_t left = kLongestMs - (nowMs - *m_firstWaiting);
    if (left <= 0)
        return std::nullopt;
    // With the first entry at 1000 and another at 1450, 50 ms are left, so the timer restarts with
    // 50, not 100.
    return static_cast<int>(std::min<int64_t>(kQuietMs, left));
}
