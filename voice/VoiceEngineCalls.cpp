// The engine's calls: the table of calls and their ids, the translation of the stack's call
// states, the caller check of incoming calls, and making, answering and ending calls.
#include "voice/VoiceEngineImpl.h"

#include <algorithm>
#include <cstdint>

namespace voice {

namespace {

using detail::OrEmpty;
using detail::TakeString;

// The engine's id of a call, kept in the call's user data as id + 1; -1 for a call not yet known.
int IdOf(LinphoneCall* call)
{
    // Null user data reads as 0 and so gives -1. Call 0 is stored as 1, which keeps the first call
    // distinct from one that has no entry yet.
    return static_cast<int>(reinterpret_cast<intptr_t>(linphone_call_get_user_data(call))) - 1;
}

// The direction matters only for the idle state, which does not itself tell whether the call comes
// in or goes out.
CallState MapState(LinphoneCallState s, CallDirection dir)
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
        // Running, pausing, paused, resuming and updating states all land here, so a call on hold
        // still counts as Connected. Hold shows only in the media status from MapMedia.
        default:
            return CallState::Connected;
    }
}

// Media status for a stack state, or nothing when the state is a passing one that keeps the
// media as it was.
std::optional<MediaStatus> MapMedia(LinphoneCallState s)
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
        // The setup states end here, early media included, so a call that is still ringing reports
        // no media and gets no slot.
        default:
            return MediaStatus::None;
    }
}

}  // namespace

// Leads from the stack's C callback to the engine kept in the core's user data. The message is not
// used, because callChanged takes its status text from the call itself.
void Engine::Impl::OnCallState(LinphoneCore* lc, LinphoneCall* call, LinphoneCallState state,
                               const char* message)
{
    if (Impl* self = FromCore(lc)) {
        self->callChanged(call, state);
    }
}

// Collects the Via, P-Asserted-Identity and From values of an incoming call and lets CheckCaller
// judge them against the registrar of the account. A header that is missing, or a call without
// remote parameters, counts as an empty string. Without an account only the reason is filled in.
CallerCheck Engine::Impl::checkIncoming(LinphoneCall* call)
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

// Keeps one entry per call in step with the stack. The first state of an unknown call creates the
// entry, later states update it, and Released removes it. The entry is brought up to date first,
// then the mix is reconciled, and the callbacks come last.
void Engine::Impl::callChanged(LinphoneCall* call, LinphoneCallState lstate)
{
    int id = IdOf(call);
    auto it = calls.find(id);
    if (it == calls.end()) {
        // A call first seen in a final state gets no id and no callback. The same holds for a
        // state that arrives after Released, since the user data is cleared there.
        if (lstate == LinphoneCallStateReleased || lstate == LinphoneCallStateEnd ||
            lstate == LinphoneCallStateError) {
            return;
        }
        id = nextCallId++;
        CallEntry entry;
        // This reference keeps the pointer in the entry valid until the Released branch gives it
        // back.
        entry.call = linphone_call_ref(call);
        entry.direction = linphone_call_get_dir(call) == LinphoneCallIncoming
                              ? CallDirection::Incoming
                              : CallDirection::Outgoing;
        entry.state =
            entry.direction == CallDirection::Incoming ? CallState::Incoming : CallState::Calling;
        linphone_call_set_user_data(call, reinterpret_cast<void*>(intptr_t(id) + 1));
        if (entry.direction == CallDirection::Incoming) {
            entry.check = checkIncoming(call);
        } else {
            // makeCallOnThread reads this value as soon as the stack's invite returns; it is how
            // the new id gets back to the caller.
            lastOutgoingId = id;
        }
        it = calls.emplace(id, std::move(entry)).first;
        if (it->second.direction == CallDirection::Incoming) {
            // The entry is already in the map here, so a query for the id from within the callback
            // finds it. The return that follows means the first state of an incoming call is told
            // through onIncomingCall alone, not through onCallState.
            if (!shuttingDown && callbacks.onIncomingCall) {
                callbacks.onIncomingCall(0, id);
            }
            return;
        }
    }
    CallEntry& e = it->second;
    // The order matters: the edges go while the slot is still known, and the user data is cleared
    // before the reference is dropped. After the erase, e refers to nothing, so the branch must
    // return. It raises no callback.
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
        // Only a code other than 0 replaces the last status. A call that was answered and then
        // ends without a code keeps 200 and "OK", while an error without a code becomes 500 with
        // the stack's reason as its text.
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
    // A passing state yields no media value and changes nothing: a held call stays on LocalHold
    // through Resuming and turns Active only with StreamsRunning.
    bool mediaChanged = newMedia && *newMedia != e.media;
    e.state = newState;
    if (mediaChanged) {
        e.media = *newMedia;
        // A slot is given when media first runs and is kept through a hold, so the edges of the
        // call still fit when it becomes Active again. Numbers count upwards from nextSlot and a
        // freed one is not handed out again here.
        if (e.media == MediaStatus::Active && e.slot < 0) {
            e.slot = nextSlot++;
        }
        if (newState == CallState::Ended) {
            // The edges are found by slot number, so they must go before the slot is set to -1.
            removeEdgesOf(e.slot);
            e.slot = -1;
        }
    }
    if (lstate == LinphoneCallStateStreamsRunning || newState == CallState::Ended) {
        reconcile();
    }
    // Both callbacks can follow from one stack state: going from Connected to StreamsRunning turns
    // Connecting into Connected and None into Active. The state is told before the media, and
    // neither is told during shutdown.
    if (stateChanged && !shuttingDown && callbacks.onCallState) {
        callbacks.onCallState(id);
    }
    if (mediaChanged && !shuttingDown && callbacks.onCallMediaState) {
        callbacks.onCallMediaState(id);
    }
}

// Entries stay in the map between End and Released, so a map that is not empty does not yet mean a
// live call. A held call counts as live.
bool Engine::Impl::anyLiveCall() const
{
    return std::any_of(calls.begin(), calls.end(),
                       [](auto& c) { return c.second.state != CallState::Ended; });
}

// Null for an unknown id and for a call that has ended but is not yet released. The pointer leads
// into the map and holds only until the entry is erased.
Engine::Impl::CallEntry* Engine::Impl::liveCall(int callId)
{
    auto it = calls.find(callId);
    if (it == calls.end() || it->second.state == CallState::Ended) {
        return nullptr;
    }
    return &it->second;
}

// Invites the address directly when no other call is live, otherwise through the local conference.
// callId is written only on success.
VoiceStatus Engine::Impl::makeCallOnThread(const std::string& uri, int& callId)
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
    bool others = anyLiveCall();
    // Cleared before the invite, so that a value of 0 or more afterwards can only come from the
    // call that callChanged registered meanwhile.
    lastOutgoingId = -1;
    VoiceStatus status = VoiceStatus::Ok;
    if (others) {
        // A second call joins the mix at once instead of putting the first one on hold.
        bctbx_list_t* list = bctbx_list_append(nullptr, addr);
        if (!ensureConference() ||
            linphone_conference_invite_participants(conference, list, params) != 0) {
            status = VoiceStatus::Failed;
        }
        // Frees only the list nodes. The address in the list is released separately below, for
        // both ways of inviting.
        bctbx_list_free(list);
    } else if (!linphone_core_invite_address_with_params(core, addr, params)) {
        status = VoiceStatus::Failed;
    }
    linphone_call_params_unref(params);
    linphone_address_unref(addr);
    // The stack accepted the invite but no outgoing call was registered. Without an id the caller
    // could not address the call, so this counts as a failure.
    if (status == VoiceStatus::Ok && lastOutgoingId < 0) {
        status = VoiceStatus::Failed;
    }
    if (status == VoiceStatus::Ok) {
        callId = lastOutgoingId;
    }
    return status;
}

VoiceStatus Engine::Impl::declineOnThread(int callId, int code)
{
    CallEntry* e = liveCall(callId);
    if (!e) {
        return VoiceStatus::NoSuchCall;
    }
    // Only final refusals from 300 to 699 are accepted: 486 passes, 200 and 700 do not.
    if (code < 300 || code > 699) {
        return VoiceStatus::InvalidArgument;
    }
    if (e->state != CallState::Incoming) {
        return VoiceStatus::WrongState;
    }
    LinphoneErrorInfo* ei = linphone_factory_create_error_info(factory);
    // The stack's reason is derived from the code, and the code itself is set beside it. The two
    // nulls leave the phrase and the warning unset.
    linphone_error_info_set(ei, "SIP", linphone_error_code_to_reason(code), code, nullptr, nullptr);
    int rc = linphone_call_decline_with_error_info(e->call, ei);
    linphone_error_info_unref(ei);
    return rc == 0 ? VoiceStatus::Ok : VoiceStatus::Failed;
}

// The code decides what happens: 180 changes nothing and answers Ok, 200 accepts the call, 486 is
// passed on to declineOnThread. Every code from 200 to 299 accepts in the same way, as the number
// itself is not given to the stack.
VoiceStatus Engine::Impl::answerOnThread(int callId, int code)
{
    CallEntry* e = liveCall(callId);
    if (!e) {
        return VoiceStatus::NoSuchCall;
    }
    if (code < 100 || code > 699) {
        return VoiceStatus::InvalidArgument;
    }
    // Comes before the state check because declineOnThread makes the same check itself.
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

// Works in any live state, an unanswered incoming call included. Ok means that the stack took the
// request; the entry turns to Ended when callChanged hears of it.
VoiceStatus Engine::Impl::hangupOnThread(int callId)
{
    CallEntry* e = liveCall(callId);
    if (!e) {
        return VoiceStatus::NoSuchCall;
    }
    return linphone_call_terminate(e->call) == 0 ? VoiceStatus::Ok : VoiceStatus::Failed;
}

std::optional<CallInfo> Engine::Impl::callInfoOnThread(int callId) const
{
    // Searches the map directly instead of using liveCall, so the last status of an ended call can
    // be read until the stack releases it.
    auto it = calls.find(callId);
    if (it == calls.end()) {
        return std::nullopt;
    }
    const CallEntry& e = it->second;
    CallInfo info;
    info.id = callId;
    info.direction = e.direction;
    info.localUri = accountConfig.uri;
    info.remoteUri =
        TakeString(linphone_address_as_string_uri_only(linphone_call_get_remote_address(e.call)));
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
    if (LinphoneCallStats* stats = linphone_call_get_audio_stats(e.call)) {
        // The RTP counters are read before the statistics object is released below. Without
        // statistics the packet counts keep their defaults.
        if (const rtp_stats_t* rtp = linphone_call_stats_get_rtp_stats(stats)) {
            info.packetsSent = static_cast<long long>(rtp->packet_sent);
            info.packetsReceived = static_cast<long long>(rtp->packet_recv);
        }
        linphone_call_stats_unref(stats);
    }
    return info;
}

// The ids come in ascending order, which is the order in which the calls were registered, because
// the map is sorted by id.
std::vector<int> Engine::Impl::callIdsOnThread() const
{
    std::vector<int> ids;
    for (auto& [id, e] : calls) {
        if (e.state != CallState::Ended) {
            ids.push_back(id);
        }
    }
    return ids;
}

VoiceStatus Engine::makeCall(const std::string& uri, int& callId)
{
    // Capturing by reference works because RunOnVoiceThread waits for the result. When the engine
    // takes no more work, the answer is NotRunning and callId stays as it was.
    return impl_->RunOnVoiceThread([&] { return impl_->makeCallOnThread(uri, callId); });
}

VoiceStatus Engine::answer(int callId, int statusCode)
{
    return impl_->RunOnVoiceThread([&] { return impl_->answerOnThread(callId, statusCode); });
}

VoiceStatus Engine::decline(int callId, int statusCode)
{
    return impl_->RunOnVoiceThread([&] { return impl_->declineOnThread(callId, statusCode); });
}

VoiceStatus Engine::hangup(int callId)
{
    return impl_->RunOnVoiceThread([&] { return impl_->hangupOnThread(callId); });
}

void Engine::hangupAll()
{
    // The entries are not touched here; they follow through callChanged as the stack reports the
    // end of each call.
    impl_->RunOnVoiceThread([&] { linphone_core_terminate_all_calls(impl_->core); });
}

std::optional<CallInfo> Engine::callInfo(int callId) const
{
    // Nothing is returned both for an unknown id and for an engine that takes no more work.
    return impl_->RunOnVoiceThread([&] { return impl_->callInfoOnThread(callId); });
}

std::vector<int> Engine::callIds() const
{
    return impl_->RunOnVoiceThread([&] { return impl_->callIdsOnThread(); });
}

}  // namespace voice
