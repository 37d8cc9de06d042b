// Test helpers of the voice engine (see the header).
#include "voice/tests/support/VoiceTestSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace voice::test {
namespace {

// Generator and mutex are function statics shared by all callers; the lock keeps two threads from
// advancing the generator at once. The result is at most 16 hex digits, with no leading zeros.
std::string RandomToken()
{
    static std::mt19937_64 gen{std::random_device{}()};
    static std::mutex m;
    std::lock_guard<std::mutex> lock(m);
    std::ostringstream s;
    s << std::hex << gen();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

// A file that cannot be opened gives an empty string rather than an exception, so log() can be
// called before kamailio has written anything.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Captures standard output alone, so callers whose tool reports on standard error append 2>&1. The
// exit status is dropped, and a failed popen looks like a command that printed nothing.
std::string RunCommand(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) {
        return out;
    }
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) {
        out.append(buf, n);
    }
    pclose(p);
    return out;
}

// The value after "label:" on sox's stat output, or nothing.
std::optional<double> SoxStat(const std::string& path, const std::string& label)
{
    // sox writes its statistics to standard error, hence the redirection.
    std::string out = RunCommand("sox '" + path + "' -n stat 2>&1");
    size_t at = out.find(label);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    size_t colon = out.find(':', at);
    if (colon == std::string::npos) {
        return std::nullopt;
    }
    // strtod skips the padding after the colon and stops at the line's end: "RMS     amplitude:
    // 0.353553" gives 0.353553.
    return std::strtod(out.c_str() + colon + 1, nullptr);
}

// The registrar's configuration, that of the run command's registrar too.
std::string KamailioConfig()
{
    return ReadFile(TT_KAMAILIO_CONFIG);
}

}  // namespace

TempDir::TempDir()
{
    // mkdtemp overwrites the six X characters in place, so it needs a writable string that ends in
    // them.
    std::string tmpl = (std::filesystem::temp_directory_path() / "tt-voice-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
        throw std::runtime_error("cannot make a scratch directory");
    }
    path_ = tmpl;
}

TempDir::~TempDir()
{
    // With an error code remove_all reports failure there instead of throwing, which a destructor
    // must not do.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

// Binding port 0 lets the kernel pick a free port, which getsockname then reveals. The socket is
// closed before returning, so the port is not reserved and another process may take it first.
// Returns 0 if the bind fails.
int FreeUdpPort()
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        socklen_t len = sizeof addr;
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
    }
    close(fd);
    return port;
}

TestRegistrar::TestRegistrar(std::vector<TestUser> users) : users_(std::move(users))
{
    std::filesystem::create_directories(dir_.file("db"));
    std::filesystem::create_directories(dir_.file("run"));
    WriteFile(dir_.file("kamailio.cfg"), KamailioConfig());
    // A db_text table is a file whose first line declares the columns, followed by colon-separated
    // rows. This one records version 7 for the subscriber table.
    WriteFile(dir_.file("db/version"),
              "id(int,auto) table_name(string) table_version(int) \n0:subscriber:7\n");
    std::string table =
        "id(int,auto) username(string) domain(string,null) password(string) ha1(string,null) "
        "ha1b(string,null) \n";
    int row = 1;
    for (const TestUser& u : users_) {
        // The row must fill the six columns declared above. User alice with password secret
        // becomes "1:alice::secret::", leaving domain, ha1 and ha1b empty. A plain colon in the id
        // or password would shift the columns.
        table += std::to_string(row++) + ":" + u.id + "::" + u.password + "::\n";
    }
    WriteFile(dir_.file("db/subscriber"), table);
    launch();
}

// Needs no db directory: a non-empty sqliteFile_ makes start() pass the sqlite URL instead of the
// text one.
TestRegistrar::TestRegistrar(const SubscriberFile& subscribers) : sqliteFile_(subscribers.path)
{
    std::filesystem::create_directories(dir_.file("run"));
    WriteFile(dir_.file("kamailio.cfg"), KamailioConfig());
    launch();
}

void TestRegistrar::launch()
{
    // start() picks a new port on every attempt, so losing a port to another process costs one
    // try. stop() clears a kamailio that runs but does not answer. The log is truncated at each
    // launch, so the exception shows the last attempt.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (start()) {
            return;
        }
        stop();
    }
    throw std::runtime_error("kamailio did not start:\n" + log());
}

TestRegistrar::~TestRegistrar()
{
    stop();
}

std::string TestRegistrar::log() const
{
    return ReadFile(dir_.file("kamailio.log"));
}

bool TestRegistrar::start()
{
    port_ = FreeUdpPort();
    std::string listen = "udp:127.0.0.1:" + std::to_string(port_);
    std::string cfg = dir_.file("kamailio.cfg");
    std::string run = dir_.file("run");
    std::string pidFile = dir_.file("run/kamailio.pid");
    std::string logFile = dir_.file("kamailio.log");
    const bool sqlite = !sqliteFile_.empty();
    std::string dbUrl = sqlite ? "sqlite://" + sqliteFile_ : "text://" + dir_.file("db");
    // Taken before the fork so that the child can tell whether its parent has already gone.
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        return false;
    }
    if (pid == 0) {
        // A group of its own: the workers it forks are stopped with it.
        setpgid(0, 0);
        // Linux sends this signal when the thread that forked ends, so the registrar should be
        // created on a thread that outlives it. The setting survives execvp but is not inherited
        // by the workers kamailio forks.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The death signal covers later deaths only. A parent that died between fork and prctl
        // shows up as a changed parent pid, and the child then leaves by itself.
        if (getppid() != parent) {
            _exit(127);
        }
        // Truncates the previous attempt's log. If the file cannot be opened, the child keeps the
        // test's own output streams.
        int fd = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
            close(fd);
        }
        // Set after the fork, so the test process's environment stays as it was while execvp hands
        // the variable to kamailio.
        setenv("KAM_DBURL", dbUrl.c_str(), 1);
        // -DD keeps the main process from daemonizing, so the forked pid remains the one to wait
        // for and signal; -E sends the log to standard error, and so to the file. Without sqlite
        // the nullptr in the place of "-A" ends the list early, and WITH_SQLITE is not passed.
        const char* argv[] = {"kamailio",
                              "-DD",
                              "-E",
                              "-f",
                              cfg.c_str(),
                              "-l",
                              listen.c_str(),
                              "-Y",
                              run.c_str(),
                              "-P",
                              pidFile.c_str(),
                              "-m",
                              "32",
                              "-M",
                              "4",
                              "-n",
                              "2",
                              sqlite ? "-A" : nullptr,
                              "WITH_SQLITE",
                              nullptr};
        execvp("kamailio", const_cast<char* const*>(argv));
        // Reached only if execvp fails. _exit skips the exit handlers and stream buffers copied
        // from the test process; the parent notices the exit in its waitpid poll.
        _exit(127);
    }
    // Parent and child both set the group, so it exists whichever runs first. Once the child has
    // called execvp this call fails, but by then the child has done it.
    setpgid(pid, pid);
    pid_ = pid;
    // Ready once it answers a request: an OPTIONS without credentials gets its challenge.
    RawSip probe;
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        int status = 0;
        // An early exit, such as a missing binary, ends the wait at once. This waitpid has reaped
        // the process, so pid_ is cleared to keep stop() from signalling a pid that may be reused.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        // Each round has a new branch, tags and Call-ID, so it is a new request and not a
        // retransmission. The Via carries the probe's port, which is where the reply goes.
        std::string options =
            "OPTIONS sip:127.0.0.1:" + std::to_string(port_) +
            " SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:" + std::to_string(probe.port()) +
            ";branch=z9hG4bK" + RandomToken() +
            "\r\nMax-Forwards: 70\r\nFrom: <sip:probe@127.0.0.1>;tag=" + RandomToken() +
            "\r\nTo: <sip:probe@127.0.0.1>\r\nCall-ID: " + RandomToken() +
            "\r\nCSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n";
        probe.send(options, port_);
        // Any datagram counts as an answer, including a late one to an earlier round. The 200 ms
        // wait also paces the loop.
        if (probe.receive(Clock::now() + std::chrono::milliseconds(200))) {
            return true;
        }
    }
    // The process is still running here and pid_ still set; launch() relies on that when it calls
    // stop().
    return false;
}

// Does nothing when no process is held, so it can follow a failed start() and run again from the
// destructor.
void TestRegistrar::stop()
{
    if (pid_ <= 0) {
        return;
    }
    // The main process ends its workers when it ends; those of a main process that had to be
    // killed, or that outlived it, are killed with the group.
    kill(pid_, SIGTERM);
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
    int status = 0;
    // With WNOHANG, 0 means still running. After five seconds SIGKILL is used, and the blocking
    // waitpid then reaps the process so that no zombie is left.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A negative pid addresses the process group, which can outlast its leader. With no member
    // left, the call just fails.
    kill(-pid_, SIGKILL);
    pid_ = -1;
}

// The port stays 0 in the zeroed address, so the kernel chooses one. getsockname reads it back for
// port(), which callers write into Via and Contact headers.
RawSip::RawSip(const std::string& localAddress) : address_(localAddress)
{
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    inet_pton(AF_INET, localAddress.c_str(), &addr.sin_addr);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        throw std::runtime_error("cannot bind a UDP socket on " + localAddress);
    }
    socklen_t len = sizeof addr;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
}

RawSip::~RawSip()
{
    close(fd_);
}

// toHost must be a numeric IPv4 address, since no name lookup is done. Sending from the bound
// socket lets replies reach receive() on the same port.
void RawSip::send(const std::string& message, int toPort, const std::string& toHost)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(toPort));
    inet_pton(AF_INET, toHost.c_str(), &to.sin_addr);
    sendto(fd_, message.data(), message.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

std::optional<std::string> RawSip::receive(Clock::time_point deadline)
{
    for (;;) {
        // Recomputed on every pass so that a wake-up without data does not extend the deadline.
        // The cast truncates, so less than 1 ms left counts as expired.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return std::nullopt;
        }
        pollfd p{fd_, POLLIN, 0};
        int n = poll(&p, 1, static_cast<int>(left.count()));
        if (n > 0) {
            // Larger than the biggest UDP payload over IPv4, 65507 bytes, so a datagram is not cut
            // short.
            char buf[65536];
            ssize_t got = recv(fd_, buf, sizeof buf, 0);
            if (got > 0) {
                return std::string(buf, static_cast<size_t>(got));
            }
        }
    }
}

// Skips requests and provisional responses until a final one arrives: "SIP/2.0 180 Ringing" yields
// 180 and is passed over, while a 401 is returned. 0 means the deadline passed, and *response is
// then untouched. Responses are not matched to a request, so leftovers on the same socket count
// too.
int RawSip::finalStatus(Clock::time_point deadline, std::string* response)
{
    while (std::optional<std::string> msg = receive(deadline)) {
        if (msg->compare(0, 8, "SIP/2.0 ") != 0) {
            continue;  // a request, not a response
        }
        int code = std::atoi(msg->c_str() + 8);
        if (code >= 200) {
            if (response) {
                *response = *msg;
            }
            return code;
        }
    }
    return 0;
}

// Both extraHeaders and a non-empty via are inserted verbatim, so they must bring their own CRLF
// line ends. An empty via gets one naming this socket, with a new branch.
std::string MakeInvite(const RawSip& from, const std::string& requestUri,
                       const std::string& fromUri, const std::string& toUri,
                       const std::string& extraHeaders, const std::string& via)
{
    std::string self = from.address() + ":" + std::to_string(from.port());
    // Built first because Content-Length needs its exact size. The offered audio port is a free
    // one that nothing here listens on.
    std::string sdp = "v=0\r\no=- 1 1 IN IP4 " + from.address() + "\r\ns=-\r\nc=IN IP4 " +
                      from.address() + "\r\nt=0 0\r\nm=audio " + std::to_string(FreeUdpPort()) +
                      " RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n";
    std::string msg = "INVITE " + requestUri + " SIP/2.0\r\n";
    msg += via.empty()
               ? "Via: SIP/2.0/UDP " + self + ";branch=z9hG4bK" + RandomToken() + ";rport\r\n"
               : via;
    msg += "Max-Forwards: 70\r\n";
    msg += "From: <" + fromUri + ">;tag=" + RandomToken() + "\r\n";
    msg += "To: <" + toUri + ">\r\n";
    msg += "Call-ID: " + RandomToken() + "@" + from.address() + "\r\n";
    msg += "CSeq: 1 INVITE\r\n";
    msg += "Contact: <sip:forger@" + self + ">\r\n";
    msg += extraHeaders;
    msg += "Content-Type: application/sdp\r\n";
    msg += "Content-Length: " + std::to_string(sdp.size()) + "\r\n\r\n";
    msg += sdp;
    return msg;
}

namespace {

// Returns the first matching line. The comparison is case-sensitive and includes the colon, so
// "To" does not match a longer name. A missing header gives an empty string, which leaves it out
// of the ACK.
std::string HeaderLine(const std::string& message, const std::string& name)
{
    std::istringstream in(message);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, name.size() + 1, name + ":") == 0) {
            // getline removes the "\n" but leaves the "\r", so just the missing part of the CRLF
            // is put back.
            return line + (line.empty() || line.back() != '\r' ? "\r\n" : "\n");
        }
    }
    return {};
}

}  // namespace

// Follows the SIP rules for acknowledging a non-2xx final response: the INVITE's topmost Via is
// reused, branch included, so the ACK matches its transaction. To comes from the response because
// that one carries the callee's tag. The fixed CSeq 1 fits the number MakeInvite uses.
std::string MakeAck(const std::string& invite, const std::string& response)
{
    std::string requestUri = invite.substr(7, invite.find(' ', 7) - 7);
    std::string msg = "ACK " + requestUri + " SIP/2.0\r\n";
    msg += HeaderLine(invite, "Via");
    msg += "Max-Forwards: 70\r\n";
    msg += HeaderLine(invite, "From");
    msg += HeaderLine(response, "To");
    msg += HeaderLine(invite, "Call-ID");
    msg += "CSeq: 1 ACK\r\nContent-Length: 0\r\n\r\n";
    return msg;
}

// Writes a mono 16-bit sine at half of full scale, whose RMS amplitude is about 0.5 / 1.414 =
// 0.354. Success is judged by the file existing, since RunCommand drops the exit status.
void MakeTone(const std::string& path, int hz, double seconds, int rate)
{
    std::string command = "sox -n -r " + std::to_string(rate) + " -c 1 -b 16 '" + path +
                          "' synth " + std::to_string(seconds) + " sine " + std::to_string(hz) +
                          " vol 0.5 2>&1";
    std::string out = RunCommand(command);
    if (!std::filesystem::exists(path)) {
        throw std::runtime_error("sox could not make " + path + ": " + out);
    }
}

double RmsAmplitude(const std::string& path)
{
    // The label must repeat sox's own spacing. A real RMS value is not negative, so -1 tells a
    // failed measurement from silence, which gives 0.
    return SoxStat(path, "RMS     amplitude").value_or(-1.0);
}

// A missing file counts as 0 bytes instead of throwing, so a recording can be polled before it
// exists.
long long FileBytes(const std::string& path)
{
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : static_cast<long long>(size);
}

bool WaitUntil(const std::function<bool()>& done, Clock::duration timeout)
{
    Clock::time_point deadline = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() > deadline) {
            // One last check, because the condition may have come true during the final sleep.
            return done();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TestPhone::TestPhone(const Options& options) : options_(options)
{
    // No sound server: the engine must not reach for one (and write into HOME).
    setenv("PULSE_SERVER", "unix:/nonexistent", 1);
    EngineConfig config;
    config.bindAddress = "127.0.0.1";
    config.playFile = options.playFile;
    config.recordFile = options.recordFile;
    // TT_VOICE_TEST_LOG=1..5 shows the SIP stack's log on stderr.
    const char* logLevel = std::getenv("TT_VOICE_TEST_LOG");
    // Text that is not a number gives 0, which also leaves the sink empty.
    config.logLevel = logLevel ? std::atoi(logLevel) : 0;
    Callbacks cbs;
    cbs.onRegistrationState = [this](int accountId) { record("registration", accountId); };
    cbs.onIncomingCall = [this](int accountId, int callId) {
        std::optional<CallInfo> info = raw_->callInfo(callId);
        {
            // Stored before record() wakes any waiter, so a test returning from waitForIncoming()
            // can already read incomingInfo(). The lock must end before record(), which takes the
            // same mutex.
            std::lock_guard<std::mutex> lock(mutex_);
            if (info) {
                incoming_[callId] = *info;
            }
        }
        record("incoming", callId);
        // Without this option the call is left for the test to answer or decline.
        if (!options_.answerAuthenticated) {
            return;
        }
        // A call whose info could not be read is declined like an unauthenticated one.
        if (info && info->callerAuthenticated) {
            raw_->answer(callId, 200);
        } else {
            raw_->decline(callId, 403);
        }
    };
    cbs.onCallState = [this](int callId) {
        std::optional<CallInfo> info = raw_->callInfo(callId);
        if (info && info->state == CallState::Ended) {
            // Saved before the "state" event is recorded, so whoever sees the end in events() also
            // finds its status.
            std::lock_guard<std::mutex> lock(mutex_);
            endStatus_[callId] = info->lastStatusCode;
        }
        record("state", callId, info ? static_cast<int>(info->state) : -1);
    };
    cbs.onCallMediaState = [this](int callId) {
        std::optional<CallInfo> info = raw_->callInfo(callId);
        if (options_.connectMedia && info && info->media == MediaStatus::Active) {
            // A connection runs one way, so two are made between the call's slot and slot 0.
            raw_->connect(info->confSlot, 0);
            raw_->connect(0, info->confSlot);
        }
        record("media", callId, info ? static_cast<int>(info->media) : -1);
    };
    LogSink sink;
    if (config.logLevel > 0) {
        sink = [](VoiceLogLevel level, std::string_view line) {
            // A string_view need not end in a null character, so the length is passed along.
            std::fprintf(stderr, "[voice %d] %.*s\n", static_cast<int>(level),
                         static_cast<int>(line.size()), line.data());
        };
    }
    engine_ = std::make_unique<Engine>(config, std::move(cbs), std::move(sink));
    // The callbacks use raw_ because engine_.reset() empties the smart pointer before deleting the
    // engine; raw_ still holds the address during that time.
    raw_ = engine_.get();
}

TestPhone::~TestPhone()
{
    // Done in the destructor body, while the mutex, maps and event list that the callbacks use
    // still exist.
    engine_.reset();
}

// Ok means the transport and account were accepted; the registrar's answer is awaited with
// waitForRegistration(). The separate authUser lets a test authenticate under another name than
// the one it registers.
VoiceStatus TestPhone::registerAt(const TestRegistrar& registrar, const std::string& user,
                                  const std::string& authUser, const std::string& password)
{
    VoiceStatus status = engine_->addUdpTransport(0);
    if (status != VoiceStatus::Ok) {
        return status;
    }
    AccountConfig account;
    account.uri = registrar.addressOf(user);
    account.registrar = registrar.uri();
    account.authUser = authUser;
    account.password = password;
    account.expiresSeconds = 120;
    return engine_->setAccount(account);
}

bool TestPhone::waitForRegistration(RegistrationState state)
{
    return WaitUntil([&] {
        std::optional<AccountInfo> info = engine_->accountInfo(0);
        return info && info->state == state;
    });
}

// Stores the calling thread's id too, so tests can see where a callback ran. The lock is released
// before notifying, so a woken waiter need not block on it.
void TestPhone::record(const std::string& kind, int id, int detail)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back({kind, id, std::this_thread::get_id(), detail});
    }
    cv_.notify_all();
}

std::vector<TestPhone::Event> TestPhone::events() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
}

// Lists calls in order of arrival, including those that have ended since.
std::vector<int> TestPhone::incomingCalls() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<int> ids;
    for (const Event& e : events_) {
        if (e.kind == "incoming") {
            ids.push_back(e.id);
        }
    }
    return ids;
}

// Empty until the call has been reported as ended. The status is kept here, so it can be read
// after the engine has released the call.
std::optional<int> TestPhone::endStatus(int callId) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = endStatus_.find(callId);
    if (it == endStatus_.end()) {
        return std::nullopt;
    }
    return it->second;
}

// A snapshot from the call's arrival; later state changes are not reflected.
std::optional<CallInfo> TestPhone::incomingInfo(int callId) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = incoming_.find(callId);
    if (it == incoming_.end()) {
        return std::nullopt;
    }
    return it->second;
}

// Polls the current state, so one that passes between two polls can be missed; events() keeps the
// recorded history.
bool TestPhone::waitForState(int callId, CallState state)
{
    return WaitUntil([&] {
        std::optional<CallInfo> info = engine_->callInfo(callId);
        if (!info) {
            return state == CallState::Ended;  // released calls have ended
        }
        return info->state == state;
    });
}

bool TestPhone::waitForMedia(int callId, MediaStatus media)
{
    return WaitUntil([&] {
        std::optional<CallInfo> info = engine_->callInfo(callId);
        return info && info->media == media;
    });
}

// Counts from the phone's creation, not from this call: a test that has already seen one call
// passes 2 to wait for the next. The event list is read under the mutex record() uses, so no
// arrival slips by between check and wait.
bool TestPhone::waitForIncoming(size_t count)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, kDeadline, [&] {
        size_t n = 0;
        for (const Event& e : events_) {
            n += e.kind == "incoming";
        }
        return n >= count;
    });
}

}  // namespace voice::test
