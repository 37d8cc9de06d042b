// LobbyPageMain: the lobby's page container.
#include "DurodIve/lobby/LobbyPageMain.h"

#include <initializer_list>

#include "DurodIve/lobby/DlgLobby.h"
#include "DurodIve/lobby/DlgLobbyCreateGame.h"
#include "DurodIve/lobby/DlgLobbyFriends.h"
#include "DurodIve/lobby/DlgLobbyJoinGame.h"
#include "DurodIve/lobby/DlgLobbyLogin.h"
#include "DurodIve/lobby/DlgLobbyNewPlayer.h"
#include "DurodIve/lobby/DlgLobbyProgress.h"
#include "DurodIve/lobby/DurodIveBkgd.h"
#include "DurodIve/lobby/LobbyHost.h"

// Builds the lobby's label and pages once as children of this window and keeps raw pointers to
// them, which the accessors, the layout and EditGame use for the container's whole life. The
// friends panel is created last, because OnSize takes its pointer as the sign that every other
// child exists. After construction, size events drive the layout, and the destructor deletes the
// same eight children.
LobbyPageMain::LobbyPageMain(wxWindow* parent, const wxImage* picture, DlgLobby* dialog,
                             const wxPoint& pos, const wxSize& size, long style,
                             const wxString& name)
    : LobbyPage(parent, picture, dialog, pos, size, style, name)
{
    const wxString version = VersionText(dialog->GetHost().GetProgramVersion());
    int w = 0;
    int h = 0;
    // Measured with the system font by name, since the container's own font is the text font. The
    // label is given that same font below, so its size fits its text.
    GetTextExtent(version, &w, &h, nullptr, nullptr, &GetSystemFont());
    m_versionLabel = new StaticTextBkgd(this, wxID_ANY, version, picture, dialog, wxPoint(10, 20),
                                        wxSize(w, h), 0, wxDefaultValidator, "staticText");
    m_versionLabel->SetFont(GetSystemFont());

    const wxPoint at(50, 100);
    // Only a starting size: OnSize sets the task pages to a width of 700 and a new height.
    const wxSize pageSize(size.x - 100, size.y - 50);
    m_login = new LobbyPageLogin(this, picture, dialog, at, pageSize, wxTAB_TRAVERSAL, "panel");
    m_joinGame =
        new LobbyPageJoinGame(this, picture, dialog, at, pageSize, wxTAB_TRAVERSAL, "panel");
    m_newPlayer =
        new LobbyPageNewPlayer(this, picture, dialog, at, pageSize, wxTAB_TRAVERSAL, "panel");
    m_confirm = new LobbyPageNewPlayerConfirm(this, picture, dialog, at, pageSize, wxTAB_TRAVERSAL,
                                              "panel");
    m_createGame =
        new LobbyPageCreateGame(this, picture, dialog, at, pageSize, wxTAB_TRAVERSAL, "panel");
    m_progress =
        new LobbyPageProgress(this, picture, dialog, at, pageSize, wxTAB_TRAVERSAL, "panel");
    m_friends = new LobbyPageFriends(this, picture, dialog, wxPoint(800, 0), wxSize(320, size.y),
                                     wxTAB_TRAVERSAL, "panel");
    m_friends->Hide();
}

LobbyPageMain::~LobbyPageMain()
{
    // Deleting a child window also takes it off its parent's list, so the base window does not
    // delete it again. Children not named here are left to the base window.
    for (wxWindow* w :
         std::initializer_list<wxWindow*>{m_versionLabel, m_login, m_joinGame, m_newPlayer,
                                          m_confirm, m_createGame, m_progress, m_friends})
        delete w;
}

wxString LobbyPageMain::VersionText(const wxVersionInfo& version)
{
    return wxString::Format("%s  v%d.%d.%d%s", version.GetCopyright(), version.GetMajor(),
                            version.GetMinor(), version.GetRevision(), " *BETA*");
}

void LobbyPageMain::OnSize(wxSizeEvent& event)
{
    // A size event can come while the constructor still runs. Without this test the code below
    // would use null page pointers.
    if (!m_friends) {
        // Still being built.
        event.Skip();
        return;
    }
    // The width left of 800 goes to the friends panel: 1120 gives 320 and 1000 gives 200. At 800
    // or less nothing positive would remain, so 320 is used.
    const wxSize client = GetClientSize();
    // The six task pages share one top, so the login page's stands for all. With a top of 100 and
    // a client height of 800 they become 650 high and end at 750.
    const int y0 = m_login->GetPosition().y;
    for (wxWindow* page : std::initializer_list<wxWindow*>{m_login, m_newPlayer, m_createGame,
                                                           m_joinGame, m_progress, m_confirm})
        page->SetSize(700, client.y - y0 - 50);
    // Beside the task pages; narrower than 320 only where the screen is.
    m_friends->SetSize(800, 0, client.x > 800 ? client.x - 800 : 320, client.y);
    const wxSize label = m_versionLabel->GetSize();
    // The label's right edge stays at x = 780, 20 short of the friends panel, whatever its width:
    // a label of 200 by 16 in a client height of 800 goes to (580, 764).
    m_versionLabel->Move(780 - label.x, client.y - label.y - 20);
    m_versionLabel->Refresh();
    event.Skip();
}

void LobbyPageMain::EditGame(const LobbyGameInfo& game)
{
    m_createGame->SetGame(game);
}
