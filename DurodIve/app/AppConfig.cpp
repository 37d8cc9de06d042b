// AppConfig: stored settings over the toolkit's file configuration.
#include "DurodIve/app/AppConfig.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/wfstream.h>

#include "TtGameLib/ttConstants.h"
#include "TtGameLib/ttFolders.h"
#include "TtGameLib/ttPath.h"
#include "TtGameLib/ttText.h"

namespace {

// Silences the toolkit's logging until the end of the full-expression it is
// created in: reading a broken settings file is not an error worth a message.
const wxString& Quietly(const wxString& value, const wxLogNull& = wxLogNull())
{
    // Returning the reference is sound because a temporary passed as value also lives to the end
    // of that full-expression, which includes the base constructor receiving it.
    return value;
}

wxString EnvOr(const char* name, const wxString& fallback)
{
    // A variable that is set but empty counts as unset.
    const char* value = std::getenv(name);
    return value && *value ? wxString::FromUTF8(value) : fallback;
}

wxString KeyFileBeside(const wxString& settingsFile)
{
    return ttJoinPath(wxFileName(settingsFile).GetPath(), "tavrinel.key");
}

}  // namespace

// With XDG_CONFIG_HOME unset and a home of /home/u, "tavrinel" gives
// /home/u/.config/tavrinel/tavrinel.conf.
wxString AppConfig::DefaultLocalFile(const wxString& appName)
{
    const wxString base = EnvOr("XDG_CONFIG_HOME", wxFileName::GetHomeDir() + "/.config");
    return base + "/" + appName + "/" + appName + ".conf";
}

// For "/opt/xdg:/etc/xdg" the base is /opt/xdg; a list without a colon is taken whole.
wxString AppConfig::DefaultMachineFile(const wxString& appName)
{
    // The first folder of the list is the most important one.
    const wxString base = EnvOr("XDG_CONFIG_DIRS", "/etc/xdg").BeforeFirst(':');
    return base + "/" + appName + "/" + appName + ".conf";
}

// The base is built before the members, so it works out the default path for itself. m_localFile
// must stay declared before m_secrets, whose key path derives from it. The base gets no global
// file name: the machine-wide file is held in m_machine instead and consulted by the read
// overrides.
AppConfig::AppConfig(const wxString& appName, const wxString& vendorName, const wxString& localFile,
                     const wxString& globalFile, long style, const wxString& archiveFile)
    : wxFileConfig(appName, vendorName,
                   Quietly(localFile.empty() ? DefaultLocalFile(appName) : localFile), wxString(),
                   wxCONFIG_USE_LOCAL_FILE, wxConvUTF8),
      ttZipResource(archiveFile),
      m_localFile(localFile.empty() ? DefaultLocalFile(appName) : localFile),
      m_machineFile(globalFile.empty() ? DefaultMachineFile(appName) : globalFile),
      m_secrets(ttToUtf8(KeyFileBeside(m_localFile)))
{
    // Masks the group and other permission bits, so the file that Flush creates is its owner's
    // alone.
    SetUmask(0077);
    // Values are taken as they stand: a password or folder holding "$" stays intact.
    SetExpandEnvVars(false);
    if (style & wxCONFIG_USE_GLOBAL_FILE) {
        wxLogNull quiet;
        if (wxFileName::FileExists(m_machineFile)) {
            wxFileInputStream in(m_machineFile);
            if (in.IsOk()) {
                // The whole stream is parsed here, so it may close at the end of the block. Built
                // from a stream, this object has no file name to flush to.
                m_machine = std::make_unique<wxFileConfig>(in, wxConvUTF8);
                m_machine->SetExpandEnvVars(false);
            }
        }
    }

    // m_machine has to be in place by now, because the reads in Load fall back to it.
    Load();
    // Parts that sscanf cannot match stay 0: "2.5" gives 2, 5 and 0, and an absent value gives
    // three zeros.
    int major = 0, minor = 0, third = 0;
    const std::string version = ttToUtf8(ReadString("installer-version"));
    std::sscanf(version.c_str(), "%d.%d.%d", &major, &minor, &third);
    m_installerVersion = wxVersionInfo(appName, major, minor, 0, third);
}

AppConfig::~AppConfig()
{
    // Only Save and the explicit writers change the file; pending changes of
    // other writers are not flushed behind their back.
    DisableAutoSave();
}

namespace {

// Each personal option once: its key and its member, for Load and for Save
// (in this order in the file); the defaults are AppOptions' initialisers.
struct OptionKey
{
    // Each row sets exactly one of the two member pointers. Load and Save test only flag and
    // otherwise use number, so a row with neither would dereference a null member pointer.
    const char* key;
    bool AppOptions::*flag;   // a bool option, or
    int AppOptions::*number;  // an integer option
};

// A new option needs a member in AppOptions and a row here; Load, Save and the GetOption lookups
// then cover it.
constexpr OptionKey kOptionKeys[] = {
    {"chat-over-game-board", &AppOptions::chatOverGameBoard, nullptr},
    {"chat-over-game-board-lines", nullptr, &AppOptions::chatOverGameBoardLines},
    {"make-dice-sounds", &AppOptions::makeDiceSounds, nullptr},
    {"gm-attack-dice-visibility", nullptr, &AppOptions::gmAttackDiceVisibility},
    {"gm-damage-dice-visibility", nullptr, &AppOptions::gmDamageDiceVisibility},
    {"rtp-port", nullptr, &AppOptions::rtpPort},
    {"my-token-display-hps", nullptr, &AppOptions::myTokenDisplayHps},
    {"token-hide-hps", &AppOptions::tokenHideHps, nullptr},
    {"token-hide-name", &AppOptions::tokenHideName, nullptr},
    {"token-hide-conditions", &AppOptions::tokenHideConditions, nullptr},
};

}  // namespace

bool AppConfig::Load()
{
    // A key that is absent from both files goes back to its initialiser, not to the value
    // m_options held before the call.
    const AppOptions defaults;
    for (const OptionKey& k : kOptionKeys) {
        if (k.flag)
            m_options.*k.flag = ReadBool(k.key, defaults.*k.flag);
        else
            m_options.*k.number = ReadLong(k.key, defaults.*k.number);
    }
    // Only an absent key takes the default; one stored as empty stays empty. A server set earlier
    // with SetStunServer is replaced.
    m_stunServer = ReadString("stun-server", kDefaultStunServer);
    return true;
}

// Options of the table come from memory, so a change made through Options() counts before it is
// saved, and fallback is ignored for them. The row's type must match too: asking for "rtp-port"
// here goes on to the stored settings.
bool AppConfig::GetOptionBool(const char* key, bool fallback) const
{
    for (const OptionKey& k : kOptionKeys)
        if (k.flag && std::strcmp(k.key, key) == 0)
            return m_options.*k.flag;
    return ReadBool(key, fallback);
}

int AppConfig::GetOptionInt(const char* key, int fallback) const
{
    for (const OptionKey& k : kOptionKeys)
        if (k.number && std::strcmp(k.key, key) == 0)
            return m_options.*k.number;
    return int(ReadLong(key, fallback));
}

// Writes every option, including defaults and values that came from the machine-wide file, so
// afterwards the per-user values hide the machine-wide ones.
bool AppConfig::Save()
{
    for (const OptionKey& k : kOptionKeys) {
        if (k.flag)
            Write(k.key, m_options.*k.flag);
        else
            Write(k.key, m_options.*k.number);
    }
    return FlushToDisk();
}

// The reason is cleared first, so that an old failure does not outlive a write that succeeds.
bool AppConfig::FlushToDisk()
{
    m_saveError.clear();
    return ttSaveWithFolder(
        m_localFile, [this] { return Flush(); }, m_saveError);
}

wxString AppConfig::ReadString(const wxString& key, const wxString& def) const
{
    wxString value;
    if (!Read(key, &value))
        return def;
    return value;
}

// Open gets the key's name besides the text, matching what WriteProtected hands to Seal, so both
// must use the same name.
wxString AppConfig::ReadProtected(const wxString& key) const
{
    const wxString stored = ReadString(key);
    if (stored.empty())
        return wxString();
    const std::optional<std::string> plain = m_secrets.Open(ttToUtf8(stored), ttToUtf8(key));
    return plain ? ttFromUtf8(*plain) : wxString();
}

// A value in the sealed form that cannot be opened still gives empty text, not its sealed
// characters.
wxString AppConfig::ReadProtectedOrClear(const wxString& key) const
{
    const wxString stored = ReadString(key);
    if (!stored.empty() && !AppSecretStore::IsSealedForm(ttToUtf8(stored)))
        return stored;
    return ReadProtected(key);
}

// An empty value skips sealing, so a secret can be cleared even when the key file is unusable.
// Sealing comes before Write, so a failure leaves the old stored value in place.
bool AppConfig::WriteProtected(const wxString& key, const wxString& value)
{
    if (value.empty())
        return Write(key, wxString()) && FlushToDisk();
    const std::optional<std::string> sealed = m_secrets.Seal(ttToUtf8(value), ttToUtf8(key));
    if (!sealed) {
        m_saveError = m_secrets.Failure();
        return false;
    }
    return Write(key, ttFromUtf8(*sealed)) && FlushToDisk();
}

void AppConfig::SetTurnServer(const wxString& server, const wxString& username,
                              const wxString& password)
{
    m_turn.server = server;
    m_turn.username = username;
    m_turn.password = password;
}

// Explicit ASCII ranges refuse accented letters as well as "/" and ".", so an id cannot lead into
// another group's path.
bool AppConfig::IsValidGameGroup(const wxString& name)
{
    if (name.length() != 20)
        return false;
    for (wxUniChar c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

wxString AppConfig::GameGroup(const TTID& game) const
{
    TTID id = game;
    // The replacement comes before the validity check, so the current game's id is checked like
    // any other.
    if (id == TTID_NONE)
        id = m_currentGame ? m_currentGame() : TTID();
    const wxString name = wxString::FromUTF8(id.str());
    return IsValidGameGroup(name) ? name : wxString();
}

wxString AppConfig::ReadGameValue(const TTID& game, const wxString& key) const
{
    const wxString group = GameGroup(game);
    if (group.empty())
        return wxString();
    return ReadString(group + "/" + key);
}

wxString AppConfig::GetCampaignDirectory(const TTID& game) const
{
    return ReadGameValue(game, "directory");
}

wxString AppConfig::GetCampaignAssetDirectory(const TTID& game) const
{
    return ReadGameValue(game, "directory");
}

wxString AppConfig::GetCampaignFile(const TTID& game) const
{
    const wxString directory = ReadGameValue(game, "directory");
    if (directory.empty())
        return wxString();
    return wxFileName(directory, ReadGameValue(game, "source")).GetFullPath();
}

bool AppConfig::WriteGameSettings(const TTID& game, const wxString& directory)
{
    const wxString group = GameGroup(game);
    if (group.empty())
        return false;
    // The first Write that fails ends the chain and skips the flush; entries set before it stay in
    // memory.
    const bool written = Write(group + "/directory", directory) &&
                         Write(group + "/assets", ttJoinPath(directory, "assets")) &&
                         Write(group + "/source", wxString(kCampaignFileName));
    return written && FlushToDisk();
}

// m_machine has a current path of its own, which SetPath on this object does not move, so relative
// keys are resolved against this object's path. Under "/G", "source" becomes "/G/source"; an empty
// path and "/" both give "/source".
wxString AppConfig::AbsoluteKey(const wxString& key) const
{
    if (key.StartsWith("/"))
        return key;
    const wxString& path = GetPath();
    return path.EndsWith("/") ? path + key : path + "/" + key;
}

// The toolkit's Read calls arrive here, which gives them all the fallback. A per-user entry wins
// even when it is empty.
bool AppConfig::DoReadString(const wxString& key, wxString* str) const
{
    if (wxFileConfig::DoReadString(key, str))
        return true;
    return m_machine && m_machine->Read(AbsoluteKey(key), str);
}

// Going through DoReadString gives numbers the same fallback, and booleans too, which the toolkit
// reads as numbers. " 17840 " is accepted after trimming; text that is no whole number gives
// false, so the caller's default applies, without a second try in the machine-wide file.
bool AppConfig::DoReadLong(const wxString& key, long* value) const
{
    wxString text;
    if (!DoReadString(key, &text))
        return false;
    return text.Trim().Trim(false).ToLong(value);
}

// Must look where DoReadString looks, since start-up asks this before it reads a key.
bool AppConfig::HasEntry(const wxString& name) const
{
    return wxFileConfig::HasEntry(name) || (m_machine && m_machine->HasEntry(AbsoluteKey(name)));
}

bool AppConfig::HasGroup(const wxString& name) const
{
    return wxFileConfig::HasGroup(name) || (m_machine && m_machine->HasGroup(AbsoluteKey(name)));
}
