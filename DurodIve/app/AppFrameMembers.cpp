// AppFrame: the members of the game. The members list mirrored into the
// "&Players" menu, one evaluator per member, the players panel and the own
// colour; the voice calls between the members present; the default sheets.
#include <wx/menu.h>

#include "DurodIve/app/AppDurodIve.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/AppVoice.h"
#include "DurodIve/panels/AppPanelChat.h"
#include "DurodIve/panels/AppPanelPlayers.h"
#include "DurodIve/panels/PlayerEntry.h"
#include "DurodIve/session/MemberRow.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttPath.h"
#include "TtGameLib/ttText.h"

namespace {

constexpr uint32_t kMemberCode = 0xFE091035;
constexpr const char* kLeftReason = "You left!";

const char* TrueFalse(bool value)
{
    return value ? "true" : "false";
}

// The players-panel row of a member row, beside the fields the panel keeps.
void FillPlayerEntry(PlayerEntry& entry, const MemberRow& row)
{
    entry.playerId = row.playerId;
    entry.active = row.active;
    entry.npc = row.npc;
    entry.playerName = row.playerName;
    entry.characterName = row.characterName;
    entry.location = row.location;
    entry.colour = static_cast<uint32_t>(row.colour);
    entry.portraitId = row.portraitId;
    entry.tokenImageId = row.tokenImageId;
    entry.tokenId = row.tokenId ? *row.tokenId : TTID_NONE;
    entry.hasAudio = row.hasAudio;
    entry.mutedAudio = row.mutedAudio;
    entry.hasVideo = row.hasVideo;
    entry.mutedVideo = row.mutedVideo;
}

void SetMemberTexts(CharParser& parser, const MemberRow& row)
{
    parser.SetTextVariable("character_name", row.characterName);
    parser.SetTextVariable("player_name", row.playerName);
    parser.SetTextVariable("location", row.location);
}

// Calls through the voice chat's engine.
class EngineDialer : public VoiceDialer
{
  public:
    explicit EngineDialer(AppFrame& frame) : m_frame(frame) {}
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
    m_voiceDialer = std::move(dialer);
}

VoiceDialer* AppFrame::Dialer()
{
    if (m_voiceDialer)
        return m_voiceDialer.get();
    if (!m_engineDialer)
        m_engineDialer = std::make_unique<EngineDialer>(*this);
    return m_engineDialer.get();
}

wxString AppFrame::GetDefaultCharSheet(const TTID& playerId) const
{
    const TTID& who = playerId.IsEmpty() ? m_playerId : playerId;
    const char* file = who == m_refereeId ? "dd5e-referee.xml" : "dd5e-generic.xml";
    return ttJoinPath(GetRulesDirectory(), file);
}

CharParser* AppFrame::GetCharParser(const TTID& playerId)
{
    const auto it = m_charParsers.find(playerId.IsEmpty() ? m_playerId : playerId);
    return it == m_charParsers.end() ? nullptr : it->second.get();
}

void AppFrame::OnMenuPlayerSheet(wxCommandEvent& event)
{
    const std::optional<TTID> member = m_playersMenu.MemberOf(event.GetId());
    if (!member)
        return;
    // The member's sheet page comes with the character sheets' page; until
    // then the command only says which sheet it would load.
    wxLogGeneric(wxLOG_Trace, "Character sheet of %s: %s", ttFromUtf8(member->ToText()),
                 GetDefaultCharSheet(*member));
}

void AppFrame::OnListLoginUpdate(NetListEvent& event)
{
    event.Skip();
    const int kind = event.GetKind();
    if (kind == NetListEventDeleted) {
        const NetMsg* old = event.GetOldItem();
        if (!old)
            return;
        const TTID member = ReadMemberRow(*old).playerId;
        m_panelPlayers->RemovePlayer(member);
        m_panelPlayers->Refresh();
        // A member taken off the list hears the table no longer.
        if (const std::optional<int32_t> call = m_voiceCalls.Find(member)) {
            if (VoiceDialer* dialer = Dialer())
                dialer->HangUp(*call, kLeftReason);
            m_voiceCalls.Remove(member);
        }
        return;
    }
    if (kind != NetListEventAdded && kind != NetListEventChanged)
        return;
    const NetMsg* item = event.GetNewItem();
    if (!item)
        return;
    const MemberRow row = ReadMemberRow(*item);
    if (row.playerId == m_playerId)
        m_ownColour = wxColour(static_cast<unsigned char>(row.colour & 0xFF),
                               static_cast<unsigned char>((row.colour >> 8) & 0xFF),
                               static_cast<unsigned char>((row.colour >> 16) & 0xFF), 255);
    const wxString label = row.Label();

    if (kind == NetListEventChanged) {
        if (const std::optional<int> entry = m_playersMenu.EntryOf(row.playerId))
            m_menuPlayers->SetLabel(*entry, label);
        if (CharParser* parser = GetCharParser(row.playerId))
            SetMemberTexts(*parser, row);
        std::optional<PlayerEntry> updated;
        {
            std::unique_lock<std::mutex> lock = m_panelPlayers->LockRows();
            if (const PlayerEntry* entry = m_panelPlayers->FindPlayer(row.playerId)) {
                updated = *entry;
                FillPlayerEntry(*updated, row);
            }
        }
        if (updated)
            m_panelPlayers->UpdatePlayer(*updated);
    } else {
        if (const std::optional<int> entry = m_playersMenu.Insert(row.playerId))
            m_menuPlayers->Append(*entry, label);
        else
            TT_LOG(wxLOG_Warning, kMemberCode, "The players menu is full: %s (%s) has no entry",
                   label, ttFromUtf8(row.playerId.ToText()));
        if (!m_charParsers.count(row.playerId)) {
            auto parser = std::make_unique<CharParser>(row.playerId);
            SetMemberTexts(*parser, row);
            if (!GetRulesDirectory().empty())
                parser->LoadDefinitions(ttJoinPath(GetRulesDirectory(), "char-common.xml"),
                                        &m_pickLists);
            m_charParsers.emplace(row.playerId, std::move(parser));
        }
        PlayerEntry entry;
        FillPlayerEntry(entry, row);
        entry.inserted = NetMsgDt();
        m_panelPlayers->AddPlayer(entry);
    }

    if (!wxGetApp().GetConfig().GetNoAudio())
        UpdateMemberVoice(row);

    const bool mayControl = m_isReferee || row.playerId == m_playerId;
    for (const auto& [id, member] : m_playersMenu.Entries())
        if (member == row.playerId)
            m_menuPlayers->Enable(id, mayControl);
    m_panelChat->UpdateRecipients();
}

void AppFrame::UpdateMemberVoice(const MemberRow& row)
{
    const bool callExists = m_voiceCalls.Find(row.playerId).has_value();
    const bool caller = IsVoiceCaller(m_playerId, row.playerId, row.npc);
    TT_LOG(wxLOG_Message, kMemberCode,
           "****** Audio Partner Update: %s  NPC (%s)   Active (%s)   InProgress (%s)   "
           "Initiator (%s)  Registered (%s)",
           ttFromUtf8(row.playerId.ToText()), TrueFalse(row.npc), TrueFalse(row.active),
           TrueFalse(callExists), TrueFalse(caller), TrueFalse(row.sipAddress.has_value()));
    switch (MemberVoiceStepOf(m_playerId, row, callExists, m_voiceDomain)) {
        case MemberVoiceStep::Call: {
            wxString name = "Unknown";
            {
                std::unique_lock<std::mutex> lock = m_panelPlayers->LockRows();
                if (const PlayerEntry* entry = m_panelPlayers->FindPlayer(row.playerId))
                    name = entry->playerName;
            }
            TT_LOG(wxLOG_Message, kMemberCode, "Reaching out to %s (%s) for audio connection.",
                   ttFromUtf8(row.playerId.ToText()), name);
            const std::string address = row.sipAddress->substr(0, 255);
            TT_LOG(wxLOG_Info, kVoiceLogCode, "PJSUA Making call to: %s", ttFromUtf8(address));
            int status = 0;
            const std::optional<int32_t> call = Dialer()->Call(address, status);
            if (!call)
                TT_LOG(wxLOG_Info, kVoiceLogCode, "PJSUA call failed: %d", status);
            else
                m_voiceCalls.Add(row.playerId, *call);
            break;
        }
        case MemberVoiceStep::HangUp:
            if (const std::optional<int32_t> call = m_voiceCalls.Find(row.playerId))
                Dialer()->HangUp(*call, kLeftReason);
            m_voiceCalls.Remove(row.playerId);
            break;
        case MemberVoiceStep::None:
            break;
    }
}
