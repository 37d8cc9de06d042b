// The engine's sound devices (listing and choosing them) and the muting of its microphone and
// speaker.
#include "voice/VoiceEngineImpl.h"

#include <algorithm>

namespace voice {

namespace {

using detail::OrEmpty;

// Gives back the one reference held per device and empties the vector, so no released pointer is
// left in it.
void Release(std::vector<LinphoneAudioDevice*>& devices)
{
    for (LinphoneAudioDevice* d : devices) {
        linphone_audio_device_unref(d);
    }
    devices.clear();
}

}  // namespace

// Returns the stack's devices with one reference each, which the caller must give back through
// Release. The extra reference is needed because freeing the stack's list drops the list's own.
std::vector<LinphoneAudioDevice*> Engine::Impl::deviceList()
{
    std::vector<LinphoneAudioDevice*> out;
    bctbx_list_t* list = linphone_core_get_extended_audio_devices(core);
    for (bctbx_list_t* it = list; it; it = bctbx_list_next(it)) {
        out.push_back(
            linphone_audio_device_ref(static_cast<LinphoneAudioDevice*>(bctbx_list_get_data(it))));
    }
    bctbx_list_free_with_data(list, (bctbx_list_free_func)linphone_audio_device_unref);
    return out;
}

std::vector<SoundDevice> Engine::Impl::soundDevicesOnThread()
{
    std::vector<LinphoneAudioDevice*> devices = deviceList();
    std::vector<SoundDevice> out;
    for (size_t i = 0; i < devices.size(); ++i) {
        SoundDevice d;
        // The index is only the position in this listing and may mean another device after a
        // reload. The id is what the engine remembers.
        d.index = static_cast<int>(i);
        d.id = OrEmpty(linphone_audio_device_get_id(devices[i]));
        d.name = OrEmpty(linphone_audio_device_get_device_name(devices[i]));
        d.driver = OrEmpty(linphone_audio_device_get_driver_name(devices[i]));
        // The capability bits of an audio device object can be left uninitialised for a card
        // without real capabilities; the sound card layer's own answer is reliable. Its queries
        // are marked deprecated, but no other one reports what that layer really knows.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        d.inputChannels = linphone_core_sound_device_can_capture(core, d.id.c_str()) ? 1 : 0;
        // A yes or no rather than a real channel count: 1 when the card can play, 0 when it
        // cannot.
        d.outputChannels = linphone_core_sound_device_can_playback(core, d.id.c_str()) ? 1 : 0;
#pragma GCC diagnostic pop
        out.push_back(std::move(d));
    }
    Release(devices);
    return out;
}

// Needs at least one device that captures and one that plays, but they may be different ones. A
// machine with only a speaker answers false.
bool Engine::Impl::hasSoundDevices()
{
    const std::vector<SoundDevice> devices = soundDevicesOnThread();
    auto any = [&](int SoundDevice::*channels) {
        return std::any_of(devices.begin(), devices.end(),
                           [&](const SoundDevice& d) { return d.*channels > 0; });
    };
    return any(&SoundDevice::inputChannels) && any(&SoundDevice::outputChannels);
}

// Looks up the remembered ids in a fresh listing. With no choice made, or when the chosen device
// is gone, that side of the selection keeps its initial value.
SoundDeviceSelection Engine::Impl::currentOnThread()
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

// Checks both indexes, finds both device objects, and only then changes anything, so a failure on
// one side leaves the other as it was as well.
VoiceStatus Engine::Impl::setDevicesOnThread(int capture, int playback)
{
    std::vector<SoundDevice> info = soundDevicesOnThread();
    // With three devices, index 3 is out of range, and index 1 is valid for capture only if that
    // device has an input channel.
    auto valid = [&](int index, bool input) {
        return index >= 0 && index < static_cast<int>(info.size()) &&
               (input ? info[index].inputChannels : info[index].outputChannels) > 0;
    };
    if ((capture != kDefaultCaptureDevice && !valid(capture, true)) ||
        (playback != kDefaultPlaybackDevice && !valid(playback, false))) {
        return VoiceStatus::InvalidArgument;
    }
    std::vector<LinphoneAudioDevice*> devices = deviceList();
    // The devices are listed a second time here, so they are matched by id and not by position. A
    // negative index picks the default from the engine's start.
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
    // A null is a failure only for an explicitly chosen index. A missing default passes, and that
    // side's device is then left as it is.
    if ((capture >= 0 && !in) || (playback >= 0 && !out)) {
        Release(devices);
        return VoiceStatus::Failed;
    }
    // Setting the default does not by itself switch calls in progress, so the current device is
    // also set when a live call has media, running or on hold.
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
    // An empty id stands for the default, which currentOnThread treats as no choice.
    chosenInput = capture >= 0 ? info[capture].id : std::string();
    chosenOutput = playback >= 0 ? info[playback].id : std::string();
    // Must follow the last use of in and out, which may point to devices in this list.
    Release(devices);
    // A running stream takes a new device only when it is renegotiated.
    for (auto& [id, e] : calls) {
        // Held calls and calls in the local conference are left out of the renegotiation.
        if (e.media == MediaStatus::Active && !inOurConference(e)) {
            LinphoneCallParams* p = linphone_core_create_call_params(core, e.call);
            linphone_call_update(e.call, p);
            linphone_call_params_unref(p);
        }
    }
    return VoiceStatus::Ok;
}

void Engine::Impl::setMicrophoneMutedOnThread(bool muted)
{
    micMuted = muted;
    linphone_core_enable_mic(core, !muted);
}

void Engine::Impl::setSpeakerMutedOnThread(bool muted)
{
    // Stored before the calls below, so that reconcile and followSpeakerMute run with the new
    // value.
    speakerMuted = muted;
    reconcile();
    if (conference) {
        for (auto& [id, e] : calls) {
            if (e.state != CallState::Ended && inOurConference(e)) {
                linphone_call_set_speaker_muted(e.call, muted);
            }
        }
    }
    followSpeakerMute();
}

// Indexes from an earlier soundDevices call may no longer fit after the reload, so callers should
// list the devices again.
VoiceStatus Engine::refreshSoundDevices()
{
    return impl_->RunOnVoiceThread([&] {
        linphone_core_reload_sound_devices(impl_->core);
        return VoiceStatus::Ok;
    });
}

std::vector<SoundDevice> Engine::soundDevices() const
{
    return impl_->RunOnVoiceThread([&] { return impl_->soundDevicesOnThread(); });
}

SoundDeviceSelection Engine::currentSoundDevices() const
{
    return impl_->RunOnVoiceThread([&] { return impl_->currentOnThread(); });
}

VoiceStatus Engine::setSoundDevices(int capture, int playback)
{
    return impl_->RunOnVoiceThread([&] { return impl_->setDevicesOnThread(capture, playback); });
}

void Engine::setMicrophoneMuted(bool muted)
{
    impl_->RunOnVoiceThread([&] { impl_->setMicrophoneMutedOnThread(muted); });
}

void Engine::setSpeakerMuted(bool muted)
{
    impl_->RunOnVoiceThread([&] { impl_->setSpeakerMutedOnThread(muted); });
}

bool Engine::microphoneMuted() const
{
    // Answers false, whatever was set before, once the engine takes no more work.
    return impl_->RunOnVoiceThread([&] { return impl_->micMuted; });
}

bool Engine::speakerMuted() const
{
    return impl_->RunOnVoiceThread([&] { return impl_->speakerMuted; });
}

}  // namespace voice
