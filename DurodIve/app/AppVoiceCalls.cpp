// AppVoiceCalls: the call map of the voice chat.
#include "DurodIve/app/AppVoiceCalls.h"

// An existing entry wins: after Add(p, 3), Add(p, 5) returns false and Find(p) still gives 3 until
// Remove(p).
bool AppVoiceCalls::Add(const TTID& participant, int32_t callId)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_calls.emplace(participant, callId).second;
}

std::optional<int32_t> AppVoiceCalls::Find(const TTID& participant) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    auto call = m_calls.find(participant);
    if (call == m_calls.end())
        return std::nullopt;
    return call->second;
}

bool AppVoiceCalls::Remove(const TTID& participant)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_calls.erase(participant) > 0;
}

// The copy is made under the lock, so the caller can walk it without locking; later changes do not
// show in it.
std::map<TTID, int32_t> AppVoiceCalls::GetAll() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_calls;
}
