// The voice engine against a real registrar (kamailio with digest authentication on
// 127.0.0.1): registration, calls that carry audio between WAV files, and callers that the
// registrar did not authenticate.
#include "voice/tests/support/VoiceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace voice::test {
namespace {

// The first part serves both as the user of the SIP address and as the name for the digest login;
// the second is the password. The registrar is started with all four users.
const TestUser kAlice{"aaaaaaaaaaaaaaaaaaa1", "pw-aaaaaaaaaaaaaaaaaaa1"};
const TestUser kBob{"bbbbbbbbbbbbbbbbbbb2", "pw-bbbbbbbbbbbbbbbbbbb2"};
const TestUser kMallory{"mmmmmmmmmmmmmmmmmmm3", "pw-mmmmmmmmmmmmmmmmmmm3"};
const TestUser kCarol{"ccccccccccccccccccc4", "pw-ccccccccccccccccccc4"};

// The registrar is shared by the whole suite, while each test gets its own fixture object and with
// it a fresh dir_. Phones are locals of a test body, so they are destroyed before the directory
// that holds the files they play and record.
class VoiceEngineTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        registrar_ = new TestRegistrar({kAlice, kBob, kMallory, kCarol});
    }
    static void TearDownTestSuite()
    {
        delete registrar_;
        registrar_ = nullptr;
    }

    // A phone registered as `user`, playing a tone of `hz` as its microphone and recording its
    // speaker into "<user>.wav".
    std::unique_ptr<TestPhone> registeredPhone(const TestUser& user, int hz)
    {
        // Both file names contain the user's id, so several phones of one test can share dir_
        // without overwriting each other's files.
        std::string tone = dir_.file(user.id + "-tone.wav");
        MakeTone(tone, hz, 8.0);
        TestPhone::Options options;
        options.playFile = tone;
        options.recordFile = dir_.file(user.id + ".wav");
        auto phone = std::make_unique<TestPhone>(options);
        // EXPECT and not ASSERT, because gtest's fatal checks return without a value and so work
        // only in void functions. A phone that failed to register is therefore still returned, and
        // the test goes on with the failure noted.
        EXPECT_EQ(phone->registerAt(*registrar_, user.id, user.id, user.password), VoiceStatus::Ok);
        EXPECT_TRUE(phone->waitForRegistration(RegistrationState::Registered)) << registrar_->log();
        return phone;
    }

    static TestRegistrar* registrar_;
    TempDir dir_;
};

TestRegistrar* VoiceEngineTest::registrar_ = nullptr;

// Waits for the registration to succeed, then looks at the recorded events: all must be of account
// 0 and carry one and the same thread id, which is not that of the test.
TEST_F(VoiceEngineTest, RegistrationIsReportedOnTheVoiceThread)
{
    TestPhone phone({});
    ASSERT_EQ(phone.registerAt(*registrar_, kAlice.id, kAlice.id, kAlice.password),
              VoiceStatus::Ok);
    ASSERT_TRUE(phone.waitForRegistration(RegistrationState::Registered));
    std::optional<AccountInfo> info = phone.engine().accountInfo(0);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->uri, registrar_->addressOf(kAlice.id));
    EXPECT_EQ(info->statusCode, 200);
    EXPECT_NE(phone.engine().udpPort(), 0);

    std::vector<TestPhone::Event> events = phone.events();
    // Without an event the loop below would check nothing.
    ASSERT_FALSE(events.empty());
    std::set<std::thread::id> threads;
    for (const TestPhone::Event& e : events) {
        EXPECT_EQ(e.kind, "registration");
        EXPECT_EQ(e.id, 0);
        threads.insert(e.thread);
    }
    EXPECT_EQ(threads.size(), 1u) << "every callback comes from the one voice thread";
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
    // Only one account was set, so index 1 must be empty.
    EXPECT_FALSE(phone.engine().accountInfo(1));
}

TEST_F(VoiceEngineTest, RefusedRegistrationsReportTheRegistrarsCode)
{
    struct Case
    {
        const char* name;
        // The user goes into the address to register and authUser into the login. They differ only
        // in the last row, where valid credentials are used for an address that belongs to someone
        // else.
        std::string user;
        std::string authUser;
        std::string password;
    } cases[] = {
        {"wrong password", kAlice.id, kAlice.id, "not-the-password"},
        {"unknown user", "zzzzzzzzzzzzzzzzzzz9", "zzzzzzzzzzzzzzzzzzz9", "whatever"},
        {"another's address with one's own credential", kAlice.id, kMallory.id, kMallory.password},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPhone phone({});
        // Ok only means that the request was started; the refusal arrives later as a registration
        // event.
        ASSERT_EQ(phone.registerAt(*registrar_, c.user, c.authUser, c.password), VoiceStatus::Ok);
        ASSERT_TRUE(phone.waitForRegistration(RegistrationState::Failed));
        std::optional<AccountInfo> info = phone.engine().accountInfo(0);
        ASSERT_TRUE(info);
        // Only the class of the code is fixed, because the rows fail for different reasons and
        // need not share one code.
        EXPECT_GE(info->statusCode, 400);
        EXPECT_NE(info->statusCode, 200);
        EXPECT_FALSE(info->statusText.empty());
    }
}

// Follows one call from the first request to the hangup. The test itself never answers: it counts
// on Bob's phone to take the call, and later checks that a second answer is refused.
TEST_F(VoiceEngineTest, CallThroughTheRegistrarIsAnsweredAndCarriesAudio)
{
    auto alice = registeredPhone(kAlice, 1000);
    auto bob = registeredPhone(kBob, 600);

    int call = -1;
    ASSERT_EQ(alice->engine().makeCall(registrar_->addressOf(kBob.id), call), VoiceStatus::Ok);
    ASSERT_TRUE(bob->waitForIncoming(1));
    int incoming = bob->incomingCalls().front();
    // This is what the phone noted about the incoming call, which is why the state is still
    // Incoming here, while callInfo below reports Connected.
    std::optional<CallInfo> seen = bob->incomingInfo(incoming);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->direction, CallDirection::Incoming);
    EXPECT_EQ(seen->state, CallState::Incoming);
    EXPECT_TRUE(seen->callerAuthenticated) << seen->callerCheck;
    // The identity comes from the caller check and the remote address from what the caller claims.
    // They agree here; the forged calls further down have the second without the first.
    EXPECT_EQ(seen->callerIdentity, registrar_->addressOf(kAlice.id));
    EXPECT_EQ(seen->remoteUri, registrar_->addressOf(kAlice.id));

    ASSERT_TRUE(alice->waitForMedia(call, MediaStatus::Active));
    ASSERT_TRUE(bob->waitForMedia(incoming, MediaStatus::Active));
    std::optional<CallInfo> out = alice->engine().callInfo(call);
    std::optional<CallInfo> in = bob->engine().callInfo(incoming);
    ASSERT_TRUE(out && in);
    EXPECT_EQ(out->state, CallState::Connected);
    EXPECT_EQ(out->lastStatusCode, 200);
    // The check concerns callers, so an outgoing call is never marked as authenticated, even when
    // it is connected.
    EXPECT_FALSE(out->callerAuthenticated);
    EXPECT_NE(out->remoteContact.find("sip:" + kBob.id + "@"), std::string::npos)
        << out->remoteContact;
    // Slot 0 is the sound device, so calls are numbered from 1.
    EXPECT_GE(in->confSlot, 1);
    EXPECT_EQ(bob->engine().callIds(), std::vector<int>{incoming});
    // Both refusals concern existing calls in the wrong state: one is outgoing, the other already
    // answered. An unknown id would give NoSuchCall instead.
    EXPECT_EQ(alice->engine().answer(call, 200), VoiceStatus::WrongState) << "not incoming";
    EXPECT_EQ(bob->engine().answer(incoming, 200), VoiceStatus::WrongState) << "answered";
    // 200 is a success code and cannot decline a call; the code is refused as an argument.
    EXPECT_EQ(bob->engine().decline(incoming, 200), VoiceStatus::InvalidArgument);

    // The far side's tone reaches each receive meter, then each speaker file.
    EXPECT_TRUE(WaitUntil([&] { return bob->engine().receiveLevel(in->confSlot) > 0.1; }));
    EXPECT_TRUE(WaitUntil([&] { return alice->engine().receiveLevel(out->confSlot) > 0.1; }));
    std::string bobFile = dir_.file(kBob.id + ".wav");
    std::string aliceFile = dir_.file(kAlice.id + ".wav");
    // Size alone proves little, because a recording grows during silence too. Waiting for it makes
    // sure that the loudness check at the end has enough audio to judge.
    EXPECT_TRUE(WaitUntil([&] {
        return FileBytes(bobFile) > kTwoSecondsOfAudio && FileBytes(aliceFile) > kTwoSecondsOfAudio;
    }));

    ASSERT_EQ(alice->engine().hangup(call), VoiceStatus::Ok);
    ASSERT_TRUE(alice->waitForState(call, CallState::Ended));
    ASSERT_TRUE(bob->waitForState(incoming, CallState::Ended));
    // Measured after both sides have ended the call, when it adds nothing more to the files.
    EXPECT_GT(RmsAmplitude(bobFile), 0.1);
    EXPECT_GT(RmsAmplitude(aliceFile), 0.1);
    // An ended call no longer counts as a call for hangup, so its id is unknown by now.
    EXPECT_EQ(alice->engine().hangup(call), VoiceStatus::NoSuchCall);
}

// The request goes straight to Bob's own UDP port, so no registrar has seen it. It carries no
// asserted identity either, but the reason must name the missing relay.
TEST_F(VoiceEngineTest, StrangerSentPastTheRegistrarIsNotAuthenticated)
{
    auto bob = registeredPhone(kBob, 600);
    RawSip stranger;
    std::string invite = MakeInvite(
        stranger, "sip:" + kBob.id + "@127.0.0.1:" + std::to_string(bob->engine().udpPort()),
        "sip:stranger@127.0.0.1", registrar_->addressOf(kBob.id), "");
    stranger.send(invite, bob->engine().udpPort());
    ASSERT_TRUE(bob->waitForIncoming(1));
    std::optional<CallInfo> seen = bob->incomingInfo(bob->incomingCalls().front());
    ASSERT_TRUE(seen);
    EXPECT_FALSE(seen->callerAuthenticated);
    EXPECT_TRUE(seen->callerIdentity.empty());
    EXPECT_NE(seen->callerCheck.find("not relayed by the registrar"), std::string::npos)
        << seen->callerCheck;
    std::string response;
    // Bob's phone turns the caller away, and the stranger has to see that as a final 403.
    EXPECT_EQ(stranger.finalStatus(Clock::now() + kDeadline, &response), 403);
    // A final answer to an INVITE is repeated over UDP until it is acknowledged, so the ACK ends
    // the exchange.
    stranger.send(MakeAck(invite, response), bob->engine().udpPort());
}

// The counterpart of the direct call: the same kind of request sent to the registrar's port. The
// registrar answers 407, which asks for proxy authentication, and does not pass the call on, so
// Bob must have seen nothing.
TEST_F(VoiceEngineTest, StrangerWithoutCredentialsIsStoppedByTheRegistrar)
{
    auto bob = registeredPhone(kBob, 600);
    RawSip stranger;
    std::string invite = MakeInvite(stranger, registrar_->addressOf(kBob.id),
                                    "sip:stranger@127.0.0.1", registrar_->addressOf(kBob.id), "");
    stranger.send(invite, registrar_->port());
    EXPECT_EQ(stranger.finalStatus(Clock::now() + kDeadline), 407);
    EXPECT_TRUE(bob->incomingCalls().empty());
}

// Every case claims Alice's address and brings an asserted identity for her, so only the way the
// request arrived can give the forger away. The cases go to one phone in turn, and each must be
// refused for its own reason.
TEST_F(VoiceEngineTest, ForgedIdentitiesAreDetected)
{
    auto bob = registeredPhone(kBob, 600);
    int bobPort = bob->engine().udpPort();
    std::string bobUri = "sip:" + kBob.id + "@127.0.0.1:" + std::to_string(bobPort);
    std::string alice = registrar_->addressOf(kAlice.id);
    std::string regVia = "Via: SIP/2.0/UDP 127.0.0.1:" + std::to_string(registrar_->port()) +
                         ";branch=z9hG4bKforged";  // each case adds its own branch suffix
    std::string pai = "P-Asserted-Identity: <" + alice + ">\r\n";
    struct Case
    {
        const char* name;
        const char* from;  // local address of the forger
        // Empty leaves the forger with its own Via. Otherwise it is a complete header line that
        // names the registrar's address and port.
        std::string via;
        std::string headers;
        const char* expected;  // part of the reason
    } cases[] = {
        {"asserts alice from its own port", "127.0.0.1", "", pai, "not relayed"},
        {"claims the registrar's Via, source port shows", "127.0.0.1", regVia + "1;rport\r\n", pai,
         "port"},
        {"claims the registrar's Via from another host", "127.0.0.2", regVia + "2\r\n", pai,
         "sent from 127.0.0.2"},
    };
    size_t seenSoFar = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawSip forger(c.from);
        std::string invite =
            MakeInvite(forger, bobUri, alice, registrar_->addressOf(kBob.id), c.headers, c.via);
        forger.send(invite, bobPort);
        // The count includes the calls of earlier cases, so it waits for 1, 2 and 3 in turn, and
        // back() below is the call of this case.
        ASSERT_TRUE(bob->waitForIncoming(++seenSoFar));
        std::optional<CallInfo> seen = bob->incomingInfo(bob->incomingCalls().back());
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->remoteUri, alice) << "the forged address is what the caller claims";
        EXPECT_FALSE(seen->callerAuthenticated);
        EXPECT_NE(seen->callerCheck.find(c.expected), std::string::npos) << seen->callerCheck;
        std::string response;
        // Only the first case has an empty via; in the other two the test does not wait for an
        // answer.
        if (c.via.empty()) {
            // the forger's own Via carries the responses back to it
            EXPECT_EQ(forger.finalStatus(Clock::now() + kDeadline, &response), 403);
            forger.send(MakeAck(invite, response), bobPort);
        }
    }
}

// The credentials are valid but belong to another user than the address, so the registrar must
// refuse both the registration and the call that follows.
TEST_F(VoiceEngineTest, ParticipantCallingAsAnotherIsStoppedByTheRegistrar)
{
    auto bob = registeredPhone(kBob, 600);
    // Mallory has an account, but puts Alice's address on her requests.
    TestPhone mallory({});
    ASSERT_EQ(mallory.registerAt(*registrar_, kAlice.id, kMallory.id, kMallory.password),
              VoiceStatus::Ok);
    // Failure is the expected outcome here. The account stays set nevertheless, so makeCall below
    // is accepted and the refusal has to come from the registrar.
    ASSERT_TRUE(mallory.waitForRegistration(RegistrationState::Failed));
    int call = -1;
    ASSERT_EQ(mallory.engine().makeCall(registrar_->addressOf(kBob.id), call), VoiceStatus::Ok);
    ASSERT_TRUE(mallory.waitForState(call, CallState::Ended));
    std::optional<CallInfo> info = mallory.engine().callInfo(call);
    // The engine may already have dropped the ended call, so the code is checked only if the
    // information is still there.
    if (info) {
        EXPECT_GE(info->lastStatusCode, 400);
    }
    // Goes through the whole history of events, because the final state alone would not show
    // whether the call had rung or connected on the way to its end.
    for (const TestPhone::Event& e : mallory.events()) {
        if (e.kind == "state") {
            EXPECT_NE(e.detail, static_cast<int>(CallState::Ringing)) << "bob's phone rang";
            EXPECT_NE(e.detail, static_cast<int>(CallState::Connected));
        }
    }
    EXPECT_TRUE(bob->incomingCalls().empty());
}

// Bob's phone is built by hand, since registeredPhone offers no way to leave the media
// unconnected. Apart from connectMedia the setup is the usual one, so the silence in the file can
// be put down to the missing connection.
TEST_F(VoiceEngineTest, UnconnectedCallIsNotHeard)
{
    auto alice = registeredPhone(kAlice, 1000);
    std::string tone = dir_.file("bob-tone.wav");
    MakeTone(tone, 600, 8.0);
    TestPhone::Options options;
    options.playFile = tone;
    options.recordFile = dir_.file("bob-unconnected.wav");
    options.connectMedia = false;
    TestPhone bob(options);
    ASSERT_EQ(bob.registerAt(*registrar_, kBob.id, kBob.id, kBob.password), VoiceStatus::Ok);
    ASSERT_TRUE(bob.waitForRegistration(RegistrationState::Registered));

    int call = -1;
    ASSERT_EQ(alice->engine().makeCall(registrar_->addressOf(kBob.id), call), VoiceStatus::Ok);
    ASSERT_TRUE(bob.waitForIncoming(1));
    int incoming = bob.incomingCalls().front();
    ASSERT_TRUE(bob.waitForMedia(incoming, MediaStatus::Active));
    std::optional<CallInfo> in = bob.engine().callInfo(incoming);
    ASSERT_TRUE(in);
    // Audio arrives (the meter shows it) but is not played while the slot is not connected.
    EXPECT_TRUE(WaitUntil([&] { return bob.engine().receiveLevel(in->confSlot) > 0.1; }));
    // Needed for the check at the end: a nearly empty file would also count as quiet.
    EXPECT_TRUE(WaitUntil([&] { return FileBytes(options.recordFile) > kTwoSecondsOfAudio; }));
    ASSERT_EQ(alice->engine().hangup(call), VoiceStatus::Ok);
    ASSERT_TRUE(bob.waitForState(incoming, CallState::Ended));
    // The bound is a tenth of the 0.1 that other tests demand of an audible recording, which
    // leaves room for slight noise but not for a tone.
    EXPECT_LT(RmsAmplitude(options.recordFile), 0.01);
}

// The mute is set before the call exists, so it has to be applied when the call gets its media.
// reconcile combines it with the speaker route of each call and leaves the microphone route alone,
// which is why Alice must still hear Bob.
TEST_F(VoiceEngineTest, MutedSpeakerHearsNothingAndStillSends)
{
    auto alice = registeredPhone(kAlice, 1000);
    auto bob = registeredPhone(kBob, 600);
    bob->engine().setSpeakerMuted(true);
    int call = -1;
    ASSERT_EQ(alice->engine().makeCall(registrar_->addressOf(kBob.id), call), VoiceStatus::Ok);
    ASSERT_TRUE(bob->waitForIncoming(1));
    int incoming = bob->incomingCalls().front();
    ASSERT_TRUE(bob->waitForMedia(incoming, MediaStatus::Active));
    ASSERT_TRUE(alice->waitForMedia(call, MediaStatus::Active));
    std::string bobFile = dir_.file(kBob.id + ".wav");
    std::string aliceFile = dir_.file(kAlice.id + ".wav");
    // Both files have to grow, Bob's too: a muted speaker records silence and does not stop the
    // recording.
    EXPECT_TRUE(WaitUntil([&] {
        return FileBytes(bobFile) > kTwoSecondsOfAudio && FileBytes(aliceFile) > kTwoSecondsOfAudio;
    }));
    ASSERT_EQ(bob->engine().hangup(incoming), VoiceStatus::Ok);
    ASSERT_TRUE(alice->waitForState(call, CallState::Ended));
    ASSERT_TRUE(bob->waitForState(incoming, CallState::Ended));
    // The two bounds belong together: silence at Bob alone could also mean that the call carried
    // no audio at all.
    EXPECT_LT(RmsAmplitude(bobFile), 0.01);
    EXPECT_GT(RmsAmplitude(aliceFile), 0.1);
}

// Alice calls Bob, then Carol: the second call does not hold the first, and the two calls are
// mixed, so Bob hears Carol through Alice's conference.
TEST_F(VoiceEngineTest, SecondCallJoinsTheMix)
{
    auto alice = registeredPhone(kAlice, 1000);
    auto bob = registeredPhone(kBob, 600);
    auto carol = registeredPhone(kCarol, 1500);
    int toBob = -1;
    int toCarol = -1;
    ASSERT_EQ(alice->engine().makeCall(registrar_->addressOf(kBob.id), toBob), VoiceStatus::Ok);
    // The first call must be running before the second is made, or the test would not show what
    // the second does to it.
    ASSERT_TRUE(alice->waitForMedia(toBob, MediaStatus::Active));
    ASSERT_EQ(alice->engine().makeCall(registrar_->addressOf(kCarol.id), toCarol), VoiceStatus::Ok);
    EXPECT_NE(toBob, toCarol);
    ASSERT_TRUE(alice->waitForMedia(toCarol, MediaStatus::Active));
    ASSERT_TRUE(bob->waitForIncoming(1));
    ASSERT_TRUE(carol->waitForIncoming(1));
    int atBob = bob->incomingCalls().front();
    int atCarol = carol->incomingCalls().front();
    ASSERT_TRUE(bob->waitForMedia(atBob, MediaStatus::Active));
    ASSERT_TRUE(carol->waitForMedia(atCarol, MediaStatus::Active));
    // Both of Alice's calls end up running at the same time.
    EXPECT_TRUE(WaitUntil([&] {
        auto a = alice->engine().callInfo(toBob);
        auto b = alice->engine().callInfo(toCarol);
        return a && b && a->media == MediaStatus::Active && b->media == MediaStatus::Active;
    }));
    std::optional<CallInfo> a = alice->engine().callInfo(toBob);
    std::optional<CallInfo> b = alice->engine().callInfo(toCarol);
    ASSERT_TRUE(a && b);
    // Connections and levels are addressed by slot, so two calls sharing one could not be mixed or
    // measured apart.
    EXPECT_NE(a->confSlot, b->confSlot);
    EXPECT_TRUE(WaitUntil([&] { return alice->engine().receiveLevel(a->confSlot) > 0.1; }));
    EXPECT_TRUE(WaitUntil([&] { return alice->engine().receiveLevel(b->confSlot) > 0.1; }));
    // Bob's speaker file fills with what the mix sends him (Carol's tone).
    std::string bobFile = dir_.file(kBob.id + ".wav");
    // Relies on Bob's only call having the first call slot, 1.
    EXPECT_TRUE(WaitUntil([&] { return bob->engine().receiveLevel(1) > 0.1; }));
    EXPECT_TRUE(WaitUntil([&] { return FileBytes(bobFile) > kTwoSecondsOfAudio; }));
    // Ends both calls with one request; each of the other phones has to notice it by itself.
    alice->engine().hangupAll();
    ASSERT_TRUE(bob->waitForState(atBob, CallState::Ended));
    ASSERT_TRUE(carol->waitForState(atCarol, CallState::Ended));
    EXPECT_GT(RmsAmplitude(bobFile), 0.1);
}

// Without sound devices (no sound server, no files) a call's audio still flows both ways, so
// neither side takes the call for lost: it stays up for as long as the members talk.
TEST_F(VoiceEngineTest, CallWithoutSoundDevicesStaysUpAndCarriesMedia)
{
    // Unlike registeredPhone this gives the phone neither a file to play nor one to record, so no
    // audio source or sink is set by the test.
    auto registered = [&](const TestUser& user) {
        auto phone = std::make_unique<TestPhone>(TestPhone::Options{});
        EXPECT_EQ(phone->registerAt(*registrar_, user.id, user.id, user.password), VoiceStatus::Ok);
        EXPECT_TRUE(phone->waitForRegistration(RegistrationState::Registered));
        return phone;
    };
    auto alice = registered(kAlice);
    auto bob = registered(kBob);
    int call = -1;
    ASSERT_EQ(alice->engine().makeCall(registrar_->addressOf(kBob.id), call), VoiceStatus::Ok);
    ASSERT_TRUE(bob->waitForIncoming(1));
    int incoming = bob->incomingCalls().front();
    ASSERT_TRUE(alice->waitForMedia(call, MediaStatus::Active));
    ASSERT_TRUE(bob->waitForMedia(incoming, MediaStatus::Active));
    // Taken once both sides are active, so that the packet counts at the end can be compared as
    // differences and the call setup does not matter.
    std::optional<CallInfo> outBefore = alice->engine().callInfo(call);
    std::optional<CallInfo> inBefore = bob->engine().callInfo(incoming);
    ASSERT_TRUE(outBefore && inBefore);

    // The hold is longer than the time after which a call without incoming audio is dropped.
    auto ended = [](TestPhone& phone, int id) {
        // A call without information counts as ended too, so the predicate also catches one that
        // the engine has already removed.
        std::optional<CallInfo> info = phone.engine().callInfo(id);
        return !info || info->state != CallState::Connected || info->media != MediaStatus::Active;
    };
    // Passing means that the wait runs out: nothing may end within 60 seconds, so a good run takes
    // the full minute. If a call does end early, the message shows the final status of each side.
    EXPECT_FALSE(WaitUntil([&] { return ended(*alice, call) || ended(*bob, incoming); },
                           std::chrono::seconds(60)))
        << "ended with " << alice->endStatus(call).value_or(0) << " / "
        << bob->endStatus(incoming).value_or(0);

    std::optional<CallInfo> out = alice->engine().callInfo(call);
    std::optional<CallInfo> in = bob->engine().callInfo(incoming);
    ASSERT_TRUE(out && in);
    EXPECT_EQ(out->state, CallState::Connected);
    EXPECT_EQ(in->state, CallState::Connected);
    // Audio goes out in packets of 20 ms: about 3000 a minute each way.
    constexpr long long kMostOfAMinute = 2000;
    // 60 seconds at one packet every 20 ms make 3000 packets. The bound of 2000 allows a third to
    // be missing, but fails if the flow stops early: 30 seconds would give only 1500.
    EXPECT_GT(out->packetsSent - outBefore->packetsSent, kMostOfAMinute);
    EXPECT_GT(out->packetsReceived - outBefore->packetsReceived, kMostOfAMinute);
    EXPECT_GT(in->packetsSent - inBefore->packetsSent, kMostOfAMinute);
    EXPECT_GT(in->packetsReceived - inBefore->packetsReceived, kMostOfAMinute);
    ASSERT_EQ(alice->engine().hangup(call), VoiceStatus::Ok);
    ASSERT_TRUE(bob->waitForState(incoming, CallState::Ended));
}

}  // namespace
}  // namespace voice::test
