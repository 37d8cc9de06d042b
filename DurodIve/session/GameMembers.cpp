// GameMembers: the members list mirrored into the menu, the panel, the
// evaluators and the voice calls.
#include "DurodIve/session/GameMembers.h"

#include <wx/log.h>

#include "DurodIve/rules/PickListStore.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttPath.h"
#include "TtGameLib/ttText.h"

namespace {

// Turns member rows into menu entries, panel rows, evaluators and calls. OnListRow decodes a row,
// passes it to Inserted, Changed or Deleted, and for the first two then runs the voice step, the
// menu permissions and the view's notification. The menu ids, evaluators and calls are kept here
// under the player id, while the panel rows stay with the view and are read and written back as
// copies.
constexpr uint32_t kMemberCode = 0xFE091035;
constexpr uint32_t kVoiceCode = 0xFE061029;
constexpr const char* kLeftReason = "You left!";

const char* TrueFalse(bool value)
{
    return value ? "true" : "false";
}

// The players-panel row of a member row, beside the fields the panel keeps.
void FillPlayerEntry(PlayerEntry& entry, const MemberRow& row)
{
    // The inserted field is left alone on purpose: Changed passes a copy of the existing panel
    // row, which must keep its value, and Inserted sets it itself.
    entry.playerId = row.playerId;
    entry.active = row.active;
    entry.npc = row.npc;
    entry.playerName = row.playerName;
    entry.characterName = row.characterName;
    entry.location = row.location;
    entry.colour = static_cast<uint32_t>(row.colour);
    entry.portraitId = row.portraitId;
    entry.tokenImageId = row.tokenImageId;
    // A member without a token gets TTID_NONE, so an updated row also loses the token it showed
    // before.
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

}  // namespace

GameMembers::GameMembers(MembersView& view, PickListStore& pickLists, const GameIdentity& identity)
    : m_view(view), m_pickLists(pickLists), m_identity(identity)
{
}

CharParser* GameMembers::GetCharParser(const TTID& playerId)
{
    const auto it = m_parsers.find(playerId.IsEmpty() ? m_identity.player : playerId);
    return it == m_parsers.end() ? nullptr : it->second.get();
}

VoiceDialer& GameMembers::Dialer()
{
    // Chosen at each use, so a dialer set or reset later applies from the next call or hang-up on.
    return m_dialer ? *m_dialer : m_view.EngineDialer();
}

void GameMembers::OnListRow(int kind, const NetMsg* newRow, const NetMsg* oldRow)
{
    if (kind == NetListEventDeleted) {
        // A deletion is described by its old row alone; without one there is no id to act on.
        if (oldRow)
            Deleted(ReadMemberRow(*oldRow).playerId);
        return;
    }
    if ((kind != NetListEventAdded && kind != NetListEventChanged) || !newRow)
        return;
    const MemberRow row = ReadMemberRow(*newRow);
    // The colour holds red in the lowest byte, then green, then blue: 0xFF8040 gives red 0x40,
    // green 0x80 and blue 0xFF.
    if (row.playerId == m_identity.player)
        m_ownColour = wxColour(static_cast<unsigned char>(row.colour & 0xFF),
                               static_cast<unsigned char>((row.colour >> 8) & 0xFF),
                               static_cast<unsigned char>((row.colour >> 16) & 0xFF), 255);
    if (kind == NetListEventChanged)
        Changed(row);
    else
        Inserted(row);

    // This comes after the row was inserted or changed, because the voice step reads the member's
    // name back from the panel.
    if (!m_view.NoAudio())
        UpdateVoice(row);

    // The referee may use the entries of all members, another player just their own. It runs after
    // Inserted, so a new entry already exists, and is repeated on changes.
    const bool mayControl = m_identity.IsReferee() || row.playerId == m_identity.player;
    for (const auto& [id, member] : m_menu.Entries())
        if (member == row.playerId)
            m_view.EnablePlayersEntry(id, mayControl);
    m_view.MembersChanged();
}

void GameMembers::Deleted(const TTID& member)
{
    m_view.RemovePlayerRow(member);
    // A member taken off the list hears the table no longer.
    if (const std::optional<int32_t> call = m_calls.Find(member)) {
        Dialer().HangUp(*call, kLeftReason);
        m_calls.Remove(member);
    }
}

void GameMembers::Changed(const MemberRow& row)
{
    // A member who came when the menu was full has no entry, yet the evaluator, sheet title and
    // panel row are still updated.
    if (const std::optional<int> entry = m_menu.EntryOf(row.playerId))
        m_view.SetPlayersEntryLabel(*entry, row.Label());
    if (CharParser* parser = GetCharParser(row.playerId))
        SetMemberTexts(*parser, row);
    m_view.RetitleSheetPage(row.playerId, row.Label());
    if (std::optional<PlayerEntry> updated = m_view.FindPlayerRow(row.playerId)) {
        FillPlayerEntry(*updated, row);
        // FindPlayerRow returned a copy, so the new values show up only once it is handed back.
        m_view.UpdatePlayerRow(*updated);
    }
}

void GameMembers::Inserted(const MemberRow& row)
{
    const wxString label = row.Label();
    // A full menu costs the member the entry alone; the evaluator and panel row below are still
    // made.
    if (const std::optional<int> entry = m_menu.Insert(row.playerId))
        m_view.AppendPlayersEntry(*entry, label);
    else
        TT_LOG(wxLOG_Warning, kMemberCode, "The players menu is full: %s (%s) has no entry", label,
               ttFromUtf8(row.playerId.ToText()));
    // Deleted leaves m_parsers untouched, so a member who is removed and comes back finds the
    // earlier evaluator.
    if (!m_parsers.count(row.playerId)) {
        auto parser = std::make_unique<CharParser>(row.playerId);
        SetMemberTexts(*parser, row);
        const wxString rules = m_view.RulesDirectory();
        // Before a rules folder is set, the evaluator is stored without the common definitions.
        if (!rules.empty())
            parser->LoadDefinitions(ttJoinPath(rules, "char-common.xml"), &m_pickLists);
        m_parsers.emplace(row.playerId, std::move(parser));
    }
    PlayerEntry entry;
    FillPlayerEntry(entry, row);
    entry.inserted = NetMsgDt();
    m_view.AddPlayerRow(entry);
}

void GameMembers::UpdateVoice(const MemberRow& row)
{
    const bool callExists = m_calls.Find(row.playerId).has_value();
    const bool caller = IsVoiceCaller(m_identity.player, row.playerId, row.npc);
    TT_LOG(wxLOG_Message, kMemberCode,
           "****** Audio Partner Update: %s  NPC (%s)   Active (%s)   InProgress (%s)   "
           "Initiator (%s)  Registered (%s)",
           ttFromUtf8(row.playerId.ToText()), TrueFalse(row.npc), TrueFalse(row.active),
           TrueFalse(callExists), TrueFalse(caller), TrueFalse(row.sipAddress.has_value()));
    // The decision is made by MemberVoiceStepOf from the row, the known call and the voice domain;
    // this method carries it out and keeps m_calls in step.
    switch (MemberVoiceStepOf(m_identity.player, row, callExists, m_voiceDomain)) {
        case MemberVoiceStep::Call: {
            const std::optional<PlayerEntry> entry = m_view.FindPlayerRow(row.playerId);
            const wxString name = entry ? entry->playerName : wxString("Unknown");
            TT_LOG(wxLOG_Message, kMemberCode, "Reaching out to %s (%s) for audio connection.",
                   ttFromUtf8(row.playerId.ToText()), name);
            // Dereferencing relies on the Call step being chosen only for a row that has an
            // address. At most 255 characters are dialled, so one of 300 loses its last 45.
            const std::string address = row.sipAddress->substr(0, 255);
            TT_LOG(wxLOG_Info, kVoiceCode, "PJSUA Making call to: %s", ttFromUtf8(address));
            int status = 0;
            const std::optional<int32_t> call = Dialer().Call(address, status);
            // A failed call is not recorded, so the next change of the row sees no call in
            // progress and the step is decided anew.
            if (!call)
                TT_LOG(wxLOG_Info, kVoiceCode, "PJSUA call failed: %d", status);
            else
                m_calls.Add(row.playerId, *call);
            break;
        }
        case MemberVoiceStep::HangUp:
            // The call id must be read before Remove forgets it; if none is found, nothing is hung
            // up.
            if (const std::optional<int32_t> call = m_calls.Find(row.playerId))
                Dialer().HangUp(*call, kLeftReason);
            m_calls.Remove(row.playerId);
            break;
        case MemberVoiceStep::None:
            break;
    }
}
