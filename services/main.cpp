// tavrinel-services: the stand-in for the lobby and game services behind the
// broker. It opens the lobby's database, connects, serves its queues and
// lists until SIGINT or SIGTERM, then stops its listeners, closes the
// connection and exits with 0.
//
//   tavrinel-services --broker tcp://127.0.0.1:61616 [--password-file FILE]
//                     [--prefix P] [--log-dir DIR] [--log-level N]
//                     [--database FILE] [--rules DIR] [--hash-iterations N]
//                     [--voice-subscribers FILE]
//                     [--offer-version M.N.B] [--offer-description T]
//                     [--offer-directory D] [--offer-silent] [--offer-code N]
//                     [--test-services]
//   tavrinel-services --print-outbox [--database FILE] [--log-dir DIR]
//
// The broker address defaults to TAVRINEL_MQ, else tcp://127.0.0.1:61616.
// The services log in as the service account "tavrinel-services" with the
// password in the first line of the file given by --password-file, else of
// the file named by TAVRINEL_SERVICES_PASSWORD_FILE, else with the text of
// TAVRINEL_SERVICES_PASSWORD; without any of them they connect anonymously
// (a local broker without authentication). A password file must be readable
// by its owner alone (chmod 600), and it is read again at every reconnection.
// There is no option for the password itself: a command line is visible to
// every user of the machine.
// Once every service listens it prints "tavrinel-services ready" on standard
// output. When the broker goes away the services reconnect and serve again.
// The log goes to "TT-SV-<time>.log" in the log directory (the working
// directory by default) at the toolkit level given (5, info, by default).
// The lobby keeps accounts, sessions, games and friendships in the SQLite
// database FILE ("tavrinel-lobby.db" in the log directory by default), offers
// the rule systems of the ruleset folders of DIR ("Rules" in the working
// directory by default) and hashes new passwords with N PBKDF2 iterations
// (600000 by default, at least 1000). The mail it sends (confirmation and
// reset codes) goes to the database's outbox; --print-outbox prints it, one
// line per mail (id, UTC time, player id, address, subject, text, separated
// by tabs), and exits without connecting.
// Exit codes: 0 after a clean shutdown, 1 when the database cannot be opened,
// the broker cannot be reached, refuses the credentials or refuses a service,
// 2 for bad options or a password file that cannot be used.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include <cms/cms.h>
#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/filename.h>
#include <wx/init.h>

#include "TtGameLib/NetMsg.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"
#include "services/MemberTestService.h"
#include "services/ServiceCredentials.h"
#include "services/ServiceHost.h"
#include "services/ServiceLog.h"
#include "services/TestServices.h"
#include "services/VersionService.h"
#include "services/lobby/LobbyService.h"
#include "services/lobby/LobbyStore.h"
#include "tt/Version.h"

namespace {

volatile std::sig_atomic_t g_signal = 0;

extern "C" void OnSignal(int signal)
{
    g_signal = signal;
}

const wxCmdLineEntryDesc kOptions[] = {
    {wxCMD_LINE_SWITCH, "h", "help", "show this help", wxCMD_LINE_VAL_NONE, wxCMD_LINE_OPTION_HELP},
    {wxCMD_LINE_OPTION, nullptr, "broker", "broker address (tcp://host:port)",
     wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "password-file",
     "file holding the password of the service account (mode 0600); else "
     "TAVRINEL_SERVICES_PASSWORD_FILE or TAVRINEL_SERVICES_PASSWORD, else anonymous",
     wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "prefix", "text put before every destination name",
     wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "log-dir", "directory of the log files", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "log-level", "toolkit log level, 0 to 8 (5)",
     wxCMD_LINE_VAL_NUMBER, 0},
    {wxCMD_LINE_OPTION, nullptr, "database",
     "the lobby's database file (tavrinel-lobby.db in the log directory)", wxCMD_LINE_VAL_STRING,
     0},
    {wxCMD_LINE_OPTION, nullptr, "rules", "the folder of the ruleset folders offered (Rules)",
     wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "hash-iterations",
     "PBKDF2 iterations of new password hashes (600000, at least 1000)", wxCMD_LINE_VAL_NUMBER, 0},
    {wxCMD_LINE_OPTION, nullptr, "voice-subscribers",
     "the voice registrar's SQLite file of per-player credentials (none: no voice credentials)",
     wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_SWITCH, nullptr, "print-outbox", "print the mail in the database's outbox and exit",
     wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_OPTION, nullptr, "offer-version",
     "version offered, MAJOR.MINOR.REVISION (" TT_VERSION_TEXT ")", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "offer-description", "description of the offered version",
     wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "offer-directory", "download directory of the offered version",
     wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_SWITCH, nullptr, "offer-silent", "take version requests but never answer them",
     wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_OPTION, nullptr, "offer-code", "answer version requests with this CODE (not 0)",
     wxCMD_LINE_VAL_NUMBER, 0},
    {wxCMD_LINE_SWITCH, nullptr, "test-services", "also serve the test services",
     wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
};

struct Options
{
    std::string broker = "tcp://127.0.0.1:61616";
    ServiceCredentials credentials;
    std::string prefix;
    std::string logDir;
    long logLevel = wxLOG_Info;
    LobbyOptions lobby;
    bool printOutbox = false;
    VersionOffer offer;
    bool testServices = false;
};

// The maximum of --hash-iterations: more would make a log-on take minutes.
constexpr long kMaxHashIterations = 100000000;

// 0 to go on, else the exit code.
int ParseOptions(int argc, char** argv, Options& options)
{
    if (const char* env = std::getenv("TAVRINEL_MQ"); env && *env)
        options.broker = env;
    wxCmdLineParser parser(kOptions, argc, argv);
    switch (parser.Parse(true)) {
        case 0:
            break;
        case -1:
            return -1;  // help shown
        default:
            return 2;
    }
    wxString value;
    if (parser.Found("broker", &value))
        options.broker = ttToUtf8(value);
    std::string passwordFile;
    if (parser.Found("password-file", &value))
        passwordFile = ttToUtf8(value);
    options.credentials = ServiceCredentials::FromFileOrEnvironment(passwordFile);
    std::string password, error;
    if (!options.credentials.Password(password, error)) {
        std::fprintf(stderr, "tavrinel-services: %s\n", error.c_str());
        return 2;
    }
    if (parser.Found("prefix", &value))
        options.prefix = ttToUtf8(value);
    if (parser.Found("log-dir", &value))
        options.logDir = ttToUtf8(value);
    long level = 0;
    if (parser.Found("log-level", &level)) {
        if (level < 0 || level > 8) {
            std::fprintf(stderr, "tavrinel-services: --log-level must be 0 to 8\n");
            return 2;
        }
        options.logLevel = level;
    }
    if (parser.Found("database", &value))
        options.lobby.databasePath = ttToUtf8(value);
    else
        options.lobby.databasePath =
            (options.logDir.empty() ? std::string() : options.logDir + "/") + "tavrinel-lobby.db";
    options.lobby.rulesFolder = parser.Found("rules", &value) ? ttToUtf8(value) : "Rules";
    if (parser.Found("voice-subscribers", &value))
        options.lobby.voiceSubscribersPath = ttToUtf8(value);
    long iterations = 0;
    if (parser.Found("hash-iterations", &iterations)) {
        if (iterations < kMinimumHashIterations || iterations > kMaxHashIterations) {
            std::fprintf(stderr, "tavrinel-services: --hash-iterations must be %d to %ld\n",
                         static_cast<int>(kMinimumHashIterations), kMaxHashIterations);
            return 2;
        }
        options.lobby.hashIterations = static_cast<int32_t>(iterations);
    }
    options.printOutbox = parser.Found("print-outbox");
    if (parser.Found("offer-version", &value) && !options.offer.Parse(ttToUtf8(value))) {
        std::fprintf(stderr, "tavrinel-services: --offer-version must be MAJOR.MINOR.REVISION\n");
        return 2;
    }
    if (parser.Found("offer-description", &value))
        options.offer.description = ttToUtf8(value);
    if (parser.Found("offer-directory", &value))
        options.offer.destinationDir = ttToUtf8(value);
    options.offer.silent = parser.Found("offer-silent");
    long code = 0;
    if (parser.Found("offer-code", &code)) {
        if (code == 0 || code < INT32_MIN || code > INT32_MAX) {
            std::fprintf(stderr,
                         "tavrinel-services: --offer-code must be a non-zero 32-bit number\n");
            return 2;
        }
        options.offer.code = static_cast<int32_t>(code);
    }
    options.testServices = parser.Found("test-services");
    return 0;
}

// A field of an outbox line: tabs, line ends and backslashes escaped.
std::string OutboxField(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\\')
            out += "\\\\";
        else
            out.push_back(c);
    }
    return out;
}

int PrintOutbox(const Options& options)
{
    const std::string& path = options.lobby.databasePath;
    if (!wxFileName::FileExists(ttFromUtf8(path)))
        return 0;  // no database, no mail
    try {
        LobbyStore store(path);
        for (const OutboxMail& mail : store.Outbox()) {
            const NetMsgDt created(mail.created, 0);
            std::printf("%lld\t%s\t%s\t%s\t%s\t%s\n", static_cast<long long>(mail.id),
                        created.Format("%Y-%m-%d %H:%M:%S").c_str(),
                        OutboxField(mail.playerId).c_str(), OutboxField(mail.address).c_str(),
                        OutboxField(mail.subject).c_str(), OutboxField(mail.body).c_str());
        }
    } catch (const std::exception& ex) {
        std::fprintf(stderr, "tavrinel-services: %s\n", ex.what());
        return 1;
    }
    std::fflush(stdout);
    return 0;
}

int Run(const Options& options)
{
    ttLogger logger(0, "SV");
    if (!options.logDir.empty())
        logger.SetLogDirectory(options.logDir);
    wxLog* previous = wxLog::SetActiveTarget(&logger);
    wxLog::SetLogLevel(static_cast<wxLogLevel>(options.logLevel));

    TT_LOG(wxLOG_Info, SV_LOG_STARTING, "Starting tavrinel-services for %s",
           ttFromUtf8(options.broker));
    int result = 0;
    {
        ServiceHost host(options.broker, options.prefix, options.credentials);
        std::unique_ptr<LobbyService> lobby;
        try {
            lobby = std::make_unique<LobbyService>(host, options.lobby);
        } catch (const std::exception& ex) {
            TT_LOG(wxLOG_Error, SV_LOG_LOBBY_FAILED, "%s", ttFromUtf8(ex.what()));
            std::fprintf(stderr, "tavrinel-services: %s\n", ex.what());
            result = 1;
        }
        const ServiceHost::Outcome outcome =
            result == 0 ? host.Connect() : ServiceHost::Outcome::Unreachable;
        if (result != 0) {
            // Nothing to serve without the lobby's database.
        } else if (outcome == ServiceHost::Outcome::Refused) {
            std::fprintf(stderr, "tavrinel-services: the broker at %s refused the connection: %s\n",
                         options.broker.c_str(), host.GetLastError().c_str());
            result = 1;
        } else if (outcome != ServiceHost::Outcome::Connected) {
            std::fprintf(stderr, "tavrinel-services: cannot connect to %s: %s\n",
                         options.broker.c_str(), host.GetLastError().c_str());
            result = 1;
        } else {
            try {
                AddVersionService(host, options.offer);
                lobby->Start();
                if (options.testServices) {
                    AddTestServices(host);
                    AddMemberTestService(host);
                }
            } catch (const cms::CMSException& ex) {
                TT_LOG(wxLOG_Error, SV_LOG_SERVICE_FAILED, "Cannot serve: %s",
                       ttFromUtf8(ex.getMessage()));
                std::fprintf(stderr, "tavrinel-services: cannot serve: %s%s\n",
                             ex.getMessage().c_str(),
                             options.credentials.IsAnonymous()
                                 ? " (connected anonymously: give the service account's "
                                   "password, see --help)"
                                 : "");
                result = 1;
            }
        }
        if (result == 0) {
            TT_LOG(wxLOG_Info, SV_LOG_READY, "Ready");
            wxLog::FlushActive();
            std::printf("tavrinel-services ready\n");
            std::fflush(stdout);
            while (g_signal == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                host.KeepConnected();
                wxLog::FlushActive();  // lines of the delivery threads
            }
            TT_LOG(wxLOG_Info, SV_LOG_SIGNAL, "Signal %d received, shutting down",
                   static_cast<int>(g_signal));
        }
        host.Stop();
    }
    if (result == 0)
        TT_LOG(wxLOG_Info, SV_LOG_STOPPED, "Stopped");
    wxLog::FlushActive();
    wxLog::SetActiveTarget(previous);
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    wxAppConsole::SetInstance(new wxAppConsole);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "tavrinel-services: cannot initialise\n");
        return 1;
    }
    Options options;
    int result = ParseOptions(argc, argv, options);
    if (result == 0)
        result = options.printOutbox ? PrintOutbox(options) : Run(options);
    else if (result < 0)
        result = 0;
    wxEntryCleanup();
    return result;
}
