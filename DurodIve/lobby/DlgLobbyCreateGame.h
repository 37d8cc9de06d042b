// LobbyPageCreateGame: the page on which a game (a campaign) is described:
// its name, description, rule system and picture. In create mode (page 4)
// CREATE! prepares the game's campaign folder, campaign file and per-game
// settings, listens for the creation's progress and sends the new game; in
// edit mode (page 5) it saves the changes or deletes the game. The rule
// systems the service offers are fetched once, at construction, into the
// lobby's rule-system table. GUI thread.
#pragma once

#include <cstdint>

#include <wx/event.h>

#include "DurodIve/lobby/LobbyGameInfo.h"
#include "DurodIve/lobby/LobbyPage.h"
#include "DurodIve/lobby/LobbyRequest.h"
#include "DurodIve/lobby/LobbyRuleSystem.h"

class ButtonBkgd;
class NetMsg;
class StaticTextBkgd;
class StaticTokenImageBkgd;
class wxChoice;
class wxTextCtrl;

// Window ids of the page.
enum LobbyCreateGameId : int
{
    ID_LOBBY_DESCRIPTION = 2000,
    ID_LOBBY_CHOOSE_ICON = 6363,
    ID_LOBBY_UPLOAD_IMAGE = 6364,
    ID_LOBBY_CREATE_OR_SAVE = 6365,
    ID_LOBBY_CANCEL_CREATE = 6367,
    ID_LOBBY_DELETE_GAME = 6368,
    ID_LOBBY_RULE_SYSTEM = 6369,
    ID_LOBBY_GAME_NAME = 6377,
};

class LobbyPageCreateGame : public LobbyPage
{
  public:
    // The fields, the buttons, the four senders; queues the rule-system
    // request.
    LobbyPageCreateGame(wxWindow* parent, const wxImage* picture, DlgLobby* dialog,
                        const wxPoint& pos, const wxSize& size, long style, const wxString& name);
    ~LobbyPageCreateGame() override;

    // 4 creates a game, 5 edits one; 4 at first.
    void SetMode(int mode) { m_mode = mode; }
    int GetMode() const { return m_mode; }
    // Loads a game for editing: id, label, description, its rule system
    // (when known) and its picture (when it has one).
    void SetGame(const LobbyGameInfo& game);
    const TTID& GetGameId() const { return m_gameId; }

    // "CREATE!" in create mode, else "Save Changes"; Delete Campaign only in
    // edit mode.
    void OnShow(wxShowEvent& event) override;
    void OnSize(wxSizeEvent& event) override;

    void OnMenuCreateOrSave(wxCommandEvent& event);
    void OnMenuCancel(wxCommandEvent& event);
    void OnMenuDeleteGame(wxCommandEvent& event);
    void OnMenuChooseIcon(wxCommandEvent& event);
    void OnMenuUploadImage(wxCommandEvent& event);
    void OnRuleSystemChoice(wxCommandEvent& event);
    void OnNetFetchRuleSystems(NetServerSenderEvent& event);
    // A failed creation shows "Cannot Create Game!" and page 4 again.
    void OnNetGameNew(NetServerSenderEvent& event);
    // A failure shows page 5 (the game is still being edited) and the box.
    void OnNetGameUpdate(NetServerSenderEvent& event);
    void OnNetGameDelete(NetServerSenderEvent& event);

    // Builds and sends the new game (create mode's CREATE!).
    void DoCreateGame();
    void DoUpdateGame();

    wxTextCtrl* GetNameField() const { return m_nameField; }
    wxTextCtrl* GetDescriptionField() const { return m_descriptionField; }
    wxChoice* GetRuleSystemChoice() const { return m_choice; }
    StaticTokenImageBkgd* GetPicture() const { return m_picture; }
    ButtonBkgd* GetCreateButton() const { return m_createOrSave; }
    ButtonBkgd* GetDeleteButton() const { return m_delete; }

  private:
    // The picture fields of a request: an icon's id or the picture's bytes
    // (scaled to 256 when creating).
    void AddPicture(NetMsg& request, bool creating) const;
    // The rule system of the choice's selection; null with none.
    const RuleSystemInfo* SelectedRuleSystem() const;
    void ShowFailure(NetServerSenderEvent& event, uint64_t& awaited, const char* title);

    int m_mode = 4;
    TTID m_gameId;
    wxString m_nameText;
    wxString m_descriptionText;
    wxTextCtrl* m_nameField = nullptr;
    wxTextCtrl* m_descriptionField = nullptr;
    wxChoice* m_choice = nullptr;
    StaticTokenImageBkgd* m_picture = nullptr;
    ButtonBkgd* m_upload = nullptr;
    ButtonBkgd* m_choose = nullptr;
    ButtonBkgd* m_createOrSave = nullptr;
    ButtonBkgd* m_cancel = nullptr;
    ButtonBkgd* m_delete = nullptr;
    LobbySender m_newSender;
    LobbySender m_updateSender;
    LobbySender m_deleteSender;
    LobbySender m_rulesSender;
    uint64_t m_awaitedNew = 0;
    uint64_t m_awaitedUpdate = 0;
    uint64_t m_awaitedDelete = 0;
};
