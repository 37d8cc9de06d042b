// The road from start-up to the lobby, run for real: the application object's
// OnInit and main loop under the test display, a broker of these tests alone,
// the stand-in services offering a version, and vsftpd serving update
// packages. Each case is its own process; the cases never run side by side,
// as they share the broker's version queue.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <cms/cms.h>
#include <wx/dialog.h>
#include <wx/dir.h>
#include <wx/eventfilter.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>

#include "AppFrameTestAccess.h"
#include "DurodIve/app/AppDurodIve.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/AppUpdater.h"
#include "DurodIve/lobby/DlgLobby.h"
#include "DurodIve/lobby/DlgLobbyJoinGame.h"
#include "DurodIve/lobby/DlgLobbyLogin.h"
#include "DurodIve/lobby/DurodIveBkgd.h"
#include "DurodIve/lobby/LobbyGamesList.h"
#include "DurodIve/lobby/LobbyPageMain.h"
#include "FtpTestServer.h"
#include "GuiTestSupport.h"
#include "TtGameLib/NetSessionToken.h"
#include "TtGameLib/NetTimeouts.h"
#include "TtGameLib/tests/support/FileTestSupport.h"
#include "TtGameLib/tests/support/NetTestSupport.h"
#include "TtGameLib/ttText.h"
#include "UpdateTestKeys.h"
#include "services/tests/support/StandIn.h"

namespace {

// The broker of these tests alone.
std::string LobbyBrokerUrl()
{
    return TestBrokerUrlFrom("TT_TEST_LOBBY_BROKER_FILE");
}

// The stand-in services as a child process.
class Services
{
  public:
    explicit Services(std::vector<std::string> args)
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        args.insert(args.begin(), TAVRINEL_SERVICES);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            // Ends with the test, also when the test is killed.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            dup2(fds[1], STDOUT_FILENO);
            execv(TAVRINEL_SERVICES, argv.data());
            _exit(127);
        }
        close(fds[1]);
        m_out = fdopen(fds[0], "r");
    }
    ~Services() { Stop(); }

    // Waits for the ready line.
    bool Ready()
    {
        char line[256];
        return m_out && m_pid > 0 && std::fgets(line, sizeof line, m_out) &&
               std::string(line).rfind("tavrinel-services ready", 0) == 0;
    }
    void Stop()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status = 0;
            waitpid(m_pid, &status, 0);
            m_pid = -1;
        }
        if (m_out)
            std::fclose(m_out);
        m_out = nullptr;
    }

  private:
    pid_t m_pid = -1;
    FILE* m_out = nullptr;
};

// The connections the broker holds now: it replays one connection advisory
// per connection to a new subscriber (the counting connection not counted).
int BrokerConnections()
{
    // The broker shows its connection advisories to the service account only.
    std::unique_ptr<cms::Connection> connection =
        ConnectToTestBrokerAsServices("TT_TEST_LOBBY_BROKER_FILE");
    const int count = CountBrokerAdvisories(*connection, "ActiveMQ.Advisory.Connection", 500);
    connection->close();
    return count - 1;
}

// Threads of this process that carry the process's own name: the broker
// client's, which name none of their own (the toolkit's threads have names).
int UnnamedThreads()
{
    std::ifstream self("/proc/self/comm");
    std::string name;
    std::getline(self, name);
    int count = 0;
    DIR* dir = opendir("/proc/self/task");
    while (dirent* entry = dir ? readdir(dir) : nullptr) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string thread;
        std::getline(comm, thread);
        if (thread == name)
            ++count;
    }
    if (dir)
        closedir(dir);
    return count - 1;  // not the main thread
}

std::string LogText(const wxString& dir)
{
    std::string all;
    wxArrayString files;
    wxDir::GetAllFiles(dir, &files, "TT-*.log", wxDIR_FILES);
    for (const wxString& f : files)
        all += ReadTextFile(f.utf8_string());
    return all;
}

// What the progress dialog showed while the package came in.
struct ProgressSeen : public wxEventFilter
{
    int FilterEvent(wxEvent& event) override
    {
        // Once the dialog is complete: painted, or hidden at the end.
        if (event.GetEventType() != wxEVT_PAINT && event.GetEventType() != wxEVT_SHOW)
            return Event_Skip;
        for (wxWindow* w = wxDynamicCast(event.GetEventObject(), wxWindow); w; w = w->GetParent()) {
            auto* dialog = dynamic_cast<wxGenericProgressDialog*>(w);
            if (!dialog)
                continue;
            seen = true;
            title = dialog->GetTitle();
            message = dialog->GetMessage();
            range = dialog->GetRange();
            highest = std::max(highest, dialog->GetValue());
            if (dialog->IsShown() && !shot && dialog->GetValue() > dialog->GetRange() / 2) {
                shot = true;
                guitest::SaveScreenshot(dialog, "update-progress");
            }
            break;
        }
        return Event_Skip;
    }
    bool seen = false;
    bool shot = false;
    wxString title;
    wxString message;
    int range = 0;
    int highest = 0;
};

// One message box or dialog as the program showed it.
struct Shown
{
    wxString title;
    wxString message;
    long style = 0;
    long atMs = 0;  // since the main loop began
};

class LobbyStartTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        static int runs = 0;
        m_runFrom = guitest::ScratchDir().utf8_string() + "/run" + std::to_string(++runs);
        ASSERT_EQ(0, mkdir(m_runFrom.c_str(), 0700));
        ASSERT_FALSE(LobbyBrokerUrl().empty()) << "no lobby test broker";
    }

    std::vector<std::string> Args() const
    {
        return {"--no-splash", "--run-from", m_runFrom, "--server", LobbyBrokerUrl()};
    }

    // Starts the stand-in with the given version options.
    void StartServices(const std::vector<std::string>& offer)
    {
        std::vector<std::string> args = {
            "--broker", LobbyBrokerUrl(),  "--log-dir",
            m_runFrom,  "--password-file", TestBrokerPasswordFileFrom("TT_TEST_LOBBY_BROKER_FILE")};
        args.insert(args.end(), offer.begin(), offer.end());
        m_services = std::make_unique<Services>(args);
        ASSERT_TRUE(m_services->Ready());
    }

    // OnInit, then the main loop until the program ends it. Message boxes
    // are answered from m_answers by title (OK when not listed); the lobby
    // dialog is really shown, captured and closed without a game (or driven
    // by m_driveLobby).
    void RunProgram(const std::vector<std::string>& args)
    {
        guitest::SetAppArguments(args);
        AppDurodIve& app = wxGetApp();
        ASSERT_TRUE(app.OnInit());
        m_clock.Start();
        guitest::ScopedDialogAnswer answer([this](wxDialog* d) { return Answer(d); });
        wxTimer guard;
        guard.Bind(wxEVT_TIMER, [&app](wxTimerEvent&) {
            ADD_FAILURE() << "the program did not end";
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* d = wxDynamicCast(w, wxDialog); d && d->IsModal())
                    d->EndModal(wxID_CANCEL);
            app.ExitMainLoop();
        });
        guard.StartOnce(40000);
        m_exitStatus = app.OnRun();
        m_endedAtMs = m_clock.Time();
        guard.Stop();
    }

    int Answer(wxDialog* dialog)
    {
        if (auto* lobby = dynamic_cast<DlgLobby*>(dialog)) {
            m_lobbyAtMs = m_clock.Time();
            m_shown.push_back(
                {lobby->GetTitle(), wxString(), lobby->GetWindowStyleFlag(), m_clock.Time()});
            m_lobbySize = lobby->GetSize();
            m_lobbyFrame = lobby->GetSize() - lobby->GetClientSize();
            m_lobbyParent = lobby->GetParent();
            m_lobbyIcon = lobby->GetIcon().IsOk() && lobby->GetIcon().GetWidth() == 32;
            m_lobbyFrameShown = AppFrameTestAccess::MainFrame()->IsShown();
            if (m_whileLobby)
                m_whileLobby();
            // Once its modal loop runs and it has been drawn: capture and close.
            m_lobbyTimer = std::make_unique<wxTimer>();
            m_lobbyTimer->Bind(wxEVT_TIMER, [this, lobby](wxTimerEvent&) {
                if (!lobby->IsModal()) {
                    m_lobbyTimer->StartOnce(50);
                    return;
                }
                if (m_driveLobby) {
                    m_driveLobby(*lobby);
                    return;
                }
                guitest::SaveScreenshot(lobby, "lobby-dialog");
                lobby->EndModal(wxID_CANCEL);
            });
            m_lobbyTimer->StartOnce(400);
            return wxID_NONE;  // shown for real
        }
        auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
        if (!box) {
            ADD_FAILURE() << "unexpected dialog " << dialog->GetTitle().utf8_string();
            return wxID_CANCEL;
        }
        m_shown.push_back(
            {box->GetCaption(), box->GetMessage(), box->GetMessageDialogStyle(), m_clock.Time()});
        for (const auto& [title, id] : m_answers)
            if (title == box->GetCaption())
                return id;
        return wxID_OK;
    }

    std::vector<wxString> Titles() const
    {
        std::vector<wxString> titles;
        for (const Shown& s : m_shown)
            titles.push_back(s.title);
        return titles;
    }

    std::string Log() const { return LogText(ttFromUtf8(m_runFrom + "/log")); }

    std::string m_runFrom;
    std::unique_ptr<Services> m_services;
    std::vector<std::pair<wxString, int>> m_answers;
    std::vector<Shown> m_shown;
    std::function<void()> m_whileLobby;
    // Once the lobby runs, in place of closing it.
    std::function<void(DlgLobby&)> m_driveLobby;
    std::unique_ptr<wxTimer> m_lobbyTimer;
    wxStopWatch m_clock;
    long m_lobbyAtMs = -1;
    long m_endedAtMs = -1;  // when the main loop returned
    int m_exitStatus = -1;  // what it returned
    wxSize m_lobbySize;
    wxSize m_lobbyFrame;  // what a window manager's frame adds to it
    wxWindow* m_lobbyParent = nullptr;
    bool m_lobbyIcon = false;
    bool m_lobbyFrameShown = true;
};

const wxString kLobby = "Game Lobby";
const wxString kOffer = "UPDATE AVAILABLE!";
const wxString kFailed = "UPDATE FAILED";

struct VersionCase
{
    const char* name;
    std::vector<std::string> offer;  // stand-in options
    int answer;                      // to the offer; 0: no offer expected
    const char* latest;              // the offer's latest version
    const char* logged;              // a line the log must hold
    bool versionLogged;              // whether the reply's version is logged
};

void PrintTo(const VersionCase& c, std::ostream* out)
{
    *out << c.name;
}

class VersionCheckTest : public LobbyStartTest, public ::testing::WithParamInterface<VersionCase>
{
};

}  // namespace

TEST_P(VersionCheckTest, LeadsToTheLobby)
{
    const VersionCase& c = GetParam();
    StartServices(c.offer);
    if (c.answer)
        m_answers.push_back({kOffer, c.answer});
    RunProgram(Args());

    std::vector<wxString> expected;
    if (c.answer)
        expected.push_back(kOffer);
    expected.push_back(kLobby);
    EXPECT_EQ(expected, Titles());
    if (c.answer) {
        EXPECT_EQ(wxString::Format("There is an update available.\r\n\r\nYou are using version "
                                   "1.2.0, and latest version is %s.\r\n\r\nUPDATE NOW?",
                                   c.latest),
                  m_shown[0].message);
        EXPECT_TRUE(m_shown[0].style & wxYES_NO);
        EXPECT_TRUE(m_shown[0].style & wxCANCEL);
    }
    // The lobby dialog as the lobby will have it: 800 wide inside its frame,
    // and at least 600 high, as high as its pages need.
    EXPECT_EQ(800, m_lobbySize.x - m_lobbyFrame.x);
    EXPECT_GE(m_lobbySize.y, 600);
    EXPECT_EQ(nullptr, m_lobbyParent);
    EXPECT_TRUE(m_lobbyIcon) << "the application's icon";
    const long style = m_shown.back().style;
    for (long flag : {wxCAPTION, wxSYSTEM_MENU, wxCLOSE_BOX, wxRESIZE_BORDER})
        EXPECT_TRUE(style & flag) << flag;
    EXPECT_FALSE(m_lobbyFrameShown) << "the main frame waits for a game";
    EXPECT_LT(m_lobbyAtMs, 5000) << "an answered check does not wait for the time-out";
    // Closed without a game, the program ended.
    EXPECT_FALSE(AppFrameTestAccess::MainFrame()->IsShown());
    const std::string log = Log();
    EXPECT_NE(std::string::npos,
              log.find("FE-I-1015 ActiveMQ connection made to lobby " + LobbyBrokerUrl()))
        << log;
    EXPECT_NE(std::string::npos, log.find(c.logged)) << log;
    EXPECT_EQ(c.versionLogged, log.find("FE-I-103B Version Info: ") != std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Offers, VersionCheckTest,
    ::testing::Values(
        VersionCase{
            "Equal", {"--offer-version", "1.2.0"}, 0, "", "Version Info: <tavrinel> 1.2.0", true},
        VersionCase{"Older",
                    {"--offer-version", "0.99.99"},
                    0,
                    "",
                    "Version Info: <tavrinel> 0.99.99",
                    true},
        VersionCase{"NewerDeclined",
                    {"--offer-version", "1.2.1"},
                    wxID_NO,
                    "1.2.1",
                    "Version Info: <tavrinel> 1.2.1",
                    true},
        // (1 x 100 + 1) x 10000 + 50000 is above 1020000 despite the lower minor.
        VersionCase{"NewerByRevisionCancelled",
                    {"--offer-version", "1.1.50000"},
                    wxID_CANCEL,
                    "1.1.50000",
                    "Version Info: <tavrinel> 1.1.50000",
                    true},
        VersionCase{"Refused",
                    {"--offer-code", "17", "--offer-version", "9.0.0"},
                    0,
                    "",
                    "FE-I-1015 Installer Version 0.0.0",
                    false},
        // No release has a number this large: a bad reply, and no offer.
        VersionCase{"NumberOutOfRange",
                    {"--offer-version", "1.2.100000"},
                    0,
                    "",
                    "FE-I-103B Bad or Missing Version Info!",
                    false},
        // (4295 x 100) x 10000 passes 2^32; reckoned in 32 bits it would wrap
        // below 1.2.0 and hide the release.
        VersionCase{"NewerPastThirtyTwoBits",
                    {"--offer-version", "4295.0.0"},
                    wxID_NO,
                    "4295.0.0",
                    "Version Info: <tavrinel> 4295.0.0",
                    true}),
    [](const ::testing::TestParamInfo<VersionCase>& info) { return info.param.name; });

TEST_F(LobbyStartTest, SilentServiceOpensTheLobbyAfterTheTimeOut)
{
    StartServices({"--offer-silent"});
    RunProgram(Args());
    EXPECT_EQ(std::vector<wxString>{kLobby}, Titles());
    EXPECT_GE(m_lobbyAtMs, 6900);
    EXPECT_LT(m_lobbyAtMs, 12000);
    EXPECT_EQ(std::string::npos, Log().find("Version Info"));
}

TEST_F(LobbyStartTest, NoBrokerEndsTheProgramWithCannotConnect)
{
    std::vector<std::string> args = Args();
    args.back() = "tcp://127.0.0.1:" + std::to_string(FreeLoopbackPort());
    RunProgram(args);
    ASSERT_EQ(std::vector<wxString>{"Tavrinel Virtual Table Top"}, Titles());
    EXPECT_EQ(
        "Cannot Connect!\r\n\r\nPossibly you are not connected to the Internet, or the "
        "servers are not responding.",
        m_shown[0].message);
    EXPECT_TRUE(m_shown[0].style & wxICON_ERROR);
    EXPECT_EQ(nullptr, wxGetApp().GetLobbyConnection());
    const std::string log = Log();
    EXPECT_NE(std::string::npos, log.find("-E-020C Exception ")) << log;
    EXPECT_EQ(std::string::npos, log.find("connection made"));
    wxGetApp().OnExit();
}

TEST_F(LobbyStartTest, ShutdownLeavesNoConnectionAndNoThreadBehind)
{
    StartServices({"--offer-version", "1.2.0"});
    const int before = BrokerConnections();
    const int threadsBefore = UnnamedThreads();
    int inLobby = -1;
    int threadsInLobby = -1;
    m_whileLobby = [&] {
        inLobby = BrokerConnections();
        threadsInLobby = UnnamedThreads();
    };
    RunProgram(Args());
    ASSERT_EQ(std::vector<wxString>{kLobby}, Titles());
    EXPECT_EQ(before + 1, inLobby) << "the lobby connection";
    EXPECT_GT(threadsInLobby, threadsBefore) << "the broker client's threads";
    // The lobby dialog shut its endpoints and the connection down as it went;
    // the application's exit finds nothing left to do.
    EXPECT_EQ(nullptr, wxGetApp().GetLobbyConnection());
    EXPECT_EQ(0u, wxGetApp().GetLobbyServer().GetSenderEvtCount());
    EXPECT_EQ(before, BrokerConnections());

    wxGetApp().OnExit();
    EXPECT_EQ(nullptr, wxGetApp().GetLobbyConnection());
    EXPECT_EQ(before, BrokerConnections());
    EXPECT_EQ(threadsBefore, UnnamedThreads());
    m_services->Stop();
    EXPECT_EQ(before - 1, BrokerConnections());
}

namespace {

// A request's reply body through the services' blocking call; a bodiless
// reply is no error here.
NetMsg Call(NetServer& server, const char* queue, const NetMsg& request)
{
    NetMsg reply;
    guitest::ScopedExpectLogErrors bodiless;
    server.SendWait(queue, request, reply, kRequestTimeoutMs);
    return reply;
}

std::string Text(const NetMsg& m, const char* name)
{
    return m.getValueText(name, "<none>");
}

// Presses a lobby button: its command event, handled now.
void Press(wxWindow* page, int id)
{
    wxWindow* button = page->FindWindow(id);
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

}  // namespace

TEST_F(LobbyStartTest, PlayEndsTheLobbyWithOkAndTheFrameStartsTheGameWithItsSixValues)
{
    const std::string database = m_runFrom + "/lobby.db";
    setenv("TAVRINEL_SERVICES_PASSWORD_FILE",
           TestBrokerPasswordFileFrom("TT_TEST_LOBBY_BROKER_FILE").c_str(), 1);
    StartServices({"--offer-version", "1.2.0", "--database", database, "--rules", TT_RULES_DIR,
                   "--hash-iterations", "1000"});

    // An account with a game of its own, made through the services.
    std::unique_ptr<cms::Connection> connection =
        ConnectToTestBrokerAsServices("TT_TEST_LOBBY_BROKER_FILE");
    NetServer services;
    services.SetConnection(connection.get());
    NetMsg add;
    add.addString("USERNAME", "rhea_referee");
    add.addString("PASSWORD", "SecretPw1");
    add.addString("EMAIL_ADDRESS", "rhea@example.com");
    add.addString("PLAYER_NAME", "Rhea");
    add.addString("LOCATION", "Here");
    add.addDt("LAST_PING", NetMsgDt());
    const std::string playerId = Text(Call(services, "LOBBY.SERVICE.PLAYER.ADD", add), "PLAYER_ID");
    ASSERT_EQ(20u, playerId.size());
    NetMsg confirm;
    confirm.addString("PLAYER_ID", playerId);
    confirm.addString("VERIFICATION_CODE", MailedCode(database, playerId, "confirmation"));
    Call(services, "LOBBY.SERVICE.PLAYER.CONFIRM", confirm);
    NetMsg logon;
    logon.addString("USERNAME", "rhea_referee");
    logon.addString("PASSWORD", "SecretPw1");
    services.SetSessionToken(
        Text(Call(services, "LOBBY.SERVICE.PLAYER.LOGON", logon), NET_SESSION_TOKEN_FIELD));
    const TTID gameId = TTID::Generate();
    NetMsg game;
    game.addString("GAME_ID", gameId.str());
    game.addString("REFEREE_ID", playerId);
    game.addString("LABEL", "Handed Over");
    game.addString("GAME_DESCRIPTION", "A game for the main frame.");
    game.addString("RULE_SYSTEM_ID", "Sample");
    game.addU32("COLOUR", 0x0000C0);
    game.addString("CHARACTER_NAME", "Dungeon Master");
    game.addString("PLAYER_ID", playerId);
    game.addString("LOCATION", "Here");
    game.addString("PLAYER_NAME", "Rhea");
    Call(services, "LOBBY.SERVICE.GAME.NEW", game);
    NetMsg directory;
    directory.addString("PLAYER_ID", playerId);
    const NetMsg listed = Call(services, "LOBBY.SERVICE.GAME.DIRECTORY", directory);
    const NetMsg* row = nullptr;
    for (uint32_t i = 0; i < listed.getFieldCount() && !row; ++i)
        row = listed.fieldAt(i).msgValue();
    ASSERT_NE(nullptr, row);
    const std::string inviteCode = Text(*row, "INVITE_CODE");
    ASSERT_NE("<none>", inviteCode);
    services.DeleteAll();
    connection->close();

    // The lobby as a user works it: log on, pick the game, PLAY GAME. When
    // the game has started, the main frame is closed, which ends the program.
    int lobbyEnd = 0;
    m_driveLobby = [&](DlgLobby& lobby) {
        LobbyPageMain& pages = *lobby.GetPageMain();
        LobbyPageLogin& login = *pages.GetLoginPage();
        dynamic_cast<wxTextCtrl*>(login.FindWindow(ID_LOBBY_ACCOUNT_NAME))
            ->ChangeValue("rhea_referee");
        dynamic_cast<wxTextCtrl*>(login.FindWindow(ID_LOBBY_PASSWORD))->ChangeValue("SecretPw1");
        Press(&login, ID_LOBBY_LOGIN);
        LobbyGamesList& list = *pages.GetJoinGamePage()->GetGamesList();
        ASSERT_TRUE(guitest::WaitUntil([&] { return list.GetGameCount() == 1; }, 8000));
        list.SetSelection(0);
        wxCommandEvent select(wxEVT_LISTBOX, list.GetId());
        select.SetEventObject(&list);
        list.GetEventHandler()->ProcessEvent(select);
        ASSERT_TRUE(guitest::WaitUntil([&] { return lobby.GetSelectedGame().valid; }, 2000));
        Press(pages.GetJoinGamePage(), ID_LOBBY_JOIN_GAME);
        lobbyEnd = -1;
        // The dialog's end code, read as its loop ends.
        lobby.Bind(wxEVT_SHOW, [&lobbyEnd, &lobby](wxShowEvent& e) {
            if (!e.IsShown())
                lobbyEnd = lobby.GetReturnCode();
            e.Skip();
        });
    };
    // What the main frame holds once the game has started, read before the
    // frame goes.
    struct
    {
        bool seen = false;
        TTID game, referee, player;
        wxString ruleSystem, label, inviteCode;
        bool referees = false;
    } started;
    long closedAtMs = -1;
    wxTimer watch;
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        AppFrame* frame = AppFrameTestAccess::MainFrame();
        if (!frame || frame->GetGameId() != gameId || !frame->IsShown()) {
            watch.StartOnce(50);
            return;
        }
        started = {true,
                   frame->GetGameId(),
                   frame->GetRefereeId(),
                   frame->GetPlayerId(),
                   frame->GetRuleSystemId(),
                   frame->GetGameLabel(),
                   frame->GetInviteCode(),
                   frame->IsReferee()};
        // The user's close: the frame says goodbye to the game services and
        // goes a moment later, and with it the program.
        closedAtMs = m_clock.Time();
        frame->Close();
    });
    watch.StartOnce(50);
    RunProgram(Args());

    EXPECT_EQ(5100, lobbyEnd);
    EXPECT_EQ(std::vector<wxString>{kLobby}, Titles());
    ASSERT_TRUE(started.seen) << "the main frame started the game";
    EXPECT_EQ(0, m_exitStatus);
    EXPECT_GE(m_endedAtMs - closedAtMs, 2400) << "the frame waits for its goodbyes";
    EXPECT_LT(m_endedAtMs - closedAtMs, 10000);
    // The six values, as the game record had them.
    EXPECT_EQ(gameId, started.game);
    EXPECT_EQ(TTID(playerId), started.referee);
    EXPECT_EQ("Sample", started.ruleSystem);
    EXPECT_EQ("Handed Over", started.label);
    EXPECT_EQ(TTID(playerId), started.player) << "the log-on named the own player";
    EXPECT_TRUE(started.referees);
    EXPECT_EQ(inviteCode, started.inviteCode.utf8_string()) << "kept for the referee";
    const std::string log = Log();
    EXPECT_NE(std::string::npos,
              log.find("ActiveMQ attempting connection using " + Text(*row, "MQ_CONNECT")))
        << log;
    // The game's requests carry the lobby session's token.
    EXPECT_EQ(64u, wxGetApp().GetSessionToken().size());
    EXPECT_EQ(wxGetApp().GetLobbyServer().GetSessionToken(), wxGetApp().GetSessionToken());
}

namespace {

// An update on offer: the FTP server, the signing key, the install folder with
// a stand-in for the program, and the signed package.
class UpdateTest : public LobbyStartTest
{
  protected:
    void SetUp() override
    {
        LobbyStartTest::SetUp();
        ASSERT_TRUE(m_ftp.Start());
        m_key = m_runFrom + "/pinned-key.pem";
        ASSERT_TRUE(m_publisher.WritePublicKey(m_key));
        AppConfig& config = wxGetApp().GetConfig();
        config.Write(kUpdateServerKey, ttFromUtf8(m_ftp.Host()));
        config.Write(kUpdatePublicKeyKey, ttFromUtf8(m_key));
        // The restarted "program" writes its folder and its arguments.
        ASSERT_TRUE(WriteTextFile(m_runFrom + "/tavrinel",
                                  "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; "
                                  "done; } > restarted.tmp && mv restarted.tmp restarted\n",
                                  0700));
        // The package leaves a marker in the folder it is given; a long
        // comment makes it big enough to come in many blocks.
        m_package = "#!/bin/sh\necho \"installed into $1\" > \"$1/installed\"\nexit 0\n";
        for (int i = 0; i < 40000; ++i)
            m_package += "# padding line of the test package, number " + std::to_string(i) + "\n";
        StartServices({"--offer-version", "1.3.7", "--offer-description", "Test release"});
        m_answers.push_back({kOffer, wxID_YES});
    }

    void Serve(const std::string& package, const std::string* signature)
    {
        m_ftp.Put("tavrstall-1-3-7.run", package);
        if (signature)
            m_ftp.Put("tavrstall-1-3-7.run.sig", *signature);
    }

    FtpTestServer m_ftp;
    TestSigningKey m_publisher = TestSigningKey::Ed25519();
    std::string m_key;
    std::string m_package;
};

}  // namespace

TEST_F(UpdateTest, AcceptedUpdateIsDownloadedCheckedStartedAndTheProgramEnds)
{
    const std::string signature = m_publisher.SignUpdate("tavrstall-1-3-7.run", m_package);
    Serve(m_package, &signature);
    ProgressSeen progress;
    wxEvtHandler::AddFilter(&progress);
    std::vector<std::string> args = Args();
    for (const char* a : {"--turn-server", "turn.example:3478", "--turn-password", "s3cret"})
        args.push_back(a);
    RunProgram(args);
    wxEvtHandler::RemoveFilter(&progress);

    EXPECT_EQ(std::vector<wxString>{kOffer}, Titles()) << "no lobby, no failure";
    EXPECT_TRUE(progress.seen);
    EXPECT_EQ("DOWNLOADING", progress.title);
    EXPECT_EQ("Latest Tavrinel-KQX Installer", progress.message);
    EXPECT_EQ(static_cast<int>(m_package.size()), progress.range);
    EXPECT_EQ(progress.range, progress.highest);

    const std::string package = m_runFrom + "/tavrstall-1-3-7.run";
    EXPECT_TRUE(ReadTextFile(package) == m_package);
    EXPECT_EQ(0700u, Mode(package));
    EXPECT_EQ(0700u, Mode(m_runFrom + "/kqxupd.sh"));
    ASSERT_TRUE(WaitForFile(m_runFrom + "/restarted", 10000));
    EXPECT_EQ("installed into " + m_runFrom + "\n", ReadTextFile(m_runFrom + "/installed"));
    std::string expected = m_runFrom + "\n";
    for (const std::string& a : Args())
        expected += a + "\n";
    expected += "--turn-server\nturn.example:3478\n";
    EXPECT_EQ(expected, ReadTextFile(m_runFrom + "/restarted")) << "the arguments but the secret";
    EXPECT_EQ(std::string::npos, ReadTextFile(m_runFrom + "/kqxupd.sh").find("s3cret"));
    wxGetApp().OnExit();
}

namespace {

struct FailureCase
{
    const char* name;
    enum Package
    {
        kServed,
        kMissing,
        kEmpty
    } package;
    enum Signature
    {
        kGood,
        kForeign,
        kNone,
        kOlderRelease,  // an older release and its signature, served as the offered one
        kRenamed        // the package, signed as the package of another release
    } signature;
    bool blockScript;
    bool pinnedKey;
    const char* message;            // the start of the box's text
    const char* logged;             // null: no error record
    const char* maxSize = nullptr;  // the "update-max-size" setting; null: none
};

void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.name;
}

class UpdateFailureTest : public UpdateTest, public ::testing::WithParamInterface<FailureCase>
{
};

}  // namespace

TEST_P(UpdateFailureTest, ShowsTheReasonThenTheLobby)
{
    const FailureCase& c = GetParam();
    const std::string kName = "tavrstall-1-3-7.run";
    // An older release that installs as well: were it run, it would leave
    // its marker.
    const std::string older = "#!/bin/sh\necho \"old release into $1\" > \"$1/installed\"\n";
    const std::string good = m_publisher.SignUpdate(kName, m_package);
    const std::string foreign = TestSigningKey::Ed25519().SignUpdate(kName, m_package);
    const std::string olderSigned = m_publisher.SignUpdate("tavrstall-1-2-5.run", older);
    const std::string renamed = m_publisher.SignUpdate("tavrstall-1-4-0.run", m_package);
    const std::string* signature = c.signature == FailureCase::kGood           ? &good
                                   : c.signature == FailureCase::kForeign      ? &foreign
                                   : c.signature == FailureCase::kOlderRelease ? &olderSigned
                                   : c.signature == FailureCase::kRenamed      ? &renamed
                                                                               : nullptr;
    const std::string served = c.package == FailureCase::kEmpty            ? std::string()
                               : c.signature == FailureCase::kOlderRelease ? older
                                                                           : m_package;
    if (c.package != FailureCase::kMissing)
        Serve(served, signature);
    if (c.maxSize)
        wxGetApp().GetConfig().Write(kUpdateMaxSizeKey, c.maxSize);
    if (c.blockScript) {
        ASSERT_EQ(0, mkdir((m_runFrom + "/kqxupd.sh").c_str(), 0700));
    }
    if (!c.pinnedKey)
        wxGetApp().GetConfig().DeleteEntry(kUpdatePublicKeyKey);
    RunProgram(Args());

    ASSERT_EQ((std::vector<wxString>{kOffer, kFailed, kLobby}), Titles());
    EXPECT_TRUE(m_shown[1].message.StartsWith(c.message)) << m_shown[1].message.utf8_string();
    EXPECT_TRUE(m_shown[1].style & wxICON_ERROR);
    const std::string log = Log();
    if (c.logged) {
        EXPECT_NE(std::string::npos, log.find(std::string("FE-E-1023 ") + c.logged)) << log;
    } else {
        EXPECT_EQ(std::string::npos, log.find("FE-E-1023")) << log;
    }
    EXPECT_FALSE(Exists(m_runFrom + "/installed")) << "nothing ran";
    // Of these, only the update whose script failed had a verified package.
    EXPECT_EQ(c.blockScript, Exists(m_runFrom + "/tavrstall-1-3-7.run"))
        << "an unverified package does not stay";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(Exists(m_runFrom + "/restarted"));
    wxGetApp().OnExit();
}

INSTANTIATE_TEST_SUITE_P(
    Failures, UpdateFailureTest,
    ::testing::Values(
        FailureCase{"MissingPackage", FailureCase::kMissing, FailureCase::kGood, false, true,
                    "Could not retrieve file (78) 0x1F", "Unable to get file size ftp://"},
        FailureCase{"EmptyPackage", FailureCase::kEmpty, FailureCase::kGood, false, true,
                    "Could not retrieve file (0) 0x1F", "Unable to get file size ftp://"},
        FailureCase{"ForeignSignature", FailureCase::kServed, FailureCase::kForeign, false, true,
                    "The signature of the update tavrstall-1-3-7.run is not valid", nullptr},
        FailureCase{"NoSignature", FailureCase::kServed, FailureCase::kNone, false, true,
                    "The update tavrstall-1-3-7.run is not signed", nullptr},
        FailureCase{"ReplayedOlderRelease", FailureCase::kServed, FailureCase::kOlderRelease, false,
                    true, "The signature of the update tavrstall-1-3-7.run is not valid", nullptr},
        FailureCase{"RenamedPackage", FailureCase::kServed, FailureCase::kRenamed, false, true,
                    "The signature of the update tavrstall-1-3-7.run is not valid", nullptr},
        // Refused on its announced size: no byte of it is downloaded.
        FailureCase{"OversizePackage", FailureCase::kServed, FailureCase::kGood, false, true,
                    "The update tavrstall-1-3-7.run is too big: it has more than the 100000 "
                    "bytes accepted.",
                    "Refused update ftp://", "100000"},
        // Without the setting the key shipped in the install folder is used,
        // and the test's folder ships none.
        FailureCase{"NoShippedKey", FailureCase::kServed, FailureCase::kGood, false, false,
                    "The update tavrstall-1-3-7.run cannot be checked", nullptr},
        FailureCase{"ScriptCannotBeCreated", FailureCase::kServed, FailureCase::kGood, true, true,
                    "The update script ", nullptr}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

namespace {

struct StallCase
{
    const char* name;
    bool silent;  // a server that never greets; else one that stalls mid-download
    const char* message;
    const char* logged;
    long withinMs;  // below the default limits
};

void PrintTo(const StallCase& c, std::ostream* out)
{
    *out << c.name;
}

class UpdateStallTest : public UpdateTest, public ::testing::WithParamInterface<StallCase>
{
};

}  // namespace

TEST_P(UpdateStallTest, FailsWithinTheLimitWhileTheProgramStaysResponsive)
{
    const StallCase& c = GetParam();
    SilentTcpListener silent;
    FtpTestServer stalled;
    std::string server = silent.Host();
    if (c.silent) {
        ASSERT_TRUE(silent.Listening());
    } else {
        // The first 4096 bytes, then about one a second.
        stalled.SetMaxRate(1);
        ASSERT_TRUE(stalled.Start());
        stalled.Put("tavrstall-1-3-7.run", m_package);
        stalled.Put("tavrstall-1-3-7.run.sig",
                    m_publisher.SignUpdate("tavrstall-1-3-7.run", m_package));
        server = stalled.Host();
    }
    wxGetApp().GetConfig().Write(kUpdateServerKey, ttFromUtf8(server));
    UpdateTransferLimits limits;
    limits.connectTimeout = std::chrono::seconds(3);
    limits.responseTimeout = std::chrono::seconds(3);
    limits.lowSpeedTime = std::chrono::seconds(3);
    wxGetApp().SetUpdateTransferLimits(limits);

    // A timer of the program's own loop: it ticks only while the loop runs.
    std::vector<long> ticks;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { ticks.push_back(m_clock.Time()); });
    timer.Start(100);
    ProgressSeen progress;
    wxEvtHandler::AddFilter(&progress);
    RunProgram(Args());
    wxEvtHandler::RemoveFilter(&progress);
    timer.Stop();

    ASSERT_EQ((std::vector<wxString>{kOffer, kFailed, kLobby}), Titles());
    EXPECT_EQ(c.message, m_shown[1].message);
    EXPECT_TRUE(m_shown[1].style & wxICON_ERROR);
    const long from = m_shown[0].atMs;
    const long to = m_shown[1].atMs;
    EXPECT_GE(to - from, 3000) << "the limit ends it";
    EXPECT_LT(to - from, c.withinMs) << "the limits set, not the defaults";

    // The timer kept ticking all the while the transfer waited.
    std::vector<long> during = {from};
    for (long t : ticks)
        if (t > from && t < to)
            during.push_back(t);
    during.push_back(to);
    long longestGap = 0;
    for (size_t i = 1; i < during.size(); ++i)
        longestGap = std::max(longestGap, during[i] - during[i - 1]);
    EXPECT_LT(longestGap, 1500) << during.size() - 2 << " ticks";
    EXPECT_TRUE(progress.seen) << "the progress dialog was painted";
    EXPECT_EQ(!c.silent, progress.highest > 0) << "the download had begun";

    EXPECT_FALSE(Exists(m_runFrom + "/installed")) << "the partial package never ran";
    const std::string log = Log();
    EXPECT_NE(std::string::npos, log.find(std::string("FE-E-1023 ") + c.logged)) << log;
    wxGetApp().OnExit();
}

INSTANTIATE_TEST_SUITE_P(
    Stalls, UpdateStallTest,
    ::testing::Values(StallCase{"SilentServer", true, "Could not retrieve file (28) 0x1F",
                                "Unable to get file size ftp://", 10000},
                      StallCase{"StalledDownload", false, "Could not retrieve file (28) 0x0A",
                                "Could not retrieve file ftp://", 20000}),
    [](const ::testing::TestParamInfo<StallCase>& info) { return info.param.name; });
