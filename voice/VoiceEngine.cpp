// The voice engine over liblinphone: one core per engine, owned and iterated by the engine's
// voice thread; public calls are queued to that thread and waited for.
#include "voice/VoiceEngine.h"

#include "voice/SipHeaders.h"

#include <linphone/core.h>
#include <linphone/logging.h>
#include <linphone/player.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

// The sound-device capability queries below are marked deprecated, but they are the ones that
// report what the sound card layer really knows (see soundDevicesOnThread).
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace voice {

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

namespace {

// Creating or destroying two cores at the same time aborts inside the media library, so every
// engine does both under this lock.
std::mutex& CoreLifecycleMutex()
{
    static std::mutex m;
    return m;
}

// The stack's logging is process-wide: one handler forwards each line to every engine's sink
// whose level admits it.
struct LogRegistry
{
    std::mutex mutex;
    std::map<const void*, std::pair<int, LogSink>> sinks;
};

LogRegistry& Logs()
{
    static LogRegistry registry;
    return registry;
}

VoiceLogLevel FromLinphoneLevel(LinphoneLogLevel level)
{
    switch (level) {
        case LinphoneLogLevelFatal:
        case LinphoneLogLevelError:
            return VoiceLogLevel::Error;
        case LinphoneLogLevelWarning:
            return VoiceLogLevel::Warning;
        case LinphoneLogLevelMessage:
            return VoiceLogLevel::Info;
        case LinphoneLogLevelDebug:
            return VoiceLogLevel::Debug;
        case LinphoneLogLevelTrace:
            return VoiceLogLevel::Trace;
    }
    return VoiceLogLevel::Trace;
}

void OnLogMessage(LinphoneLoggingService*, const char* domain, LinphoneLogLevel level,
                  const char* message)
{
    VoiceLogLevel ours = FromLinphoneLevel(level);
    std::string line;
    if (domain && *domain) {
        line = std::string(domain) + ": ";
    }
    line += message ? message : "";
    LogRegistry& reg = Logs();
    std::lock_guard<std::mutex> lock(reg.mutex);
    for (auto& [owner, entry] : reg.sinks) {
        if (static_cast<int>(ours) <= entry.first && entry.second) {
            entry.second(ours, line);
        }
    }
}

unsigned LogMaskFor(int level)
{
    unsigned mask = 0;
    if (level >= 1) {
        mask |= LinphoneLogLevelFatal | LinphoneLogLevelError;
    }
    if (level >= 2) {
        mask |= LinphoneLogLevelWarning;
    }
    if (level >= 3) {
        mask |= LinphoneLogLevelMessage;
    }
    if (level >= 4) {
        mask |= LinphoneLogLevelDebug;
    }
    if (level >= 5) {
        mask |= LinphoneLogLevelTrace;
    }
    return mask;
}

void UpdateLogMask()
{
    // callers hold the registry lock
    int most = 0;
    for (auto& [owner, entry] : Logs().sinks) {
        most = std::max(most, entry.first);
    }
    linphone_logging_service_set_log_level_mask(linphone_logging_service_get(), LogMaskFor(most));
}

void RegisterLogSink(const void* owner, int level, LogSink sink)
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        LinphoneLoggingService* service = linphone_logging_service_get();
        LinphoneLoggingServiceCbs* cbs =
            linphone_factory_create_logging_service_cbs(linphone_factory_get());
        linphone_logging_service_cbs_set_log_message_written(cbs, OnLogMessage);
        linphone_logging_service_add_callbacks(service, cbs);
        linphone_logging_service_cbs_unref(cbs);
    });
    LogRegistry& reg = Logs();
    std::lock_guard<std::mutex> lock(reg.mutex);
    reg.sinks[owner] = {level, std::move(sink)};
    UpdateLogMask();
}

void UnregisterLogSink(const void* owner)
{
    LogRegistry& reg = Logs();
    std::lock_guard<std::mutex> lock(reg.mutex);
    reg.sinks.erase(owner);
    UpdateLogMask();
}

std::string TakeString(char* s)
{
    std::string out = s ? s : "";
    if (s) {
        bctbx_free(s);
    }
    return out;
}

std::string OrEmpty(const char* s)
{
    return s ? s : "";
}

double DbToLevel(float db)
{
    if (db <= -119.0f) {
        return 0.0;
    }
    double level = std::pow(10.0, db / 20.0);
    return std::clamp(level, 0.0, 1.0);
}

std::vector<std::string> ResolveHost(const std::string& host)
{
    std::vector<std::string> out;
    addrinfo hints{};
    hints.ai_family = 0;  // IPv4 and IPv6 alike
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* res = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0) {
        return out;
    }
    for (addrinfo* p = res; p; p = p->ai_next) {
        char buf[INET6_ADDRSTRLEN] = {};
        if (p->ai_family == AF_INET) {
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(p->ai_addr)->sin_addr, buf,
                      sizeof buf);
        } else if (p->ai_family == AF_INET6) {
            inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(p->ai_addr)->sin6_addr, buf,
                      sizeof buf);
        }
        if (buf[0] && std::find(out.begin(), out.end(), buf) == out.end()) {
            out.emplace_back(buf);
        }
    }
    freeaddrinfo(res);
    return out;
}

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

}  // namespace

struct Engine::Impl
{
    EngineConfig config;
    Callbacks callbacks;

    // Queue of work for the voice thread.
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

    LinphoneAccount* account = nullptr;
    AccountConfig accountConfig;
    RegistrarAddress registrar;
    RegistrationState regState = RegistrationState::None;
    int regCode = 0;
    std::string regText;

    std::map<int, CallEntry> calls;
    int nextCallId = 0;
    int nextSlot = 1;
    int lastOutgoingId = -1;
    std::set<std::pair<int, int>> edges;       // (source slot, sink slot)
    LinphoneConference* conference = nullptr;  // one reference held

    LinphonePlayer* player = nullptr;
    int playerPlays = 0;

    bool micMuted = false;
    bool speakerMuted = false;
    LinphoneAudioDevice* defaultInput = nullptr;  // devices in use when the engine started
    LinphoneAudioDevice* defaultOutput = nullptr;
    std::string chosenInput;   // id of the chosen capture device; empty for the default
    std::string chosenOutput;  // id of the chosen playback device; empty for the default

    // ---- running work on the voice thread ----

    bool onVoiceThread() const { return std::this_thread::get_id() == threadId; }

    // Runs fn on the voice thread and answers its result, or `fallback` when the thread no
    // longer takes work.
    template <class R, class F>
    R run(F fn, R fallback)
    {
        if (onVoiceThread()) {
            return shuttingDown ? fallback : fn();
        }
        auto task = std::make_shared<std::packaged_task<R()>>(std::move(fn));
        std::future<R> result = task->get_future();
        {
            std::lock_guard<std::mutex> lock(queueMutex);
            if (!accepting) {
                return fallback;
            }
            queue.emplace_back([task] { (*task)(); });
        }
        queueCv.notify_one();
        return result.get();
    }

    void loop()
    {
        for (;;) {
            std::deque<std::function<void()>> work;
            bool stop = false;
            {
                std::unique_lock<std::mutex> lock(queueMutex);
                queueCv.wait_for(lock, std::chrono::milliseconds(10),
                                 [&] { return !queue.empty() || quit; });
                work.swap(queue);
                stop = quit;
                if (stop) {
                    accepting = false;
                }
            }
            for (auto& task : work) {
                task();
            }
            if (stop) {
                return;
            }
            linphone_core_iterate(core);
        }
    }

    // ---- start and stop ----

    void createCore()
    {
        factory = linphone_factory_get();
        std::ostringstream cfg;
        cfg << "[storage]\nuri=null\ncall_logs_db_uri=null\nzrtp_secrets_db_uri=null\n";
        cfg << "[sip]\nsip_port=0\nsip_tcp_port=0\nsip_tls_port=0\nsip_dtls_port=0\n";
        cfg << "use_ipv6=0\n";
        if (!config.bindAddress.empty()) {
            cfg << "bind_address=" << config.bindAddress << "\n";
        }
        cfg << "[rtp]\naudio_rtp_port=" << (config.rtpPort > 0 ? config.rtpPort : -1) << "\n";
        if (!config.bindAddress.empty()) {
            cfg << "bind_address=" << config.bindAddress << "\n";
        }
        cfg << "[sound]\ntone_indications=0\nechocancellation=" << (config.echoCancellation ? 1 : 0)
            << "\n";
        cfg << "[video]\nautomatically_initiate=0\nautomatically_accept=0\n";
        LinphoneConfig* lpc =
            linphone_factory_create_config_from_string(factory, cfg.str().c_str());
        if (!lpc) {
            throw std::runtime_error("voice: cannot create the SIP stack's configuration");
        }
        coreCbs = linphone_factory_create_core_cbs(factory);
        linphone_core_cbs_set_account_registration_state_changed(coreCbs, &Impl::OnRegistration);
        linphone_core_cbs_set_call_state_changed(coreCbs, &Impl::OnCallState);
        linphone_core_cbs_set_conference_state_changed(coreCbs, &Impl::OnConferenceState);
        {
            std::lock_guard<std::mutex> lock(CoreLifecycleMutex());
            core = linphone_factory_create_core_with_config_3(factory, lpc, nullptr);
            linphone_config_unref(lpc);
            if (!core) {
                linphone_core_cbs_unref(coreCbs);
                coreCbs = nullptr;
                throw std::runtime_error("voice: cannot create the SIP stack");
            }
            linphone_core_set_user_data(core, this);
            linphone_core_add_callbacks(core, coreCbs);
            linphone_core_enable_video_capture(core, FALSE);
            linphone_core_enable_video_display(core, FALSE);
            linphone_core_set_user_agent(core, config.userAgent.c_str(), nullptr);
            // In-dialog requests must reach the far party's own contact address, not a
            // registrar-made alias that only a registrar with alias routing can resolve.
            linphone_core_remove_supported_tag(core, "gruu");
            linphone_core_set_ring(core, nullptr);
            linphone_core_set_ringback(core, nullptr);
            if (!config.playFile.empty() && !config.recordFile.empty()) {
                linphone_core_set_use_files(core, TRUE);
                linphone_core_set_play_file(core, config.playFile.c_str());
                linphone_core_set_record_file(core, config.recordFile.c_str());
            }
            if (linphone_core_start(core) != 0) {
                linphone_core_unref(core);
                core = nullptr;
                linphone_core_cbs_unref(coreCbs);
                coreCbs = nullptr;
                throw std::runtime_error("voice: cannot start the SIP stack");
            }
        }
        if (const LinphoneAudioDevice* d = linphone_core_get_default_input_audio_device(core)) {
            defaultInput = linphone_audio_device_ref(const_cast<LinphoneAudioDevice*>(d));
        }
        if (const LinphoneAudioDevice* d = linphone_core_get_default_output_audio_device(core)) {
            defaultOutput = linphone_audio_device_ref(const_cast<LinphoneAudioDevice*>(d));
        }
    }

    void destroyCore()
    {
        shuttingDown = true;
        stopLoopedWavOnThread();
        if (core) {
            std::lock_guard<std::mutex> lock(CoreLifecycleMutex());
            linphone_core_stop(core);  // hangs up, unregisters
            for (auto& [id, entry] : calls) {
                linphone_call_unref(entry.call);
            }
            calls.clear();
            if (conference) {
                linphone_conference_unref(conference);
                conference = nullptr;
            }
            if (account) {
                linphone_account_unref(account);
                account = nullptr;
            }
            if (defaultInput) {
                linphone_audio_device_unref(defaultInput);
            }
            if (defaultOutput) {
                linphone_audio_device_unref(defaultOutput);
            }
            linphone_core_remove_callbacks(core, coreCbs);
            linphone_core_unref(core);
            core = nullptr;
        }
        if (coreCbs) {
            linphone_core_cbs_unref(coreCbs);
            coreCbs = nullptr;
        }
    }

    // ---- callbacks from the stack (voice thread) ----

    static Impl* FromCore(LinphoneCore* lc)
    {
        return static_cast<Impl*>(linphone_core_get_user_data(lc));
    }

    static void OnRegistration(LinphoneCore* lc, LinphoneAccount* acc,
                               LinphoneRegistrationState state, const char* message)
    {
        if (Impl* self = FromCore(lc)) {
            self->registrationChanged(acc, state, message);
        }
    }

    static void OnCallState(LinphoneCore* lc, LinphoneCall* call, LinphoneCallState state,
                            const char* message)
    {
        if (Impl* self = FromCore(lc)) {
            self->callChanged(call, state);
        }
    }

    static void OnConferenceState(LinphoneCore* lc, LinphoneConference* conf,
                                  LinphoneConferenceState state)
    {
        Impl* self = FromCore(lc);
        if (!self || conf != self->conference) {
            return;
        }
        if (state == LinphoneConferenceStateTerminated ||
            state == LinphoneConferenceStateTerminationFailed ||
            state == LinphoneConferenceStateDeleted) {
            linphone_conference_unref(self->conference);
            self->conference = nullptr;
        }
    }

    static void OnPlayerEof(LinphonePlayer* p)
    {
        LinphonePlayerCbs* cbs = linphone_player_get_current_callbacks(p);
        Impl* self = cbs ? static_cast<Impl*>(linphone_player_cbs_get_user_data(cbs)) : nullptr;
        if (!self || p != self->player) {
            return;
        }
        linphone_player_seek(p, 0);
        if (!self->speakerMuted) {
            linphone_player_start(p);
            ++self->playerPlays;
        }
    }

    void registrationChanged(LinphoneAccount* acc, LinphoneRegistrationState state,
                             const char* message)
    {
        if (acc != account) {
            return;
        }
        switch (state) {
            case LinphoneRegistrationOk:
                regState = RegistrationState::Registered;
                regCode = 200;
                regText = "OK";
                break;
            case LinphoneRegistrationFailed: {
                regState = RegistrationState::Failed;
                const LinphoneErrorInfo* ei = linphone_account_get_error_info(acc);
                regCode = ei ? linphone_error_info_get_protocol_code(ei) : 0;
                regText = ei ? OrEmpty(linphone_error_info_get_phrase(ei)) : std::string();
                if (regCode == 0) {
                    regCode = 408;  // no answer from the registrar
                }
                if (regText.empty()) {
                    regText = message && *message ? message : "Registration failed";
                }
                break;
            }
            case LinphoneRegistrationProgress:
                regState = RegistrationState::InProgress;
                regCode = 100;
                regText = "In progress";
                break;
            case LinphoneRegistrationCleared:
                regState = RegistrationState::Cleared;
                regCode = 0;
                regText = "Unregistered";
                break;
            case LinphoneRegistrationNone:
                regState = RegistrationState::None;
                regCode = 0;
                regText.clear();
                break;
        }
        if (!shuttingDown && callbacks.onRegistrationState) {
            callbacks.onRegistrationState(0);
        }
    }

    static int IdOf(LinphoneCall* call)
    {
        return static_cast<int>(reinterpret_cast<intptr_t>(linphone_call_get_user_data(call))) - 1;
    }

    static CallState MapState(LinphoneCallState s, CallDirection dir)
    {
        switch (s) {
            case LinphoneCallStateIncomingReceived:
            case LinphoneCallStateIncomingEarlyMedia:
            case LinphoneCallStatePushIncomingReceived:
                return CallState::Incoming;
            case LinphoneCallStateOutgoingInit:
            case LinphoneCallStateOutgoingProgress:
                return CallState::Calling;
            case LinphoneCallStateOutgoingRinging:
            case LinphoneCallStateOutgoingEarlyMedia:
                return CallState::Ringing;
            case LinphoneCallStateConnected:
                return CallState::Connecting;
            case LinphoneCallStateEnd:
            case LinphoneCallStateError:
            case LinphoneCallStateReleased:
                return CallState::Ended;
            case LinphoneCallStateIdle:
                return dir == CallDirection::Incoming ? CallState::Incoming : CallState::Calling;
            default:
                return CallState::Connected;
        }
    }

    // Media status for a stack state, or nothing when the state is a passing one that keeps
    // the media as it was.
    static std::optional<MediaStatus> MapMedia(LinphoneCallState s)
    {
        switch (s) {
            case LinphoneCallStateStreamsRunning:
                return MediaStatus::Active;
            case LinphoneCallStatePausing:
            case LinphoneCallStatePaused:
                return MediaStatus::LocalHold;
            case LinphoneCallStatePausedByRemote:
                return MediaStatus::RemoteHold;
            case LinphoneCallStateEnd:
            case LinphoneCallStateReleased:
                return MediaStatus::None;
            case LinphoneCallStateError:
                return MediaStatus::None;
            case LinphoneCallStateUpdating:
            case LinphoneCallStateUpdatedByRemote:
            case LinphoneCallStateResuming:
            case LinphoneCallStateEarlyUpdating:
            case LinphoneCallStateEarlyUpdatedByRemote:
            case LinphoneCallStateConnected:
            case LinphoneCallStateReferred:
                return std::nullopt;
            default:
                return MediaStatus::None;
        }
    }

    CallerCheck checkIncoming(LinphoneCall* call)
    {
        const LinphoneCallParams* rp = linphone_call_get_remote_params(call);
        std::string via = rp ? OrEmpty(linphone_call_params_get_custom_header(rp, "Via")) : "";
        std::string pai =
            rp ? OrEmpty(linphone_call_params_get_custom_header(rp, "P-Asserted-Identity")) : "";
        std::string from =
            TakeString(linphone_address_as_string(linphone_call_get_remote_address(call)));
        if (!account) {
            CallerCheck none;
            none.reason = "no account, so no registrar to trust";
            return none;
        }
        return CheckCaller(registrar, via, pai, from);
    }

    void callChanged(LinphoneCall* call, LinphoneCallState lstate)
    {
        int id = IdOf(call);
        auto it = calls.find(id);
        if (it == calls.end()) {
            if (lstate == LinphoneCallStateReleased || lstate == LinphoneCallStateEnd ||
                lstate == LinphoneCallStateError) {
                return;
            }
            id = nextCallId++;
            CallEntry entry;
            entry.call = linphone_call_ref(call);
            entry.direction = linphone_call_get_dir(call) == LinphoneCallIncoming
                                  ? CallDirection::Incoming
                                  : CallDirection::Outgoing;
            entry.state = entry.direction == CallDirection::Incoming ? CallState::Incoming
                                                                     : CallState::Calling;
            linphone_call_set_user_data(call, reinterpret_cast<void*>(intptr_t(id) + 1));
            if (entry.direction == CallDirection::Incoming) {
                entry.check = checkIncoming(call);
            } else {
                lastOutgoingId = id;
            }
            it = calls.emplace(id, std::move(entry)).first;
            if (it->second.direction == CallDirection::Incoming) {
                if (!shuttingDown && callbacks.onIncomingCall) {
                    callbacks.onIncomingCall(0, id);
                }
                return;
            }
        }
        CallEntry& e = it->second;
        if (lstate == LinphoneCallStateReleased) {
            removeEdgesOf(e.slot);
            linphone_call_set_user_data(e.call, nullptr);
            linphone_call_unref(e.call);
            calls.erase(it);
            reconcile();
            return;
        }
        // status of the last answer
        if (lstate == LinphoneCallStateOutgoingRinging) {
            e.lastCode = 180;
            e.lastText = "Ringing";
        } else if (lstate == LinphoneCallStateConnected) {
            e.lastCode = 200;
            e.lastText = "OK";
        } else if (lstate == LinphoneCallStateEnd || lstate == LinphoneCallStateError) {
            const LinphoneErrorInfo* ei = linphone_call_get_error_info(call);
            int code = ei ? linphone_error_info_get_protocol_code(ei) : 0;
            if (code != 0) {
                e.lastCode = code;
                e.lastText = OrEmpty(linphone_error_info_get_phrase(ei));
            } else if (lstate == LinphoneCallStateError) {
                e.lastCode = 500;
                e.lastText = OrEmpty(linphone_reason_to_string(linphone_call_get_reason(call)));
            }
        }
        CallState newState = MapState(lstate, e.direction);
        std::optional<MediaStatus> newMedia = MapMedia(lstate);
        bool stateChanged = newState != e.state;
        bool mediaChanged = newMedia && *newMedia != e.media;
        e.state = newState;
        if (mediaChanged) {
            e.media = *newMedia;
            if (e.media == MediaStatus::Active && e.slot < 0) {
                e.slot = nextSlot++;
            }
            if (newState == CallState::Ended) {
                removeEdgesOf(e.slot);
                e.slot = -1;
            }
        }
        if (lstate == LinphoneCallStateStreamsRunning || newState == CallState::Ended) {
            reconcile();
        }
        if (stateChanged && !shuttingDown && callbacks.onCallState) {
            callbacks.onCallState(id);
        }
        if (mediaChanged && !shuttingDown && callbacks.onCallMediaState) {
            callbacks.onCallMediaState(id);
        }
    }

    // ---- slots ----

    CallEntry* entryBySlot(int slot)
    {
        for (auto& [id, e] : calls) {
            if (e.slot == slot && slot > 0) {
                return &e;
            }
        }
        return nullptr;
    }

    void removeEdgesOf(int slot)
    {
        if (slot < 0) {
            return;
        }
        for (auto it = edges.begin(); it != edges.end();) {
            if (it->first == slot || it->second == slot) {
                it = edges.erase(it);
            } else {
                ++it;
            }
        }
    }

    static bool HasMedia(const CallEntry& e)
    {
        return e.media == MediaStatus::Active || e.media == MediaStatus::LocalHold ||
               e.media == MediaStatus::RemoteHold;
    }

    bool inOurConference(const CallEntry& e) const
    {
        return conference && linphone_call_get_conference(e.call) == conference;
    }

    bool isConnected(int slot) const
    {
        return std::any_of(edges.begin(), edges.end(), [&](const std::pair<int, int>& e) {
            return e.first == slot || e.second == slot;
        });
    }

    // Brings the stack's mixing in line with the connections: one connected call is wired to
    // the sound device directly, with each direction switched by muting that call's
    // microphone or speaker; more connected calls share a conference.
    void reconcile()
    {
        if (!core || shuttingDown) {
            return;
        }
        std::vector<CallEntry*> mixed;
        for (auto& [id, e] : calls) {
            if (HasMedia(e) && e.state != CallState::Ended && isConnected(e.slot)) {
                mixed.push_back(&e);
            }
        }
        // A call can also belong to the far side's conference (we are its participant); only
        // our own conference mixes here.
        if (!conference && mixed.size() <= 1) {
            for (auto& [id, e] : calls) {
                if (e.state == CallState::Ended || !HasMedia(e)) {
                    continue;
                }
                bool hear = edges.count({e.slot, 0}) > 0;
                bool send = edges.count({0, e.slot}) > 0;
                linphone_call_set_speaker_muted(e.call, speakerMuted || !hear);
                linphone_call_set_microphone_muted(e.call, !send);
            }
            return;
        }
        if (!conference) {
            LinphoneConferenceParams* cp = linphone_core_create_conference_params(core);
            linphone_conference_params_enable_video(cp, FALSE);
            linphone_conference_params_enable_local_participant(cp, TRUE);
            linphone_conference_params_enable_one_participant_conference(cp, TRUE);
            LinphoneConference* conf = linphone_core_create_conference_with_params(core, cp);
            linphone_conference_params_unref(cp);
            if (!conf) {
                return;
            }
            conference = linphone_conference_ref(conf);
        }
        bool localWanted = false;
        for (CallEntry* e : mixed) {
            if (e->media == MediaStatus::Active && !inOurConference(*e)) {
                linphone_conference_add_participant(conference, e->call);
            }
            if (edges.count({0, e->slot}) || edges.count({e->slot, 0})) {
                localWanted = true;
            }
        }
        for (auto& [id, e] : calls) {
            if (e.state == CallState::Ended || !HasMedia(e)) {
                continue;
            }
            bool taking = isConnected(e.slot);
            linphone_call_set_speaker_muted(e.call, speakerMuted || !taking);
            linphone_call_set_microphone_muted(e.call, !taking);
        }
        if (conference) {
            bool in = linphone_conference_is_in(conference);
            if (localWanted && !in) {
                linphone_conference_enter(conference);
            } else if (!localWanted && in) {
                linphone_conference_leave(conference);
            }
        }
        bool anyCall = std::any_of(calls.begin(), calls.end(),
                                   [](auto& c) { return c.second.state != CallState::Ended; });
        if (conference && !anyCall) {
            LinphoneConference* conf = conference;
            conference = nullptr;
            linphone_conference_terminate(conf);
            linphone_conference_unref(conf);
        }
    }

    VoiceStatus connectSlots(int source, int sink, bool on)
    {
        if (source < 0 || sink < 0 || source == sink) {
            return VoiceStatus::InvalidArgument;
        }
        for (int s : {source, sink}) {
            if (s != 0 && !entryBySlot(s)) {
                return VoiceStatus::NoSuchSlot;
            }
        }
        if (on) {
            edges.insert({source, sink});
        } else {
            edges.erase({source, sink});
        }
        reconcile();
        return VoiceStatus::Ok;
    }

    double levelOf(int slot)
    {
        if (slot == 0) {
            if (micMuted) {
                return 0.0;
            }
            if (conference && linphone_conference_is_in(conference)) {
                return DbToLevel(linphone_core_get_conference_local_input_volume(core));
            }
            for (auto& [id, e] : calls) {
                if (e.media == MediaStatus::Active) {
                    return DbToLevel(linphone_call_get_record_volume(e.call));
                }
            }
            return 0.0;
        }
        CallEntry* e = entryBySlot(slot);
        if (!e || e->media != MediaStatus::Active) {
            return 0.0;
        }
        return DbToLevel(linphone_call_get_play_volume(e->call));
    }

    // ---- account ----

    VoiceStatus setAccountOnThread(const AccountConfig& acc)
    {
        if (udpPort == 0) {
            return VoiceStatus::WrongState;
        }
        std::optional<SipUri> id = ParseSipAddress(acc.uri);
        std::optional<SipUri> reg = ParseSipAddress(acc.registrar);
        if (!id || id->user.empty() || !reg || acc.authUser.empty()) {
            return VoiceStatus::InvalidArgument;
        }
        std::string server = acc.registrar;
        if (server.find("transport=") == std::string::npos) {
            server += ";transport=udp";
        }
        LinphoneAddress* idAddr = linphone_factory_create_address(factory, acc.uri.c_str());
        LinphoneAddress* srvAddr = linphone_factory_create_address(factory, server.c_str());
        if (!idAddr || !srvAddr) {
            if (idAddr) {
                linphone_address_unref(idAddr);
            }
            if (srvAddr) {
                linphone_address_unref(srvAddr);
            }
            return VoiceStatus::InvalidArgument;
        }
        if (account) {
            linphone_core_remove_account(core, account);
            linphone_account_unref(account);
            account = nullptr;
        }
        linphone_core_clear_all_auth_info(core);

        accountConfig = acc;
        registrar.host = reg->host;
        registrar.port = reg->port > 0 ? reg->port : 5060;
        registrar.addresses = ResolveHost(reg->host);
        regState = RegistrationState::InProgress;
        regCode = 0;
        regText.clear();

        LinphoneAuthInfo* ai =
            linphone_factory_create_auth_info(factory, id->user.c_str(), acc.authUser.c_str(),
                                              acc.password.c_str(), nullptr, nullptr, nullptr);
        linphone_core_add_auth_info(core, ai);
        linphone_auth_info_unref(ai);

        LinphoneAccountParams* ap = linphone_core_create_account_params(core);
        linphone_account_params_set_identity_address(ap, idAddr);
        linphone_account_params_set_server_address(ap, srvAddr);
        linphone_account_params_set_register_enabled(ap, TRUE);
        linphone_account_params_set_expires(ap, acc.expiresSeconds > 0 ? acc.expiresSeconds : 300);
        linphone_address_unref(idAddr);
        linphone_address_unref(srvAddr);
        LinphoneAccount* created = linphone_core_create_account(core, ap);
        linphone_account_params_unref(ap);
        if (!created) {
            regState = RegistrationState::None;
            return VoiceStatus::Failed;
        }
        account = created;
        if (linphone_core_add_account(core, account) != 0) {
            linphone_account_unref(account);
            account = nullptr;
            regState = RegistrationState::None;
            return VoiceStatus::Failed;
        }
        linphone_core_set_default_account(core, account);
        return VoiceStatus::Ok;
    }

    // ---- calls ----

    VoiceStatus makeCallOnThread(const std::string& uri, int& callId)
    {
        if (!account) {
            return VoiceStatus::NoAccount;
        }
        if (!ParseSipAddress(uri)) {
            return VoiceStatus::InvalidArgument;
        }
        LinphoneAddress* addr = linphone_core_interpret_url(core, uri.c_str());
        if (!addr) {
            return VoiceStatus::InvalidArgument;
        }
        LinphoneCallParams* params = linphone_core_create_call_params(core, nullptr);
        linphone_call_params_enable_video(params, FALSE);
        bool others = std::any_of(calls.begin(), calls.end(),
                                  [](auto& c) { return c.second.state != CallState::Ended; });
        lastOutgoingId = -1;
        VoiceStatus status = VoiceStatus::Ok;
        if (others) {
            // A second call joins the mix at once instead of putting the first one on hold.
            if (!conference) {
                LinphoneConferenceParams* cp = linphone_core_create_conference_params(core);
                linphone_conference_params_enable_video(cp, FALSE);
                linphone_conference_params_enable_local_participant(cp, TRUE);
                linphone_conference_params_enable_one_participant_conference(cp, TRUE);
                LinphoneConference* conf = linphone_core_create_conference_with_params(core, cp);
                linphone_conference_params_unref(cp);
                if (conf) {
                    conference = linphone_conference_ref(conf);
                }
            }
            bctbx_list_t* list = bctbx_list_append(nullptr, addr);
            if (!conference ||
                linphone_conference_invite_participants(conference, list, params) != 0) {
                status = VoiceStatus::Failed;
            }
            bctbx_list_free(list);
        } else if (!linphone_core_invite_address_with_params(core, addr, params)) {
            status = VoiceStatus::Failed;
        }
        linphone_call_params_unref(params);
        linphone_address_unref(addr);
        if (status == VoiceStatus::Ok && lastOutgoingId < 0) {
            status = VoiceStatus::Failed;
        }
        if (status == VoiceStatus::Ok) {
            callId = lastOutgoingId;
        }
        return status;
    }

    CallEntry* liveCall(int callId)
    {
        auto it = calls.find(callId);
        if (it == calls.end() || it->second.state == CallState::Ended) {
            return nullptr;
        }
        return &it->second;
    }

    VoiceStatus declineOnThread(int callId, int code)
    {
        CallEntry* e = liveCall(callId);
        if (!e) {
            return VoiceStatus::NoSuchCall;
        }
        if (code < 300 || code > 699) {
            return VoiceStatus::InvalidArgument;
        }
        if (e->state != CallState::Incoming) {
            return VoiceStatus::WrongState;
        }
        LinphoneErrorInfo* ei = linphone_factory_create_error_info(factory);
        linphone_error_info_set(ei, "SIP", linphone_error_code_to_reason(code), code, nullptr,
                                nullptr);
        int rc = linphone_call_decline_with_error_info(e->call, ei);
        linphone_error_info_unref(ei);
        return rc == 0 ? VoiceStatus::Ok : VoiceStatus::Failed;
    }

    VoiceStatus answerOnThread(int callId, int code)
    {
        CallEntry* e = liveCall(callId);
        if (!e) {
            return VoiceStatus::NoSuchCall;
        }
        if (code < 100 || code > 699) {
            return VoiceStatus::InvalidArgument;
        }
        if (code >= 300) {
            return declineOnThread(callId, code);
        }
        if (e->state != CallState::Incoming) {
            return VoiceStatus::WrongState;
        }
        if (code < 200) {
            return VoiceStatus::Ok;  // ringing is confirmed by the stack on its own
        }
        LinphoneCallParams* params = linphone_core_create_call_params(core, e->call);
        linphone_call_params_enable_video(params, FALSE);
        int rc = linphone_call_accept_with_params(e->call, params);
        linphone_call_params_unref(params);
        return rc == 0 ? VoiceStatus::Ok : VoiceStatus::Failed;
    }

    std::optional<CallInfo> callInfoOnThread(int callId)
    {
        auto it = calls.find(callId);
        if (it == calls.end()) {
            return std::nullopt;
        }
        const CallEntry& e = it->second;
        CallInfo info;
        info.id = callId;
        info.direction = e.direction;
        info.localUri = accountConfig.uri;
        info.remoteUri = TakeString(
            linphone_address_as_string_uri_only(linphone_call_get_remote_address(e.call)));
        info.remoteContact = OrEmpty(linphone_call_get_remote_contact(e.call));
        info.state = e.state;
        info.media = e.media;
        info.confSlot = e.slot;
        info.lastStatusCode = e.lastCode;
        info.lastStatusText = e.lastText;
        if (e.direction == CallDirection::Incoming) {
            info.callerAuthenticated = e.check.authenticated;
            info.callerIdentity = e.check.identity;
            info.callerCheck = e.check.reason;
        }
        return info;
    }

    // ---- looped WAV ----

    VoiceStatus startLoopedWavOnThread(const std::string& path)
    {
        stopLoopedWavOnThread();
        if (path.empty() || !std::ifstream(path, std::ios::binary).good()) {
            return VoiceStatus::InvalidArgument;
        }
        LinphonePlayer* p = linphone_core_create_local_player(core, nullptr, nullptr, nullptr);
        if (!p) {
            return VoiceStatus::Failed;
        }
        LinphonePlayerCbs* cbs = linphone_factory_create_player_cbs(factory);
        linphone_player_cbs_set_user_data(cbs, this);
        linphone_player_cbs_set_eof_reached(cbs, &Impl::OnPlayerEof);
        linphone_player_add_callbacks(p, cbs);
        linphone_player_cbs_unref(cbs);
        if (linphone_player_open(p, path.c_str()) != 0) {
            linphone_player_unref(p);
            return VoiceStatus::InvalidArgument;
        }
        player = p;
        playerPlays = 0;
        if (!speakerMuted) {
            if (linphone_player_start(p) != 0) {
                stopLoopedWavOnThread();
                return VoiceStatus::Failed;
            }
            playerPlays = 1;
        }
        return VoiceStatus::Ok;
    }

    void stopLoopedWavOnThread()
    {
        if (!player) {
            return;
        }
        LinphonePlayer* p = player;
        player = nullptr;
        playerPlays = 0;
        linphone_player_close(p);
        linphone_player_unref(p);
    }

    // ---- sound devices ----

    std::vector<LinphoneAudioDevice*> deviceList()
    {
        std::vector<LinphoneAudioDevice*> out;
        bctbx_list_t* list = linphone_core_get_extended_audio_devices(core);
        for (bctbx_list_t* it = list; it; it = bctbx_list_next(it)) {
            out.push_back(linphone_audio_device_ref(
                static_cast<LinphoneAudioDevice*>(bctbx_list_get_data(it))));
        }
        bctbx_list_free_with_data(list, (bctbx_list_free_func)linphone_audio_device_unref);
        return out;
    }

    static void Release(std::vector<LinphoneAudioDevice*>& devices)
    {
        for (LinphoneAudioDevice* d : devices) {
            linphone_audio_device_unref(d);
        }
        devices.clear();
    }

    std::vector<SoundDevice> soundDevicesOnThread()
    {
        std::vector<LinphoneAudioDevice*> devices = deviceList();
        std::vector<SoundDevice> out;
        for (size_t i = 0; i < devices.size(); ++i) {
            SoundDevice d;
            d.index = static_cast<int>(i);
            d.id = OrEmpty(linphone_audio_device_get_id(devices[i]));
            d.name = OrEmpty(linphone_audio_device_get_device_name(devices[i]));
            d.driver = OrEmpty(linphone_audio_device_get_driver_name(devices[i]));
            // The capability bits of an audio device object can be left uninitialised for a
            // card without real capabilities; the sound card layer's own answer is reliable.
            d.inputChannels = linphone_core_sound_device_can_capture(core, d.id.c_str()) ? 1 : 0;
            d.outputChannels = linphone_core_sound_device_can_playback(core, d.id.c_str()) ? 1 : 0;
            out.push_back(std::move(d));
        }
        Release(devices);
        return out;
    }

    SoundDeviceSelection currentOnThread()
    {
        SoundDeviceSelection sel;
        std::vector<SoundDevice> devices = soundDevicesOnThread();
        for (const SoundDevice& d : devices) {
            if (!chosenInput.empty() && d.id == chosenInput) {
                sel.capture = d.index;
            }
            if (!chosenOutput.empty() && d.id == chosenOutput) {
                sel.playback = d.index;
            }
        }
        return sel;
    }

    VoiceStatus setDevicesOnThread(int capture, int playback)
    {
        std::vector<SoundDevice> info = soundDevicesOnThread();
        auto valid = [&](int index, bool input) {
            return index >= 0 && index < static_cast<int>(info.size()) &&
                   (input ? info[index].inputChannels : info[index].outputChannels) > 0;
        };
        if ((capture != kDefaultCaptureDevice && !valid(capture, true)) ||
            (playback != kDefaultPlaybackDevice && !valid(playback, false))) {
            return VoiceStatus::InvalidArgument;
        }
        std::vector<LinphoneAudioDevice*> devices = deviceList();
        auto pick = [&](int index, LinphoneAudioDevice* fallback) -> LinphoneAudioDevice* {
            if (index < 0) {
                return fallback;
            }
            for (LinphoneAudioDevice* d : devices) {
                if (OrEmpty(linphone_audio_device_get_id(d)) == info[index].id) {
                    return d;
                }
            }
            return nullptr;
        };
        LinphoneAudioDevice* in = pick(capture, defaultInput);
        LinphoneAudioDevice* out = pick(playback, defaultOutput);
        if ((capture >= 0 && !in) || (playback >= 0 && !out)) {
            Release(devices);
            return VoiceStatus::Failed;
        }
        bool anyCall = std::any_of(calls.begin(), calls.end(), [](auto& c) {
            return c.second.state != CallState::Ended && HasMedia(c.second);
        });
        if (in) {
            linphone_core_set_default_input_audio_device(core, in);
            if (anyCall) {
                linphone_core_set_input_audio_device(core, in);
            }
        }
        if (out) {
            linphone_core_set_default_output_audio_device(core, out);
            if (anyCall) {
                linphone_core_set_output_audio_device(core, out);
            }
        }
        chosenInput = capture >= 0 ? info[capture].id : std::string();
        chosenOutput = playback >= 0 ? info[playback].id : std::string();
        Release(devices);
        // A running stream takes a new device only when it is renegotiated.
        for (auto& [id, e] : calls) {
            if (e.media == MediaStatus::Active && !inOurConference(e)) {
                LinphoneCallParams* p = linphone_core_create_call_params(core, e.call);
                linphone_call_update(e.call, p);
                linphone_call_params_unref(p);
            }
        }
        return VoiceStatus::Ok;
    }

    // ---- mute ----

    void setSpeakerMutedOnThread(bool muted)
    {
        speakerMuted = muted;
        reconcile();
        if (conference) {
            for (auto& [id, e] : calls) {
                if (e.state != CallState::Ended && inOurConference(e)) {
                    linphone_call_set_speaker_muted(e.call, muted);
                }
            }
        }
        if (player) {
            if (muted) {
                linphone_player_pause(player);
            } else if (linphone_player_get_state(player) != LinphonePlayerPlaying) {
                linphone_player_start(player);
                ++playerPlays;
            }
        }
    }
};

Engine::Engine(const EngineConfig& config, Callbacks callbacks, LogSink logSink)
    : impl_(std::make_unique<Impl>())
{
    impl_->config = config;
    impl_->callbacks = std::move(callbacks);
    RegisterLogSink(impl_.get(), config.logLevel, std::move(logSink));
    std::promise<void> started;
    std::future<void> startedFuture = started.get_future();
    Impl* impl = impl_.get();
    impl_->thread = std::thread([impl, &started] {
        impl->threadId = std::this_thread::get_id();
        try {
            impl->createCore();
        } catch (...) {
            started.set_exception(std::current_exception());
            return;
        }
        {
            std::lock_guard<std::mutex> lock(impl->queueMutex);
            impl->accepting = true;
        }
        started.set_value();
        impl->loop();
        impl->destroyCore();
    });
    try {
        startedFuture.get();
    } catch (...) {
        impl_->thread.join();
        UnregisterLogSink(impl_.get());
        throw;
    }
}

Engine::~Engine()
{
    // Once this has run on the voice thread, no callback is running and none will run.
    impl_->run<int>(
        [d = impl_.get()] {
            d->shuttingDown = true;
            return 0;
        },
        0);
    {
        std::lock_guard<std::mutex> lock(impl_->queueMutex);
        impl_->quit = true;
    }
    impl_->queueCv.notify_one();
    if (impl_->thread.joinable()) {
        impl_->thread.join();
    }
    UnregisterLogSink(impl_.get());
}

VoiceStatus Engine::addUdpTransport(int port)
{
    if (port < 0 || port > 65535) {
        return VoiceStatus::InvalidArgument;
    }
    Impl* d = impl_.get();
    return d->run<VoiceStatus>(
        [d, port] {
            LinphoneTransports* t = linphone_factory_create_transports(d->factory);
            linphone_transports_set_udp_port(t, port > 0 ? port : LC_SIP_TRANSPORT_RANDOM);
            linphone_transports_set_tcp_port(t, LC_SIP_TRANSPORT_DISABLED);
            linphone_transports_set_tls_port(t, LC_SIP_TRANSPORT_DISABLED);
            linphone_transports_set_dtls_port(t, LC_SIP_TRANSPORT_DISABLED);
            int rc = linphone_core_set_transports(d->core, t);
            linphone_transports_unref(t);
            LinphoneTransports* used = linphone_core_get_transports_used(d->core);
            d->udpPort = linphone_transports_get_udp_port(used);
            linphone_transports_unref(used);
            return rc == 0 && d->udpPort > 0 ? VoiceStatus::Ok : VoiceStatus::Failed;
        },
        VoiceStatus::NotRunning);
}

int Engine::udpPort() const
{
    Impl* d = impl_.get();
    return d->run<int>([d] { return d->udpPort; }, 0);
}

VoiceStatus Engine::setAccount(const AccountConfig& account)
{
    Impl* d = impl_.get();
    return d->run<VoiceStatus>([d, account] { return d->setAccountOnThread(account); },
                               VoiceStatus::NotRunning);
}

std::optional<AccountInfo> Engine::accountInfo(int accountId) const
{
    Impl* d = impl_.get();
    return d->run<std::optional<AccountInfo>>(
        [d, accountId]() -> std::optional<AccountInfo> {
            if (accountId != 0 || !d->account) {
                return std::nullopt;
            }
            AccountInfo info;
            info.id = 0;
            info.uri = d->accountConfig.uri;
            info.state = d->regState;
            info.statusCode = d->regCode;
            info.statusText = d->regText;
            return info;
        },
        std::nullopt);
}

VoiceStatus Engine::makeCall(const std::string& uri, int& callId)
{
    Impl* d = impl_.get();
    int id = -1;
    VoiceStatus status = d->run<VoiceStatus>(
        [d, &uri, &id] { return d->makeCallOnThread(uri, id); }, VoiceStatus::NotRunning);
    if (status == VoiceStatus::Ok) {
        callId = id;
    }
    return status;
}

VoiceStatus Engine::answer(int callId, int statusCode)
{
    Impl* d = impl_.get();
    return d->run<VoiceStatus>(
        [d, callId, statusCode] { return d->answerOnThread(callId, statusCode); },
        VoiceStatus::NotRunning);
}

VoiceStatus Engine::decline(int callId, int statusCode)
{
    Impl* d = impl_.get();
    return d->run<VoiceStatus>(
        [d, callId, statusCode] { return d->declineOnThread(callId, statusCode); },
        VoiceStatus::NotRunning);
}

VoiceStatus Engine::hangup(int callId)
{
    Impl* d = impl_.get();
    return d->run<VoiceStatus>(
        [d, callId] {
            CallEntry* e = d->liveCall(callId);
            if (!e) {
                return VoiceStatus::NoSuchCall;
            }
            return linphone_call_terminate(e->call) == 0 ? VoiceStatus::Ok : VoiceStatus::Failed;
        },
        VoiceStatus::NotRunning);
}

void Engine::hangupAll()
{
    Impl* d = impl_.get();
    d->run<int>(
        [d] {
            linphone_core_terminate_all_calls(d->core);
            return 0;
        },
        0);
}

std::optional<CallInfo> Engine::callInfo(int callId) const
{
    Impl* d = impl_.get();
    return d->run<std::optional<CallInfo>>([d, callId] { return d->callInfoOnThread(callId); },
                                           std::nullopt);
}

std::vector<int> Engine::callIds() const
{
    Impl* d = impl_.get();
    return d->run<std::vector<int>>(
        [d] {
            std::vector<int> ids;
            for (auto& [id, e] : d->calls) {
                if (e.state != CallState::Ended) {
                    ids.push_back(id);
                }
            }
            return ids;
        },
        {});
}

VoiceStatus Engine::connect(int source, int sink)
{
    Impl* d = impl_.get();
    return d->run<VoiceStatus>([d, source, sink] { return d->connectSlots(source, sink, true); },
                               VoiceStatus::NotRunning);
}

VoiceStatus Engine::disconnect(int source, int sink)
{
    Impl* d = impl_.get();
    return d->run<VoiceStatus>([d, source, sink] { return d->connectSlots(source, sink, false); },
                               VoiceStatus::NotRunning);
}

double Engine::receiveLevel(int slot) const
{
    Impl* d = impl_.get();
    return d->run<double>([d, slot] { return d->levelOf(slot); }, 0.0);
}

VoiceStatus Engine::startLoopedWav(const std::string& path)
{
    Impl* d = impl_.get();
    return d->run<VoiceStatus>([d, path] { return d->startLoopedWavOnThread(path); },
                               VoiceStatus::NotRunning);
}

void Engine::stopLoopedWav()
{
    Impl* d = impl_.get();
    d->run<int>(
        [d] {
            d->stopLoopedWavOnThread();
            return 0;
        },
        0);
}

int Engine::loopedWavPlays() const
{
    Impl* d = impl_.get();
    return d->run<int>([d] { return d->player ? d->playerPlays : 0; }, 0);
}

VoiceStatus Engine::refreshSoundDevices()
{
    Impl* d = impl_.get();
    return d->run<VoiceStatus>(
        [d] {
            linphone_core_reload_sound_devices(d->core);
            return VoiceStatus::Ok;
        },
        VoiceStatus::NotRunning);
}

std::vector<SoundDevice> Engine::soundDevices() const
{
    Impl* d = impl_.get();
    return d->run<std::vector<SoundDevice>>([d] { return d->soundDevicesOnThread(); }, {});
}

SoundDeviceSelection Engine::currentSoundDevices() const
{
    Impl* d = impl_.get();
    return d->run<SoundDeviceSelection>([d] { return d->currentOnThread(); }, {});
}

VoiceStatus Engine::setSoundDevices(int capture, int playback)
{
    Impl* d = impl_.get();
    return d->run<VoiceStatus>(
        [d, capture, playback] { return d->setDevicesOnThread(capture, playback); },
        VoiceStatus::NotRunning);
}

void Engine::setMicrophoneMuted(bool muted)
{
    Impl* d = impl_.get();
    d->run<int>(
        [d, muted] {
            d->micMuted = muted;
            linphone_core_enable_mic(d->core, !muted);
            return 0;
        },
        0);
}

void Engine::setSpeakerMuted(bool muted)
{
    Impl* d = impl_.get();
    d->run<int>(
        [d, muted] {
            d->setSpeakerMutedOnThread(muted);
            return 0;
        },
        0);
}

bool Engine::microphoneMuted() const
{
    Impl* d = impl_.get();
    return d->run<bool>([d] { return d->micMuted; }, false);
}

bool Engine::speakerMuted() const
{
    Impl* d = impl_.get();
    return d->run<bool>([d] { return d->speakerMuted; }, false);
}

}  // namespace voice
