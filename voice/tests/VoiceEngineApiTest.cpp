// The voice engine's operations without a registrar: refusals, the looped WAV player, sound
// devices and mute.
#include "voice/tests/support/VoiceTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <vector>

namespace voice::test {
namespace {

// Sockets of other programs that hold ports of the loopback address for reuse, as a SIP stack's
// do: the system hands out such a port again to anyone who asks for a random one for reuse.
class HeldPorts
{
  public:
    // Opens up to `most` sockets but stops at the first failure, so size() can be smaller than
    // asked for. The caller has to check it before relying on the ports being held.
    explicit HeldPorts(size_t most)
    {
        for (size_t i = 0; i < most; ++i) {
            const int fd = socket(AF_INET, SOCK_DGRAM, 0);
            if (fd < 0) {
                return;
            }
            const int on = 1;
            // Must be set before bind, since it decides how the port may be shared.
            setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
            // The zeroed address leaves the port at 0, which lets the system choose one;
            // getsockname then tells which it was.
            sockaddr_in at{};
            at.sin_family = AF_INET;
            at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t length = sizeof at;
            // Stored before bind, so the destructor closes the socket even if the next step fails.
            fds_.push_back(fd);
            if (bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
                getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length) != 0) {
                return;
            }
            // A set counts a port once even if the system hands it out twice. The port is turned
            // into host order so that it compares with udpPort().
            ports_.insert(ntohs(at.sin_port));
        }
    }
    ~HeldPorts()
    {
        for (int fd : fds_) {
            close(fd);
        }
    }
    // The object owns its descriptors; a copy would close the same numbers a second time.
    HeldPorts(const HeldPorts&) = delete;
    HeldPorts& operator=(const HeldPorts&) = delete;

    bool holds(int port) const { return ports_.count(port) != 0; }
    size_t size() const { return ports_.size(); }

  private:
    std::vector<int> fds_;
    std::set<int> ports_;
};

TEST(VoiceEngineApi, AFreePortIsOneThatNoOtherSocketHolds)
{
    // Most of the ports the system hands out, as far as the descriptors reach.
    rlimit files{};
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &files));
    // Raises the soft limit as far as the hard limit allows. The limit is read again afterwards,
    // because the raise may fail and only the value in force counts.
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    getrlimit(RLIMIT_NOFILE, &files);
    // Descriptors kept back for the phones and the test program itself while the held sockets use
    // up the rest.
    const size_t spare = 512;
    // With a limit of 1512 exactly 1000 sockets can be asked for, the least that the check below
    // accepts; with 1511 the test is skipped.
    if (files.rlim_cur < spare + 1000) {
        GTEST_SKIP() << "only " << files.rlim_cur << " file descriptors";
    }
    // A limit of 4096 gives 3584 sockets; a limit of 65536 would give 65024 and is cut to 24000.
    const HeldPorts held(std::min<size_t>(files.rlim_cur - spare, 24000));
    ASSERT_GE(held.size(), 1000u);
    // Repeated with a new engine each time, since a port picked at random could miss the held ones
    // once by luck.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        TestPhone phone({});
        ASSERT_EQ(VoiceStatus::Ok, phone.engine().addUdpTransport(0));
        EXPECT_FALSE(held.holds(phone.engine().udpPort()))
            << "port " << phone.engine().udpPort() << " of " << held.size() << " held";
    }
}

TEST(VoiceEngineApi, RefusesWhatDoesNotFit)
{
    TempDir dir;
    TestPhone phone({});
    Engine& e = phone.engine();
    // Preset to a value that is no call id, so the check below shows that a refused makeCall
    // leaves it alone.
    int call = -1;
    EXPECT_EQ(e.makeCall("sip:someone@127.0.0.1", call), VoiceStatus::NoAccount);
    EXPECT_EQ(call, -1);
    AccountConfig account{"sip:aaaaaaaaaaaaaaaaaaa1@127.0.0.1", "sip:127.0.0.1:5999",
                          "aaaaaaaaaaaaaaaaaaa1", "pw", 60};
    // An account needs a transport first: the same account is refused here and accepted at the
    // end, after addUdpTransport.
    EXPECT_EQ(e.setAccount(account), VoiceStatus::WrongState) << "no transport yet";
    EXPECT_EQ(e.udpPort(), 0);
    EXPECT_EQ(e.addUdpTransport(70000), VoiceStatus::InvalidArgument);
    ASSERT_EQ(e.addUdpTransport(0), VoiceStatus::Ok);
    EXPECT_GT(e.udpPort(), 0);

    struct BadAccount
    {
        const char* name;
        AccountConfig account;
    } badAccounts[] = {
        {"address without user", {"sip:127.0.0.1", "sip:127.0.0.1:5999", "u", "pw", 60}},
        {"not a SIP address", {"mailto:a@b", "sip:127.0.0.1:5999", "u", "pw", 60}},
        {"registrar not SIP", {"sip:a@127.0.0.1", "http://127.0.0.1", "u", "pw", 60}},
        {"no credential user", {"sip:a@127.0.0.1", "sip:127.0.0.1:5999", "", "pw", 60}},
    };
    for (const BadAccount& b : badAccounts) {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(e.setAccount(b.account), VoiceStatus::InvalidArgument);
        // A refused account must not leave a half-made entry behind at index 0.
        EXPECT_FALSE(e.accountInfo(0));
    }

    EXPECT_EQ(e.answer(42, 200), VoiceStatus::NoSuchCall);
    EXPECT_EQ(e.decline(42, 603), VoiceStatus::NoSuchCall);
    EXPECT_EQ(e.hangup(42), VoiceStatus::NoSuchCall);
    EXPECT_FALSE(e.callInfo(42));
    EXPECT_TRUE(e.callIds().empty());
    // connectSlots checks the numbers before it looks for calls: equal or negative slots are an
    // invalid argument, while 5 is well formed but belongs to no call.
    EXPECT_EQ(e.connect(0, 0), VoiceStatus::InvalidArgument);
    EXPECT_EQ(e.connect(-1, 0), VoiceStatus::InvalidArgument);
    EXPECT_EQ(e.connect(5, 0), VoiceStatus::NoSuchSlot);
    EXPECT_EQ(e.disconnect(0, 5), VoiceStatus::NoSuchSlot);
    // Compared exactly, because without a call both lookups return the literal 0.0 and compute
    // nothing.
    EXPECT_EQ(e.receiveLevel(0), 0.0);
    EXPECT_EQ(e.receiveLevel(5), 0.0);
    EXPECT_EQ(e.startLoopedWav(dir.file("missing.wav")), VoiceStatus::InvalidArgument);
    EXPECT_EQ(e.loopedWavPlays(), 0);
    EXPECT_EQ(e.setSoundDevices(10000, kDefaultPlaybackDevice), VoiceStatus::InvalidArgument);
    EXPECT_EQ(e.setSoundDevices(kDefaultCaptureDevice, -7), VoiceStatus::InvalidArgument);

    // With an account, a call to something that is no SIP address is refused at once.
    ASSERT_EQ(e.setAccount(account), VoiceStatus::Ok);
    EXPECT_EQ(e.makeCall("not an address", call), VoiceStatus::InvalidArgument);
}

TEST(VoiceEngineApi, LoopedWavStartsAgainAtItsEnd)
{
    TempDir dir;
    std::string beep = dir.file("beep.wav");
    MakeTone(beep, 800, 0.2);
    TestPhone phone({});
    Engine& e = phone.engine();
    ASSERT_EQ(e.startLoopedWav(beep), VoiceStatus::Ok);
    // The count is 1 after the first start and grows at each end of the file, so 3 means that the
    // file has come round at least twice.
    EXPECT_TRUE(WaitUntil([&] { return e.loopedWavPlays() >= 3; })) << e.loopedWavPlays();
    // A file that is not audio is refused and leaves nothing playing.
    std::string junk = dir.file("junk.wav");
    {
        // The stream is a temporary, so the file is written and closed by the end of the
        // statement, before the engine opens it.
        std::ofstream(junk) << "not a wave file";
    }
    // The file exists and can be read, so it passes the first check of startLoopedWavOnThread and
    // is refused only by the player. Whether that happens on opening or on starting is left open,
    // hence no exact status.
    EXPECT_NE(e.startLoopedWav(junk), VoiceStatus::Ok);
    EXPECT_EQ(e.loopedWavPlays(), 0);
    ASSERT_EQ(e.startLoopedWav(beep), VoiceStatus::Ok);
    e.stopLoopedWav();
    EXPECT_EQ(e.loopedWavPlays(), 0);
}

// Works with whatever devices the machine has. With none, the loops are empty and only the default
// selection is checked.
TEST(VoiceEngineApi, SoundDevicesAreListedAndChosen)
{
    TestPhone phone({});
    Engine& e = phone.engine();
    ASSERT_EQ(e.refreshSoundDevices(), VoiceStatus::Ok);
    std::vector<SoundDevice> devices = e.soundDevices();
    for (size_t i = 0; i < devices.size(); ++i) {
        SCOPED_TRACE(devices[i].id);
        // The index is the device's place in the list and the number that setSoundDevices takes,
        // so it must match the position.
        EXPECT_EQ(devices[i].index, static_cast<int>(i));
        EXPECT_FALSE(devices[i].id.empty());
        EXPECT_TRUE(devices[i].inputChannels == 0 || devices[i].inputChannels == 1);
        EXPECT_TRUE(devices[i].outputChannels == 0 || devices[i].outputChannels == 1);
    }
    ASSERT_EQ(e.refreshSoundDevices(), VoiceStatus::Ok);
    std::vector<SoundDevice> again = e.soundDevices();
    ASSERT_EQ(again.size(), devices.size()) << "listing twice gives the same devices";
    for (size_t i = 0; i < devices.size(); ++i) {
        EXPECT_EQ(again[i].id, devices[i].id);
    }

    SoundDeviceSelection current = e.currentSoundDevices();
    EXPECT_EQ(current.capture, kDefaultCaptureDevice);
    EXPECT_EQ(current.playback, kDefaultPlaybackDevice);
    EXPECT_EQ(e.setSoundDevices(kDefaultCaptureDevice, kDefaultPlaybackDevice), VoiceStatus::Ok);
    for (const SoundDevice& d : devices) {
        SCOPED_TRACE(d.id);
        // A device that lacks one direction is paired with the default for that direction, so each
        // device is chosen only for what it can do.
        int capture = d.inputChannels ? d.index : kDefaultCaptureDevice;
        int playback = d.outputChannels ? d.index : kDefaultPlaybackDevice;
        if (!d.inputChannels) {
            EXPECT_EQ(e.setSoundDevices(d.index, kDefaultPlaybackDevice),
                      VoiceStatus::InvalidArgument)
                << "a device that cannot capture is no microphone";
        }
        ASSERT_EQ(e.setSoundDevices(capture, playback), VoiceStatus::Ok);
        current = e.currentSoundDevices();
        EXPECT_EQ(current.capture, capture);
        EXPECT_EQ(current.playback, playback);
    }
    ASSERT_EQ(e.setSoundDevices(kDefaultCaptureDevice, kDefaultPlaybackDevice), VoiceStatus::Ok);
    EXPECT_EQ(e.currentSoundDevices().capture, kDefaultCaptureDevice);
}

// Sets both mutes with no call present, so the values must be kept by the engine itself. Lifting
// one of them must leave the other as it was.
TEST(VoiceEngineApi, MuteIsRemembered)
{
    TestPhone phone({});
    Engine& e = phone.engine();
    EXPECT_FALSE(e.microphoneMuted());
    EXPECT_FALSE(e.speakerMuted());
    e.setMicrophoneMuted(true);
    e.setSpeakerMuted(true);
    EXPECT_TRUE(e.microphoneMuted());
    EXPECT_TRUE(e.speakerMuted());
    e.setMicrophoneMuted(false);
    EXPECT_FALSE(e.microphoneMuted());
    EXPECT_TRUE(e.speakerMuted());
}

}  // namespace
}  // namespace voice::test
