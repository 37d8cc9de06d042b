// AppVoiceHost: what the voice chat's callbacks (AppVoice) need of the main
// frame, which implements it: the players-panel rows of the participants and
// their lock, the call map, and the frame as the receiver of the voice chat's
// events. Every member may be called on the voice thread.
#pragma once

#include <memory>
#include <mutex>

#include "TtGameLib/TTID.h"

class AppVoiceCalls;
class wxEvent;
struct PlayerEntry;

class AppVoiceHost
{
  public:
    virtual ~AppVoiceHost() = default;

    // The players-panel row of a participant (TTID_NONE: the own player), or
    // null. REQUIRES: LockPlayers() is held, on any thread; the row is valid
    // while it stays held. Never call into the voice engine while holding it.
    virtual PlayerEntry* FindPlayer(const TTID& playerId) = 0;
    virtual std::unique_lock<std::mutex> LockPlayers() = 0;

    // The voice call of each participant; it has its own lock.
    virtual AppVoiceCalls& GetVoiceCalls() = 0;

    // Queues an event of the voice chat (EVT_SIP_REGISTERED) to the frame,
    // which handles it on the GUI thread.
    virtual void QueueVoiceEvent(std::unique_ptr<wxEvent> event) = 0;
};
