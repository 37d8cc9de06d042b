// The voice engine's operations without a registrar: refusals, the looped WAV player, sound
// devices and mute.
#include "voice/tests/support/VoiceTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace voice::test {
namespace {

TEST(VoiceEngineApi, RefusesWhatDoesNotFit)
{
    TempDir dir;
    TestPhone phone({});
    Engine& e = phone.engine();
    int call = -1;
    EXPECT_EQ(e.makeCall("sip:someone@127.0.0.1", call), VoiceStatus::NoAccount);
    EXPECT_EQ(call, -1);
    AccountConfig account{"sip:aaaaaaaaaaaaaaaaaaa1@127.0.0.1", "sip:127.0.0.1:5999",
                          "aaaaaaaaaaaaaaaaaaa1", "pw", 60};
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
        EXPECT_FALSE(e.accountInfo(0));
    }

    EXPECT_EQ(e.answer(42, 200), VoiceStatus::NoSuchCall);
    EXPECT_EQ(e.decline(42, 603), VoiceStatus::NoSuchCall);
    EXPECT_EQ(e.hangup(42), VoiceStatus::NoSuchCall);
    EXPECT_FALSE(e.callInfo(42));
    EXPECT_TRUE(e.callIds().empty());
    EXPECT_EQ(e.connect(0, 0), VoiceStatus::InvalidArgument);
    EXPECT_EQ(e.connect(-1, 0), VoiceStatus::InvalidArgument);
    EXPECT_EQ(e.connect(5, 0), VoiceStatus::NoSuchSlot);
    EXPECT_EQ(e.disconnect(0, 5), VoiceStatus::NoSuchSlot);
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
    EXPECT_TRUE(WaitUntil([&] { return e.loopedWavPlays() >= 3; })) << e.loopedWavPlays();
    // A file that is not audio is refused and leaves nothing playing.
    std::string junk = dir.file("junk.wav");
    {
        std::ofstream(junk) << "not a wave file";
    }
    EXPECT_NE(e.startLoopedWav(junk), VoiceStatus::Ok);
    EXPECT_EQ(e.loopedWavPlays(), 0);
    ASSERT_EQ(e.startLoopedWav(beep), VoiceStatus::Ok);
    e.stopLoopedWav();
    EXPECT_EQ(e.loopedWavPlays(), 0);
}

TEST(VoiceEngineApi, SoundDevicesAreListedAndChosen)
{
    TestPhone phone({});
    Engine& e = phone.engine();
    ASSERT_EQ(e.refreshSoundDevices(), VoiceStatus::Ok);
    std::vector<SoundDevice> devices = e.soundDevices();
    for (size_t i = 0; i < devices.size(); ++i) {
        SCOPED_TRACE(devices[i].id);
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
