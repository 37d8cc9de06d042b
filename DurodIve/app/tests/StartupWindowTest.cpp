// The application object's start-up under a real display: each case is its
// own process, so OnInit runs once per case.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/fontenum.h>
#include <wx/splash.h>
#include <wx/statusbr.h>

#include "AppFrameTestAccess.h"
#include "DurodIve/app/AppDurodIve.h"
#include "DurodIve/app/AppFrame.h"
#include "GuiTestSupport.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttRandom.h"

namespace {

// Gives only the nine permission bits of the path. A path that stat cannot read gives 0, which
// never equals the 0700 expected below, so a missing folder fails that comparison as well.
unsigned Mode(const wxString& path)
{
    // The word struct is needed, because the function stat hides the type of the same name.
    struct stat st;
    return stat(path.utf8_string().c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// A folder below the case's scratch folder. The cases pass it on the command line and build their
// expected paths from it, so both sides must come from here.
wxString RunFrom()
{
    return guitest::ScratchDir() + "/run";
}

// Everything the log files of a folder hold.
std::string LogText(const wxString& dir)
{
    std::string all;
    wxArrayString files;
    // Without wxDIR_DIRS the search stays in this one folder. When no file matches, the result is
    // the empty string, which the case without a log file relies on.
    wxDir::GetAllFiles(dir, &files, "TT-*.log", wxDIR_FILES);
    for (const wxString& f : files) {
        std::ifstream in(f.utf8_string());
        // A new stream for each file: inserting an empty file's buffer sets the fail bit, which on
        // a shared stream would drop the files after it.
        std::stringstream s;
        s << in.rdbuf();
        all += s.str();
    }
    return all;
}

// Runs the program with args in the runtime folder; its exit status, or -1.
int RunProgram(const std::string& args)
{
    // The shell replaces itself with the program through exec, so the status that comes back is
    // the program's own. The two paths are quoted, but args is left bare so that the shell splits
    // "--log 0" into two words.
    const std::string command = "cd '" + guitest::RuntimeDir().utf8_string() + "' && exec '" +
                                guitest::ProgramPath().utf8_string() + "' " + args +
                                " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// OnInit; start-up has then queued its post-create step (the lobby
// connection), which these cases take off to look at start-up itself.
bool StartApp()
{
    AppDurodIve& app = wxGetApp();
    if (!app.OnInit())
        return false;
    // The queued event stays in the queue but finds no handler, so a later PumpFor can run without
    // starting the lobby connection. This has to come after OnInit and before any event is pumped.
    app.Unbind(EVT_APP_POST_CREATE, &AppDurodIve::OnPostCreate, &app);
    return true;
}

// Where the case that rolls after start-up writes its rolls, when this
// process is one it started.
constexpr char kRollsFileVariable[] = "TT_TEST_STARTUP_ROLLS_FILE";

// The lines of a file.
std::vector<std::string> Lines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    // A last line without a newline still counts. A file that cannot be opened gives no lines,
    // which the caller's check for three lines catches.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

}  // namespace

// The program's start-up, then ten d20 of the frame, ten more once a game is
// ready, and ten after a scripted seed: two processes started together roll
// apart, and a seed set after start-up still scripts the rolls.
TEST(StartupWindowTest, EachRunRollsItsOwnDiceAndASeedScriptsThem)
{
    // The same case plays both parts. With the variable set, it is the child, which writes three
    // lines of rolls and returns; without it, it is the parent, which starts the children and
    // compares their files.
    if (const char* file = std::getenv(kRollsFileVariable)) {
        guitest::SetAppArguments({"--no-splash", "--run-from", RunFrom().utf8_string()});
        ASSERT_TRUE(StartApp());
        AppFrame& frame = *AppFrameTestAccess::MainFrame();
        const auto tenRolls = [&frame] {
            std::string line;
            for (int i = 0; i < 10; ++i)
                line += std::to_string(frame.Roll1d(20)) + " ";
            return line;
        };
        std::ofstream out(file);
        out << tenRolls() << "\n";
        wxCommandEvent ready(EVT_READY_TO_GO, 0);
        // The handler is called directly instead of being queued, so its work is done before the
        // second line is rolled.
        frame.OnReadyToGo(ready);
        out << tenRolls() << "\n";
        ttSrand(7);
        out << tenRolls() << "\n";
        return;
    }
    // The path carries this process's number because the shell opens it: /proc/self there would
    // name the shell. It stays valid, as the parent waits while each child runs.
    const std::string self = "/proc/" + std::to_string(getpid()) + "/exe";
    const std::string scratch = guitest::ScratchDir().utf8_string();
    std::vector<std::vector<std::string>> runs;
    for (const char* name : {"/rolls-1", "/rolls-2"}) {
        const std::string file = scratch + name;
        // The assignment in front of the command sets the variable for the child alone, so the
        // parent never takes the child's branch. The filter repeats this case's name and must be
        // changed along with it.
        const std::string command = std::string(kRollsFileVariable) + "='" + file + "' '" + self +
                                    "' --gtest_filter=StartupWindowTest."
                                    "EachRunRollsItsOwnDiceAndASeedScriptsThem >/dev/null 2>&1";
        // std::system returns only when the child has ended, so the file is complete when it is
        // read. Status 0 also means that the child's own assertions held.
        ASSERT_EQ(0, std::system(command.c_str()));
        runs.push_back(Lines(file));
        ASSERT_EQ(3u, runs.back().size());
    }
    for (const std::vector<std::string>& run : runs)
        for (const std::string& line : run) {
            std::istringstream rolls(line);
            int count = 0;
            // The count rises only after a number was read, so ten numbers and the trailing space
            // give exactly 10.
            for (int roll = 0; rolls >> roll; ++count)
                EXPECT_TRUE(roll >= 1 && roll <= 20) << line;
            EXPECT_EQ(10, count) << line;
        }
    // Ten d20 have 20^10, about 10^13, possible sequences, so equal lines point to equal seeds
    // rather than to chance.
    EXPECT_NE(runs[0][0], runs[1][0]) << "after start-up";
    EXPECT_NE(runs[0][1], runs[1][1]) << "once ready in the same second";
    EXPECT_EQ(runs[0][2], runs[1][2]) << "a seed set after start-up scripts the rolls";
}

TEST(StartupWindowTest, StartUpShowsTheSplashThenTheMainFrame)
{
    guitest::SetAppArguments({"--run-from", RunFrom().utf8_string()});
    AppDurodIve& app = wxGetApp();
    ASSERT_TRUE(StartApp());

    wxSplashScreen* splash = app.GetSplash();
    ASSERT_NE(nullptr, splash);
    EXPECT_TRUE(splash->IsShown());
    EXPECT_EQ(nullptr, splash->GetParent());
    AppFrame* frame = AppFrameTestAccess::MainFrame();
    ASSERT_NE(nullptr, frame);
    EXPECT_FALSE(frame->IsShown()) << "the frame waits for the post-create step";
    EXPECT_EQ(frame, app.GetTopWindow());
    EXPECT_EQ("Tavrinel Virtual Table Top", frame->GetTitle());
    EXPECT_EQ(wxSize(1024, 768), frame->GetSize());
    EXPECT_TRUE(frame->HasFlag(wxSUNKEN_BORDER));
    EXPECT_EQ(1, app.GetProgramVersion().GetMajor());
    EXPECT_EQ(2, app.GetProgramVersion().GetMinor());
    EXPECT_EQ("tavrinel", app.GetAppName());

    // The size and position are checked only after the events that map and place the window have
    // been handled.
    guitest::PumpFor(300);
    EXPECT_TRUE(splash->IsShown());
    EXPECT_EQ(wxSize(520, 300), splash->GetClientSize());
    // Integer halves are added to the top left corner. A window of 520 by 300 at (380, 362) has
    // its centre at (640, 512), the middle of a 1280 by 1024 screen; the tolerance of 2 allows for
    // rounding.
    const wxPoint centre = splash->GetScreenRect().GetPosition() + splash->GetSize() / 2;
    EXPECT_NEAR(1280 / 2, centre.x, 2) << "centred on the screen";
    EXPECT_NEAR(1024 / 2, centre.y, 2);

    app.CloseSplash();
    EXPECT_EQ(nullptr, app.GetSplash());
    frame->Show();
    frame->Raise();
    guitest::PumpFor(300);
    // The message holds the full icon path, so this also shows that --run-from moved the Rules
    // folder and not just the log folder.
    EXPECT_NE(std::string::npos, LogText(RunFrom() + "/log")
                                     .find("FE-I-1015 Attempting to load lobby images from " +
                                           RunFrom().utf8_string() + "/Rules/Icons"));
}

TEST(StartupWindowTest, NoSplashSwitchShowsNoSplash)
{
    guitest::SetAppArguments({"--no-splash", "--run-from", RunFrom().utf8_string()});
    AppDurodIve& app = wxGetApp();
    ASSERT_TRUE(StartApp());
    EXPECT_EQ(nullptr, app.GetSplash());
    EXPECT_TRUE(app.GetConfig().GetNoSplash());
    EXPECT_FALSE(app.GetConfig().GetNoAudio());
    // Looks through the open top-level windows themselves, since a null GetSplash alone would not
    // rule out a splash that was made but not recorded.
    for (wxWindow* w : wxTopLevelWindows)
        EXPECT_EQ(nullptr, wxDynamicCast(w, wxSplashScreen));
    app.CloseSplash();  // nothing to close
    EXPECT_EQ(nullptr, app.GetSplash());
}

TEST(StartupWindowTest, DirectoriesAreCreatedForTheUserAlone)
{
    // There is no --run-from here, so the user and cache folders keep their defaults below the
    // scratch folder. The log folder lies two levels below a folder that is not there yet, so its
    // parents have to be made too.
    guitest::SetAppArguments({"--no-splash", "--logdir", (RunFrom() + "/deep/logs").utf8_string(),
                              "--dir", (RunFrom() + "/campaigns").utf8_string()});
    AppDurodIve& app = wxGetApp();
    ASSERT_TRUE(StartApp());
    const AppDirectories& dirs = app.GetConfig().Directories();
    const wxString home = guitest::ScratchDir();
    EXPECT_EQ(home + "/tavrinel", dirs.user);
    EXPECT_EQ(guitest::RuntimeDir(), dirs.install);
    EXPECT_EQ(home + "/tavrinel", dirs.cache);
    EXPECT_EQ(RunFrom() + "/deep/logs", dirs.log);
    EXPECT_EQ(guitest::RuntimeDir() + "/assets", dirs.asset);
    EXPECT_EQ(home + "/tavrinel/assets", dirs.localAsset);
    EXPECT_EQ(RunFrom() + "/campaigns", dirs.campaign);
    // The list includes the parents made on the way, RunFrom() and "deep": they too must be 0700,
    // open to the owner and nobody else.
    for (const wxString& dir : {RunFrom(), RunFrom() + "/deep", dirs.log, dirs.localAsset,
                                dirs.campaign, home + "/tavrinel"}) {
        SCOPED_TRACE(dir.utf8_string());
        EXPECT_TRUE(wxFileName::DirExists(dir));
        EXPECT_EQ(0700u, Mode(dir));
    }
    EXPECT_FALSE(wxFileName::DirExists(dirs.asset)) << "only three folders are made";
    // The log is read straight after the warning, without pumping events, so the line must already
    // have reached the file.
    wxLogWarning("into the file");
    EXPECT_NE(std::string::npos, LogText(dirs.log).find("FE-X-0000 into the file"));
}

TEST(StartupWindowTest, LogSettingSetsTheLevelAndOneRemovesTheTarget)
{
    // Set before OnInit, which reads it, and removed once start-up is over. The final 1 replaces a
    // value inherited from the caller's environment.
    setenv("TAVRINEL_LOG", "12", 1);
    guitest::SetAppArguments({"--no-splash", "--run-from", RunFrom().utf8_string()});
    AppDurodIve& app = wxGetApp();
    ASSERT_TRUE(StartApp());
    unsetenv("TAVRINEL_LOG");
    EXPECT_EQ(12, app.GetLogSetting());
    // The setting is not wxWidgets' own level number: 12 gives wxLOG_Info, which is 5 there, and
    // the 8 of a later case gives wxLOG_Debug, which is 6.
    EXPECT_EQ(wxLOG_Info, wxLog::GetLogLevel());
    ASSERT_NE(nullptr, app.GetFileLogger());
    EXPECT_EQ("FE000000", app.GetFileLogger()->GetLoggerName());

    // Status lines reach the main frame's status bar.
    wxLogGeneric(wxLOG_Status, "status for the bar");
    EXPECT_NE(wxNOT_FOUND, AppFrameTestAccess::MainFrame()->GetStatusBar()->GetStatusText(0).Find(
                               "status for the bar"));
}

TEST(StartupWindowTest, LogOptionOneLeavesNoLogFile)
{
    guitest::SetAppArguments({"--no-splash", "--log", "1", "--run-from", RunFrom().utf8_string()});
    AppDurodIve& app = wxGetApp();
    ASSERT_TRUE(StartApp());
    EXPECT_EQ(nullptr, app.GetFileLogger());
    wxLogGeneric(wxLOG_Status, "nowhere");
    // Gives a delayed update time to appear, so that the empty log and the unchanged "Ready" below
    // mean something.
    guitest::PumpFor(50);
    EXPECT_EQ("", LogText(RunFrom() + "/log"));
    EXPECT_EQ("Ready", AppFrameTestAccess::MainFrame()->GetStatusBar()->GetStatusText(0));
}

TEST(StartupWindowTest, LogOptionEightIsDebug)
{
    guitest::SetAppArguments({"--no-splash", "-l", "8", "--run-from", RunFrom().utf8_string()});
    ASSERT_TRUE(StartApp());
    EXPECT_EQ(wxLOG_Debug, wxLog::GetLogLevel());
}

TEST(StartupWindowTest, BadLogValuesAndOptionsEndStartUpWithoutAWindow)
{
    // 0 and 10 lie just outside 1 and 9, with which other cases start. The variable's 12 is
    // accepted above, so this limit belongs to the option. "--cache" comes without a value.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--log", "0"},
                                                 {"--log", "10"},
                                                 {"--log", "many"},
                                                 {"--bogus"},
                                                 {"--cache"}}) {
        SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
        guitest::SetAppArguments(args);
        // OnInit runs several times in this process, so each refused start must leave no window,
        // frame or splash behind for the next round.
        EXPECT_FALSE(wxGetApp().OnInit());
        EXPECT_TRUE(wxTopLevelWindows.empty());
        EXPECT_EQ(nullptr, wxGetApp().GetMainFrame());
        EXPECT_EQ(nullptr, wxGetApp().GetSplash());
    }
}

TEST(StartupWindowTest, TheProgramEndsWithAFailureStatusOnABadLogValue)
{
    // Here the real program runs, to show that a refused start also reaches the caller as an exit
    // status.
    for (const char* args : {"--log 0", "--log 10", "--log x", "--unknown-option"}) {
        SCOPED_TRACE(args);
        EXPECT_NE(0, RunProgram(args));
    }
}

TEST(StartupWindowTest, TurnPasswordFromTheEnvironmentIsHeldButNeverLogged)
{
    setenv("TAVRINEL_TURN_PASSWORD", "env-s3cret", 1);
    guitest::SetAppArguments({"--no-splash", "--log", "9", "--run-from", RunFrom().utf8_string(),
                              "--turn-server", "turn.example:3478", "--turn-username", "alice"});
    AppDurodIve& app = wxGetApp();
    ASSERT_TRUE(StartApp());
    unsetenv("TAVRINEL_TURN_PASSWORD");
    const TurnServer& turn = app.GetConfig().GetTurnServer();
    EXPECT_EQ("turn.example:3478", turn.server);
    EXPECT_EQ("alice", turn.username);
    EXPECT_EQ("env-s3cret", turn.password);
    guitest::PumpFor(50);
    const std::string log = LogText(RunFrom() + "/log");
    // Checked first, because a search for the password in an empty log would succeed without
    // proving anything.
    EXPECT_FALSE(log.empty());
    EXPECT_EQ(std::string::npos, log.find("env-s3cret"));
    // The settings file is searched too, for a shorter piece of the password, so that a partly
    // written one is also found.
    std::ifstream settings(AppConfig::DefaultLocalFile("tavrinel").utf8_string());
    std::stringstream text;
    text << settings.rdbuf();
    EXPECT_EQ(std::string::npos, text.str().find("s3cret"));
}

TEST(StartupWindowTest, StoredSettingsSeedTheDirectoriesAndTheTurnServer)
{
    {
        // The values are written through the application's own configuration and flushed before
        // OnInit runs. The password takes the separate WriteProtected call, whose result is
        // checked, as the last expectation depends on it.
        AppConfig& config = wxGetApp().GetConfig();
        config.Write("user-directory", RunFrom() + "/stored-user");
        config.Write("turn-server", "stored.turn");
        config.Write("turn-username", "bob");
        ASSERT_TRUE(config.WriteProtected("turn-password", "stored-pw"));
        ASSERT_TRUE(config.FlushToDisk());
    }
    // No folder or TURN option is given, as the case is about what the stored values do by
    // themselves.
    guitest::SetAppArguments({"--no-splash"});
    AppDurodIve& app = wxGetApp();
    ASSERT_TRUE(StartApp());
    const AppDirectories& dirs = app.GetConfig().Directories();
    EXPECT_EQ(RunFrom() + "/stored-user", dirs.user);
    EXPECT_EQ(guitest::ScratchDir() + "/tavrinel/log", dirs.log) << "the default, not the stored";
    EXPECT_EQ("stored.turn", app.GetConfig().GetTurnServer().server);
    EXPECT_EQ("bob", app.GetConfig().GetTurnServer().username);
    EXPECT_EQ("stored-pw", app.GetConfig().GetTurnServer().password);
}

TEST(StartupWindowTest, PrivateFontsAreRegistered)
{
    guitest::SetAppArguments({"--no-splash", "--run-from", RunFrom().utf8_string()});
    ASSERT_TRUE(StartApp());
    // These are the face names the font system lists, not file names, and they are looked up only
    // after start-up has registered the fonts.
    EXPECT_TRUE(wxFontEnumerator::IsValidFacename("Isabella"));
    EXPECT_TRUE(wxFontEnumerator::IsValidFacename("Klaudia"));
}
