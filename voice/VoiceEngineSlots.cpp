// The engine's conference slots: the connections between slots, the local conference that mixes
// connected calls, and the receive levels of the slots.
#include "voice/VoiceEngineImpl.h"

#include <algorithm>
#include <cmath>

namespace voice {

namespace {

double DbToLevel(float db)
{
    if (db <= -119.0f) {
        return 0.0;
    }
    double level = std::pow(10.0, db / 20.0);
    return std::clamp(level, 0.0, 1.0);
}

}  // namespace

void Engine::Impl::OnConferenceState(LinphoneCore* lc, LinphoneConference* conf,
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

Engine::Impl::CallEntry* Engine::Impl::entryBySlot(int slot)
{
    for (auto& [id, e] : calls) {
        if (e.slot == slot && slot > 0) {
            return &e;
        }
    }
    return nullptr;
}

void Engine::Impl::removeEdgesOf(int slot)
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

bool Engine::Impl::inOurConference(const CallEntry& e) const
{
    return conference && linphone_call_get_conference(e.call) == conference;
}

bool Engine::Impl::isConnected(int slot) const
{
    return std::any_of(edges.begin(), edges.end(), [&](const std::pair<int, int>& e) {
        return e.first == slot || e.second == slot;
    });
}

bool Engine::Impl::ensureConference()
{
    if (conference) {
        return true;
    }
    LinphoneConferenceParams* cp = linphone_core_create_conference_params(core);
    linphone_conference_params_enable_video(cp, FALSE);
    linphone_conference_params_enable_local_participant(cp, TRUE);
    linphone_conference_params_enable_one_participant_conference(cp, TRUE);
    LinphoneConference* conf = linphone_core_create_conference_with_params(core, cp);
    linphone_conference_params_unref(cp);
    if (!conf) {
        return false;
    }
    conference = linphone_conference_ref(conf);
    return true;
}

// Brings the stack's mixing in line with the connections: one connected call is wired to the
// sound device directly, with each direction switched by muting that call's microphone or
// speaker; more connected calls share a conference.
void Engine::Impl::reconcile()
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
    // Mutes the speaker and microphone of every call with media as route(call) says they are
    // used: {hear, send}.
    auto applyRoutes = [this](auto route) {
        for (auto& [id, e] : calls) {
            if (e.state == CallState::Ended || !HasMedia(e)) {
                continue;
            }
            auto [hear, send] = route(e);
            linphone_call_set_speaker_muted(e.call, speakerMuted || !hear);
            linphone_call_set_microphone_muted(e.call, !send);
        }
    };
    // A call can also belong to the far side's conference (we are its participant); only our
    // own conference mixes here.
    if (!conference && mixed.size() <= 1) {
        applyRoutes([this](const CallEntry& e) {
            return std::pair<bool, bool>(edges.count({e.slot, 0}) > 0,
                                         edges.count({0, e.slot}) > 0);
        });
        return;
    }
    if (!ensureConference()) {
        return;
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
    // In the conference a call hears and is heard by the others once it is connected at all.
    applyRoutes([this](const CallEntry& e) {
        bool taking = isConnected(e.slot);
        return std::pair<bool, bool>(taking, taking);
    });
    if (conference) {
        bool in = linphone_conference_is_in(conference);
        if (localWanted && !in) {
            linphone_conference_enter(conference);
        } else if (!localWanted && in) {
            linphone_conference_leave(conference);
        }
    }
    if (conference && !anyLiveCall()) {
        LinphoneConference* conf = conference;
        conference = nullptr;
        linphone_conference_terminate(conf);
        linphone_conference_unref(conf);
    }
}

VoiceStatus Engine::Impl::connectSlots(int source, int sink, bool on)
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

double Engine::Impl::levelOf(int slot)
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

VoiceStatus Engine::connect(int source, int sink)
{
    return impl_->RunOnVoiceThread([&] { return impl_->connectSlots(source, sink, true); });
}

VoiceStatus Engine::disconnect(int source, int sink)
{
    return impl_->RunOnVoiceThread([&] { return impl_->connectSlots(source, sink, false); });
}

double Engine::receiveLevel(int slot) const
{
    return impl_->RunOnVoiceThread([&] { return impl_->levelOf(slot); });
}

}  // namespace voice
