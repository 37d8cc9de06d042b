// The session token of the endpoint manager on every kind of send, against
// the test broker: direct and delayed requests, plain and event senders,
// topic sends, SendWait and SendOnly; none before a token is set or after it
// is cleared; masked wherever a message is logged.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <cms/cms.h>

#include "TtGameLib/NetListener.h"
#include "TtGameLib/NetSender.h"
#include "TtGameLib/NetServer.h"
#include "TtGameLib/NetSessionToken.h"
#include "TtGameLib/tests/support/NetTestApp.h"
#include "TtGameLib/tests/support/NetTestSupport.h"

namespace {

// Checks the token from both ends: the tests set or clear it on the manager, send through each
// route in a shared table, and read what arrives with a consumer of their own. Received ties these
// together, opening the consumer, running the send and turning the event loop until a message
// comes. The field names and their order are then compared, or the captured log lines in the last
// test.
const std::string kToken(64, 'c');

// Equal stems must give equal names within a run, since tests call this once for the receiving
// side and again for the sending side.
std::string UniqueName(const std::string& stem)
{
    return TestDestinationName("TEST.TOKEN.", stem);
}

class NetSessionTokenTest : public BrokerTest
{
  protected:
    // The handler belongs to the application, not the fixture, so left in place it would still
    // answer delayed sends in later tests.
    void TearDown() override
    {
        SetAppDelayedSendHandler(nullptr);
        BrokerTest::TearDown();
    }

    // The body of the next message on the destination after send ran.
    NetMsg Received(const std::string& name, bool topic, const std::function<void()>& send)
    {
        std::unique_ptr<cms::Destination> destination;
        if (topic)
            destination = session->createTopic(name);
        else
            destination = session->createQueue(name);
        // The consumer has to exist before send runs, because a topic does not keep a message for
        // those who subscribe later.
        std::unique_ptr<cms::MessageConsumer> consumer = session->createConsumer(destination.get());
        send();
        std::unique_ptr<cms::Message> message;
        // Delayed sends go out only when their event is dispatched, so the loop must turn while
        // waiting. Each receive therefore blocks for just 10 ms, within 5 seconds overall.
        RunLoopUntil(
            [&] {
                message = consumer->receive(10);
                return message != nullptr;
            },
            5000);
        NetMsg body;
        // The cast gives null both for a time-out and for a message of another type. Either one
        // fails the check, and the caller gets an empty body.
        const auto* bytes = dynamic_cast<const cms::BytesMessage*>(message.get());
        EXPECT_NE(nullptr, bytes) << name;
        if (bytes) {
            EXPECT_EQ(NETMSG_OK, body.readMsg(bytes->getBodyBytes().data(),
                                              static_cast<uint32_t>(bytes->getBodyLength())));
        }
        consumer->close();
        return body;
    }

    // Every way a client sends, each onto its own destination.
    struct Way
    {
        const char* name;
        bool topic;
        // The fixture comes in as an argument because Ways is static and its lambdas capture
        // nothing.
        std::function<void(NetSessionTokenTest&, const std::string&, const NetMsg&)> send;
    };
    static std::vector<Way> Ways()
    {
        return {
            {"event sender, direct", false,
             [](NetSessionTokenTest& t, const std::string& dest, const NetMsg& m) {
                 t.manager.CreateSenderEvt(&t.events, dest, false)->Send(m, 2000);
             }},
            {"event sender, delayed", false,
             [](NetSessionTokenTest& t, const std::string& dest, const NetMsg& m) {
                 // SendDelayed alone puts nothing on the queue. The event passes through page to
                 // this handler, whose Send does the work while Received turns the loop.
                 SetAppDelayedSendHandler([](NetListEventDelayedSend& e) { e.Send(); });
                 t.manager.CreateSenderEvt(&t.page, dest, false)->SendDelayed(m);
             }},
            {"plain sender", false,
             [](NetSessionTokenTest& t, const std::string& dest, const NetMsg& m) {
                 t.manager.CreateSender(dest, false)->Send(m, 2000);
             }},
            {"topic sender", true,
             [](NetSessionTokenTest& t, const std::string& dest, const NetMsg& m) {
                 t.manager.CreateSender(dest, true)->Send(m, 2000);
             }},
            {"SendOnly", false,
             [](NetSessionTokenTest& t, const std::string& dest, const NetMsg& m) {
                 EXPECT_EQ(NETMSG_OK, t.manager.SendOnly(dest, m, 2000));
             }},
        };
    }

    EventRecorder events;
    wxEvtHandler page;  // handles nothing: delayed sends reach the application
};

TEST_F(NetSessionTokenTest, EverySendCarriesTheTokenAsItsLastField)
{
    // The forged field sits between SEQ and AFTER, so the expected order SEQ, AFTER, SESSION_TOKEN
    // shows it was removed and the real one appended, not overwritten in place.
    NetMsg request = Request(4);
    request.addString("SESSION_TOKEN", "forged by the caller");
    request.addString("AFTER", "x");
    manager.SetSessionToken(kToken);
    EXPECT_EQ(kToken, manager.GetSessionToken());
    int n = 0;
    for (const Way& way : Ways()) {
        SCOPED_TRACE(way.name);
        const std::string dest = UniqueName(std::to_string(n++));
        const NetMsg body = Received(dest, way.topic, [&] { way.send(*this, dest, request); });
        EXPECT_EQ((std::vector<std::string>{"SEQ", "AFTER", "SESSION_TOKEN"}), FieldNames(body));
        EXPECT_EQ(kToken, body.getValueText("SESSION_TOKEN", ""));
    }

    // SendWait, answered by a service of this process that returns what it got.
    TestService echo(manager, UniqueName("WAIT"),
                     [](TestService& s, const NetMsg& m) { s.Reply(0, nullptr, &m); });
    NetMsg reply;
    // The reply echoes the request, so its fields show what SendWait sent.
    ASSERT_EQ(NETMSG_OK, manager.SendWait(UniqueName("WAIT"), Request(5), reply, 5000));
    EXPECT_EQ((std::vector<std::string>{"SEQ", "SESSION_TOKEN"}), FieldNames(reply));
    EXPECT_EQ(kToken, reply.getValueText("SESSION_TOKEN", ""));
}

TEST_F(NetSessionTokenTest, WithoutATokenTheMessageGoesOutAsGiven)
{
    // A sender made while a token was held sends none once it is cleared.
    manager.SetSessionToken(kToken);
    // This shows the token is looked up at each send, not stored when the sender is created.
    NetSender* early = manager.CreateSender(UniqueName("EARLY"), false);
    manager.ClearSessionToken();
    EXPECT_EQ("", manager.GetSessionToken());
    const NetMsg cleared =
        Received(UniqueName("EARLY"), false, [&] { early->Send(Request(1), 2000); });
    EXPECT_EQ((std::vector<std::string>{"SEQ"}), FieldNames(cleared));

    NetMsg request = Request(2);
    request.addBool("FLAG", true);
    int n = 0;
    for (const Way& way : Ways()) {
        SCOPED_TRACE(way.name);
        const std::string dest = UniqueName(std::to_string(n++));
        const NetMsg body = Received(dest, way.topic, [&] { way.send(*this, dest, request); });
        EXPECT_EQ((std::vector<std::string>{"SEQ", "FLAG"}), FieldNames(body));
    }
    // An empty token is no token.
    manager.SetSessionToken("");
    const NetMsg empty = Received(UniqueName("EMPTY"), false, [&] {
        manager.CreateSender(UniqueName("EMPTY"), false)->Send(Request(3), 2000);
    });
    // Checking for the field itself also catches one sent with empty text, which a comparison of
    // values could miss.
    EXPECT_FALSE(empty.hasField("SESSION_TOKEN"));
}

TEST_F(NetSessionTokenTest, TheLoggedRequestShowsTheTokenMasked)
{
    LogCapture log;
    manager.SetSessionToken(kToken);
    const std::string dest = UniqueName("LOGGED");
    Received(dest, false, [&] {
        SetAppDelayedSendHandler([](NetListEventDelayedSend& e) { e.Send(); });
        manager.CreateSenderEvt(&page, dest, false)->SendDelayed(Request(7));
    });
    // SendWait logs what it sends too.
    NetMsg reply;
    // Nothing answers here, so the call runs out after 200 ms. Its result is ignored because only
    // the logged request matters.
    manager.SendWait(UniqueName("NOBODY"), Request(8), reply, 200);
    // Lines logged by other threads wait in a buffer until the main thread flushes them, so this
    // must come before reading the capture.
    wxLog::FlushActive();
    int masked = 0;
    for (const LoggedLine& line : log.Lines()) {
        EXPECT_EQ(std::string::npos, line.text.find(kToken)) << line.text;
        // The whole line must match, and each match adds one.
        masked += line.text == "SESSION_TOKEN = ****";
    }
    // One line comes from the delayed send and one from SendWait. The exact count also fails if a
    // request is not logged, which the search for the plain token would let pass.
    EXPECT_EQ(2, masked);
}

}  // namespace
