// AppDurodIve: the one application object. Its start-up settles the command
// line, the environment and the working directories, installs the file logger
// and the log level, registers the private fonts, shows the splash image and
// creates the main frame; every other part reaches the settings and the main
// frame through it (wxGetApp). GUI thread.
#pragma once

#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/icon.h>
#include <wx/versioninfo.h>
#include <wx/weakref.h>

#include "AppConfig.h"
#include "AppStartup.h"

class AppFrame;
class ttLogger;
class wxSplashScreen;

// Start-up stages the application object queues to itself (id 0).
wxDECLARE_EVENT(EVT_APP_POST_CREATE, wxCommandEvent);
wxDECLARE_EVENT(EVT_APP_SHOW_LOBBY, wxCommandEvent);

class AppDurodIve : public wxApp
{
  public:
    // Gives the toolkit the application name and creates the settings object
    // (its per-user and machine-wide files at their default places, the image
    // archive "tavrinel.zip" of the working directory).
    AppDurodIve();
    // Deletes the settings object first.
    ~AppDurodIve() override;

    // Parses the command line (false, before any window, on a bad option or a
    // "log" value outside 1 to 9), creates the missing log, local asset and
    // campaign directories (mode 0700), installs the file logger and the log
    // level, registers the fonts, shows the splash unless "no-splash", creates
    // the hidden main frame and queues EVT_APP_POST_CREATE.
    bool OnInit() override;
    // Removes the log targets, then the toolkit's own exit processing.
    int OnExit() override;
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;

    // Runs once the event loop has started: logs the versions, closes the
    // splash and shows the main frame.
    void OnPostCreate(wxCommandEvent& event);

    AppConfig& GetConfig() { return *m_config; }
    // The main frame; null before OnInit made it and after it was destroyed.
    AppFrame* GetMainFrame() const { return m_mainFrame; }
    void SetMainFrame(AppFrame* frame) { m_mainFrame = frame; }
    // The file logger; null when the log setting removed it.
    ttLogger* GetFileLogger() const { return m_logger; }
    wxSplashScreen* GetSplash() const { return m_splash.get(); }
    // Closes the splash screen when one is shown.
    void CloseSplash();

    // The application icon (32 by 32). REQUIRES: the GUI is initialised.
    const wxIcon& GetIcon();
    const wxVersionInfo& GetProgramVersion() const { return m_version; }
    // The lobby broker's address (narrow text).
    const std::string& GetLobbyAddress() const { return m_lobbyAddress; }
    int GetLogSetting() const { return m_logSetting; }
    const wxString& GetTuneFile() const { return m_tuneFile; }
    const wxString& GetCurrentRuleSetName() const { return m_currentRuleSetName; }
    void SetCurrentRuleSetName(const wxString& name) { m_currentRuleSetName = name; }

    // An image of the archive (see ttZipResource::GetImage).
    wxImage LoadArchiveImage(const wxString& name, wxBitmapType type);

    // What start-up reads besides the command line, from this process.
    StartupInputs GatherStartupInputs() const;

  private:
    void CreateDirectories();
    void InstallLogger();
    void RegisterFonts();
    void ShowSplash();

    wxVersionInfo m_version;
    std::string m_lobbyAddress;
    int m_logSetting = 0;
    wxString m_currentRuleSetName;
    wxIcon m_icon;
    AppFrame* m_mainFrame = nullptr;
    wxWeakRef<wxSplashScreen> m_splash;
    wxString m_appName;
    std::unique_ptr<AppConfig> m_config;
    wxString m_tuneFile;
    ttLogger* m_logger = nullptr;  // owned by the toolkit's log while active
    StartupInputs m_startupInputs;
    StartupSettings m_startup;
};

wxDECLARE_APP(AppDurodIve);
