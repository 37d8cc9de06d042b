// Voice chat engine: a small SIP user agent over liblinphone with one account, calls, a
// conference of slots, a looping WAV player, sound devices, levels and mute.
//
// Threads
// -------
// An Engine owns one thread of its own, the voice thread. The SIP stack is created, iterated
// (every 10 ms) and destroyed there, and every call into the stack is made there.
//   * Every public method may be called from any thread. Called from another thread it queues
//     its work to the voice thread and waits for the result; called on the voice thread (for
//     instance from inside a callback) it runs at once. So a callback may answer, decline,
//     connect slots or read call information directly.
//   * The four callbacks of `Callbacks` run on the voice thread only, never on the caller's
//     thread and never on a media thread. They must not block on work that needs the voice
//     thread (for example waiting for the GUI thread while the GUI thread calls the engine):
//     hand results on by queueing them, or take locks that no engine caller holds.
//   * A callback may fire inside the engine method that caused it (making a call reports
//     "calling" before makeCall returns; answering reports "connected" before answer returns).
//   * The log sink runs on any thread, media threads included, and must not call the engine.
//     The stack's log is process-wide: with several engines in one process every sink sees
//     the lines of all of them.
//   * The destructor first waits for a callback in progress to return; after that no callback
//     runs. It then hangs up every call, unregisters, stops the stack and joins the voice
//     thread. It must not be called from a callback.
//
// Slots
// -----
// Slot 0 is the sound device: what is connected to slot 0 plays on the speaker, and what slot 0
// is connected to receives the microphone. Each call gets a slot of its own (1 and up) while it
// has media. connect(a, b) sends the audio of slot a to slot b. With a single call the two
// directions between the call and slot 0 are honoured separately. Two or more connected calls
// are mixed in one conference, where every member hears every other member: a call takes part
// when it is connected to any slot, and the sound device takes part when slot 0 is connected to
// any call. A call that is connected to nothing is neither heard nor sent the microphone.
//
// Caller identity
// ---------------
// The registrar authenticates every call it relays (digest) and adds a P-Asserted-Identity
// header naming the authenticated user. CallInfo::callerAuthenticated is true only for an
// incoming call that demonstrably came through the account's registrar (its topmost Via header
// names the registrar's address and shows no other source address or port) and whose asserted
// identity names the same user and domain as the caller's address. Calls sent past the
// registrar, without an asserted identity or with an address other than the asserted one are
// reported with callerAuthenticated false and the reason in callerCheck.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace voice {

// Result of an engine operation; Ok is 0.
enum class VoiceStatus : int
{
    Ok = 0,
    NotRunning = 1,       // the engine's stack is not running
    InvalidArgument = 2,  // an address, path, code or device index that cannot be used
    NoSuchCall = 3,       // the call id is unknown or the call has ended
    NoSuchSlot = 4,       // the slot is not 0 and belongs to no call with media
    WrongState = 5,       // the operation does not fit the call's or engine's state
    NoAccount = 6,        // no account has been set up yet
    Failed = 7,           // the SIP stack refused the operation
};

// A short English text for a status ("ok", "no such call", ...).
const char* VoiceStatusText(VoiceStatus status);

// Device indexes that stand for the system's default devices.
constexpr int kDefaultCaptureDevice = -1;
constexpr int kDefaultPlaybackDevice = -2;

// Severity of a line of the stack's own log, most severe first.
enum class VoiceLogLevel : int
{
    Error = 1,
    Warning = 2,
    Info = 3,
    Debug = 4,
    Trace = 5,
};

// Settings fixed when the engine starts.
struct EngineConfig
{
    // Lines of the stack's log up to this level reach the log sink; 0 passes none.
    int logLevel = 0;
    // Address that the SIP and media sockets bind to; empty binds to every interface.
    std::string bindAddress;
    // First local RTP port for audio; 0 lets the system choose a free port per call.
    int rtpPort = 0;
    // Software echo cancellation of the microphone signal.
    bool echoCancellation = false;
    // When both are set, the microphone is this WAV file (played in a loop) and the speaker is
    // recorded into that WAV file, for machines without sound devices. With a single call only:
    // a conference always uses the sound devices. The file microphone is not silenced by
    // muting or disconnecting slot 0 from the call; the file speaker is. When they are not
    // set and the machine has no device to capture or none to play on, the microphone is
    // silence and the speaker keeps nothing, so that calls still carry audio both ways.
    std::string playFile;
    std::string recordFile;
    // User-Agent header of the requests the engine sends.
    std::string userAgent = "Tavrinel";
};

// The one SIP account: its address, its registrar and its digest credential.
struct AccountConfig
{
    std::string uri;        // the account's own address, "sip:<user>@<domain>"
    std::string registrar;  // the registrar, "sip:<host>[:<port>]"; also the proxy for calls
    std::string authUser;   // user name of the digest credential
    std::string password;   // password of the digest credential
    int expiresSeconds = 300;
};

enum class RegistrationState
{
    None,        // not registering
    InProgress,  // REGISTER sent, no final answer yet
    Registered,  // the registrar accepted the registration (status code 200)
    Failed,      // the registrar refused it or did not answer (status code says which)
    Cleared,     // unregistered
};

struct AccountInfo
{
    int id = -1;
    std::string uri;
    RegistrationState state = RegistrationState::None;
    int statusCode = 0;      // 200 once registered; the SIP or transport failure code otherwise
    std::string statusText;  // text of that status
};

enum class CallDirection
{
    Outgoing,
    Incoming,
};

// State of a call's invitation.
enum class CallState
{
    Calling,     // outgoing, no ringing heard yet
    Incoming,    // incoming, not answered yet
    Ringing,     // outgoing, the far side rings
    Connecting,  // answered, media being set up
    Connected,   // answered
    Ended,       // hung up, declined or failed
};

// State of a call's media.
enum class MediaStatus
{
    None,        // no media (before the answer, after the end)
    Active,      // audio flows
    LocalHold,   // put on hold here
    RemoteHold,  // put on hold by the far side
    Error,       // media could not be set up
};

const char* CallStateText(CallState state);       // "calling", "incoming", ...
const char* MediaStatusText(MediaStatus status);  // "none", "active", ...

struct CallInfo
{
    int id = -1;
    CallDirection direction = CallDirection::Outgoing;
    std::string localUri;       // our account's address
    std::string remoteUri;      // the far party's address as it claims it ("sip:user@host")
    std::string remoteContact;  // the far party's Contact; empty before the answer of a call out
    CallState state = CallState::Calling;
    MediaStatus media = MediaStatus::None;
    int confSlot = -1;           // the call's slot while it has media, else -1
    int lastStatusCode = 0;      // last SIP status: 180 ringing, 200 answered, 486, 603 ...
    std::string lastStatusText;  // its reason text
    // Incoming calls: whether the registrar authenticated the caller as remoteUri (see the top
    // of this file); always false for outgoing calls.
    bool callerAuthenticated = false;
    std::string callerIdentity;  // the asserted identity ("sip:user@host") when authenticated
    std::string callerCheck;     // why the caller is not taken as authenticated, else empty
    // Audio packets sent to and received from the far party since the call's media started.
    long long packetsSent = 0;
    long long packetsReceived = 0;
};

struct SoundDevice
{
    int index = 0;  // index for setSoundDevices; 0 and up
    std::string id;
    std::string name;
    std::string driver;
    int inputChannels = 0;   // 1 when the device can capture, else 0
    int outputChannels = 0;  // 1 when the device can play, else 0
};

struct SoundDeviceSelection
{
    int capture = kDefaultCaptureDevice;
    int playback = kDefaultPlaybackDevice;
};

// Engine events; every one runs on the voice thread (see the top of this file). Missing
// functions are skipped. An incoming call that is neither answered nor declined rings until the
// caller gives up.
struct Callbacks
{
    std::function<void(int accountId)> onRegistrationState;
    std::function<void(int accountId, int callId)> onIncomingCall;
    std::function<void(int callId)> onCallState;       // the call's CallState changed
    std::function<void(int callId)> onCallMediaState;  // the call's MediaStatus changed
};

using LogSink = std::function<void(VoiceLogLevel level, std::string_view line)>;

class Engine
{
  public:
    // Starts the voice thread and the SIP stack. Throws std::runtime_error when the stack cannot
    // be started. The log sink may be empty (lines are then dropped).
    Engine(const EngineConfig& config, Callbacks callbacks, LogSink logSink);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Listens for SIP on UDP at the given port of the bind address; 0 picks a free port.
    // The engine listens on nothing before this call. TCP and TLS stay off.
    VoiceStatus addUdpTransport(int port);
    // The UDP port in use, or 0 before addUdpTransport.
    int udpPort() const;

    // Sets up the one account and starts registering; its id is 0. A second call replaces it.
    VoiceStatus setAccount(const AccountConfig& account);
    std::optional<AccountInfo> accountInfo(int accountId) const;

    // Calls a SIP address ("sip:user@domain") through the account's registrar. On success
    // callId is set to the new call's id.
    VoiceStatus makeCall(const std::string& uri, int& callId);
    // Answers an incoming call: a 2xx code accepts it, 180 only confirms the ringing, and 3xx to
    // 6xx decline it with that code.
    VoiceStatus answer(int callId, int statusCode);
    // Declines an incoming call with a final status code (400 to 699).
    VoiceStatus decline(int callId, int statusCode);
    // Ends a call in any state (cancels an unanswered outgoing call).
    VoiceStatus hangup(int callId);
    void hangupAll();
    std::optional<CallInfo> callInfo(int callId) const;
    std::vector<int> callIds() const;  // calls that have not ended

    // Sends the audio of one slot to another (see Slots at the top of this file).
    VoiceStatus connect(int source, int sink);
    VoiceStatus disconnect(int source, int sink);
    // Level of the audio the engine receives from a slot, 0.0 (silence) to 1.0: the microphone
    // for slot 0 (0 while muted), the far party's voice for a call's slot. 0 for an unknown slot.
    double receiveLevel(int slot) const;

    // Plays a WAV file to slot 0, over and over, until stopLoopedWav or the engine ends.
    // Replaces a file already playing.
    VoiceStatus startLoopedWav(const std::string& path);
    void stopLoopedWav();
    // How many times the looped file has started playing since startLoopedWav; 0 when none.
    int loopedWavPlays() const;

    // Re-reads the system's sound devices. Indexes may change afterwards.
    VoiceStatus refreshSoundDevices();
    std::vector<SoundDevice> soundDevices() const;
    // The devices in use; the default constants when the defaults are in use.
    SoundDeviceSelection currentSoundDevices() const;
    // Chooses the capture and playback devices by index (or the default constants), for the
    // calls in progress and for later calls.
    VoiceStatus setSoundDevices(int capture, int playback);

    // Mutes the microphone (nothing is sent) or the speaker (nothing is heard, the looped WAV
    // included) for every call, present and future.
    void setMicrophoneMuted(bool muted);
    void setSpeakerMuted(bool muted);
    bool microphoneMuted() const;
    bool speakerMuted() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace voice
