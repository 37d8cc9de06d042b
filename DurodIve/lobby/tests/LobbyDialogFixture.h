// The fixture of the lobby dialog's window tests: a host of the tests' own
// (LobbyTestHost), the dialog made on it, its message boxes and text entries
// recorded and answered, and functions that show it, run it modally and name
// what it shows. GUI thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/string.h>

#include "DurodIve/campaign/AppAssetStore.h"
#include "DurodIve/lobby/DlgLobby.h"
#include "GuiTestSupport.h"
#include "LobbyTestHost.h"

class LobbyPageMain;

// The player of a log-on that the tests make without a service.
extern const TTID kTestPlayer;

// One message box or text entry as the lobby showed it.
struct Box
{
    wxString title;
    wxString message;
};

// An image asset of the catalogue with that id, category and name (none
// when name is null).
AppAssetPtr ImageAsset(const char* id, const char* category, const char* name);

// The labels of the window's static texts, one line each.
wxString StaticTexts(wxWindow* window);

class LobbyDialogTest : public ::testing::Test
{
  protected:
    // Message boxes and text entries are recorded and answered from m_entry
    // (OK with that text; cancelled when it is null); the lobby itself is
    // shown for real.
    void SetUp() override;
    void TearDown() override;

    // The dialog at (0, 0), 800 by 600, as the application makes it.
    DlgLobby& Make();
    LobbyPageMain& Pages();
    // The task pages shown, the header and the friends panel, by name:
    // "login", "new", "confirm", "create", "join", "progress", "header",
    // "friends".
    std::string Visible();
    // Runs the dialog modally; inside runs once its loop runs. A guard ends
    // the loop after 30 s.
    int RunModal(std::function<void()> inside);
    // The dialog as after a log-on of kTestPlayer named Zoë.
    void LoggedOn();
    // Shows the dialog without a modal loop and waits until it is drawn.
    void ShowAndWait();

    std::unique_ptr<LobbyTestHost> m_host;
    // The recorder of the directory queue, silent at first; null when the
    // stand-in serves the queue.
    std::unique_ptr<QueueRecorder> m_directory;
    // The recorder of the rule-system queue, silent; null when the stand-in
    // serves the queue.
    std::unique_ptr<QueueRecorder> m_ruleSystems;
    std::unique_ptr<DlgLobby> m_dialog;
    std::unique_ptr<guitest::ScopedDialogAnswer> m_answer;
    std::vector<Box> m_boxes;
    const char* m_entry = nullptr;
    // The answer to a box with Yes and No buttons.
    int m_question = wxID_OK;
};
