// The members' view (the "&Players" menu and the players panel) as plain
// maps whose engine dialer is a recorder.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "DurodIve/session/GameMembers.h"
#include "DurodIve/session/tests/MemberCallSteps.h"

// The menu and panel as plain maps; the engine's dialer is a recorder that
// the tests expect never to be asked while their own dialer is set.
class RecordingView : public MembersView
{
  public:
    struct Entry
    {
        wxString label;
        bool enabled = true;
    };
    void AppendPlayersEntry(int id, const wxString& label) override { entries[id].label = label; }
    void SetPlayersEntryLabel(int id, const wxString& label) override
    {
        entries.at(id).label = label;
    }
    void EnablePlayersEntry(int id, bool enabled) override { entries.at(id).enabled = enabled; }
    void RetitleSheetPage(const TTID& member, const wxString& label) override
    {
        sheetTitles[member] = label;
    }
    std::optional<PlayerEntry> FindPlayerRow(const TTID& playerId) override
    {
        const auto it = rows.find(playerId);
        return it == rows.end() ? std::nullopt : std::optional<PlayerEntry>(it->second);
    }
    void AddPlayerRow(const PlayerEntry& entry) override { rows[entry.playerId] = entry; }
    void UpdatePlayerRow(const PlayerEntry& entry) override { rows.at(entry.playerId) = entry; }
    void RemovePlayerRow(const TTID& playerId) override { rows.erase(playerId); }
    void MembersChanged() override { ++recipientUpdates; }
    bool NoAudio() override { return noAudio; }
    wxString RulesDirectory() override { return wxString(); }
    VoiceDialer& EngineDialer() override { return engine; }

    std::map<int, Entry> entries;
    std::map<TTID, PlayerEntry> rows;
    std::map<TTID, wxString> sheetTitles;  // the last page text of each member's sheet
    int recipientUpdates = 0;
    bool noAudio = false;
    membertest::RecordingDialer engine;
};
