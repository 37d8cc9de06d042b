// The fixture of the lobby dialog's window tests.
#include "LobbyDialogFixture.h"

#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>
#include <wx/timer.h>

#include "DurodIve/lobby/DlgLobbyCreateGame.h"
#include "DurodIve/lobby/DlgLobbyFriends.h"
#include "DurodIve/lobby/DlgLobbyJoinGame.h"
#include "DurodIve/lobby/DlgLobbyLogin.h"
#include "DurodIve/lobby/DlgLobbyNewPlayer.h"
#include "DurodIve/lobby/DlgLobbyProgress.h"
#include "DurodIve/lobby/LobbyPageMain.h"

// The header declares this constant extern; without that declaration in sight a const at namespace
// scope would be private to this source file.
const TTID kTestPlayer("Pl4yer0000Zoe0000001");

// The id goes both into the asset and into its attributes. With a null name the attribute is left
// out altogether, not set to an empty text.
AppAssetPtr ImageAsset(const char* id, const char* category, const char* name)
{
    auto asset = std::make_shared<AppAsset>();
    asset->id = TTID(id);
    asset->kind = "image";
    asset->attributes.SetString("id", id);
    asset->attributes.SetString("category", category);
    if (name)
        asset->attributes.SetString("name", name);
    return asset;
}

// The walk goes depth first in child order, and a child's own label comes before those inside it.
// Branches without any text add no empty line.
wxString StaticTexts(wxWindow* window)
{
    wxString texts;
    for (wxWindow* child : window->GetChildren()) {
        if (auto* text = dynamic_cast<wxStaticText*>(child))
            texts += (texts.empty() ? "" : "\n") + text->GetLabel();
        const wxString inner = StaticTexts(child);
        if (!inner.empty())
            texts += (texts.empty() ? "" : "\n") + inner;
    }
    return texts;
}

// The host comes first because the recorders use its service server. The recorders are in place
// before a test calls Make, since building the dialog already sends a request.
void LobbyDialogTest::SetUp()
{
    ASSERT_FALSE(LobbyTestBrokerUrl().empty()) << "no lobby test broker";
    m_host = std::make_unique<LobbyTestHost>();
    // The join page fetches the directory whenever it shows: a silent
    // recorder takes the requests (none outlives the test on the broker).
    m_directory = std::make_unique<QueueRecorder>(m_host->GetServiceServer(),
                                                  "LOBBY.SERVICE.GAME.DIRECTORY", true);
    // The create page asks for the rule systems when it is built.
    m_ruleSystems = std::make_unique<QueueRecorder>(m_host->GetServiceServer(),
                                                    "LOBBY.SERVICE.GAME.FETCH_RULE_SYSTEMS", true);
    // The function reads m_entry and m_question when a box shows, so a test can change the answers
    // between two boxes.
    m_answer = std::make_unique<guitest::ScopedDialogAnswer>([this](wxDialog* shown) -> int {
        // Without this exception the lobby itself would end up at the failure below and be
        // cancelled as soon as RunModal shows it.
        if (shown == m_dialog.get())
            return wxID_NONE;
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(shown)) {
            m_boxes.push_back({box->GetTitle(), box->GetMessage()});
            if (box->GetMessageDialogStyle() & wxYES_NO)
                return m_question;
            return wxID_OK;
        }
        if (auto* entry = dynamic_cast<wxTextEntryDialog*>(shown)) {
            m_boxes.push_back({entry->GetTitle(), StaticTexts(entry)});
            // Null and "" differ: null cancels the entry, while "" presses OK with an empty text.
            if (!m_entry)
                return wxID_CANCEL;
            entry->SetValue(m_entry);
            return wxID_OK;
        }
        // The dialog is still cancelled after the failure is noted, so its modal loop does not
        // hang the test run.
        ADD_FAILURE() << "unexpected dialog " << shown->GetTitle().utf8_string();
        return wxID_CANCEL;
    });
}

void LobbyDialogTest::TearDown()
{
    // The order matters: the answer function looks at m_dialog, and the dialog refers to the host.
    // Events still pending run during the 20 ms while recorders and host exist, and the host goes
    // last.
    m_answer.reset();
    m_dialog.reset();
    guitest::PumpFor(20);
    m_directory.reset();
    m_ruleSystems.reset();
    m_host.reset();
}

// Kept out of SetUp so that a test can write settings or add recorders before the dialog is built
// and reads them.
DlgLobby& LobbyDialogTest::Make()
{
    m_dialog =
        std::make_unique<DlgLobby>(*m_host, nullptr, wxID_ANY, wxPoint(0, 0), wxSize(800, 600),
                                   wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
    return *m_dialog;
}

LobbyPageMain& LobbyDialogTest::Pages()
{
    return *m_dialog->GetPageMain();
}

std::string LobbyDialogTest::Visible()
{
    LobbyPageMain& p = Pages();
    // The names come out in the order of this table, whatever the layout, so expected texts read
    // like "join header friends".
    const struct
    {
        wxWindow* page;
        const char* name;
    } pages[] = {{p.GetLoginPage(), "login"},       {p.GetNewPlayerPage(), "new"},
                 {p.GetConfirmPage(), "confirm"},   {p.GetCreateGamePage(), "create"},
                 {p.GetJoinGamePage(), "join"},     {p.GetProgressPage(), "progress"},
                 {m_dialog->GetHeader(), "header"}, {p.GetFriendsPage(), "friends"}};
    std::string shown;
    // IsShown gives the window's own flag without regard to its parents, so this works before the
    // dialog is on the screen.
    for (const auto& entry : pages)
        if (entry.page->IsShown())
            shown += std::string(shown.empty() ? "" : " ") + entry.name;
    return shown;
}

int LobbyDialogTest::RunModal(std::function<void()> inside)
{
    DlgLobby& d = *m_dialog;
    wxTimer guard;
    guard.Bind(wxEVT_TIMER, [&d](wxTimerEvent&) {
        ADD_FAILURE() << "the lobby did not end";
        d.EndModal(-1);
    });
    guard.StartOnce(30000);
    // The call is queued before ShowModal blocks and runs once the modal loop handles its pending
    // events. It may pump events itself while it waits.
    d.CallAfter(inside);
    const int code = d.ShowModal();
    guard.Stop();
    return code;
}

// Sets just the host's player, the page and the label; no log-on request is sent.
void LobbyDialogTest::LoggedOn()
{
    m_host->player.playerId = kTestPlayer;
    m_host->player.name = wxString::FromUTF8("Zo\xC3\xAB");
    m_dialog->ShowPage(LobbyPageId::JoinGame);
    m_dialog->SetWelcomeLabel("Logout " + m_host->player.name);
}

void LobbyDialogTest::ShowAndWait()
{
    m_dialog->Show();
    m_dialog->Raise();
    ASSERT_TRUE(guitest::WaitUntil([this] { return m_dialog->IsShownOnScreen(); }, 2000));
    // Being on the screen does not mean being painted yet; the extra 300 ms let the paint events
    // through before a screenshot.
    guitest::PumpFor(300);
}
