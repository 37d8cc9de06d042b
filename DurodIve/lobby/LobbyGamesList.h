// LobbyGamesList: the lobby's owner-drawn list of the user's games, one game
// record per row of the game directory, each row as high as its description
// needs (75 to 150 pixels): the game's small icon, its title coloured by the
// user's role, a role badge, when it was last played, its rule system and
// the description.
// It repaints every second (the "Last Played" texts age) and raises list
// events for a selection and a double click. GUI thread.
#pragma once

#include <vector>

#include "DurodIve/lobby/LobbyGameInfo.h"
#include "DurodIve/lobby/LobbyRowList.h"
#include "DurodIve/lobby/LobbyRuleSystem.h"

class LobbyGamesList : public LobbyRowList
{
  public:
    LobbyGamesList(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = 0,
                   const wxString& name = wxVListBoxNameStr);

    // Appends a copy of the game, its row height measured first when it is
    // -1 (at the list's width now; never again), and refreshes.
    void AddGame(const LobbyGameInfo& game);
    // No games; refreshes.
    void Clear();
    // Game n; null outside the list.
    const LobbyGameInfo* GetGame(size_t n) const;
    size_t GetGameCount() const { return m_games.size(); }
    // The selected game; null when nothing (or no game) is selected.
    const LobbyGameInfo* GetSelectedGame() const;
    // The lobby's rule systems (not owned; they outlive the list): a row
    // whose rule system is among them shows its label. None by default.
    void SetRuleSystems(const RuleSystemTable* systems) { m_ruleSystems = systems; }

    // The row height for a description and label in this list's font at its
    // width now: wrapped description + 3.5 bold label heights, within 75 to
    // 150.
    int MeasureRow(const LobbyGameInfo& game) const;

    // "Invited", "Player", "Referee" or "Unknown".
    static wxString RoleText(char statusCode);
    // The title a row shows: the label, "/" and the first five characters
    // of the game id, blank-padded ("(inva" for an empty id).
    static wxString TitleText(const LobbyGameInfo& game);
    // A role badge: black outline; 'I' blue with white text, 'P' green
    // with black, 'R' red with white, others unfilled with black; the
    // RoleText centred. Leaves no fill and black text.
    static void DrawRoleBadge(wxDC& dc, const wxRect& badge, char statusCode);
    // Clips dc to the part of a row in rect alone; a part that the row's
    // size leaves no room for (negative width or height) clips to nothing.
    static void ClipToPart(wxDC& dc, const wxRect& rect);

    static constexpr int kIconColumn = 75;  // also the least row height

  protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
    wxCoord OnMeasureItem(size_t n) const override;

  private:
    std::vector<LobbyGameInfo> m_games;
    const RuleSystemTable* m_ruleSystems = nullptr;
};
