// AppFrame: the game's identity, the voice chat and its mute switches, the
// players-panel rows seen from the voice thread, the voice chat's events, the
// announcement of the registered voice address, the voice set-up of a game
// (made by AppVoiceSetUp) and the settings dialog.
#include <mutex>
#include <vector>

#include <wx/log.h>

#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/AppVoice.h"
#include "DurodIve/app/AppVoiceSetUp.h"
#include "DurodIve/app/DlgSetup.h"
#include "DurodIve/panels/AppPanelPlayers.h"
#include "DurodIve/panels/PlayerEntry.h"
#include "DurodIve/session/MemberRow.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/NetSender.h"
#include "TtGameLib/ttText.h"

void AppFrame::SetGameIdentity(const TTID& game, const TTID& player, const TTID& referee)
{
    GameIdentity& identity = m_session.Identity();
    identity.game = game;
    identity.player = player;
    identity.referee = referee;
}

void AppFrame::SetGameLinks(const AppGameLinks& links)
{
    GameSenderTable& senders = m_session.Senders();
    senders.Set(GameQueue::MemberUpdate, links.memberUpdate);
    senders.Set(GameQueue::Chat, links.chat);
    senders.Set(GameQueue::CombatStatus, links.combatStatus);
    senders.Set(GameQueue::DataDictSet, links.dataDictionarySet);
    senders.Set(GameQueue::DataDictDelete, links.dataDictionaryDelete);
    senders.Set(GameQueue::DataDictArrayAdd, links.dataDictionaryArrayAdd);
    senders.Set(GameQueue::DataDictArrayDelete, links.dataDictionaryArrayDelete);
    m_session.SetLists(links.members, links.dataDictionary);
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
    return m_panelPlayers->FindPlayer(playerId == TTID_NONE ? GetPlayerId() : playerId);
}

void AppFrame::QueueVoiceEvent(std::unique_ptr<wxEvent> event)
{
    wxQueueEvent(this, event.release());
}

void AppFrame::OnSipRegistration(wxCommandEvent& event)
{
    const std::string address = ttToUtf8(event.GetString());
    NetMsg message;
    message.addString("PLAYER_ID", IdFromSipUri(address).str());
    message.addString("SIP_ADDRESS", address);
    if (!m_session.Senders().SendDelayed(GameQueue::MemberUpdate, message)) {
        TT_LOG(wxLOG_Info, kVoiceLogCode, "No game to announce the voice address %s to",
               event.GetString());
        return;
    }
    // Members whose addresses came before this client's voice was up are
    // called now; a row changed later is handled as it comes.
    std::vector<MemberRow> members;
    if (NetListEventReceive* list = m_network.GetGameList(GAME_LIST_MEMBERS)) {
        std::lock_guard<NetList> lock(*list);
        for (const auto& [key, row] : *list)
            members.push_back(ReadMemberRow(row));
    }
    for (const MemberRow& row : members)
        if (row.playerId != GetPlayerId())
            m_session.Members().UpdateVoice(row);
}

bool AppFrame::SetUpVoice()
{
    const VoiceSettings settings = VoiceSettings::Read(m_config);
    // A voice chat of an earlier game stops before the new one takes the
    // ports.
    SetVoice(nullptr);
    VoiceSetUpResult made = AppVoiceSetUp(*this).Make(
        settings, GetPlayerId(), m_session.Identity().voicePassword, m_tuneFile);
    if (!made.voice) {
        TT_LOG(wxLOG_Debug, kVoiceLogCode, "No voice chat: %s", made.whyNot);
        return false;
    }
    SetVoice(std::move(made.voice));
    SetVoiceDomain(settings.domain);
    return true;
}

void AppFrame::OnMenuSetup(wxCommandEvent&)
{
    DlgSetup dialog(this, "Game Settings", *this);
    dialog.ShowModal();
}
