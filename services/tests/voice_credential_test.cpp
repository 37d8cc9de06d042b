// The per-player voice credentials: each log-on reply carries a password of
// the player's own, which the services write into the subscriber file that a
// real registrar (kamailio over SQLite) reads; the registrar then admits each
// player with their own password only, and a new log-on replaces it.
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "services/tests/LobbyTestClient.h"
#include "services/tests/LobbyTestFixture.h"
#include "voice/tests/support/VoiceTestSupport.h"

namespace {

using voice::RegistrationState;
using voice::VoiceStatus;
using voice::test::TestPhone;
using voice::test::TestRegistrar;

class VoiceCredentialTest : public LobbyTest
{
  protected:
    static void SetUpTestSuite() { setenv("PULSE_SERVER", "unix:/nonexistent", 1); }

    // The password a log-on of the account hands out.
    std::string LogOn(LobbyTestClient& c, const std::string& name)
    {
        const LobbyOutcome logon = c.Logon(name);
        EXPECT_EQ(0, logon.code) << logon.reason;
        return logon.Text("VOICE_PASSWORD");
    }
    // The state in which a registration as user with password ends.
    RegistrationState Register(TestRegistrar& registrar, const std::string& user,
                               const std::string& password)
    {
        TestPhone phone(TestPhone::Options{});
        EXPECT_EQ(VoiceStatus::Ok, phone.registerAt(registrar, user, user, password));
        RegistrationState state = RegistrationState::None;
        voice::test::WaitUntil([&] {
            const auto info = phone.engine().accountInfo(0);
            state = info ? info->state : RegistrationState::None;
            return state == RegistrationState::Registered || state == RegistrationState::Failed;
        });
        return state;
    }
};

TEST_F(VoiceCredentialTest, EachPlayerRegistersWithTheirOwnPasswordOnly)
{
    LobbyTestClient& a = Client();
    LobbyTestClient& b = Client();
    const std::string idA = MakeAccount(a, "alice_voice");
    const std::string idB = MakeAccount(b, "bob_voice");
    const std::string passwordA = LogOn(a, "alice_voice");
    const std::string passwordB = LogOn(b, "bob_voice");
    const std::regex hex("[0-9a-f]{32}");
    EXPECT_TRUE(std::regex_match(passwordA, hex)) << passwordA;
    EXPECT_TRUE(std::regex_match(passwordB, hex)) << passwordB;
    EXPECT_NE(passwordA, passwordB);

    TestRegistrar registrar(TestRegistrar::SubscriberFile{dir + "/voice.db"});
    EXPECT_EQ(RegistrationState::Registered, Register(registrar, idA, passwordA))
        << registrar.log();
    EXPECT_EQ(RegistrationState::Registered, Register(registrar, idB, passwordB));
    EXPECT_EQ(RegistrationState::Failed, Register(registrar, idB, passwordA))
        << "B's id with A's credential is refused";

    const std::string again = LogOn(a, "alice_voice");
    EXPECT_NE(passwordA, again);
    EXPECT_EQ(RegistrationState::Failed, Register(registrar, idA, passwordA))
        << "the earlier password stops working";
    EXPECT_EQ(RegistrationState::Registered, Register(registrar, idA, again));
}

}  // namespace
