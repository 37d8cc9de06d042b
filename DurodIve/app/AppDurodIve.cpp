// AppDurodIve: start-up of the application object.
#include "DurodIve/app/AppDurodIve.h"

#include <exception>

#include <wx/cmdline.h>
#include <wx/filename.h>
#include <wx/font.h>
#include <wx/splash.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include "DurodIve/app/AppFrame.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttRandom.h"
#include "TtGameLib/ttText.h"
#include "tt/Version.h"

// The application icon, drawn at build time (XPM text, 2 characters a pixel).
#include "TtGameLib/ttPath.h"
#include "tavrinel_icon.xpm"

// Runs the program's start-up and shutdown around the toolkit's event loop. While the toolkit
// parses the command line, the environment and the stored settings become defaults, the options
// are applied over them, and the result goes into the settings object. OnInit then prepares
// directories, logging, fonts and the main frame, and queues an event to itself so that the lobby
// connection waits until events are dispatched. OnExit closes the network before it takes down the
// logger; the destructor releases the settings after that.
wxDEFINE_EVENT(EVT_APP_POST_CREATE, wxCommandEvent);
wxDEFINE_EVENT(EVT_APP_SHOW_LOBBY, wxCommandEvent);

namespace {

// Keeps an unset variable (nullopt) apart from one that is set to empty text.
std::optional<wxString> Env(const char* name)
{
    wxString value;
    if (!wxGetEnv(name, &value))
        return std::nullopt;
    return value;
}

}  // namespace

AppDurodIve::AppDurodIve()
    : m_version("tavrinel", TT_VERSION_MAJOR, TT_VERSION_MINOR, TT_VERSION_PATCH, 0,
                "The Virtual DurodIve!", "Copyright (C) Quillfen Software"),
      m_appName("tavrinel")
{
    // Before anything can roll a die or make an id: each run rolls its own
    // dice until a game's readiness seeds the generator again.
    ttSrand(ttDeviceSeed());
    SetAppName(m_appName);
    m_config = std::make_unique<AppConfig>(m_appName, "Quillfen Software", wxString(), wxString(),
                                           wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE,
                                           "tavrinel.zip");
}

// The toolkit does not call OnExit after OnInit has returned false, so the game network is closed
// here as well.
AppDurodIve::~AppDurodIve()
{
    // The game endpoints go before the game connection they live on.
    CloseGameNetwork();
    m_config.reset();
}

// Made on first use, because the constructor runs before the GUI that an icon needs is
// initialised.
const wxIcon& AppDurodIve::GetIcon()
{
    if (!m_icon.IsOk())
        m_icon = wxIcon(tavrinel_icon_xpm);
    return m_icon;
}

StartupInputs AppDurodIve::GatherStartupInputs() const
{
    StartupInputs in;
    in.homeDir = wxFileName::GetHomeDir();
    in.workingDir = wxFileName::GetCwd();
    in.documentsDir = wxStandardPaths::Get().GetDocumentsDir();
    in.documentsAppDirExists = wxFileName::DirExists(ttJoinPath(in.documentsDir, m_appName));
    in.envLog = Env("TAVRINEL_LOG");
    in.envMq = Env("TAVRINEL_MQ");
    in.envTurnPassword = Env("TAVRINEL_TURN_PASSWORD");
    // Testing HasEntry first keeps a key stored as empty in the map, distinct from one that is
    // absent.
    for (const char* key : {"user-directory", "install-directory", "log-directory",
                            "asset-directory", "local-asset-directory", "campaign-directory",
                            "stun-server", "turn-server", "turn-username"})
        if (m_config->HasEntry(key))
            in.stored[key] = m_config->ReadString(key);
    // A password that cannot be opened is left out, as if none were stored.
    if (m_config->HasEntry("turn-password")) {
        const wxString password = m_config->ReadProtected("turn-password");
        if (!password.empty())
            in.stored["turn-password"] = password;
    }
    return in;
}

// The toolkit calls this within wxApp::OnInit, ahead of OnCmdLineParsed, which builds on the
// inputs and defaults stored here. The base version is not called, so its standard options are not
// added.
void AppDurodIve::OnInitCmdLine(wxCmdLineParser& parser)
{
    parser.SetDesc(StartupOptionTable());
    m_startupInputs = GatherStartupInputs();
    m_startup = ResolveStartupDefaults(m_startupInputs);
    m_logSetting = m_startup.logSetting;
}

bool AppDurodIve::OnCmdLineParsed(wxCmdLineParser& parser)
{
    const StartupOptions options = ReadStartupOptions(parser);
    const bool ok = ApplyStartupOptions(m_startupInputs, options, m_startup);
    // Copied before the result is tested, so both values are set even when the options are
    // refused.
    m_lobbyAddress = m_startup.lobbyAddress;
    m_logSetting = m_startup.logSetting;
    if (!ok)
        return false;

    m_config->Directories() = m_startup.dirs;
    m_tuneFile = m_startup.tune;
    m_config->SetNoAudio(m_startup.noAudio);
    m_config->SetNoSplash(m_startup.noSplash);
    // An option left unset keeps the server that AppConfig loaded; one set to empty text replaces
    // it.
    if (m_startup.stunServer)
        m_config->SetStunServer(*m_startup.stunServer);
    if (m_startup.turn)
        m_config->SetTurnServer(m_startup.turn->server, m_startup.turn->username,
                                m_startup.turn->password);
    // The secrets have been handed over; the copies go.
    m_startupInputs = StartupInputs();
    m_startup.turn.reset();
    return true;
}

bool AppDurodIve::OnInit()
{
    // The base call parses the command line through the two methods above, so the directories, log
    // setting and splash switch used below are settled only after it.
    if (!wxApp::OnInit())
        return false;
    // Must come before InstallLogger, which hands the log directory to the logger.
    CreateDirectories();
    InstallLogger();
    RegisterFonts();
    // The splash is a PNG, so the handlers have to be registered before ShowSplash.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxInitAllImageHandlers();
    // The broker client needs no process-wide initialisation.
    if (!m_config->GetNoSplash())
        ShowSplash();

    Bind(EVT_APP_POST_CREATE, &AppDurodIve::OnPostCreate, this);
    Bind(EVT_APP_SHOW_LOBBY, &AppDurodIve::OnShowLobby, this);
    Bind(EVT_APP_TRIGGER_UPDATE, &AppDurodIve::OnTriggerUpdate, this);
    // The frame pointer is read at each call, so the source can be set before the frame exists and
    // gives an empty id without one.
    m_config->SetCurrentGameSource(
        [this] { return m_mainFrame ? m_mainFrame->GetGameId() : TTID(); });

    auto* frame = new AppFrame(nullptr, wxID_ANY, "Tavrinel Virtual Table Top", wxDefaultPosition,
                               wxSize(1024, 768), wxDEFAULT_FRAME_STYLE | wxSUNKEN_BORDER);
    SetTopWindow(frame);
    if (m_logger)
        m_logger->SetStatusWindow(frame);

    wxQueueEvent(this, new wxCommandEvent(EVT_APP_POST_CREATE, 0));
    return true;
}

namespace {

// The text of the exception being handled, for the last-resort handlers.
wxString CurrentExceptionText()
{
    // Rethrowing is how the type of the current exception is found. This may be called only while
    // one is being handled; otherwise the bare throw ends the program.
    try {
        throw;
    } catch (const std::exception& e) {
        return ttFromUtf8(e.what());
    } catch (...) {
        return "an exception of unknown type";
    }
}

}  // namespace

bool AppDurodIve::OnExceptionInMainLoop()
{
    TT_LOG(wxLOG_Error, 0xC0210, "Unhandled exception in an event handler: %s",
           CurrentExceptionText());
    return true;
}

void AppDurodIve::OnUnhandledException()
{
    TT_LOG(wxLOG_Error, 0xC0210, "Unhandled exception: %s", CurrentExceptionText());
}

void AppDurodIve::LogAssertFailure(const wxString& file, int line, const wxString& func,
                                   const wxString& cond, const wxString& msg)
{
    TT_LOG(wxLOG_Error, 0xC0211, "Failed check %s in %s() at %s:%d: %s", cond, func, file, line,
           msg);
}

void AppDurodIve::CreateDirectories()
{
    const AppDirectories& dirs = m_config->Directories();
    for (const wxString* dir : {&dirs.log, &dirs.localAsset, &dirs.campaign}) {
        if (dir->empty())
            break;
        // These hold one user's logs, assets and campaigns: the user's alone.
        if (!wxFileName::DirExists(*dir))
            wxFileName::Mkdir(*dir, 0700, wxPATH_MKDIR_FULL);
    }
}

void AppDurodIve::InstallLogger()
{
    m_logger = new ttLogger(0);
    // SetActiveTarget returns the previous target, which is then the caller's to delete.
    delete wxLog::SetActiveTarget(m_logger);
    const wxString& logDir = m_config->Directories().log;
    if (!logDir.empty())
        m_logger->SetLogDirectory(logDir.utf8_string());
    m_logger->SetLoggerId(0xFE000000);

    const int level = StartupLogLevel(m_logSetting);
    if (level < 0) {
        // No file and no status lines; nothing may create a default target.
        wxLog::DontCreateOnDemand();
        // Detached before deletion, so that no message reaches a deleted target. The null m_logger
        // makes OnInit and OnExit skip their logger steps.
        wxLog::SetActiveTarget(nullptr);
        delete m_logger;
        m_logger = nullptr;
        return;
    }
    wxLog::SetLogLevel(static_cast<wxLogLevel>(level));
}

void AppDurodIve::RegisterFonts()
{
    // Relative to the working directory; a missing file is logged by the
    // toolkit and start-up goes on with the system fonts.
    wxFont::AddPrivateFont("IMMORTAL.ttf");
    wxFont::AddPrivateFont("STONEHEN.ttf");
}

void AppDurodIve::ShowSplash()
{
    // A missing or undecodable image only means no splash; start-up goes on.
    if (!m_config->Contains("splash.png"))
        return;
    const wxBitmap bitmap = m_config->GetBitmap("splash.png", wxBITMAP_TYPE_PNG);
    if (!bitmap.IsOk())
        return;
    // wxSPLASH_NO_TIMEOUT leaves the 0 milliseconds without effect, so no timer closes the window.
    m_splash =
        new wxSplashScreen(bitmap, wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_NO_TIMEOUT, 0, nullptr,
                           wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSIMPLE_BORDER);
}

// m_splash is a weak reference and turns null by itself when the window has already gone, for
// example after a click on it.
void AppDurodIve::CloseSplash()
{
    if (m_splash)
        m_splash->Destroy();
    m_splash = nullptr;
}

void AppDurodIve::OnPostCreate(wxCommandEvent&)
{
    TT_LOG(wxLOG_Info, 0xFE061015, "Software Version %d.%d.%d", m_version.GetMajor(),
           m_version.GetMinor(), m_version.GetRevision());
    const wxVersionInfo& installer = m_config->GetInstallerVersion();
    TT_LOG(wxLOG_Info, 0xFE061015, "Installer Version %d.%d.%d", installer.GetMajor(),
           installer.GetMinor(), installer.GetRevision());
    ConnectToLobby();
}

int AppDurodIve::OnExit()
{
    // The network goes down while the logger is still active, so messages from closing it can be
    // logged.
    CloseGameNetwork();
    ShutDownLobby();
    if (m_mainFrame)
        m_mainFrame->ReleaseLogChain();
    // Without this, a message arriving after the target is removed would make the toolkit create a
    // default one.
    wxLog::DontCreateOnDemand();
    if (m_logger) {
        m_logger->SetStatusWindow(nullptr);
        // The logger is deleted only while it is still the active target; if another has replaced
        // it, the pointer is just dropped.
        if (wxLog::GetActiveTarget() == m_logger) {
            wxLog::SetActiveTarget(nullptr);
            delete m_logger;
        }
        m_logger = nullptr;
    }
    return wxApp::OnExit();
}

wxImage AppDurodIve::LoadArchiveImage(const wxString& name, wxBitmapType type)
{
    // The settings object is itself the archive, so it must still exist when an image is asked
    // for.
    return m_config->GetImage(name, type);
}
