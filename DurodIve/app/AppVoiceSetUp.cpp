// AppVoiceSetUp: the engine, its transport, the account and the tune.
#include "DurodIve/app/AppVoiceSetUp.h"

#include <exception>

#include <wx/log.h>

#include "DurodIve/app/AppConfig.h"
#include "DurodIve/app/AppVoice.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"

// Turns the stored settings into a running voice chat in two steps: Read() copies what is needed
// out of AppConfig into plain values, and Make() builds the AppVoice from them. Make() works in a
// fixed order, engine, UDP transport, account, tune, because the later steps are calls on the
// engine made first. Three cases give no voice chat: the no-audio option, an empty domain, or a
// standard exception while AppVoice is made; whyNot then carries the reason.
VoiceSettings VoiceSettings::Read(const AppConfig& config)
{
    VoiceSettings settings;
    settings.noAudio = config.GetNoAudio();
    settings.domain = ttToUtf8(config.ReadString("voice-domain"));
    // The default port stays unless the whole text parses as a number, so an empty or malformed
    // setting still gives 5060.
    long port = settings.port;
    if (config.ReadString("voice-port").ToLong(&port))
        settings.port = int(port);
    settings.rtpPort = config.Options().rtpPort;
    settings.password = ttToUtf8(config.ReadProtected("voice-password"));
    return settings;
}

VoiceSetUpResult AppVoiceSetUp::Make(const VoiceSettings& settings, const TTID& player,
                                     const std::string& logOnPassword, const wxString& tune)
{
    VoiceSetUpResult result;
    if (settings.noAudio) {
        result.whyNot = "voice is switched off (no-audio)";
        return result;
    }
    if (settings.domain.empty()) {
        result.whyNot = "no voice domain is set";
        return result;
    }
    voice::EngineConfig engineConfig;
    engineConfig.rtpPort = settings.rtpPort;
    try {
        result.voice = std::make_unique<AppVoice>(m_host, engineConfig);
    } catch (const std::exception& ex) {
        TT_LOG(wxLOG_Info, kVoiceLogCode, "Could not create pjsua instance, status=%d",
               static_cast<int>(voice::VoiceStatus::Failed));
        result.whyNot = ttFromUtf8(ex.what());
        return result;
    }
    voice::Engine& engine = result.voice->GetEngine();
    // A failed transport is logged and the set-up goes on: the account is still set, and the
    // caller gets the voice chat with whyNot empty.
    const voice::VoiceStatus transport = engine.addUdpTransport(settings.port);
    if (transport == voice::VoiceStatus::Ok)
        TT_LOG(wxLOG_Info, kVoiceLogCode, "PJSIP transport created at port %d", settings.port);
    else
        TT_LOG(wxLOG_Info, kVoiceLogCode, "Could not create transport at port %d, status=%d",
               settings.port, static_cast<int>(transport));
    TT_LOG(wxLOG_Info, kVoiceLogCode, "PJSUA started");

    voice::AccountConfig account;
    // The URI and the registrar are each cut to 255 bytes; the authentication user is the player
    // id uncut.
    account.uri = ("sip:" + player.str() + "@" + settings.domain).substr(0, 255);
    account.registrar = ("sip:" + settings.domain).substr(0, 255);
    account.authUser = player.str();
    account.password = !logOnPassword.empty() ? logOnPassword : settings.password;
    const voice::VoiceStatus added = engine.setAccount(account);
    if (added == voice::VoiceStatus::Ok)
        TT_LOG(wxLOG_Info, kVoiceLogCode, "Registered SIP account %s at %s",
               ttFromUtf8(account.uri), ttFromUtf8(account.registrar));
    else
        TT_LOG(wxLOG_Info, kVoiceLogCode, "Could not register SIP account %s: %d",
               ttFromUtf8(account.uri), static_cast<int>(added));
    // The tune of the "tune" option, for hearing that sound works.
    if (!tune.empty())
        engine.startLoopedWav(ttToUtf8(tune));
    return result;
}
