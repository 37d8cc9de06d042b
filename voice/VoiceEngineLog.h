// Routing of the SIP stack's log: the stack has one process-wide log, which every engine's log
// sink shares. Each sink sees the lines up to its own level.
#pragma once

#include "voice/VoiceEngine.h"

namespace voice {

// Adds (or replaces) the sink of `owner`, which receives the lines up to `level` (see
// EngineConfig::logLevel) from any thread until UnregisterLogSink(owner).
void RegisterLogSink(const void* owner, int level, LogSink sink);
// Removes the sink of `owner`; once this returns the sink is not running and will not run.
void UnregisterLogSink(const void* owner);

}  // namespace voice
