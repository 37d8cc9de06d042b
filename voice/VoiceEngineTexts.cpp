// The short English texts of the engine's statuses and of the states of its calls.
#include "voice/VoiceEngine.h"

namespace voice {

// The switch has no default case, so a compiler that warns about unhandled enumerators can point
// out a status that has no text yet. The returned pointer refers to a string literal: it stays
// valid for the life of the program and the caller must not free it.
const char* VoiceStatusText(VoiceStatus status)
{
    switch (status) {
        case VoiceStatus::Ok:
            return "ok";
        case VoiceStatus::NotRunning:
            return "voice engine not running";
        case VoiceStatus::InvalidArgument:
            return "invalid argument";
        case VoiceStatus::NoSuchCall:
            return "no such call";
        case VoiceStatus::NoSuchSlot:
            return "no such slot";
        case VoiceStatus::WrongState:
            return "not possible in this state";
        case VoiceStatus::NoAccount:
            return "no account";
        case VoiceStatus::Failed:
            return "refused by the SIP stack";
    }
    // Reached only by a value outside the cases above, such as an integer cast to the enum, so a
    // caller never gets a null pointer.
    return "unknown status";
}

const char* CallStateText(CallState state)
{
    switch (state) {
        case CallState::Calling:
            return "calling";
        case CallState::Incoming:
            return "incoming";
        case CallState::Ringing:
            return "ringing";
        case CallState::Connecting:
            return "connecting";
        case CallState::Connected:
            return "connected";
        case CallState::Ended:
            return "ended";
    }
    return "unknown";
}

// Keeps the same rule as the other two functions: literals from the switch, and a fallback text
// after it instead of null.
const char* MediaStatusText(MediaStatus status)
{
    switch (status) {
        case MediaStatus::None:
            return "none";
        case MediaStatus::Active:
            return "active";
        case MediaStatus::LocalHold:
            return "local hold";
        case MediaStatus::RemoteHold:
            return "remote hold";
        case MediaStatus::Error:
            return "error";
    }
    return "unknown";
}

}  // namespace voice
