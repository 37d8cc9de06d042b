// AppSetupHost: what the settings dialog (DlgSetup) needs of the main frame,
// which implements it: the referee flag, the game variables of the referee's
// hit-point views, the voice chat's engine for the sound devices and the two
// mute switches. GUI thread.
#pragma once

#include <cstdint>

#include <wx/string.h>

#include "TtGameLib/TTID.h"

namespace voice {
class Engine;
}  // namespace voice

class AppSetupHost
{
  public:
    virtual ~AppSetupHost() = default;

    // True when the local participant is the game's referee.
    virtual bool IsReferee() const = 0;

    // A data-dictionary variable of a player read as a decimal integer, or def
    // when the variable is absent.
    virtual int32_t DataDictGetInt(const TTID& owner, const wxString& name, int32_t def) = 0;
    // Sets a data-dictionary variable of a player to the value ("%d", kind
    // integer); it reaches the game with the frame's batch of sets.
    virtual void DataDictSetInt(const TTID& owner, const wxString& name, int32_t value,
                                const TTID& source) = 0;

    // The running voice chat's engine; null when none runs.
    virtual voice::Engine* GetVoiceEngine() = 0;
    // Mute the microphone or the speaker of the voice chat; nothing without
    // one.
    virtual void MuteAudio(bool muted) = 0;
    virtual void MuteSpeaker(bool muted) = 0;
};
