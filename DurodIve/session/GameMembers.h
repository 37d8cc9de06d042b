// GameMembers: the members of the game as this client follows them. Every row
// of the members list is mirrored into the "&Players" menu (one entry per
// member, at most 101) and the players panel, each member gets a formula
// evaluator, the own row gives the own colour, and the voice calls follow the
// rows: of two present members that are not NPCs the one with the greater id
// calls the other when the row's address is the member's own in the voice
// domain; the caller hangs up ("You left!") when the member becomes inactive,
// and any call with a member whose row is deleted is hung up. The menu and
// panel are reached only through MembersView. GUI thread.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <wx/colour.h>
#include <wx/string.h>

#include "DurodIve/app/AppVoiceCalls.h"
#include "DurodIve/panels/PlayerEntry.h"
#include "DurodIve/rules/CharParser.h"
#include "DurodIve/session/GameIdentity.h"
#include "DurodIve/session/MemberRow.h"
#include "DurodIve/session/PlayersMenuIds.h"
#include "DurodIve/session/VoiceDialer.h"
#include "TtGameLib/TTID.h"

class NetMsg;
class PickListStore;

// What the members need of the frame's windows and settings.
class MembersView
{
  public:
    virtual ~MembersView() = default;
    // The "&Players" menu's entries.
    virtual void AppendPlayersEntry(int id, const wxString& label) = 0;
    virtual void SetPlayersEntryLabel(int id, const wxString& label) = 0;
    virtual void EnablePlayersEntry(int id, bool enabled) = 0;
    // The member's open character-sheet page, when there is one, takes the
    // label as its page text.
    virtual void RetitleSheetPage(const TTID& member, const wxString& label) = 0;
    // The players panel's rows: a copy of the member's row, or none.
    virtual std::optional<PlayerEntry> FindPlayerRow(const TTID& playerId) = 0;
    virtual void AddPlayerRow(const PlayerEntry& entry) = 0;
    virtual void UpdatePlayerRow(const PlayerEntry& entry) = 0;
    // Removes the member's row and repaints the panel.
    virtual void RemovePlayerRow(const TTID& playerId) = 0;
    // A member came or changed: the chat recipients follow.
    virtual void MembersChanged() = 0;
    // The settings' "no-audio": no calls are placed or ended on row changes.
    virtual bool NoAudio() = 0;
    // The rules folder of the game (empty before one is set).
    virtual wxString RulesDirectory() = 0;
    // Who dials when no other dialer is set: the voice chat's engine.
    virtual VoiceDialer& EngineDialer() = 0;
};

class GameMembers
{
  public:
    // view, pickLists, identity (who the own player is and whether they
    // referee): not owned; outlive this.
    GameMembers(MembersView& view, PickListStore& pickLists, const GameIdentity& identity);
    // The voice domain the members' addresses must be in; empty: no calls.
    void SetVoiceDomain(const std::string& domain) { m_voiceDomain = domain; }
    // Who places and ends the calls; null goes back to the view's engine.
    void SetDialer(std::unique_ptr<VoiceDialer> dialer) { m_dialer = std::move(dialer); }

    // An item event of the members list (the old row of a deleted item, the
    // new row otherwise).
    void OnListRow(int kind, const NetMsg* newRow, const NetMsg* oldRow);

    // The voice step for an inserted or changed row (also for the rows that
    // came before this client's voice was up).
    void UpdateVoice(const MemberRow& row);

    // The member's evaluator (an empty id is the own player), or null.
    CharParser* GetCharParser(const TTID& playerId);
    // The member of a "&Players" entry, or none.
    std::optional<TTID> MemberOfEntry(int id) const { return m_menu.MemberOf(id); }
    // The own member row's colour, fully opaque (unset before it came).
    const wxColour& OwnColour() const { return m_ownColour; }
    // The voice call of each member. Any thread (own lock).
    AppVoiceCalls& Calls() { return m_calls; }

  private:
    void Inserted(const MemberRow& row);
    void Changed(const MemberRow& row);
    void Deleted(const TTID& member);
    VoiceDialer& Dialer();

    MembersView& m_view;
    PickListStore& m_pickLists;
    const GameIdentity& m_identity;
    PlayersMenuIds m_menu;
    std::map<TTID, std::unique_ptr<CharParser>> m_parsers;
    wxColour m_ownColour;
    AppVoiceCalls m_calls;
    std::string m_voiceDomain;
    std::unique_ptr<VoiceDialer> m_dialer;
};
