// Start-up resolution: options, environment, stored settings and directories.
#include <cstring>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include <wx/cmdline.h>
#include <wx/log.h>

#include "DurodIve/app/AppStartup.h"

namespace {

// The home, working and documents folders differ, so a resolved path shows which of them it was
// built from. Environment values and stored settings stay at their defaults; each test sets just
// the ones it is about.
StartupInputs BaseInputs()
{
    StartupInputs in;
    in.homeDir = "/home/u";
    in.workingDir = "/opt/tt";
    in.documentsDir = "/home/u/Documents";
    return in;
}

// These are the results expected for BaseInputs with no options: install is the working directory,
// user and cache are the home folder plus "/tavrinel", and log and localAsset sit below that. The
// rules field is left unset, and no table case changes it, so every case also expects rules to
// keep its default value.
AppDirectories DefaultDirs()
{
    AppDirectories d;
    d.user = "/home/u/tavrinel";
    d.install = "/opt/tt";
    d.cache = "/home/u/tavrinel";
    d.log = "/home/u/tavrinel/log";
    d.asset = "/opt/tt/assets";
    d.localAsset = "/home/u/tavrinel/assets";
    d.campaign = "/home/u/Documents/Tavrinel-KQX/Campaigns";
    return d;
}

// EXPECT rather than ASSERT lets one run report every directory that differs, not just the first.
// A new field in AppDirectories needs a line here, or the table test will not notice it.
void ExpectDirs(const AppDirectories& expected, const AppDirectories& actual)
{
    EXPECT_EQ(expected.user, actual.user);
    EXPECT_EQ(expected.install, actual.install);
    EXPECT_EQ(expected.cache, actual.cache);
    EXPECT_EQ(expected.log, actual.log);
    EXPECT_EQ(expected.asset, actual.asset);
    EXPECT_EQ(expected.localAsset, actual.localAsset);
    EXPECT_EQ(expected.campaign, actual.campaign);
    EXPECT_EQ(expected.rules, actual.rules);
}

// One row of the resolution table. A null function means no change, either to BaseInputs or to
// DefaultDirs, so a row states only what differs from the plain start-up.
struct Case
{
    const char* name;
    std::function<void(StartupInputs&)> inputs;
    // The pairs are copied into options.values by name, so a repeated name would keep its last
    // value.
    std::vector<std::pair<const char*, const char*>> options;
    std::function<void(AppDirectories&)> dirs;  // changes from DefaultDirs
    std::string lobby;
    int logSetting;
};

// Runs the two stages in their required order: defaults from the inputs first, then the options
// written over them in the same object. The settings are returned even when the second stage
// fails, which lets a test look at what was applied before the failure.
StartupSettings Resolve(const StartupInputs& in, const StartupOptions& options, bool* ok = nullptr)
{
    StartupSettings s = ResolveStartupDefaults(in);
    const bool applied = ApplyStartupOptions(in, options, s);
    if (ok)
        *ok = applied;
    return s;
}

}  // namespace

TEST(AppStartupTest, ResolvesOptionsEnvironmentAndDirectories)
{
    const Case cases[] = {
        {"nothing set", nullptr, {}, nullptr, kBuiltInLobbyAddress, 0},
        {"run-from after cache",
         nullptr,
         {{"cache", "/y"}, {"run-from", "/x"}},
         [](AppDirectories& d) {
             // The "/y" given for cache is lost: run-from moves install, user and cache to one
             // root and derives the other directories from it.
             d.install = d.user = d.cache = "/x";
             d.campaign = "/x/Campaigns";
             d.log = "/x/log";
             d.asset = d.localAsset = "/x/assets";
         },
         kBuiltInLobbyAddress,
         0},
        {"run-from overrides dir, logdir and asset",
         nullptr,
         {{"dir", "/c"}, {"logdir", "/l"}, {"asset", "/a"}, {"run-from", "/x"}},
         [](AppDirectories& d) {
             // Same result as with run-from and cache, so "/c", "/l" and "/a" leave no trace.
             d.install = d.user = d.cache = "/x";
             d.campaign = "/x/Campaigns";
             d.log = "/x/log";
             d.asset = d.localAsset = "/x/assets";
         },
         kBuiltInLobbyAddress,
         0},
        {"directory options",
         nullptr,
         {{"cache", "/y"}, {"dir", "/c"}, {"logdir", "/l"}, {"asset", "/a"}},
         [](AppDirectories& d) {
             // User and install keep their defaults here. The dir option becomes the campaign
             // directory as given, without the "Campaigns" part that run-from appends.
             d.cache = "/y";
             d.campaign = "/c";
             d.log = "/l";
             // Only asset moves; localAsset stays below the user directory.
             d.asset = "/a";
         },
         kBuiltInLobbyAddress,
         0},
        {"TAVRINEL_MQ alone",
         [](StartupInputs& in) { in.envMq = "tcp://env:61616"; },
         {},
         nullptr,
         "tcp://env:61616",
         0},
        {"server beats TAVRINEL_MQ",
         [](StartupInputs& in) { in.envMq = "tcp://env:61616"; },
         {{"server", "tcp://opt:61616"}},
         nullptr,
         "tcp://opt:61616",
         0},
        {"stored user directory keeps the default log, cache and local assets",
         [](StartupInputs& in) { in.stored["user-directory"] = "/u"; },
         {},
         [](AppDirectories& d) { d.user = "/u"; },
         kBuiltInLobbyAddress,
         0},
        {"every stored directory",
         [](StartupInputs& in) {
             // The stored log directory "/sl" competes with the logdir option "/l", and the option
             // is expected to win. Cache has no stored entry in this row and keeps its default.
             in.stored["user-directory"] = "/su";
             in.stored["install-directory"] = "/si";
             in.stored["log-directory"] = "/sl";
             in.stored["asset-directory"] = "/sa";
             in.stored["local-asset-directory"] = "/sla";
             in.stored["campaign-directory"] = "/sc";
         },
         {{"logdir", "/l"}},
         [](AppDirectories& d) {
             d.user = "/su";
             d.install = "/si";
             d.log = "/l";
             d.asset = "/sa";
             d.localAsset = "/sla";
             d.campaign = "/sc";
         },
         kBuiltInLobbyAddress,
         0},
        {"TAVRINEL_LOG 12",
         [](StartupInputs& in) { in.envLog = "12"; },
         {},
         nullptr,
         kBuiltInLobbyAddress,
         12},
        {"TAVRINEL_LOG leading number",
         [](StartupInputs& in) { in.envLog = " 7abc"; },
         {},
         nullptr,
         kBuiltInLobbyAddress,
         7},
        {"TAVRINEL_LOG without a number",
         [](StartupInputs& in) { in.envLog = "high"; },
         {},
         nullptr,
         kBuiltInLobbyAddress,
         0},
        {"log beats TAVRINEL_LOG",
         [](StartupInputs& in) { in.envLog = "12"; },
         {{"log", "3"}},
         nullptr,
         kBuiltInLobbyAddress,
         3},
        {"port has no effect", nullptr, {{"port", "1234"}}, nullptr, kBuiltInLobbyAddress, 0},
        {"documents subfolder of the application",
         [](StartupInputs& in) { in.documentsAppDirExists = true; },
         {},
         [](AppDirectories& d) {
             // When the application's folder exists under documents, "tavrinel" is inserted
             // between the documents folder and "Tavrinel-KQX".
             d.campaign = "/home/u/Documents/tavrinel/Tavrinel-KQX/Campaigns";
         },
         kBuiltInLobbyAddress,
         0},
        {"documents folder is the home folder",
         [](StartupInputs& in) {
             // With documents equal to home, the application folder below it would be
             // /home/u/tavrinel, which is the user directory. The existing folder must then not
             // count, so the campaign path has no "tavrinel" part.
             in.documentsDir = "/home/u";
             in.documentsAppDirExists = true;  // the user directory itself
         },
         {},
         [](AppDirectories& d) { d.campaign = "/home/u/Tavrinel-KQX/Campaigns"; },
         kBuiltInLobbyAddress,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartupInputs in = BaseInputs();
        // A std::function built from nullptr tests false, and calling it would throw
        // std::bad_function_call.
        if (c.inputs)
            c.inputs(in);
        StartupOptions options;
        for (const auto& [name, value] : c.options)
            options.values[name] = value;
        // Starts as the opposite of the expected result, so the check passes only if Resolve
        // really wrote to it.
        bool ok = false;
        const StartupSettings s = Resolve(in, options, &ok);
        EXPECT_TRUE(ok);
        // Starting from the defaults means directories a row does not mention are checked for
        // staying unchanged.
        AppDirectories expected = DefaultDirs();
        if (c.dirs)
            c.dirs(expected);
        ExpectDirs(expected, s.dirs);
        EXPECT_EQ(c.lobby, s.lobbyAddress);
        EXPECT_EQ(c.logSetting, s.logSetting);
    }
}

// The option is stricter than the environment variable, for which the table above accepts 12. Text
// after the number is tolerated, as "9x" shows, while "100" is refused although it begins with a
// valid digit.
TEST(AppStartupTest, LogOptionOutsideOneToNineFails)
{
    for (const char* bad : {"0", "10", "abc", "-1", "", "100"}) {
        SCOPED_TRACE(bad);
        StartupOptions options;
        options.values["log"] = bad;
        // Acts as a probe: the switch is requested, so finding it still false shows that
        // processing stopped at the bad log value.
        options.noSplash = true;
        bool ok = true;
        const StartupSettings s = Resolve(BaseInputs(), options, &ok);
        EXPECT_FALSE(ok);
        EXPECT_FALSE(s.noSplash) << "steps after the log option stay undone";
    }
    for (const char* good : {"1", "5", "9", "9x"}) {
        SCOPED_TRACE(good);
        StartupOptions options;
        options.values["log"] = good;
        bool ok = false;
        Resolve(BaseInputs(), options, &ok);
        EXPECT_TRUE(ok);
    }
}

// From 1 to 9 the level is the setting minus two, since wxWidgets numbers its levels from
// wxLOG_FatalError at 0: setting 3 gives 1, wxLOG_Error. Setting 1 gives -1, below every named
// level. Values outside the range, such as the 12 an environment variable can supply, fall back to
// wxLOG_Info.
TEST(AppStartupTest, LogSettingSelectsToolkitLevel)
{
    const struct
    {
        int setting;
        int level;
    } cases[] = {
        {1, -1},
        {2, wxLOG_FatalError},
        {3, wxLOG_Error},
        {4, wxLOG_Warning},
        {5, wxLOG_Message},
        {6, wxLOG_Status},
        {7, wxLOG_Info},
        {0, wxLOG_Info},
        {12, wxLOG_Info},
        {-3, wxLOG_Info},
        {8, wxLOG_Debug},
        {9, wxLOG_Trace},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.level, StartupLogLevel(c.setting)) << "setting " << c.setting;
}

TEST(AppStartupTest, SwitchesStunAndTurn)
{
    StartupInputs in = BaseInputs();
    // Used in the first pass, where no option is given, and overridden by the option in the
    // second.
    in.stored["stun-server"] = "stored.stun:1";
    StartupOptions none;
    StartupSettings s = Resolve(in, none);
    EXPECT_FALSE(s.noAudio);
    EXPECT_FALSE(s.noSplash);
    // ASSERT ends the test here if the value is absent, because the next line dereferences it.
    ASSERT_TRUE(s.stunServer);
    EXPECT_EQ("stored.stun:1", *s.stunServer);
    // Without a server from an option or the store there is no turn entry at all, rather than one
    // with empty fields.
    EXPECT_FALSE(s.turn);

    StartupOptions options;
    options.noAudio = options.noSplash = true;
    options.values["stun-server"] = "given.stun:2";
    options.values["turn-server"] = "turn.example:3478";
    options.values["turn-username"] = "alice";
    s = Resolve(in, options);
    EXPECT_TRUE(s.noAudio);
    EXPECT_TRUE(s.noSplash);
    EXPECT_EQ("given.stun:2", *s.stunServer);
    ASSERT_TRUE(s.turn);
    EXPECT_EQ("turn.example:3478", s.turn->server);
    EXPECT_EQ("alice", s.turn->username);
    EXPECT_EQ("", s.turn->password);
}

// The steps build on each other's inputs, going from the weakest source to the strongest: store,
// then environment, then option.
TEST(AppStartupTest, TurnPasswordComesFromOptionEnvironmentOrStore)
{
    StartupInputs in = BaseInputs();
    in.stored["turn-server"] = "stored.turn";
    in.stored["turn-password"] = "from-store";
    EXPECT_EQ("from-store", Resolve(in, StartupOptions()).turn->password);

    in.envTurnPassword = "from-env";
    EXPECT_EQ("from-env", Resolve(in, StartupOptions()).turn->password);

    StartupOptions options;
    // Naming a server by option drops the stored credentials but not the environment password,
    // which applies to either server.
    options.values["turn-server"] = "given.turn";
    StartupSettings s = Resolve(in, options);
    EXPECT_EQ("given.turn", s.turn->server);
    EXPECT_EQ("", s.turn->username);
    EXPECT_EQ("from-env", s.turn->password);

    options.values["turn-password"] = "from-option";
    EXPECT_EQ("from-option", Resolve(in, options).turn->password);

    // With environment and option both gone, only the stored password remains. It belongs to
    // "stored.turn" while the server in use is "given.turn", so the result is empty.
    in.envTurnPassword.reset();
    options.values.erase("turn-password");
    EXPECT_EQ("", Resolve(in, options).turn->password)
        << "a stored password never goes to another server";
}

TEST(AppStartupTest, ParsesTheOptionTable)
{
    struct ParseCase
    {
        // The first element is the program name, which the parser skips.
        std::vector<const char*> argv;
        bool ok;
    };
    const ParseCase cases[] = {
        {{"tavrinel", "--run-from", "/x", "--cache", "/y", "-S"}, true},
        {{"tavrinel", "-r", "/x", "-c", "/y", "-A"}, true},
        {{"tavrinel", "--log=4", "--port", "9644", "-t", "tune.wav"}, true},
        {{"tavrinel", "--bogus"}, false},
        {{"tavrinel", "--cache"}, false},
        {{"tavrinel", "--help"}, false},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.argv[1]);
        wxCmdLineParser parser(static_cast<int>(c.argv.size()), const_cast<char**>(c.argv.data()));
        parser.SetDesc(StartupOptionTable());
        // Silences wxWidgets log messages until the end of this iteration, since some rows fail on
        // purpose.
        wxLogNull quiet;
        // Passing false suppresses the usage text. Parse returns 0 on success, -1 for help and a
        // positive value for a syntax error, so "--help" counts as not ok.
        const int result = parser.Parse(false);
        EXPECT_EQ(c.ok, result == 0);
        if (result != 0)
            continue;
        const StartupOptions options = ReadStartupOptions(parser);
        // The first argument picks the expectations. Any other row that parses must follow the
        // six-element layout of the first two, because the else branch reads argv[5].
        if (std::strcmp(c.argv[1], "--log=4") == 0) {
            EXPECT_EQ("4", options.values.at("log"));
            EXPECT_EQ("9644", options.values.at("port"));
            EXPECT_EQ("tune.wav", options.values.at("tune"));
            EXPECT_FALSE(options.noAudio);
        } else {
            EXPECT_EQ("/x", options.values.at("run-from"));
            EXPECT_EQ("/y", options.values.at("cache"));
            // Index 5 is the switch and [1] the letter after its dash: "-A" must set noAudio
            // alone, "-S" noSplash alone.
            EXPECT_EQ(c.argv[5][1] == 'A', options.noAudio);
            EXPECT_EQ(c.argv[5][1] != 'A', options.noSplash);
        }
    }
}

// Each password character becomes one "x", so lengths are kept: "s3cret" turns into six, "pw" into
// two. Separate, "=" joined and directly attached values are covered, as is an option with no
// value after it.
TEST(AppStartupTest, ScrubsTheTurnPasswordFromTheArguments)
{
    const struct
    {
        std::vector<std::string> in;
        std::vector<std::string> scrubbed;
    } cases[] = {
        {{"p", "--turn-password", "s3cret", "-S"}, {"p", "--turn-password", "xxxxxx", "-S"}},
        {{"p", "--turn-password=s3cret"}, {"p", "--turn-password=xxxxxx"}},
        {{"p", "-4", "pw"}, {"p", "-4", "xx"}},
        {{"p", "-4pw"}, {"p", "-4xx"}},
        {{"p", "--turn-password"}, {"p", "--turn-password"}},
        {{"p", "--turn-server", "s", "--tune", "t"}, {"p", "--turn-server", "s", "--tune", "t"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in[1]);
        // A writable copy, because the call overwrites the characters in place and c.in is still
        // needed for comparison.
        std::vector<std::string> storage = c.in;
        std::vector<char*> argv;
        // The pointers lead into the strings of storage, which must not be resized while argv is
        // in use.
        for (std::string& s : storage)
            argv.push_back(&s[0]);
        const std::vector<std::string> copies =
            ScrubSecretArguments(static_cast<int>(argv.size()), argv.data());
        // The returned copies hold the arguments as they were before the overwrite, password
        // included.
        EXPECT_EQ(c.in, copies);
        for (size_t i = 0; i < argv.size(); ++i)
            EXPECT_STREQ(c.scrubbed[i].c_str(), argv[i]);
    }
}

// Leading blanks are skipped and reading stops at the first character that is not a digit; no
// digits gives 0. The last value exceeds even a 64-bit integer and must clamp to INT_MAX instead
// of wrapping.
TEST(AppStartupTest, ParseLeadingInt)
{
    EXPECT_EQ(12, ParseLeadingInt("12"));
    EXPECT_EQ(7, ParseLeadingInt("  7abc"));
    EXPECT_EQ(-4, ParseLeadingInt("-4"));
    EXPECT_EQ(0, ParseLeadingInt("abc"));
    EXPECT_EQ(0, ParseLeadingInt(""));
    EXPECT_EQ(INT_MAX, ParseLeadingInt("99999999999999999999"));
}
