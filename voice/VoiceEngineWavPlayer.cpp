// The looped WAV player: a local player that plays a file to slot 0 and starts it again at its
// end, paused while the speaker is muted.
#include "voice/VoiceEngineImpl.h"

#include <linphone/player.h>

#include <fstream>

namespace voice {

// Finds the engine through the user data that startLoopedWavOnThread put on the callbacks. An
// event of a player that is no longer the current one is dropped, because stopLoopedWavOnThread
// clears the pointer before it closes the player.
void Engine::Impl::OnPlayerEof(LinphonePlayer* p)
{
    LinphonePlayerCbs* cbs = linphone_player_get_current_callbacks(p);
    Impl* self = cbs ? static_cast<Impl*>(linphone_player_cbs_get_user_data(cbs)) : nullptr;
    if (!self || p != self->player) {
        return;
    }
    // Rewinds even while muted, so that followSpeakerMute can later start the file from its
    // beginning.
    linphone_player_seek(p, 0);
    if (!self->speakerMuted) {
        linphone_player_start(p);
        ++self->playerPlays;
    }
}

VoiceStatus Engine::Impl::startLoopedWavOnThread(const std::string& path)
{
    // Stops the old file before the new path is checked, so a refused path also leaves nothing
    // playing.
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
    // While muted the file is only opened, and the count stays 0 until followSpeakerMute starts
    // it.
    if (!speakerMuted) {
        if (linphone_player_start(p) != 0) {
            stopLoopedWavOnThread();
            return VoiceStatus::Failed;
        }
        playerPlays = 1;
    }
    return VoiceStatus::Ok;
}

void Engine::Impl::stopLoopedWavOnThread()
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

void Engine::Impl::followSpeakerMute()
{
    if (!player) {
        return;
    }
    if (speakerMuted) {
        linphone_player_pause(player);
    } else if (linphone_player_get_state(player) != LinphonePlayerPlaying) {
        linphone_player_start(player);
        // The count is of starts, so a resume adds one too: 1 before a mute becomes 2 after it.
        ++playerPlays;
    }
}

VoiceStatus Engine::startLoopedWav(const std::string& path)
{
    return impl_->RunOnVoiceThread([&] { return impl_->startLoopedWavOnThread(path); });
}

void Engine::stopLoopedWav()
{
    impl_->RunOnVoiceThread([&] { impl_->stopLoopedWavOnThread(); });
}

int Engine::loopedWavPlays() const
{
    return impl_->RunOnVoiceThread([&] { return impl_->player ? impl_->playerPlays : 0; });
}

}  // namespace voice
