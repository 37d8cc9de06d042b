// Routing of the SIP stack's process-wide log to the log sinks of the engines: one handler,
// installed once, forwards each line to every sink whose level admits it.
#include "voice/VoiceEngineLog.h"

#include <linphone/core.h>
#include <linphone/logging.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace voice {

namespace {

// Each owner has one entry, its level and its sink. The mutex guards the map and is also held
// while sinks run.
struct LogRegistry
{
    std::mutex mutex;
    std::map<const void*, std::pair<int, LogSink>> sinks;
};

// Built on first use, which C++ makes safe across threads, so it does not depend on the order in
// which globals are set up.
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

// The sinks are called under the registry lock. A sink must therefore not register or unregister
// one, nor cause a stack log line on the same thread, or it would wait for itself.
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
        // A smaller number passes more easily, and an empty sink is skipped.
        if (static_cast<int>(ours) <= entry.first && entry.second) {
            entry.second(ours, line);
        }
    }
}

// The levels add up: 3 gives fatal, error, warning and message. 0 or less gives nothing, and
// anything above 5 equals 5.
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
    // The stack has one mask for all engines, so the most talkative sink sets it. With levels 2
    // and 4 the mask is that of 4, and OnLogMessage filters for the other.
    for (auto& [owner, entry] : Logs().sinks) {
        most = std::max(most, entry.first);
    }
    linphone_logging_service_set_log_level_mask(linphone_logging_service_get(), LogMaskFor(most));
}

}  // namespace

void RegisterLogSink(const void* owner, int level, LogSink sink)
{
    // A second handler would deliver each line twice, so later registrations only touch the map.
    // Registering an owner again replaces its level and sink.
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

// Because of the lock, a delivery in progress is finished before the sink is removed, and none
// starts afterwards. An unknown owner changes nothing.
void UnregisterLogSink(const void* owner)
{
    LogRegistry& reg = Logs();
    std::lock_guard<std::mutex> lock(reg.mutex);
    reg.sinks.erase(owner);
    UpdateLogMask();
}

}  // namespace voice
