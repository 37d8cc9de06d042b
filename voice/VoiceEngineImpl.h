// Private to the voice engine: Engine::Impl, the state of one engine, and the helpers its parts
// share. Each part (thread, account, calls, slots, devices, WAV player) defines its members in a
// file of its own; everything but the work queue belongs to the voice thread.
#pragma once

#include "voice/SilentMicrophone.h"
#include "voice/SipHeaders.h"
#include "voice/VoiceEngine.h"

#include <linphone/core.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace voice {
namespace detail {

// Copies a string that the stack allocated for the caller and frees it; empty for null.
inline std::string TakeString(char* s)
{
    std::string out = s ? s : "";
    if (s) {
        bctbx_free(s);
    }
    return out;
}

inline std::string OrEmpty(const char* s)
{
    return s ? s : "";
}

// What the engine knows of one call, from its first state until the stack releases it.
struct CallEntry
{
    LinphoneCall* call = nullptr;  // one reference held until the call is released
    CallDirection direction = CallDirection::Outgoing;
    CallState state = CallState::Calling;
    MediaStatus media = MediaStatus::None;
    int slot = -1;
    int lastCode = 0;
    std::string lastText;
    CallerCheck check;
};

// Whether a call has media, running or on hold.
inline bool HasMedia(const CallEntry& e)
{
    return e.media == MediaStatus::Active || e.media == MediaStatus::LocalHold ||
           e.media == MediaStatus::RemoteHold;
}

// The answer of an operation that cannot run because the voice thread takes no more work:
// NotRunning for a status, the empty or zero value otherwise.
template <class R>
R NotRunningResult()
{
    if constexpr (std::is_void_v<R>) {
        return;
    } else if constexpr (std::is_same_v<R, VoiceStatus>) {
        return VoiceStatus::NotRunning;
    } else {
        return R{};
    }
}

}  // namespace detail

struct Engine::Impl
{
    using CallEntry = detail::CallEntry;

    EngineConfig config;
    Callbacks callbacks;

    // ---- voice thread and its queue (VoiceEngine.cpp) ----

    std::mutex queueMutex;
    std::condition_variable queueCv;
    std::deque<std::function<void()>> queue;  // guarded by queueMutex
    bool quit = false;                        // guarded by queueMutex
    bool accepting = false;                   // guarded by queueMutex: the thread takes work
    std::thread thread;
    std::thread::id threadId;

    // Everything below belongs to the voice thread.
    bool shuttingDown = false;
    LinphoneFactory* factory = nullptr;
    LinphoneCore* core = nullptr;
    LinphoneCoreCbs* coreCbs = nullptr;
    int udpPort = 0;
    // The microphone and speaker in use when the machine has no sound devices; else none.
    std::unique_ptr<SilentMicrophone> silence;

    bool onVoiceThread() const { return std::this_thread::get_id() == threadId; }

    // Runs fn on the voice thread, waits for it and answers its result (an exception it throws
    // is thrown here). On the voice thread itself fn runs at once. When the thread takes no
    // more work fn does not run and the answer is detail::NotRunningResult.
    template <class F>
    std::invoke_result_t<F&> RunOnVoiceThread(F fn)
    {
        using R = std::invoke_result_t<F&>;
        if (onVoiceThread()) {
            if (shuttingDown) {
                return detail::NotRunningResult<R>();
            }
            return fn();
        }
        auto task = std::make_shared<std::packaged_task<R()>>(std::move(fn));
        std::future<R> result = task->get_future();
        {
            std::lock_guard<std::mutex> lock(queueMutex);
            if (!accepting) {
                return detail::NotRunningResult<R>();
            }
            queue.emplace_back([task] { (*task)(); });
        }
        queueCv.notify_one();
        return result.get();
    }

    void loop();
    void createCore();
    void destroyCore();
    bool hasSoundDevices();
    VoiceStatus addUdpTransportOnThread(int port);

    static Impl* FromCore(LinphoneCore* lc)
    {
        return static_cast<Impl*>(linphone_core_get_user_data(lc));
    }

    // ---- account and registration (VoiceEngineAccount.cpp) ----

    LinphoneAccount* account = nullptr;
    AccountConfig accountConfig;
    RegistrarAddress registrar;
    RegistrationState regState = RegistrationState::None;
    int regCode = 0;
    std::string regText;

    static void OnRegistration(LinphoneCore* lc, LinphoneAccount* acc,
                               LinphoneRegistrationState state, const char* message);
    void registrationChanged(LinphoneAccount* acc, LinphoneRegistrationState state,
                             const char* message);
    VoiceStatus setAccountOnThread(const AccountConfig& acc);
    std::optional<AccountInfo> accountInfoOnThread(int accountId) const;

    // ---- calls (VoiceEngineCalls.cpp) ----

    std::map<int, CallEntry> calls;
    int nextCallId = 0;
    int lastOutgoingId = -1;

    static void OnCallState(LinphoneCore* lc, LinphoneCall* call, LinphoneCallState state,
                            const char* message);
    void callChanged(LinphoneCall* call, LinphoneCallState lstate);
    CallerCheck checkIncoming(LinphoneCall* call);
    bool anyLiveCall() const;  // a call that has not ended
    CallEntry* liveCall(int callId);
    VoiceStatus makeCallOnThread(const std::string& uri, int& callId);
    VoiceStatus answerOnThread(int callId, int code);
    VoiceStatus declineOnThread(int callId, int code);
    VoiceStatus hangupOnThread(int callId);
    std::optional<CallInfo> callInfoOnThread(int callId) const;
    std::vector<int> callIdsOnThread() const;

    // ---- conference slots (VoiceEngineSlots.cpp) ----

    int nextSlot = 1;
    std::set<std::pair<int, int>> edges;       // (source slot, sink slot)
    LinphoneConference* conference = nullptr;  // one reference held

    static void OnConferenceState(LinphoneCore* lc, LinphoneConference* conf,
                                  LinphoneConferenceState state);
    CallEntry* entryBySlot(int slot);
    void removeEdgesOf(int slot);
    bool inOurConference(const CallEntry& e) const;
    bool isConnected(int slot) const;
    // Creates the local conference unless there is one; false when it cannot be created.
    bool ensureConference();
    void reconcile();
    VoiceStatus connectSlots(int source, int sink, bool on);
    double levelOf(int slot);

    // ---- looped WAV player (VoiceEngineWavPlayer.cpp) ----

    LinphonePlayer* player = nullptr;
    int playerPlays = 0;

    static void OnPlayerEof(LinphonePlayer* p);
    VoiceStatus startLoopedWavOnThread(const std::string& path);
    void stopLoopedWavOnThread();
    // Pauses the player for a muted speaker and starts it again when the speaker is unmuted.
    void followSpeakerMute();

    // ---- sound devices and mute (VoiceEngineDevices.cpp) ----

    bool micMuted = false;
    bool speakerMuted = false;
    LinphoneAudioDevice* defaultInput = nullptr;  // devices in use when the engine started
    LinphoneAudioDevice* defaultOutput = nullptr;
    std::string chosenInput;   // id of the chosen capture device; empty for the default
    std::string chosenOutput;  // id of the chosen playback device; empty for the default

    std::vector<LinphoneAudioDevice*> deviceList();
    std::vector<SoundDevice> soundDevicesOnThread();
    SoundDeviceSelection currentOnThread();
    VoiceStatus setDevicesOnThread(int capture, int playback);
    void setMicrophoneMutedOnThread(bool muted);
    void setSpeakerMutedOnThread(bool muted);
};

}  // namespace voice
