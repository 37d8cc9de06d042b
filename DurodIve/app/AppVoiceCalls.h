// AppVoiceCalls: the voice call of each participant of the running game, the
// voice engine's call id by participant id. The voice thread records answered
// calls; the GUI thread looks them up. Any thread (own lock).
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

#include "TtGameLib/TTID.h"

class AppVoiceCalls
{
  public:
    AppVoiceCalls() = default;
    AppVoiceCalls(const AppVoiceCalls&) = delete;
    AppVoiceCalls& operator=(const AppVoiceCalls&) = delete;

    // Records the call of a participant. An id already present keeps its
    // first call id; then false.
    bool Add(const TTID& participant, int32_t callId);
    // The call id of a participant; none when the participant has no call.
    std::optional<int32_t> Find(const TTID& participant) const;
    // Forgets the call of a participant; false when there was none.
    bool Remove(const TTID& participant);
    // A copy of every participant's call, taken under the lock.
    std::map<TTID, int32_t> GetAll() const;

  private:
    mutable std::mutex m_lock;
    std::map<TTID, int32_t> m_calls;  // guarded by m_lock
};
