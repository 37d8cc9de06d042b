// The fixture of the lobby dialog's tests against the stand-in services.
#include "LobbyStandInFixture.h"

#include <cstdlib>
#include <vector>

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/textctrl.h>

#include "DurodIve/app/AppConfig.h"
#include "DurodIve/lobby/DlgLobbyLogin.h"
#include "DurodIve/lobby/DurodIveBkgd.h"
#include "DurodIve/lobby/LobbyGamesList.h"
#include "DurodIve/lobby/LobbyPageMain.h"
#include "GuiTestSupport.h"
#include "TtGameLib/NetSessionToken.h"
#include "TtGameLib/NetTimeouts.h"
#include "TtGameLib/tests/support/FileTestSupport.h"
#include "TtGameLib/tests/support/NetTestSupport.h"
#include "TtGameLib/ttText.h"

const char kStandInPassword[] = "SecretPw1";

ButtonBkgd* ButtonOf(wxWindow* page, int id)
{
    // The cast gives null for a window of another type as well as for a missing one.
    return dynamic_cast<ButtonBkgd*>(page->FindWindow(id));
}

void SelectGame(LobbyGamesList& list, int n)
{
    // wx sends no event for a selection made by the program, so the event is built and processed
    // by hand. The handlers have run when this function returns.
    list.SetSelection(n);
    wxCommandEvent event(wxEVT_LISTBOX, list.GetId());
    event.SetEventObject(&list);
    event.SetInt(n);
    list.GetEventHandler()->ProcessEvent(event);
}

int RowOfGame(const LobbyGamesList& list, const wxString& label)
{
    // With duplicate labels the first row wins.
    for (size_t n = 0; n < list.GetGameCount(); ++n)
        if (list.GetGame(n)->label == label)
            return static_cast<int>(n);
    return -1;
}

NetMsg LobbySession::Call(const char* queue, const NetMsg& request)
{
    NetMsg reply;
    guitest::ScopedExpectLogErrors bodiless;
    // The result code is not used: a failed request simply leaves the reply empty.
    server->SendWait(queue, request, reply, kRequestTimeoutMs);
    return reply;
}

void LobbyStandInTest::SetUp()
{
    LobbyDialogTest::SetUp();
    // A failed assertion in the base SetUp ends just that function, so it has to be looked for
    // here before going on.
    if (HasFatalFailure())
        return;
    m_directory.reset();    // the stand-in serves the directory
    m_ruleSystems.reset();  // and the rule systems
    // Counts the tests of this process so that none finds the database or the logs of another.
    static int runs = 0;
    m_dir = (guitest::ScratchDir() + wxString::Format("/standin%d", ++runs)).utf8_string();
    ASSERT_TRUE(wxMkdir(ttFromUtf8(m_dir), 0700));
    m_database = m_dir + "/lobby.db";
    m_campaigns = m_dir + "/campaigns";
    m_host->GetConfig().Directories().campaign = ttFromUtf8(m_campaigns);
    // The stand-ins of this test, the outbox's printer too, log in to the
    // lobby tests' broker.
    setenv("TAVRINEL_SERVICES_PASSWORD_FILE",
           TestBrokerPasswordFileFrom("TT_TEST_LOBBY_BROKER_FILE").c_str(), 1);
    m_standIn = std::make_unique<StandIn>(
        std::vector<std::string>{"--broker", LobbyTestBrokerUrl(), "--log-dir", m_dir, "--database",
                                 m_database, "--rules", TT_RULES_DIR, "--hash-iterations", "1000"},
        StandIn::End::Terminate);
    // A fatal failure in SetUp keeps the test's body from running, so no test sends requests to
    // services that are not up.
    ASSERT_TRUE(m_standIn->WaitReady(20000)) << "the stand-in did not start";
}

void LobbyStandInTest::TearDown()
{
    LobbyDialogTest::TearDown();
    m_standIn.reset();
}

void LobbyStandInTest::LogOnThroughThePage(const char* userName)
{
    LobbyPageLogin* login = Pages().GetLoginPage();
    // ChangeValue sets the text without the text event that SetValue would send.
    dynamic_cast<wxTextCtrl*>(login->FindWindow(ID_LOBBY_ACCOUNT_NAME))->ChangeValue(userName);
    dynamic_cast<wxTextCtrl*>(login->FindWindow(ID_LOBBY_PASSWORD))->ChangeValue(kStandInPassword);
    ButtonOf(login, ID_LOBBY_LOGIN)->OnClicked();
}

void LobbyStandInTest::RunLobby(const std::function<void()>& body)
{
    // A failed assertion returns from body alone, so EndModal is still reached and the modal loop
    // cannot hang.
    RunModal([&] {
        body();
        m_dialog->EndModal(wxID_CANCEL);
    });
}

std::string LobbyStandInTest::Shown()
{
    std::string text = Visible();
    for (const Box& box : m_boxes)
        text += " [" + box.title.utf8_string() + ": " + box.message.utf8_string() + "]";
    return text;
}

std::string LobbyStandInTest::ConfirmationCode(const std::string& playerId) const
{
    return MailedCode(m_database, playerId, "confirmation");
}

std::string LobbyStandInTest::MakeAccount(const std::string& userName,
                                          const std::string& displayName,
                                          const std::string& location)
{
    NetServer& server = m_host->GetServiceServer();
    NetMsg add;
    add.addString("USERNAME", userName);
    add.addString("PASSWORD", kStandInPassword);
    add.addString("EMAIL_ADDRESS", userName + "@example.com");
    add.addString("PLAYER_NAME", displayName);
    add.addString("LOCATION", location);
    add.addDt("LAST_PING", NetMsgDt());
    NetMsg added;
    // SendWait returns 0 on success. The confirmation needs the id from this reply, so a failure
    // ends here with an empty id.
    if (server.SendWait("LOBBY.SERVICE.PLAYER.ADD", add, added, kRequestTimeoutMs) != 0)
        return std::string();
    const std::string id = StringOf(added, "PLAYER_ID");
    NetMsg confirm;
    confirm.addString("PLAYER_ID", id);
    confirm.addString("VERIFICATION_CODE", ConfirmationCode(id));
    NetMsg confirmed;
    // Its reply has no body, which the blocking call logs as an error.
    guitest::ScopedExpectLogErrors bodiless;
    if (server.SendWait("LOBBY.SERVICE.PLAYER.CONFIRM", confirm, confirmed,
                        kQueuedRequestTimeoutMs) != 0)
        return std::string();
    return id;
}

std::unique_ptr<LobbySession> LobbyStandInTest::LogOnAs(const std::string& userName)
{
    auto session = std::make_unique<LobbySession>();
    // The session token is kept by the server object, so each session has one of its own although
    // the connection is shared.
    session->server = std::make_unique<NetServer>();
    session->server->SetConnection(&m_host->GetServiceConnection());
    NetMsg logon;
    logon.addString("USERNAME", userName);
    logon.addString("PASSWORD", kStandInPassword);
    const NetMsg reply = session->Call("LOBBY.SERVICE.PLAYER.LOGON", logon);
    session->playerId = StringOf(reply, "PLAYER_ID");
    session->gamerTag = StringOf(reply, "GAMER_TAG");
    if (session->playerId.size() != 20)
        return nullptr;
    session->server->SetSessionToken(StringOf(reply, NET_SESSION_TOKEN_FIELD));
    return session;
}

int LobbyStandInTest::LogCount(const std::string& text) const
{
    wxArrayString files;
    // Without the flag for subfolders just the log folder itself is searched.
    wxDir::GetAllFiles(ttFromUtf8(m_dir), &files, "TT-*.log", wxDIR_FILES);
    int count = 0;
    for (const wxString& f : files) {
        const std::string all = ReadTextFile(f.utf8_string());
        // The search goes on one character after each hit, so overlapping hits count too: "aa" is
        // found twice in "aaa".
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
            ++count;
    }
    return count;
}
