// The engine's core and voice thread: starting the thread and the SIP stack, the work queue and
// the loop that iterates the stack, the SIP transport, and stopping it all.
#include "voice/VoiceEngine.h"

#include "voice/VoiceEngineImpl.h"
#include "voice/VoiceEngineLog.h"

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <chrono>
#include <sstream>
#include <stdexcept>

namespace voice {

namespace {

// Creating or destroying two cores at the same time aborts inside the media library, so every
// engine does both under this lock.
std::mutex& CoreLifecycleMutex()
{
    static std::mutex m;
    return m;
}

// A UDP port of the address that no socket holds, or 0. The SIP stack binds its port for reuse
// and asks the system for a random one the same way, and the system then hands out ports that
// other sockets bound for reuse hold, another program's SIP port among them: the port is asked
// for here without reuse, which the system answers with a port nobody holds.
int UnheldUdpPort(const std::string& address)
{
#ifdef _WIN32
    (void)address;
    return 0;  // the stack picks its own
#else
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = 0;
    if (address.empty() || inet_pton(AF_INET, address.c_str(), &at.sin_addr) != 1) {
        at.sin_addr.s_addr = htonl(INADDR_ANY);
    }
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        return 0;
    }
    int port = 0;
    socklen_t length = sizeof at;
    if (bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length) == 0) {
        port = ntohs(at.sin_port);
    }
    close(fd);
    return port;
#endif
}

}  // namespace

void Engine::Impl::loop()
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

void Engine::Impl::createCore()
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
    LinphoneConfig* lpc = linphone_factory_create_config_from_string(factory, cfg.str().c_str());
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
    // A call whose stack sends no audio is ended by the far side after half a minute of
    // silence on the wire; without devices the stack would send none.
    if (config.playFile.empty() && !hasSoundDevices()) {
        silence = std::make_unique<SilentMicrophone>();
        linphone_core_set_use_files(core, TRUE);
        linphone_core_set_play_file(core, silence->playFile().c_str());
        linphone_core_set_record_file(core, SilentMicrophone::recordFile());
    }
    if (const LinphoneAudioDevice* d = linphone_core_get_default_input_audio_device(core)) {
        defaultInput = linphone_audio_device_ref(const_cast<LinphoneAudioDevice*>(d));
    }
    if (const LinphoneAudioDevice* d = linphone_core_get_default_output_audio_device(core)) {
        defaultOutput = linphone_audio_device_ref(const_cast<LinphoneAudioDevice*>(d));
    }
}

void Engine::Impl::destroyCore()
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
    silence.reset();
}

VoiceStatus Engine::Impl::addUdpTransportOnThread(int port)
{
    if (port == 0) {
        // Another socket can take the port before the stack binds it: a few tries. Where the
        // system gives no port, the stack picks its own.
        int tries = 0;
        while (tries < 3) {
            const int unheld = UnheldUdpPort(config.bindAddress);
            if (unheld == 0) {
                break;
            }
            ++tries;
            if (addUdpTransportOnThread(unheld) == VoiceStatus::Ok) {
                return VoiceStatus::Ok;
            }
        }
        if (tries > 0) {
            return VoiceStatus::Failed;
        }
    }
    LinphoneTransports* t = linphone_factory_create_transports(factory);
    linphone_transports_set_udp_port(t, port > 0 ? port : LC_SIP_TRANSPORT_RANDOM);
    linphone_transports_set_tcp_port(t, LC_SIP_TRANSPORT_DISABLED);
    linphone_transports_set_tls_port(t, LC_SIP_TRANSPORT_DISABLED);
    linphone_transports_set_dtls_port(t, LC_SIP_TRANSPORT_DISABLED);
    int rc = linphone_core_set_transports(core, t);
    linphone_transports_unref(t);
    LinphoneTransports* used = linphone_core_get_transports_used(core);
    udpPort = linphone_transports_get_udp_port(used);
    linphone_transports_unref(used);
    return rc == 0 && udpPort > 0 ? VoiceStatus::Ok : VoiceStatus::Failed;
}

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
    impl_->RunOnVoiceThread([&] { impl_->shuttingDown = true; });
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
    return impl_->RunOnVoiceThread([&] { return impl_->addUdpTransportOnThread(port); });
}

int Engine::udpPort() const
{
    return impl_->RunOnVoiceThread([&] { return impl_->udpPort; });
}

}  // namespace voice
