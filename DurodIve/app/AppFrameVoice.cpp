// AppFrame: the game's identity, the voice chat and its mute switches, the
// players-panel rows seen from the voice thread, the voice chat's events, the
// announcement of the registered voice address, the voice set-up of a game
// and the settings dialog.
#include <mutex>
#include <vector>

#include <wx/log.h>

#include "DurodIve/app/AppDurodIve.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/AppVoice.h"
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
    AppConfig& config = m_config;
    const std::string domain = ttToUtf8(config.ReadString("voice-domain"));
    if (config.GetNoAudio() || domain.empty())
        return false;
    // The lobby's per-player credential; the deployment's only without one.
    const std::string& voicePassword = m_session.Identity().voicePassword;
    const std::string password =
        !voicePassword.empty() ? voicePassword : ttToUtf8(config.ReadProtected("voice-password"));
    voice::EngineConfig engineConfig;
    engineConfig.rtpPort = config.Options().rtpPort;
    try {
        SetVoice(std::make_unique<AppVoice>(*this, engineConfig));
    } catch (const std::exception& ex) {
        TT_LOG(wxLOG_Info, kVoiceLogCode, "Could not create pjsua instance, status=%d",
               static_cast<int>(voice::VoiceStatus::Failed));
        return false;
    }
    voice::Engine& engine = *GetVoiceEngine();
    long port = kVoicePort;
    config.ReadString("voice-port").ToLong(&port);
    const voice::VoiceStatus transport = engine.addUdpTransport(static_cast<int>(port));
    if (transport == voice::VoiceStatus::Ok)
        TT_LOG(wxLOG_Info, kVoiceLogCode, "PJSIP transport created at port %d", int(port));
    else
        TT_LOG(wxLOG_Info, kVoiceLogCode, "Could not create transport at port %d, status=%d",
               int(port), static_cast<int>(transport));
    TT_LOG(wxLOG_Info, kVoiceLogCode, "PJSUA started");

    voice::AccountConfig account;
    account.uri = ("sip:" + GetPlayerId().str() + "@" + domain).substr(0, 255);
    account.registrar = ("sip:" + domain).substr(0, 255);
    account.authUser = GetPlayerId().str();
    account.password = password;
    const voice::VoiceStatus added = engine.setAccount(account);
    if (added == voice::VoiceStatus::Ok)
        TT_LOG(wxLOG_Info, kVoiceLogCode, "Registered SIP account %s at %s",
               ttFromUtf8(account.uri), ttFromUtf8(account.registrar));
    else
        TT_LOG(wxLOG_Info, kVoiceLogCode, "Could not register SIP account %s: %d",
               ttFromUtf8(account.uri), static_cast<int>(added));
    SetVoiceDomain(domain);
    // The tune of the "tune" option, for hearing that sound works; a file
    // that cannot be played is passed over in silence.
    const wxString& tune = wxGetApp().GetTuneFile();
    if (!tune.empty())
        engine.startLoopedWav(ttToUtf8(tune));
    return true;
}

void AppFrame::OnMenuSetup(wxCommandEvent&)
{
    DlgSetup dialog(this, "Game Settings", *this);
    dialog.ShowModal();
}
