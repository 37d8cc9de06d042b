// LobbyPageJoinGame: the lobby's home page after log-on (page 6). It shows
// the user's game directory, joins games the user was invited to, starts
// (activates) the user's other games, leaves games, redeems invite codes and
// leads to the create and edit pages. An accepted activation ends the lobby
// dialog with OK (5100), the game to start in the dialog's GameStartInfo.
// Every selection change is published to the main frame as a
// LobbyGameSelectEvent. GUI thread.
#pragma once

#include <cstdint>
#include <memory>

#include <wx/event.h>
#include <wx/listctrl.h>

#include "DurodIve/app/AppFrameTypes.h"
#include "DurodIve/lobby/LobbyGameInfo.h"
#include "DurodIve/lobby/LobbyPage.h"
#include "DurodIve/lobby/LobbyRequest.h"

class ButtonBkgd;
class LobbyGamesList;
class LobbyTokenImageSource;
class NetMsg;
class StaticTextBkgd;
class wxTextEntryDialog;

// The box that asks for an invite code: the toolkit's text entry with its
// instruction in its body, titled "Input Text", centred on parent.
std::unique_ptr<wxTextEntryDialog> MakeInviteCodeEntry(wxWindow* parent);

// Window ids of the page.
enum LobbyJoinGameId : int
{
    ID_LOBBY_JOIN_GAME = 6360,
    ID_LOBBY_EDIT_GAME = 6361,
    ID_LOBBY_LEAVE_GAME = 6362,
    ID_LOBBY_CREATE_GAME = 6366,
    ID_LOBBY_GAMES_LIST = 6376,
    ID_LOBBY_REFRESH_GAMES = 6384,
    ID_LOBBY_REDEEM_INVITE = 6391,
};

// The selected game (a record that is not valid: none), for the friends page.
// Id 0; it propagates without limit.
class LobbyGameSelectEvent : public wxCommandEvent
{
  public:
    explicit LobbyGameSelectEvent(const LobbyGameInfo& game);
    wxEvent* Clone() const override { return new LobbyGameSelectEvent(*this); }
    const LobbyGameInfo& GetGame() const { return m_game; }

  private:
    LobbyGameInfo m_game;
};

wxDECLARE_EVENT(EVT_LOBBY_GAME_SELECT, LobbyGameSelectEvent);

// The JOIN and ACTIVATE request of a game of the list: "GAME_ID",
// "PLAYER_ID", "LOCATION", "CHARACTER_NAME" (empty), "PLAYER_NAME",
// "DB_CONNECT" and "NPC_FLAG" false.
NetMsg GameJoinRequest(const LobbyGameInfo& game, const PlayerIdentity& player);
// The JOIN request after a redeemed invite code: "DB_CONNECT" (only when the
// redeem reply has it), "GAME_ID" (from the reply), "PLAYER_ID",
// "CHARACTER_NAME" "Not Set", "LOCATION", "PLAYER_NAME".
NetMsg JoinAfterRedeemRequest(const NetMsg& redeemReply, const PlayerIdentity& player);
// The record of a directory row with its icon: false (row skipped) without a
// "GAME_ID" (logged as an error) or a "LABEL" string. The icon is the decoded
// "IMAGE_DATA" (none when it does not decode), else the token picture of
// "IMAGE_ID" or "DEFAULT_IMAGE_ID" from images.
bool ReadDirectoryRow(const NetMsg& row, LobbyTokenImageSource& images, LobbyGameInfo& game);

class LobbyPageJoinGame : public LobbyPage
{
  public:
    // The title, the games list, the six buttons and the five senders.
    LobbyPageJoinGame(wxWindow* parent, const wxImage* picture, DlgLobby* dialog,
                      const wxPoint& pos, const wxSize& size, long style, const wxString& name);
    ~LobbyPageJoinGame() override;

    // The list fills the page's width and reaches 12 above the bottom row;
    // JOIN at the bottom left, Edit and Leave in the bottom middle, Refresh
    // List at the bottom right; CREATE in the top middle and Use Invite Code
    // at the top right.
    void OnSize(wxSizeEvent& event) override;
    // Each showing fetches the directory again (6384 queued to the page).
    void OnShow(wxShowEvent& event) override;

    // Refresh List (6384): clears the list, disables JOIN, sends the
    // directory request and publishes "nothing selected".
    void OnMenuRefreshGameList(wxCommandEvent& event);
    // Rebuilds the list from the reply's "COUNT" (at least 1) nested rows;
    // nothing after a failed send or a time-out. Nothing is selected after.
    void OnNetGameDirectory(NetServerSenderEvent& event);
    // JOIN GAME for an invited game, else PLAY GAME; Edit for the referee,
    // Leave for anyone else; the record becomes the dialog's selected game
    // and is published. JOIN is enabled in every case.
    void OnGameSelected(wxListEvent& event);
    // As pressing JOIN / PLAY, enabled or not.
    void OnGameDoubleClick(wxListEvent& event);
    // JOIN for an invited game; ACTIVATE (waiting) for any other. The game's
    // values go into the dialog's GameStartInfo first.
    void OnMenuJoinGame(wxCommandEvent& event);
    // Success ends the dialog with OK; a failure shows "Cannot Start Game!"
    // and this page again.
    void OnNetGameActivate(NetServerSenderEvent& event);
    // Success tells the game's label and referee and fetches the directory
    // again; a failure shows "Cannot Join Game!".
    void OnNetGameJoin(NetServerSenderEvent& event);
    void OnMenuLeaveGame(wxCommandEvent& event);
    // A failure shows "Cannot Leave Game!"; in every case this page again.
    void OnNetGameLeave(NetServerSenderEvent& event);
    // Edit Game (6361): page 5 with the selected game.
    void OnMenuEditGame(wxCommandEvent& event);
    // CREATE (6366): page 4.
    void OnMenuCreateGame(wxCommandEvent& event);
    // Use Invite Code (6391): asks for the code and sends it upper-cased.
    void OnMenuReedemInviteCode(wxCommandEvent& event);
    // Success with a "GAME_ID" joins that game.
    void OnNetGameRedeemInvite(NetServerSenderEvent& event);

    LobbyGamesList* GetGamesList() const { return m_list; }

  private:
    void QueueCommand(int id);
    void PublishSelection(const LobbyGameInfo& game);

    StaticTextBkgd* m_title = nullptr;
    LobbyGamesList* m_list = nullptr;
    ButtonBkgd* m_refresh = nullptr;
    ButtonBkgd* m_join = nullptr;
    ButtonBkgd* m_edit = nullptr;
    ButtonBkgd* m_leave = nullptr;
    ButtonBkgd* m_create = nullptr;
    ButtonBkgd* m_invite = nullptr;
    LobbySender m_directorySender;
    LobbySender m_activateSender;
    LobbySender m_joinSender;
    LobbySender m_redeemSender;
    LobbySender m_leaveSender;
    uint64_t m_awaitedDirectory = 0;
    uint64_t m_awaitedActivate = 0;
    uint64_t m_awaitedLeave = 0;
    uint64_t m_awaitedRedeem = 0;
};
