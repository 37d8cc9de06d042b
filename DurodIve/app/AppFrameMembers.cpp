// AppFrame: the members of the game, followed by the game session's members;
// the frame keeps the "&Players" menu and the players panel they fill, the
// dialer over the voice engine and the default sheets.
#include <wx/menu.h>

#include "DurodIve/app/AppDurodIve.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/AppVoice.h"
#include "DurodIve/panels/AppPanelChat.h"
#include "DurodIve/panels/AppPanelPlayers.h"
#include "DurodIve/panels/PlayerEntry.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/ttPath.h"
#include "TtGameLib/ttText.h"

namespace {

// Calls through the voice chat's engine.
class EngineVoiceDialer : public VoiceDialer
{
  public:
    explicit EngineVoiceDialer(AppFrame& frame) : m_frame(frame) {}
    std::optional<int32_t> Call(const std::string& address, int& status) override
    {
        voice::Engine* engine = m_frame.GetVoiceEngine();
        if (!engine) {
            status = static_cast<int>(voice::VoiceStatus::NotRunning);
            return std::nullopt;
        }
        int call = -1;
        const voice::VoiceStatus result = engine->makeCall(address, call);
        status = static_cast<int>(result);
        if (result != voice::VoiceStatus::Ok)
            return std::nullopt;
        return call;
    }
    // The engine's hang-up carries no reason text to the far side.
    void HangUp(int32_t callId, const std::string&) override
    {
        if (voice::Engine* engine = m_frame.GetVoiceEngine())
            engine->hangup(callId);
    }

  private:
    AppFrame& m_frame;
};

}  // namespace

void AppFrame::SetVoiceDialer(std::unique_ptr<VoiceDialer> dialer)
{
    m_session.Members().SetDialer(std::move(dialer));
}

VoiceDialer& AppFrame::EngineDialer()
{
    if (!m_engineDialer)
        m_engineDialer = std::make_unique<EngineVoiceDialer>(*this);
    return *m_engineDialer;
}

wxString AppFrame::GetDefaultCharSheet(const TTID& playerId) const
{
    const TTID& who = playerId.IsEmpty() ? GetPlayerId() : playerId;
    const char* file = who == GetRefereeId() ? "dd5e-referee.xml" : "dd5e-generic.xml";
    return ttJoinPath(GetRulesDirectory(), file);
}

CharParser* AppFrame::GetCharParser(const TTID& playerId)
{
    return m_session.Members().GetCharParser(playerId);
}

void AppFrame::OnListLoginUpdate(NetListEvent& event)
{
    event.Skip();
    m_session.Members().OnListRow(event.GetKind(), event.GetNewItem(), event.GetOldItem());
    // The own row can come after the lists were first heard from: the own
    // sheet is then set up once it has its character.
    const char* id = nullptr;
    if (event.GetKind() == NetListEventAdded && m_session.Readiness().IsReady() &&
        event.GetNewItem() && event.GetNewItem()->getString("PLAYER_ID", id) == NETMSG_OK && id &&
        GetPlayerId() == TTID(id))
        InitialiseOwnSheet();
}

void AppFrame::AppendPlayersEntry(int id, const wxString& label)
{
    m_menuPlayers->Append(id, label);
}

void AppFrame::SetPlayersEntryLabel(int id, const wxString& label)
{
    m_menuPlayers->SetLabel(id, label);
}

void AppFrame::EnablePlayersEntry(int id, bool enabled)
{
    m_menuPlayers->Enable(id, enabled);
}

std::optional<PlayerEntry> AppFrame::FindPlayerRow(const TTID& playerId)
{
    std::unique_lock<std::mutex> lock = m_panelPlayers->LockRows();
    if (const PlayerEntry* entry = m_panelPlayers->FindPlayer(playerId))
        return *entry;
    return std::nullopt;
}

void AppFrame::AddPlayerRow(const PlayerEntry& entry)
{
    m_panelPlayers->AddPlayer(entry);
}

void AppFrame::UpdatePlayerRow(const PlayerEntry& entry)
{
    m_panelPlayers->UpdatePlayer(entry);
}

void AppFrame::RemovePlayerRow(const TTID& playerId)
{
    m_panelPlayers->RemovePlayer(playerId);
    m_panelPlayers->Refresh();
}

void AppFrame::MembersChanged()
{
    // Each refill walks every member: one per row of a snapshot would make
    // the snapshot quadratic in its rows.
    if (m_recipientsQueued)
        return;
    m_recipientsQueued = true;
    CallAfter([this] {
        m_recipientsQueued = false;
        m_panelChat->UpdateRecipients();
    });
}

bool AppFrame::NoAudio()
{
    return m_config.GetNoAudio();
}
