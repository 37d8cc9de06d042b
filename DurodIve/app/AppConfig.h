// AppConfig: the program's settings object. It reads and writes the user's
// stored settings (a per-user settings file, with a machine-wide file read as
// the fallback; groups for subkeys), holds the working directories, the STUN
// and TURN settings, the installer version and the start-up switches, and it
// is the image archive. Created once by the application object. GUI thread.
//
// Files (both can be given to the constructor, e.g. by tests):
//   per-user      $XDG_CONFIG_HOME/tavrinel/tavrinel.conf (else ~/.config/...)
//   machine-wide  <first of $XDG_CONFIG_DIRS>/tavrinel/tavrinel.conf (else /etc/xdg/...)
//   secret key    tavrinel.key beside the per-user file (mode 0600)
#pragma once

#include <functional>

#include <wx/fileconf.h>
#include <wx/string.h>
#include <wx/versioninfo.h>

#include "DurodIve/app/AppSecretStore.h"
#include "DurodIve/app/AppStartup.h"
#include "DurodIve/app/ttZipResource.h"
#include "TtGameLib/TTID.h"

// The personal options that Load reads and Save writes, with their defaults.
struct AppOptions
{
    bool chatOverGameBoard = true;    // "chat-over-game-board"
    int chatOverGameBoardLines = 10;  // "chat-over-game-board-lines"
    bool makeDiceSounds = true;       // "make-dice-sounds"
    int gmAttackDiceVisibility = 1;   // "gm-attack-dice-visibility": 0 hide, 1 show, 2 rolling only
    int gmDamageDiceVisibility = 1;   // "gm-damage-dice-visibility": same values
    int rtpPort = 17840;              // "rtp-port"
    int myTokenDisplayHps = 3;        // "my-token-display-hps": 0 to 3
    bool tokenHideHps = false;        // "token-hide-hps"
    bool tokenHideName = false;       // "token-hide-name"
    bool tokenHideConditions = false;  // "token-hide-conditions"
};

class AppConfig : public wxFileConfig, public ttZipResource
{
  public:
    // localFile and globalFile: the per-user and machine-wide settings files,
    // empty for the defaults above; the machine-wide file is read only when
    // style has wxCONFIG_USE_GLOBAL_FILE. archiveFile: the image archive.
    // A file that cannot be read behaves as an empty one; nothing is reported.
    // Reads "installer-version" and calls Load.
    AppConfig(const wxString& appName, const wxString& vendorName, const wxString& localFile,
              const wxString& globalFile, long style, const wxString& archiveFile);
    ~AppConfig() override;

    // Reads the personal options and "stun-server"; always true.
    bool Load();
    // Writes the personal options (not "stun-server") and flushes the file;
    // false when the file could not be written.
    bool Save();
    using wxFileConfig::Save;

    // The stored text of key, or def.
    wxString ReadString(const wxString& key, const wxString& def = wxString()) const;

    // A secret setting ("Password", "turn-password"): kept only sealed. An
    // empty value is stored as empty. ReadProtected gives empty text for a
    // value that is absent or cannot be opened. WriteProtected writes and
    // flushes; false, writing nothing, when the value cannot be sealed.
    wxString ReadProtected(const wxString& key) const;
    bool WriteProtected(const wxString& key, const wxString& value);
    // As ReadProtected, except that a stored value that is not in the sealed
    // form at all (written in clear text by an earlier version) is read as
    // it stands; the next WriteProtected seals it.
    wxString ReadProtectedOrClear(const wxString& key) const;

    // The per-game group of a game id: only 20 letters and digits name a
    // group. TTID_NONE stands for the game being played (SetCurrentGameSource).
    static bool IsValidGameGroup(const wxString& name);
    // "directory" of the game's group (both); empty when absent or the id is
    // refused.
    wxString GetCampaignDirectory(const TTID& game) const;
    wxString GetCampaignAssetDirectory(const TTID& game) const;
    // The group's "directory" joined with its "source"; empty when the id is
    // refused or there is no "directory".
    wxString GetCampaignFile(const TTID& game) const;
    // Writes the group of a game: "directory", "assets" (directory + sep +
    // "assets") and "source" ("campaign.xml"), and flushes. False for a refused
    // id or a failed write.
    bool WriteGameSettings(const TTID& game, const wxString& directory);
    void SetCurrentGameSource(std::function<TTID()> source) { m_currentGame = std::move(source); }

    // Write the settings file now; its folder is created (mode 0700) when missing.
    bool FlushToDisk();
    // Why the last write of the settings file, or the sealing of a protected
    // value (the key file's path and its reason), failed; empty after a write
    // that succeeded.
    const wxString& GetSaveError() const { return m_saveError; }

    AppOptions& Options() { return m_options; }
    const AppOptions& Options() const { return m_options; }
    // A personal option by its key ("token-hide-hps"); any other key is
    // read from the stored settings; fallback when neither has it.
    bool GetOptionBool(const char* key, bool fallback) const;
    int GetOptionInt(const char* key, int fallback) const;
    AppDirectories& Directories() { return m_dirs; }
    const AppDirectories& Directories() const { return m_dirs; }

    const wxVersionInfo& GetInstallerVersion() const { return m_installerVersion; }
    bool GetNoAudio() const { return m_noAudio; }
    bool GetNoSplash() const { return m_noSplash; }
    void SetNoAudio(bool on) { m_noAudio = on; }
    void SetNoSplash(bool on) { m_noSplash = on; }

    const wxString& GetStunServer() const { return m_stunServer; }
    const TurnServer& GetTurnServer() const { return m_turn; }
    // Replace the held values only; nothing is written.
    void SetStunServer(const wxString& server) { m_stunServer = server; }
    void SetTurnServer(const wxString& server, const wxString& username, const wxString& password);

    const wxString& GetLocalFile() const { return m_localFile; }
    const wxString& GetMachineFile() const { return m_machineFile; }

    static wxString DefaultLocalFile(const wxString& appName);
    static wxString DefaultMachineFile(const wxString& appName);

    // Reads fall back to the machine-wide file for what the per-user one lacks.
    bool HasEntry(const wxString& name) const override;
    bool HasGroup(const wxString& name) const override;

  protected:
    bool DoReadString(const wxString& key, wxString* str) const override;
    bool DoReadLong(const wxString& key, long* value) const override;

  private:
    wxString AbsoluteKey(const wxString& key) const;
    // The group name for a game, or empty when refused.
    wxString GameGroup(const TTID& game) const;
    wxString ReadGameValue(const TTID& game, const wxString& key) const;

    wxString m_localFile;
    wxString m_saveError;
    wxString m_machineFile;
    std::unique_ptr<wxFileConfig> m_machine;  // read only, never written
    AppSecretStore m_secrets;
    std::function<TTID()> m_currentGame;

    wxVersionInfo m_installerVersion;
    bool m_noAudio = false;
    bool m_noSplash = false;
    AppOptions m_options;
    AppDirectories m_dirs;
    wxString m_stunServer;
    TurnServer m_turn;
};
