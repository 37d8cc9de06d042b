// The voice set-up's settings as it reads them, and the reasons it gives for
// making no voice chat; the voice chat it makes is run against a registrar
// in VoiceChatTest.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "DurodIve/app/AppConfig.h"
#include "DurodIve/app/AppVoiceCalls.h"
#include "DurodIve/app/AppVoiceHost.h"
#include "DurodIve/app/AppVoiceSetUp.h"
#include "DurodIve/panels/PlayerEntry.h"
#include "TtGameLib/tests/support/FileTestSupport.h"

namespace {

// A host that no voice chat is ever made for.
class UnusedHost : public AppVoiceHost
{
  public:
    // No player is found, since neither case here should get as far as looking one up.
    PlayerEntry* FindPlayer(const TTID&) override { return nullptr; }
    std::unique_lock<std::mutex> LockPlayers() override
    {
        return std::unique_lock<std::mutex>(m_lock);
    }
    AppVoiceCalls& GetVoiceCalls() override { return m_calls; }
    // A queued event would mean that a voice chat had been made after all, so it fails the running
    // test instead of being dropped.
    void QueueVoiceEvent(std::unique_ptr<wxEvent>) override { ADD_FAILURE() << "no voice chat"; }

  private:
    std::mutex m_lock;
    AppVoiceCalls m_calls;
};

// Each row is written to the same local.ini, loaded through an AppConfig of its own and compared
// field by field with what Read returns.
TEST(VoiceSetUpTest, SettingsAreReadWithTheirDefaults)
{
    const std::string dir = MakeTempDir("tt-voice-setup");
    // The first row stores nothing and gets both default ports. In the third, "lots" is no number,
    // so the port falls back to 5060 while the domain beside it is still read.
    struct Case
    {
        const char* stored;
        std::string domain;
        int port;
        int rtpPort;
    } cases[] = {
        {"", "", 5060, 17840},
        {"voice-domain=voice.test\nvoice-port=5070\nrtp-port=9100\n", "voice.test", 5070, 9100},
        {"voice-domain=voice.test\nvoice-port=lots\n", "voice.test", 5060, 17840},
    };
    for (const Case& c : cases) {
        const std::string local = dir + "/local.ini";
        ASSERT_TRUE(WriteTextFile(local, c.stored));
        // The test writes neither machine.ini nor none.zip, so a row's values come from local.ini
        // or from the defaults.
        AppConfig config("tavrinel", "Quillfen Software", wxString(local),
                         wxString(dir + "/machine.ini"), wxCONFIG_USE_LOCAL_FILE,
                         wxString(dir + "/none.zip"));
        // Switched on in the config and not in the file, so the noAudio check shows that Read
        // takes it from there.
        config.SetNoAudio(true);
        const VoiceSettings settings = VoiceSettings::Read(config);
        EXPECT_TRUE(settings.noAudio) << c.stored;
        EXPECT_EQ(c.domain, settings.domain) << c.stored;
        EXPECT_EQ(c.port, settings.port) << c.stored;
        EXPECT_EQ(c.rtpPort, settings.rtpPort) << c.stored;
        EXPECT_TRUE(settings.password.empty()) << c.stored;
    }
    RemoveTree(dir);
}

// Each of the two settings must be refused by itself, with no voice chat and with a reason.
TEST(VoiceSetUpTest, NoVoiceChatWithoutAudioOrAVoiceDomain)
{
    UnusedHost host;
    // A domain is given here, so the refusal has to come from the audio being off.
    VoiceSettings off;
    off.noAudio = true;
    off.domain = "voice.test";
    VoiceSettings noDomain;
    for (const VoiceSettings& settings : {off, noDomain}) {
        const VoiceSetUpResult made =
            AppVoiceSetUp(host).Make(settings, TTID("Player00000000000001"), "secret", wxString());
        EXPECT_EQ(nullptr, made.voice) << settings.domain;
        // The wording is left open; the case asks only that some reason is given.
        EXPECT_FALSE(made.whyNot.empty()) << settings.domain;
    }
}

}  // namespace
