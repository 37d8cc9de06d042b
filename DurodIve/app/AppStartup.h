// Start-up resolution: the command-line option table, the environment and the
// stored settings turned into the directories, lobby address, log setting and
// voice settings the program starts with. Plain functions over plain values;
// the application object gathers the inputs and applies the result. Any thread.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <wx/string.h>

class wxCmdLineParser;
struct wxCmdLineEntryDesc;

// The lobby broker used when neither "server" nor TAVRINEL_MQ names one.
inline constexpr char kBuiltInLobbyAddress[] = "tcp://127.0.0.1:61616";
// The STUN server used when the settings name none.
inline constexpr char kDefaultStunServer[] = "stun.l.google.com:19302";

// The working directories. rules stays empty until a game starts.
struct AppDirectories
{
    wxString user;
    wxString install;
    wxString cache;
    wxString asset;
    wxString localAsset;
    wxString campaign;
    wxString rules;
    wxString log;
};

struct TurnServer
{
    wxString server;
    wxString username;
    wxString password;  // a secret: never written to a file or a log
};

// What start-up reads besides the command line.
struct StartupInputs
{
    wxString homeDir;       // the user's home folder
    wxString workingDir;    // the current working directory
    wxString documentsDir;  // the user's documents folder
    // Whether documentsDir + sep + "tavrinel" is an existing folder.
    bool documentsAppDirExists = false;
    // Environment variables; absent when not set.
    std::optional<wxString> envLog;           // TAVRINEL_LOG
    std::optional<wxString> envMq;            // TAVRINEL_MQ
    std::optional<wxString> envTurnPassword;  // TAVRINEL_TURN_PASSWORD
    // The stored settings keys that exist, with their values: the directory
    // keys ("user-directory" ...), "stun-server", "turn-server",
    // "turn-username" and "turn-password" (already decrypted; absent when it
    // cannot be decrypted).
    std::map<wxString, wxString> stored;
};

// The options given on the command line: long name to value, and the two
// switches.
struct StartupOptions
{
    std::map<wxString, wxString> values;
    bool noAudio = false;
    bool noSplash = false;
};

struct StartupSettings
{
    AppDirectories dirs;
    std::string lobbyAddress;  // narrow text, as the broker client takes it
    int logSetting = 0;        // 0 unset; see StartupLogLevel
    wxString tune;
    bool noAudio = false;
    bool noSplash = false;
    std::optional<wxString> stunServer;  // set when stored or given
    std::optional<TurnServer> turn;      // set when stored or given
};

// The defaults of every directory, each replaced by its stored key when that
// exists; the log setting from TAVRINEL_LOG; the STUN and TURN settings kept
// in the store. (Defaults are built from defaults: a stored "user-directory"
// does not move the log, cache or local asset directory.)
StartupSettings ResolveStartupDefaults(const StartupInputs& in);

// Applies the given options and TAVRINEL_MQ in the program's order: port
// (ignored), TAVRINEL_MQ then "server" then the built-in address, "cache",
// "dir", "logdir", "asset", "tune", "run-from" (which overrides the four
// directory options), "log", the two switches, "stun-server", "turn-server".
// Returns false, leaving the steps after "log" undone, when "log" is given and
// its number is not 1 to 9.
// The TURN password is the "turn-password" option when given, else
// TAVRINEL_TURN_PASSWORD when set, else empty.
bool ApplyStartupOptions(const StartupInputs& in, const StartupOptions& options,
                         StartupSettings& settings);

// The toolkit log level of a log setting: 2 to 9 give 0 to 7, every other value
// 5 (information); 1 gives -1, which means that the log target is removed.
int StartupLogLevel(int logSetting);

// The decimal number the text begins with (after leading blanks, with an
// optional sign), 0 when it begins with none; clamped to the int range.
int ParseLeadingInt(const wxString& text);

// The option table of the command line (no help switch, nothing required).
const wxCmdLineEntryDesc* StartupOptionTable();
// The options and switches the parser found. REQUIRES: the parser was set up
// with StartupOptionTable and has parsed successfully.
StartupOptions ReadStartupOptions(const wxCmdLineParser& parser);

// Copies the program's arguments and blanks the value of "turn-password"
// (given as "--turn-password X", "--turn-password=X", "-4 X" or "-4X") in the
// original argument memory, so that the secret no longer shows in the process
// list. The copies keep the value.
std::vector<std::string> ScrubSecretArguments(int argc, char** argv);
