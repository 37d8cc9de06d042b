// AppFrame: the game's identity, the voice chat and its mute switches, the
// players-panel rows seen from the voice thread, the voice chat's events, the
// announcement of the registered voice address and the settings dialog.
#include <wx/log.h>

#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/AppVoice.h"
#include "DurodIve/app/DlgSetup.h"
#include "DurodIve/panels/AppPanelPlayers.h"
#include "DurodIve/panels/PlayerEntry.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/NetSender.h"
#include "TtGameLib/ttText.h"

void AppFrame::SetGameIdentity(const TTID& game, const TTID& player, const TTID& referee)
{
    m_gameId = game;
    m_playerId = player;
    m_refereeId = referee;
    m_isReferee = !player.IsEmpty() && player == referee;
}

void AppFrame::SetVoice(std::unique_ptr<AppVoice> voice)
{
    m_voice.reset();
    m_voice = std::move(voice);
}

voice::Engine* AppFrame::GetVoiceEngine()
{
    return m_voice ? &m_voice->GetEngine() : nullptr;
}

void AppFrame::MuteAudio(bool muted)
{
    if (m_voice)
        m_voice->GetEngine().setMicrophoneMuted(muted);
}

void AppFrame::MuteSpeaker(bool muted)
{
    if (m_voice)
        m_voice->GetEngine().setSpeakerMuted(muted);
}

std::unique_lock<std::mutex> AppFrame::LockPlayers()
{
    return m_panelPlayers->LockRows();
}

PlayerEntry* AppFrame::FindPlayer(const TTID& playerId)
{
    return m_panelPlayers->FindPlayer(playerId == TTID_NONE ? m_playerId : playerId);
}

void AppFrame::QueueVoiceEvent(std::unique_ptr<wxEvent> event)
{
    wxQueueEvent(this, event.release());
}

void AppFrame::OnSipRegistration(wxCommandEvent& event)
{
    const std::string address = ttToUtf8(event.GetString());
    NetSenderEvt* sender = m_gameLinks.memberUpdate;
    if (!sender) {
        TT_LOG(wxLOG_Info, kVoiceLogCode, "No game to announce the voice address %s to",
               event.GetString());
        return;
    }
    NetMsg message;
    message.addString("PLAYER_ID", IdFromSipUri(address).str());
    message.addString("SIP_ADDRESS", address);
    sender->SendDelayed(message);
}

void AppFrame::OnMenuSetup(wxCommandEvent&)
{
    DlgSetup dialog(this, "Game Settings", *this);
    dialog.ShowModal();
}
