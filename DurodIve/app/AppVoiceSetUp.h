// AppVoiceSetUp: the voice chat of a game, made from values: the settings it
// needs, the own player with the log-on's voice credential, and the tune
// file. It starts the engine, adds the UDP transport and the account
// "sip:<own id>@<domain>" at the registrar "sip:<domain>" (adding it starts
// the registration, whose outcome arrives through the voice chat's
// callbacks) and plays the tune into the sound device; or it says why there
// is no voice chat. GUI thread.
#pragma once

#include <memory>
#include <string>

#include <wx/string.h>

#include "DurodIve/app/AppVoice.h"
#include "TtGameLib/TTID.h"

class AppConfig;
class AppVoiceHost;

// What the voice set-up reads of the settings.
struct VoiceSettings
{
    bool noAudio = false;  // the "no-audio" option
    std::string domain;    // "voice-domain": the registrar's SIP domain
    int port = 5060;       // "voice-port": the UDP transport's
    int rtpPort = 17840;   // "rtp-port"
    std::string password;  // the sealed "voice-password" of the deployment

    static VoiceSettings Read(const AppConfig& config);
};

// The voice chat, or none with the reason.
struct VoiceSetUpResult
{
    std::unique_ptr<AppVoice> voice;
    wxString whyNot;
};

class AppVoiceSetUp
{
  public:
    // host: the voice chat's callbacks' host (the main frame); not owned,
    // outlives the voice chat made.
    explicit AppVoiceSetUp(AppVoiceHost& host) : m_host(host) {}

    // player: the own player id; logOnPassword: the lobby's per-player voice
    // credential (the settings' password stands in only without one); tune:
    // a sound file to loop into the sound device (none when empty; a file
    // that cannot be played is passed over in silence).
    VoiceSetUpResult Make(const VoiceSettings& settings, const TTID& player,
                          const std::string& logOnPassword, const wxString& tune);

  private:
    AppVoiceHost& m_host;
};
