// Start-up resolution of options, environment and directories.
#include "DurodIve/app/AppStartup.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <wx/cmdline.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "TtGameLib/ttPath.h"

namespace {

// Turns stored settings, environment values and command-line options into one StartupSettings.
// ResolveStartupDefaults fills the object first; ApplyStartupOptions then overwrites parts of that
// same object, so a given option wins over a stored value, and a false return leaves it partly
// changed. ReadStartupOptions walks the same table that StartupOptionTable hands to the parser, so
// a text option added there is collected without further code. ScrubSecretArguments stands apart
// and edits the raw argument memory.
wxString Join(const wxString& a, const wxString& b)
{
    return ttJoinPath(a, b);
}

// Only a missing key gives none; a key stored with an empty value is found and returned as an
// empty text.
std::optional<wxString> Find(const std::map<wxString, wxString>& map, const char* key)
{
    auto it = map.find(wxString::FromUTF8(key));
    if (it == map.end())
        return std::nullopt;
    return it->second;
}

// Each option of the table takes a text value except the two switches.
const wxCmdLineEntryDesc kOptionTable[] = {
    {wxCMD_LINE_OPTION, "c", "cache", "\tCache directory", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, "d", "dir", "\tResources (campaign) directory", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, "a", "asset", "\tAssets directory", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, "r", "run-from",
     "\tRun from this directory; sets rules, assets, and resources", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, "s", "server", "\tServer address", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, "p", "port", "\tport number", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, "l", "log", "\tlog level (1 none, 9 full)", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, "k", "logdir", "\tLog file directory", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, "1", "stun-server", "\tSTUN Server", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, "2", "turn-server", "\tTURN Server", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, "3", "turn-username", "\tTURN Server Username", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, "4", "turn-password", "\tTURN Server Password", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_SWITCH, "A", "no-audio", "\tDisable audio", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, "S", "no-splash", "\tDisable splash screen", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_OPTION, "t", "tune", "\tPlay a tune (for audio testing)", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
};

}  // namespace

StartupSettings ResolveStartupDefaults(const StartupInputs& in)
{
    StartupSettings s;
    AppDirectories& d = s.dirs;
    d.user = Join(in.homeDir, "tavrinel");
    d.install = in.workingDir;
    // No stored key names the cache, so it keeps this default until "cache" or "run-from" changes
    // it.
    d.cache = d.user;
    d.log = Join(d.user, "log");
    d.asset = Join(d.install, "assets");
    d.localAsset = Join(d.user, "assets");
    // Where the documents folder is the home folder itself, its "tavrinel"
    // subfolder is the user directory, which the first run creates; using it
    // would move the campaigns between the first run and the next.
    wxString documents = in.documentsDir;
    // Comparing as wxFileName directories rather than as text lets two spellings of one folder,
    // such as with and without a trailing slash, count as the same.
    const bool documentsIsHome =
        wxFileName::DirName(in.documentsDir).SameAs(wxFileName::DirName(in.homeDir));
    if (in.documentsAppDirExists && !documentsIsHome)
        documents = Join(documents, "tavrinel");
    // With the documents folder /h/Docs this gives /h/Docs/Tavrinel-KQX/Campaigns, or
    // /h/Docs/tavrinel/Tavrinel-KQX/Campaigns when the subfolder exists.
    d.campaign = Join(Join(documents, "Tavrinel-KQX"), "Campaigns");

    const struct
    {
        const char* key;
        wxString AppDirectories::*dir;
    } storedDirs[] = {
        {"user-directory", &AppDirectories::user},
        {"install-directory", &AppDirectories::install},
        {"log-directory", &AppDirectories::log},
        {"asset-directory", &AppDirectories::asset},
        {"local-asset-directory", &AppDirectories::localAsset},
        {"campaign-directory", &AppDirectories::campaign},
    };
    for (const auto& entry : storedDirs)
        if (auto value = Find(in.stored, entry.key))
            d.*entry.dir = *value;

    // There is no range check here: text without a number gives 0, the same as unset, and
    // StartupLogLevel turns that into the information level.
    if (in.envLog)
        s.logSetting = ParseLeadingInt(*in.envLog);

    if (auto stun = Find(in.stored, "stun-server"))
        s.stunServer = *stun;
    if (auto server = Find(in.stored, "turn-server")) {
        TurnServer turn;
        turn.server = *server;
        turn.username = Find(in.stored, "turn-username").value_or(wxString());
        // The environment password wins as soon as the variable is set, even when its value is
        // empty.
        turn.password = in.envTurnPassword ? *in.envTurnPassword
                                           : Find(in.stored, "turn-password").value_or(wxString());
        s.turn = turn;
    }
    return s;
}

bool ApplyStartupOptions(const StartupInputs& in, const StartupOptions& options, StartupSettings& s)
{
    auto option = [&](const char* name) { return Find(options.values, name); };

    // "port" is accepted and has no effect.
    if (in.envMq)
        s.lobbyAddress = in.envMq->utf8_string();
    if (auto server = option("server"))
        s.lobbyAddress = server->utf8_string();
    // Tests the text, not the presence of a source, so an empty TAVRINEL_MQ or "server" value also
    // ends at the built-in address.
    if (s.lobbyAddress.empty())
        s.lobbyAddress = kBuiltInLobbyAddress;

    if (auto v = option("cache"))
        s.dirs.cache = *v;
    if (auto v = option("dir"))
        s.dirs.campaign = *v;
    if (auto v = option("logdir"))
        s.dirs.log = *v;
    if (auto v = option("asset"))
        s.dirs.asset = *v;
    if (auto v = option("tune"))
        s.tune = *v;
    // Has to stay below the single directory options to override them: "--dir /c --run-from /r"
    // ends with the campaign directory /r/Campaigns.
    if (auto root = option("run-from")) {
        s.dirs.install = *root;
        s.dirs.user = *root;
        s.dirs.campaign = Join(*root, "Campaigns");
        s.dirs.cache = *root;
        s.dirs.log = Join(*root, "log");
        s.dirs.asset = Join(*root, "assets");
        s.dirs.localAsset = Join(*root, "assets");
    }
    if (auto v = option("log")) {
        s.logSetting = ParseLeadingInt(*v);
        // "7x" reads as 7 and passes; "full" reads as 0 and is refused. By then logSetting already
        // holds the refused number.
        if (s.logSetting < 1 || s.logSetting > 9)
            return false;
    }
    s.noAudio = options.noAudio;
    s.noSplash = options.noSplash;
    if (auto v = option("stun-server"))
        s.stunServer = *v;
    // Builds a fresh TurnServer instead of editing the stored one, so a stored user name or
    // password is not carried over to a server given here. The other two TURN options have no
    // effect without this one.
    if (auto server = option("turn-server")) {
        TurnServer turn;
        turn.server = *server;
        turn.username = option("turn-username").value_or(wxString());
        if (auto password = option("turn-password"))
            turn.password = *password;
        else if (in.envTurnPassword)
            turn.password = *in.envTurnPassword;
        s.turn = turn;
    }
    return true;
}

int StartupLogLevel(int logSetting)
{
    switch (logSetting) {
        case 1:
            return -1;
        case 2:
            return wxLOG_FatalError;
        case 3:
            return wxLOG_Error;
        case 4:
            return wxLOG_Warning;
        case 5:
            return wxLOG_Message;
        case 6:
            return wxLOG_Status;
        case 8:
            return wxLOG_Debug;
        case 9:
            return wxLOG_Trace;
        // Covers setting 7 as well as 0 and numbers out of range. The cases from 2 up follow level
        // = setting - 2, so 4 gives 2, a warning.
        default:
            return wxLOG_Info;
    }
}

// " 12ab" gives 12, "-3" gives -3 and "99999999999" gives INT_MAX. A number too long even for a
// long is first limited by strtol itself and then by the tests below.
int ParseLeadingInt(const wxString& text)
{
    const std::string bytes = text.utf8_string();
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(bytes.c_str(), &end, 10);
    if (end == bytes.c_str())
        return 0;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

const wxCmdLineEntryDesc* StartupOptionTable()
{
    return kOptionTable;
}

StartupOptions ReadStartupOptions(const wxCmdLineParser& parser)
{
    StartupOptions options;
    for (const wxCmdLineEntryDesc* e = kOptionTable; e->kind != wxCMD_LINE_NONE; ++e) {
        if (e->kind != wxCMD_LINE_OPTION)
            continue;
        wxString value;
        if (parser.Found(e->longName, &value))
            options.values[e->longName] = value;
    }
    options.noAudio = parser.Found("no-audio");
    options.noSplash = parser.Found("no-splash");
    return options;
}

std::vector<std::string> ScrubSecretArguments(int argc, char** argv)
{
    // Must come before the blanking, while the secret is still readable; code that needs the
    // password has to read these copies and not argv.
    std::vector<std::string> copies(argv, argv + argc);
    // Overwrites in place and keeps the length, so the terminating zero and the neighbouring
    // arguments stay untouched.
    auto blank = [](char* text) { std::memset(text, 'x', std::strlen(text)); };
    for (int i = 1; i < argc; ++i) {
        char* arg = argv[i];
        if (std::strcmp(arg, "--") == 0)
            break;
        if (std::strcmp(arg, "--turn-password") == 0 || std::strcmp(arg, "-4") == 0) {
            // The increment also steps over the value, so a password that looks like an option is
            // not taken for one.
            if (i + 1 < argc)
                blank(argv[++i]);
        } else if (std::strncmp(arg, "--turn-password=", 16) == 0) {
            blank(arg + 16);
        } else if (std::strncmp(arg, "-4", 2) == 0) {
            blank(arg + 2);
        }
    }
    return copies;
}
