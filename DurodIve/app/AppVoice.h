// AppVoice: the voice chat of a running game. It owns the voice engine and
// installs the engine's four callbacks, which tie its calls and conference
// slots to the participants of the game:
//   on_incoming_call       answers a call at once when the registrar
//                          authenticated the caller as a participant who is
//                          present in the game, and declines every other call;
//   on_call_media_state    records the call's conference slot in the
//                          participant's players-panel row and, while the
//                          media is active, connects the call to the sound
//                          device (slot 0) both ways;
//   on_call_state          logs the call's state;
//   on_registration_state  once the account is registered (status 200),
//                          queues EVT_SIP_REGISTERED with the account's
//                          address to the main frame.
// The stack's own log lines are dropped.
//
// Threads: construction and destruction on the GUI thread. The callbacks run
// on the engine's voice thread; there they touch data of the main frame only
// through its host interface (AppVoiceHost): under its locks (the players
// panel's rows lock for a row's presence and conference slot, the call map's
// lock) or by queueing an event. The destructor stops the engine; after it no
// callback runs.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "DurodIve/app/AppSipAddress.h"
#include "TtGameLib/TTID.h"
#include "voice/VoiceEngine.h"

class AppVoiceHost;

// The SIP status with which calls from anyone but a present participant are
// declined.
constexpr int kVoiceDeclineStatus = 403;
// Log code of the voice callbacks' lines (information level).
constexpr uint32_t kVoiceLogCode = 0xFE061029;

class AppVoice
{
  public:
    // Starts the engine with config (its log settings are replaced: the
    // stack's log is dropped) and the callbacks of this object. host (the main
    // frame) must outlive this object. Throws std::runtime_error when the engine cannot
    // start. The transport and the account are the game session's to add.
    AppVoice(AppVoiceHost& host, voice::EngineConfig config);
    // Stops the engine: hangs up, unregisters; no callback runs afterwards.
    ~AppVoice();
    AppVoice(const AppVoice&) = delete;
    AppVoice& operator=(const AppVoice&) = delete;

    voice::Engine& GetEngine() { return *m_raw; }

    // The engine's callbacks (voice thread).
    void on_call_media_state(int callId);
    void on_call_state(int callId);
    void on_incoming_call(int accountId, int callId);
    void on_registration_state(int accountId);

  private:
    // Why a call may not be answered; empty when its caller is a present
    // participant whom the registrar authenticated.
    std::string RefusalOf(const voice::CallInfo& call, TTID& participant);

    AppVoiceHost& m_host;
    std::unique_ptr<voice::Engine> m_engine;
    voice::Engine* m_raw = nullptr;  // the callbacks' view; valid while the engine shuts down
};
