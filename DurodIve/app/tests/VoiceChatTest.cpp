// The voice chat of a game against a real registrar (kamailio with digest
// authentication on 127.0.0.1) and, for the announcement of the registered
// address, the stand-in services behind the test broker: registration,
// answered calls that carry audio between WAV files, and declined callers.
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <cms/cms.h>
#include <wx/app.h>
#include <wx/log.h>
#include <wx/thread.h>

#include "AppFrameTestAccess.h"
#include "DurodIve/app/AppConfig.h"
#include "DurodIve/app/AppDurodIve.h"
#include "DurodIve/app/AppEvents.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/AppVoice.h"
#include "DurodIve/app/tests/support/FrameFixture.h"
#include "DurodIve/panels/AppPanelPlayers.h"
#include "DurodIve/panels/PlayerEntry.h"
#include "GuiTestSupport.h"
#include "TtGameLib/NetEvents.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/NetSender.h"
#include "TtGameLib/NetServer.h"
#include "TtGameLib/tests/support/NetTestSupport.h"
#include "services/tests/support/StandIn.h"
#include "voice/tests/support/VoiceTestSupport.h"

namespace {

using voice::CallState;
using voice::MediaStatus;
using voice::RegistrationState;
using voice::VoiceStatus;
using voice::test::FileBytes;
using voice::test::kTwoSecondsOfAudio;
using voice::test::MakeTone;
using voice::test::RmsAmplitude;
using voice::test::TempDir;
using voice::test::TestPhone;
using voice::test::TestRegistrar;
using voice::test::TestUser;

constexpr int kWaitMs = 15000;

// The ids are chosen for their order: Bob's starts with 'b' and Mallory's with 'm', both above
// Alice's 'a', while kLow starts with '0' and sorts below it. The lower id is the one that gets
// called, so a changed first letter can turn a call round.
const TestUser kAlice{"aaaaaaaaaaaaaaaaaaa1", "pw-aaaaaaaaaaaaaaaaaaa1"};  // this program's player
const TestUser kBob{"bbbbbbbbbbbbbbbbbbb2", "pw-bbbbbbbbbbbbbbbbbbb2"};    // a participant
const TestUser kMallory{"mmmmmmmmmmmmmmmmmmm3", "pw-mmmmmmmmmmmmmmmmmmm3"};  // a participant
const TestUser kCarol{"ccccccccccccccccccc4",
                      "pw-ccccccccccccccccccc4"};  // registered, not playing
// A participant whose id is below Alice's: the program calls it.
const TestUser kLow{"0aaaaaaaaaaaaaaaaaa0", "pw-0aaaaaaaaaaaaaaaaaa0"};
// An account whose name begins with Bob's id.
const TestUser kBobLookalike{"bbbbbbbbbbbbbbbbbbb2-too", "pw-lookalike"};
const TTID kGame("GGGGGGGGGGGGGGGGGGG9");

// While alive, the application object performs the delayed sends that reach it.
class DelayedSends
{
  public:
    // Constructor and destructor must name the same event, method and object: Unbind finds the
    // handler by them, and one left behind would call into a destroyed object.
    DelayedSends() { wxTheApp->Bind(EVT_NET_DELAYED_SEND, &DelayedSends::OnSend, this); }
    ~DelayedSends() { wxTheApp->Unbind(EVT_NET_DELAYED_SEND, &DelayedSends::OnSend, this); }
    int Count() const { return m_count; }

  private:
    void OnSend(NetListEventDelayedSend& event)
    {
        // The event is not skipped, so it ends here and no handler bound earlier on the
        // application handles it a second time.
        ++m_count;
        event.Send();
    }
    int m_count = 0;
};

// Collects the log's texts while it lives (those of other threads once the
// GUI thread flushed them).
class LogTexts : public wxLog
{
  public:
    // SetActiveTarget hands back the target it replaces without deleting it. The destructor puts
    // that one back, so these objects must be destroyed in the reverse order of their creation.
    LogTexts() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~LogTexts() override { wxLog::SetActiveTarget(m_previous); }
    bool Contains(const wxString& text)
    {
        // Flushing comes before the lock: it may hand buffered texts to DoLogTextAtLevel, which
        // takes the same non-recursive mutex and would deadlock if it were already held here.
        // Texts of other threads are flushed only when this runs on the GUI thread.
        wxLog::FlushActive();
        std::lock_guard<std::mutex> lock(m_lock);
        // A substring is enough, because the log's formatter may put a time stamp in front of the
        // message.
        for (const wxString& line : m_lines)
            if (line.Contains(text))
                return true;
        return false;
    }

  protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& text) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_lines.push_back(text);
    }

  private:
    wxLog* m_previous;
    std::mutex m_lock;
    std::vector<wxString> m_lines;
};

// Pumps the program's events while it waits, so conditions that depend on queued events can come
// true. The condition may run many times; false means that the time ran out.
bool Wait(const std::function<bool()>& done, int timeoutMs = kWaitMs)
{
    return guitest::WaitUntil(done, timeoutMs);
}

// One registrar serves the whole suite, while the frame, its player rows and the temporary
// directory are made anew for each test. Tests first call StartVoice for the program's side, then
// Phone for the far side.
class VoiceChatTest : public guitest::FrameFixture<>
{
  protected:
    static void SetUpTestSuite()
    {
        // No sound server: the engine must not reach for one.
        setenv("PULSE_SERVER", "unix:/nonexistent", 1);
        // StartVoice and Phone can register only accounts listed here, so a new test user has to
        // be added to this list as well.
        registrar_ = new TestRegistrar({kAlice, kBob, kMallory, kCarol, kBobLookalike, kLow});
    }
    static void TearDownTestSuite()
    {
        delete registrar_;
        registrar_ = nullptr;
    }

    void SetUp() override
    {
        frame_ = MakeFrame();
        frame_->SetGameIdentity(kGame, TTID(kAlice.id), TTID(kBob.id));
        // Carol, the lookalike and kLow get no row on purpose: the first two must be turned away,
        // and the third enters later through a list event.
        for (const TestUser* member : {&kAlice, &kBob, &kMallory}) {
            PlayerEntry row;
            row.playerId = TTID(member->id);
            row.active = true;
            AppFrameTestAccess::PlayersPanel(*frame_)->AddPlayer(row);
        }
    }
    void TearDown() override
    {
        // The voice object was built with a reference to the frame, so it goes while the frame
        // still exists.
        frame_->SetVoice(nullptr);
        FrameFixture::TearDown();
    }

    // The program's voice chat as Alice: its microphone a tone of 1000 Hz, its
    // speaker recorded into "alice.wav"; registering with the password given.
    voice::Engine& StartVoice(bool withAudio, const std::string& password = kAlice.password)
    {
        voice::EngineConfig config;
        config.bindAddress = "127.0.0.1";
        // Without audio both file names stay unset, which is enough for tests that only look at
        // registration and call handling.
        if (withAudio) {
            config.playFile = dir_.file("alice-tone.wav");
            config.recordFile = dir_.file("alice.wav");
            MakeTone(config.playFile, 1000, 8.0);
        }
        // The frame owns the voice object. The engine reference returned below is therefore valid
        // only until the next SetVoice, at the latest the one in TearDown.
        frame_->SetVoice(std::make_unique<AppVoice>(*frame_, config));
        voice::Engine& engine = *frame_->GetVoiceEngine();
        // Port 0 lets the system pick a free port, which udpPort reports afterwards. Failures here
        // use EXPECT because ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(VoiceStatus::Ok, engine.addUdpTransport(0));
        voice::AccountConfig account;
        account.uri = registrar_->addressOf(kAlice.id);
        account.registrar = registrar_->uri();
        account.authUser = kAlice.id;
        account.password = password;
        account.expiresSeconds = 120;
        EXPECT_EQ(VoiceStatus::Ok, engine.setAccount(account));
        return engine;
    }
    bool WaitForRegistration(RegistrationState state)
    {
        // An account without information yet counts as not having reached the state, so this can
        // be called right after StartVoice.
        return Wait([&] {
            auto info = frame_->GetVoiceEngine()->accountInfo(0);
            return info && info->state == state;
        });
    }

    // A phone of another client, registered as user; with a tone of hz as its
    // microphone and its speaker recorded into "<user>.wav" when hz is not 0.
    std::unique_ptr<TestPhone> Phone(const TestUser& user, int hz)
    {
        TestPhone::Options options;
        if (hz) {
            // The files carry the user's id, so several phones in one test do not write over each
            // other or over "alice.wav".
            options.playFile = dir_.file(user.id + "-tone.wav");
            options.recordFile = dir_.file(user.id + ".wav");
            MakeTone(options.playFile, hz, 8.0);
        }
        auto phone = std::make_unique<TestPhone>(options);
        EXPECT_EQ(VoiceStatus::Ok, phone->registerAt(*registrar_, user.id, user.id, user.password));
        // Waiting here lets a test place or expect a call as soon as it has the phone. The
        // registrar's log is printed if registration fails.
        EXPECT_TRUE(phone->waitForRegistration(RegistrationState::Registered)) << registrar_->log();
        return phone;
    }

    // The final status with which a call of phone ended, pumping the program's
    // events meanwhile; 0 when it did not end in time.
    int EndStatus(TestPhone& phone, int call)
    {
        // The result of the wait is dropped on purpose: after a timeout there is still no status,
        // and the 0 returned below is no SIP status, so a comparison with an expected one fails.
        Wait([&] { return phone.endStatus(call).has_value(); });
        return phone.endStatus(call).value_or(0);
    }

    // -2 when the participant has no row.
    int32_t SlotOf(const TestUser& user)
    {
        // Held until the return, so that the row cannot change between finding it and reading its
        // slot. A caller must not hold this lock already, since the mutex is not recursive.
        std::unique_lock<std::mutex> lock = frame_->LockPlayers();
        const PlayerEntry* row = frame_->FindPlayer(TTID(user.id));
        // A row without a call has slot -1, so -2 keeps a missing row apart from a silent one.
        return row ? row->conferenceSlot : -2;
    }

    static TestRegistrar* registrar_;
    // Destroyed with the fixture object, after TearDown has dropped the voice object that plays
    // and records files in it.
    TempDir dir_;
    AppFrame* frame_ = nullptr;
};

TestRegistrar* VoiceChatTest::registrar_ = nullptr;

// Follows one registration all the way: the engine registers, EVT_SIP_REGISTERED reaches the
// frame, the frame queues a delayed send, the service answers, and the answer comes back as
// EVT_NET_SENDER.
TEST_F(VoiceChatTest, RegistrationIsAnnouncedToTheMemberService)
{
    const std::string prefix = "T.VoiceChatTest.Registration.";
    TempDir logs;
    StandIn services({"--broker", TestBrokerUrl(), "--prefix", prefix, "--log-dir", logs.path(),
                      "--test-services"},
                     StandIn::End::Terminate);
    ASSERT_TRUE(services.WaitReady(kWaitMs));
    cms::ConnectionFactory factory(TestBrokerUrl());
    std::unique_ptr<cms::Connection> connection(factory.createConnection());
    // A new connection is stopped and delivers no messages until it is started.
    connection->start();
    NetServer game;
    game.SetConnection(connection.get());
    NetSenderEvt* memberUpdate =
        game.CreateSenderEvt(frame_, prefix + "TEST.SERVICE.MEMBER.UPDATE", false);
    AppGameLinks links;
    links.memberUpdate = memberUpdate;
    frame_->SetGameLinks(links);
    // Has to exist before StartVoice, because the announcement is a queued send that is performed
    // only by this handler.
    DelayedSends delayed;

    std::vector<wxString> registered;
    std::vector<bool> onGuiThread;
    // Handlers bound later run first, so this one sees the event before the frame does, and the
    // Skip is what lets the announcement go on.
    frame_->Bind(EVT_SIP_REGISTERED, [&](wxCommandEvent& event) {
        registered.push_back(event.GetString());
        onGuiThread.push_back(wxThread::IsMain());
        event.Skip();  // on to the frame's own handler
    });
    std::vector<std::unique_ptr<NetServerSenderEvent>> replies;
    frame_->Bind(
        EVT_NET_SENDER,
        [&](NetServerSenderEvent& event) {
            // The event lives only as long as its handler runs, so a clone is kept for the checks
            // below.
            replies.emplace_back(static_cast<NetServerSenderEvent*>(event.Clone()));
        },
        memberUpdate->GetId());

    StartVoice(false);
    // The reply is the last step of the chain, so once it is here the earlier steps can be checked
    // without waiting.
    ASSERT_TRUE(Wait([&] { return !replies.empty(); })) << registrar_->log();

    const std::string address = registrar_->addressOf(kAlice.id);
    ASSERT_FALSE(registered.empty());
    // Only the first is compared, since the registration may be reported more than once; the count
    // below covers however many there were.
    EXPECT_EQ(wxString(address), registered.front());
    for (bool gui : onGuiThread)
        EXPECT_TRUE(gui) << "the registration reaches the frame on the GUI thread";
    EXPECT_EQ(int(registered.size()), delayed.Count()) << "each goes through the queued send";

    const NetServerSenderEvent& reply = *replies.front();
    EXPECT_FALSE(reply.IsTimedOut());
    EXPECT_FALSE(reply.IsStatus()) << reply.GetText();
    EXPECT_EQ(0, reply.GetCode()) << reply.GetText();
    ASSERT_NE(nullptr, reply.GetReply());
    EXPECT_EQ(kAlice.id, reply.GetReply()->getValueText("PLAYER_ID", ""));
    EXPECT_EQ(address, reply.GetReply()->getValueText("SIP_ADDRESS", ""));

    // The order matters: without voice no new registration is announced, then the frame lets go of
    // the sender, and only then are the senders deleted and the connection closed.
    frame_->SetVoice(nullptr);
    frame_->SetGameLinks(AppGameLinks());
    game.DeleteAll();
    connection->close();
}

TEST_F(VoiceChatTest, RefusedRegistrationIsOnlyLogged)
{
    int registered = 0;
    frame_->Bind(EVT_SIP_REGISTERED, [&](wxCommandEvent&) { ++registered; });
    StartVoice(false, "not-the-password");
    ASSERT_TRUE(WaitForRegistration(RegistrationState::Failed));
    // An event that must not come cannot be waited for, so events are pumped a little longer to
    // give a wrong one the chance to arrive.
    guitest::PumpFor(300);
    EXPECT_EQ(0, registered);
    EXPECT_EQ(401, frame_->GetVoiceEngine()->accountInfo(0)->statusCode);
}

TEST_F(VoiceChatTest, StartingVoiceWithATuneOptionPlaysTheTune)
{
    AppConfig& config = wxGetApp().GetConfig();
    config.Write("voice-domain", "127.0.0.1");
    config.Write("voice-port", "0");
    const std::string tune = dir_.file("tune.wav");
    MakeTone(tune, 440, 1.0);
    // The configuration and the tune belong to the application and outlive this test. A destructor
    // restores them even when an ASSERT leaves the function early.
    struct Restore
    {
        AppConfig& config;
        ~Restore()
        {
            wxGetApp().SetTuneFile(wxString());
            config.DeleteEntry("voice-domain");
            config.DeleteEntry("voice-port");
        }
    } restore{config};

    // A tune that cannot be played leaves voice started.
    wxGetApp().SetTuneFile(dir_.file("missing.wav"));
    ASSERT_TRUE(frame_->SetUpVoice());
    EXPECT_EQ(0, frame_->GetVoiceEngine()->loopedWavPlays());

    wxGetApp().SetTuneFile(tune);
    ASSERT_TRUE(frame_->SetUpVoice());
    // Playing need not have begun when SetUpVoice returns, hence the wait.
    EXPECT_TRUE(Wait([&] { return frame_->GetVoiceEngine()->loopedWavPlays() > 0; }));
}

TEST_F(VoiceChatTest, ParticipantsCallIsAnsweredAndCarriesAudio)
{
    LogTexts log;
    voice::Engine& engine = StartVoice(true);
    ASSERT_TRUE(WaitForRegistration(RegistrationState::Registered)) << registrar_->log();
    auto bob = Phone(kBob, 600);

    int call = -1;
    ASSERT_EQ(VoiceStatus::Ok, bob->engine().makeCall(registrar_->addressOf(kAlice.id), call));
    ASSERT_TRUE(bob->waitForMedia(call, MediaStatus::Active));
    ASSERT_TRUE(Wait([&] { return engine.callIds().size() == 1; }));
    // Each engine numbers its own calls: "call" is valid only for Bob's engine and "answered" only
    // for the program's.
    const int answered = engine.callIds().front();
    EXPECT_EQ((std::map<TTID, int32_t>{{TTID(kBob.id), answered}}),
              frame_->GetVoiceCalls().GetAll());
    // Media and the row's slot are updated separately, so the wait asks for both in one condition.
    ASSERT_TRUE(Wait([&] {
        auto info = engine.callInfo(answered);
        return info && info->media == MediaStatus::Active && SlotOf(kBob) == info->confSlot;
    }));
    EXPECT_GE(SlotOf(kBob), 1);
    EXPECT_TRUE(log.Contains("Incoming call from " + registrar_->addressOf(kBob.id) + "!!"));
    EXPECT_FALSE(log.Contains("Declined call"));
    EXPECT_EQ(-1, SlotOf(kMallory));
    EXPECT_EQ(-1, SlotOf(kAlice));

    // Bob's tone plays on the program's speaker, which the test records.
    const std::string received = dir_.file("alice.wav");
    const std::string sent = dir_.file(kBob.id + ".wav");
    // Each side must have recorded over two seconds before the hangup, otherwise the amplitudes
    // below would be measured on too little sound.
    EXPECT_TRUE(Wait([&] {
        return FileBytes(received) > kTwoSecondsOfAudio && FileBytes(sent) > kTwoSecondsOfAudio;
    }));
    ASSERT_EQ(VoiceStatus::Ok, bob->engine().hangup(call));
    ASSERT_TRUE(Wait([&] { return engine.callIds().empty(); }));
    EXPECT_TRUE(Wait([&] { return SlotOf(kBob) == -1; })) << "no call, no slot";
    // Silence would give an amplitude near 0, so passing 0.1 shows that a tone arrived and not
    // just a file of the right length.
    EXPECT_GT(RmsAmplitude(received), 0.1);
    EXPECT_GT(RmsAmplitude(sent), 0.1);
    EXPECT_EQ(1u, frame_->GetVoiceCalls().GetAll().size())
        << "the map keeps calls the far side ended";
}

// The stack itself turns away a second call from an address it is in a call
// with (486), so the second call comes once the first has ended, which the
// map does not forget.
TEST_F(VoiceChatTest, NextCallOfAParticipantKeepsTheFirstCallId)
{
    voice::Engine& engine = StartVoice(false);
    ASSERT_TRUE(WaitForRegistration(RegistrationState::Registered));
    auto bob = Phone(kBob, 0);
    int first = -1;
    ASSERT_EQ(VoiceStatus::Ok, bob->engine().makeCall(registrar_->addressOf(kAlice.id), first));
    ASSERT_TRUE(bob->waitForMedia(first, MediaStatus::Active));
    ASSERT_TRUE(Wait([&] { return frame_->GetVoiceCalls().Find(TTID(kBob.id)).has_value(); }));
    const int32_t firstId = *frame_->GetVoiceCalls().Find(TTID(kBob.id));
    ASSERT_EQ(VoiceStatus::Ok, bob->engine().hangup(first));
    ASSERT_TRUE(Wait([&] { return engine.callIds().empty(); }));

    int second = -1;
    ASSERT_EQ(VoiceStatus::Ok, bob->engine().makeCall(registrar_->addressOf(kAlice.id), second));
    ASSERT_TRUE(bob->waitForMedia(second, MediaStatus::Active)) << "answered as well";
    ASSERT_TRUE(Wait([&] { return engine.callIds().size() == 1; }));
    // The engine gives the second call an id of its own, yet the map still holds the first,
    // because Add refuses a participant who is already recorded.
    EXPECT_NE(firstId, engine.callIds().front());
    EXPECT_EQ((std::map<TTID, int32_t>{{TTID(kBob.id), firstId}}),
              frame_->GetVoiceCalls().GetAll());
    ASSERT_TRUE(Wait([&] {
        auto info = engine.callInfo(engine.callIds().front());
        return info && SlotOf(kBob) == info->confSlot;
    })) << "the slot is that of the call now running";
    bob->engine().hangupAll();
    EXPECT_TRUE(Wait([&] { return engine.callIds().empty(); }));
}

TEST_F(VoiceChatTest, StrangersAndForgersAreDeclined)
{
    voice::Engine& engine = StartVoice(false);
    ASSERT_TRUE(WaitForRegistration(RegistrationState::Registered));
    const int port = engine.udpPort();
    const std::string alice = registrar_->addressOf(kAlice.id);
    // Names the program's own port, so that a message sent there does not pass through the
    // registrar.
    const std::string aliceContact = "sip:" + kAlice.id + "@127.0.0.1:" + std::to_string(port);

    LogTexts log;
    // All refusals end with the same status, so the logged reason is what shows that each caller
    // was declined by the intended check.
    auto declined = [&](const std::string& from, const char* reason) {
        return log.Contains(wxString::Format("Declined call from %s: %s", from, reason));
    };

    struct Through
    {
        const char* name;
        const TestUser* caller;
        const char* reason;
    } throughRegistrar[] = {
        {"registered, but not in the game", &kCarol, "caller is no participant of this game"},
        {"an account whose name begins with a participant's id", &kBobLookalike,
         "caller names no participant"},
    };
    // The lookalike's name is Bob's id followed by "-too": comparing only the beginning would take
    // it for Bob, who is in the game.
    for (const Through& c : throughRegistrar) {
        SCOPED_TRACE(c.name);
        auto phone = Phone(*c.caller, 0);
        int call = -1;
        ASSERT_EQ(VoiceStatus::Ok, phone->engine().makeCall(alice, call));
        EXPECT_EQ(kVoiceDeclineStatus, EndStatus(*phone, call));
        EXPECT_TRUE(declined(registrar_->addressOf(c.caller->id), c.reason));
    }

    {
        SCOPED_TRACE("a participant who has left the game");
        {
            // The inner block releases the lock before the call, since the events pumped while
            // waiting may need it. The row stays and only becomes inactive, which gives another
            // reason than having no row.
            std::unique_lock<std::mutex> lock = frame_->LockPlayers();
            frame_->FindPlayer(TTID(kBob.id))->active = false;
        }
        auto bob = Phone(kBob, 0);
        int call = -1;
        ASSERT_EQ(VoiceStatus::Ok, bob->engine().makeCall(alice, call));
        EXPECT_EQ(kVoiceDeclineStatus, EndStatus(*bob, call));
        EXPECT_TRUE(declined(registrar_->addressOf(kBob.id), "caller is not present in this game"));
    }

    // Sent straight to the program, past the registrar.
    struct Direct
    {
        const char* name;
        std::string from;
        // Further header lines for the INVITE, each with its own CRLF; an empty string adds none.
        std::string headers;
    } direct[] = {
        {"a stranger", "sip:stranger@127.0.0.1", ""},
        {"a participant claiming another's address", registrar_->addressOf(kBob.id),
         "P-Asserted-Identity: <" + registrar_->addressOf(kBob.id) + ">\r\n"},
    };
    {
        // Bob is present again, so the forged call below can fail only for its missing
        // authentication and not for his absence.
        std::unique_lock<std::mutex> lock = frame_->LockPlayers();
        frame_->FindPlayer(TTID(kBob.id))->active = true;
    }
    for (const Direct& c : direct) {
        SCOPED_TRACE(c.name);
        voice::test::RawSip sender;
        const std::string invite =
            voice::test::MakeInvite(sender, aliceContact, c.from, alice, c.headers);
        sender.send(invite, port);
        // The program answers on its voice thread alone; nothing waits for this one.
        std::string response;
        const int status =
            sender.finalStatus(voice::test::Clock::now() + voice::test::kDeadline, &response);
        EXPECT_EQ(kVoiceDeclineStatus, status);
        // Over UDP a refusal of an INVITE is repeated until it is acknowledged. The ACK is built
        // from the response too, as it has to carry the tag the program added.
        sender.send(voice::test::MakeAck(invite, response), port);
        // No events were pumped since the INVITE; the flush in Contains is what brings the voice
        // thread's text into the log.
        EXPECT_TRUE(declined(c.from, "caller not authenticated by the registrar"));
    }

    EXPECT_TRUE(frame_->GetVoiceCalls().GetAll().empty());
    EXPECT_TRUE(engine.callIds().empty());
    EXPECT_EQ(-1, SlotOf(kBob));
}

// The members list drives the program's calls: a present member with a
// lower id and its own address is called once, with audio both ways, and
// hung up when it becomes inactive.
TEST_F(VoiceChatTest, MemberRowsPlaceOneCallAndEndItWhenTheMemberLeaves)
{
    voice::Engine& engine = StartVoice(true);
    ASSERT_TRUE(WaitForRegistration(RegistrationState::Registered)) << registrar_->log();
    frame_->SetVoiceDomain(registrar_->domain());
    // Registered before its row is delivered, because the program calls as soon as it sees the row
    // and the registrar must know where to send the call.
    auto low = Phone(kLow, 600);
    auto row = [&](bool active) {
        NetMsg m;
        m.addString("PLAYER_ID", kLow.id);
        m.addBool("ACTIVE", active);
        m.addString("SIP_ADDRESS", registrar_->addressOf(kLow.id));
        return m;
    };
    auto deliver = [&](int kind, const NetMsg& m) {
        // Only a change carries a second message, here the same one. The handler is called
        // directly, so its effects on the call map can be checked without waiting, and the pointer
        // to the message is needed no longer than this call.
        NetListEvent event(kind, EVT_NET_LIST_ITEM, &m, kind == NetListEventAdded ? nullptr : &m);
        frame_->OnListLoginUpdate(event);
    };

    deliver(NetListEventAdded, row(true));
    ASSERT_TRUE(low->waitForIncoming(1)) << registrar_->log();
    const int incoming = low->incomingCalls().front();
    ASSERT_TRUE(low->waitForMedia(incoming, MediaStatus::Active));
    // The same row again, still active, must not place a second call.
    deliver(NetListEventChanged, row(true));
    const std::optional<int32_t> placed = frame_->GetVoiceCalls().Find(TTID(kLow.id));
    ASSERT_TRUE(placed.has_value());
    EXPECT_EQ(std::vector<int>{*placed}, engine.callIds()) << "one call, however often it changes";

    const std::string received = dir_.file("alice.wav");
    const std::string sent = dir_.file(kLow.id + ".wav");
    ASSERT_TRUE(Wait([&] {
        return FileBytes(received) > kTwoSecondsOfAudio && FileBytes(sent) > kTwoSecondsOfAudio;
    }));

    deliver(NetListEventChanged, row(false));
    EXPECT_TRUE(low->waitForState(incoming, CallState::Ended));
    // Unlike a call ended by the far side, one the program ends itself leaves the map, so a later
    // call with this member can be recorded.
    EXPECT_FALSE(frame_->GetVoiceCalls().Find(TTID(kLow.id)).has_value());
    EXPECT_TRUE(Wait([&] { return engine.callIds().empty(); }));
    EXPECT_GT(RmsAmplitude(received), 0.1);
    EXPECT_GT(RmsAmplitude(sent), 0.1);
    EXPECT_EQ(1u, low->incomingCalls().size());
}

}  // namespace
