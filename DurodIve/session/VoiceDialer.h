// VoiceDialer: how the member handler places and ends the voice calls with
// the members: the voice chat's engine in a game, a recorder in tests. GUI
// thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class VoiceDialer
{
  public:
    virtual ~VoiceDialer() = default;
    // Calls the address from the voice account; the call's id, or none with
    // the failure's status in status.
    virtual std::optional<int32_t> Call(const std::string& address, int& status) = 0;
    // Hangs the call up, telling the far side the reason.
    virtual void HangUp(int32_t callId, const std::string& reason) = 0;
};
