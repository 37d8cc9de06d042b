// Test helpers of the voice engine: a kamailio registrar with digest authentication started
// from a generated configuration, a raw SIP sender for hand-made requests, tone files and
// their measurement with sox, and a phone that records the engine's events.
#pragma once

#include "voice/VoiceEngine.h"

#include <sys/types.h>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace voice::test {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::seconds kDeadline{15};

// A scratch directory, removed with everything in it when the object goes.
class TempDir
{
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

struct TestUser
{
    std::string id;
    std::string password;
};

// kamailio on 127.0.0.1 at a free UDP port: a registrar that challenges every REGISTER and
// every call with digest authentication against its users, refuses a From address that is not
// the authenticated user's, and relays calls with a P-Asserted-Identity naming that user.
class TestRegistrar
{
  public:
    // The users' credentials in a table of the registrar's own.
    explicit TestRegistrar(std::vector<TestUser> users);
    // The credentials read from a SQLite file at each request (the "subscriber"
    // table that the services write), so that changes count at once.
    struct SubscriberFile
    {
        std::string path;  // absolute
    };
    explicit TestRegistrar(const SubscriberFile& subscribers);
    ~TestRegistrar();  // SIGTERM, then SIGKILL after 5 s
    TestRegistrar(const TestRegistrar&) = delete;
    TestRegistrar& operator=(const TestRegistrar&) = delete;

    int port() const { return port_; }
    std::string domain() const { return "127.0.0.1"; }
    std::string uri() const { return "sip:127.0.0.1:" + std::to_string(port_); }
    std::string addressOf(const std::string& user) const { return "sip:" + user + "@127.0.0.1"; }
    std::string log() const;

  private:
    void launch();  // start, up to three attempts; throws when none succeeds
    bool start();
    void stop();
    TempDir dir_;
    std::vector<TestUser> users_;
    std::string sqliteFile_;  // empty: the users' table
    int port_ = 0;
    pid_t pid_ = -1;
};

// A UDP port on 127.0.0.1 that is free at the moment of asking.
int FreeUdpPort();

// Sends hand-written SIP requests from a socket of its own and reads what comes back.
class RawSip
{
  public:
    explicit RawSip(const std::string& localAddress = "127.0.0.1");
    ~RawSip();
    int port() const { return port_; }
    const std::string& address() const { return address_; }
    void send(const std::string& message, int toPort, const std::string& toHost = "127.0.0.1");
    // The next message that arrives before the deadline, or nothing.
    std::optional<std::string> receive(Clock::time_point deadline);
    // Reads responses until one with a final status (200 and up) arrives; answers its code,
    // or 0 at the deadline. Sets `response` to that final response.
    int finalStatus(Clock::time_point deadline, std::string* response = nullptr);

  private:
    int fd_ = -1;
    int port_ = 0;
    std::string address_;
};

// A minimal INVITE with an audio offer. `extraHeaders` are added as given (each ending in
// "\r\n"); `via` replaces the sender's own Via when not empty.
std::string MakeInvite(const RawSip& from, const std::string& requestUri,
                       const std::string& fromUri, const std::string& toUri,
                       const std::string& extraHeaders, const std::string& via = {});
// The ACK for a final non-2xx response to an INVITE made by MakeInvite.
std::string MakeAck(const std::string& invite, const std::string& response);

// Writes a mono 16-bit sine tone with sox.
void MakeTone(const std::string& path, int hz, double seconds, int rate = 8000);
// RMS amplitude (0..1) of a WAV file as sox measures it; -1 when sox cannot read it.
double RmsAmplitude(const std::string& path);
// Size of a file in bytes; 0 when it does not exist. A WAV being recorded grows by about
// 96000 bytes a second (48 kHz, 16 bits, mono).
long long FileBytes(const std::string& path);
constexpr long long kTwoSecondsOfAudio = 2 * 96000;

// Waits until `done` answers true or the deadline passes; answers the last result.
bool WaitUntil(const std::function<bool()>& done, Clock::duration timeout = kDeadline);

// An engine with one account and the behaviour of the game's callbacks: an incoming call whose
// caller was authenticated by the registrar is answered, every other one is declined with 403;
// a call whose media becomes active is connected to slot 0 both ways. It records every event
// with the thread it arrived on.
class TestPhone
{
  public:
    struct Options
    {
        std::string playFile;
        std::string recordFile;
        bool answerAuthenticated = true;
        bool connectMedia = true;
    };
    TestPhone(const Options& options);
    ~TestPhone();

    Engine& engine() { return *engine_; }
    // Adds a UDP transport and the account; answers the engine's status.
    VoiceStatus registerAt(const TestRegistrar& registrar, const std::string& user,
                           const std::string& authUser, const std::string& password);
    bool waitForRegistration(RegistrationState state);

    struct Event
    {
        std::string kind;  // "registration", "incoming", "state", "media"
        int id;
        std::thread::id thread;
        int detail;  // the CallState or MediaStatus reported, else 0
    };
    std::vector<Event> events() const;
    std::vector<int> incomingCalls() const;
    // The information read inside the incoming-call callback, by call id.
    std::optional<CallInfo> incomingInfo(int callId) const;
    // The last SIP status of a call that has ended (603, 403, 200 ...); nothing before its end.
    std::optional<int> endStatus(int callId) const;
    bool waitForState(int callId, CallState state);
    bool waitForMedia(int callId, MediaStatus media);
    bool waitForIncoming(size_t count);

  private:
    void record(const std::string& kind, int id, int detail = 0);
    Options options_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Event> events_;
    std::map<int, CallInfo> incoming_;
    std::map<int, int> endStatus_;
    std::unique_ptr<Engine> engine_;
    Engine* raw_ = nullptr;  // the callbacks' view; stays valid while the engine shuts down
};

}  // namespace voice::test
