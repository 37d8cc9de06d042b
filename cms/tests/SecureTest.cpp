// TLS and credentials against a locked-down broker (the secure-broker fixture): the broker's
// certificate is verified against the configured CA, and the user name and password reach it.
#include <fstream>

#include "CmsBrokerFixture.h"

using namespace cms;
using namespace cms::test;

namespace {

// The tests build a ConnectionFactory from an address that SetUp read out of the secure broker's
// directory, then either send one message through the connection or match the text of the
// exception that createConnection threw. SetUp runs before each test body, so the bodies can take
// the port from the end of m_sslUrl without checking it. Failures are compared as text through
// errorOf, while roundTrip shows that an accepted connection also carries messages.
std::string readLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    // A file that cannot be opened leaves line empty, which the assertion in SetUp relies on.
    std::getline(in, line);
    return line;
}

class CmsSecureTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_dir = CMS_TEST_SECURE_BROKER_DIR;
        m_sslUrl = readLine(m_dir + "/ssl-url");
        m_tcpUrl = readLine(m_dir + "/tcp-url");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on an
        // empty address.
        ASSERT_FALSE(m_sslUrl.empty()) << "secure broker not running in " << m_dir;
    }

    // As a member, this is found before the free errorOf of cms::test. An unexpected success
    // returns text that holds none of the expected fragments, so the caller's check fails.
    std::string errorOf(ConnectionFactory& factory)
    {
        try {
            factory.createConnection();
        } catch (const CMSException& e) {
            return e.getMessage();
        }
        return "(connected)";
    }

    // One round trip over the connection.
    void roundTrip(Connection& connection)
    {
        auto session = connection.createSession();
        auto queue = session->createQueue(uniqueName("cms.secure"));
        auto consumer = session->createConsumer(queue.get());
        auto producer = session->createProducer(queue.get());
        auto m = textMessage(*session, "over tls");
        producer->send(m.get());
        // The message is sent before the connection starts, so it waits in the queue until
        // delivery begins here.
        connection.start();
        auto got = consumer->receive(5000);
        // The fatal assertion leaves roundTrip on null, which keeps the next line from
        // dereferencing it.
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(bodyText(*got), "over tls");
    }

    std::string m_dir;
    std::string m_sslUrl;
    std::string m_tcpUrl;
};

}  // namespace

TEST_F(CmsSecureTest, TlsWithTheRightCaAndCredentialsWorks)
{
    for (std::string url :
         {m_sslUrl, "ssl://localhost:" + m_sslUrl.substr(m_sslUrl.rfind(':') + 1)}) {
        SCOPED_TRACE(url);
        ConnectionFactory factory(url, "tavrinel", "s3cret");
        factory.setTrustedCaFile(m_dir + "/ca.pem");
        auto connection = factory.createConnection();
        roundTrip(*connection);
    }
}

TEST_F(CmsSecureTest, AnUntrustedBrokerCertificateIsRefused)
{
    struct Case
    {
        const char* name;
        std::string caFile;
        const char* expected;
    };
    const Case cases[] = {
        {"unrelated CA", m_dir + "/wrong-ca.pem",
         "TLS handshake failed: the broker's certificate was not accepted"},
        {"system CAs", "", "TLS handshake failed: the broker's certificate was not accepted"},
        {"missing CA file", m_dir + "/no-such-ca.pem", "cannot load trusted CA file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionFactory factory(m_sslUrl, "tavrinel", "s3cret");
        // An empty caFile means that no CA file is set at all, leaving the factory on its default.
        if (!c.caFile.empty()) {
            factory.setTrustedCaFile(c.caFile);
        }
        std::string error = errorOf(factory);
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

TEST_F(CmsSecureTest, TheBrokerChecksTheCredentials)
{
    // Connecting with the right password first shows that the plain address works, so the later
    // failures can be put down to the credentials.
    ConnectionFactory good(m_tcpUrl, "tavrinel", "s3cret");
    auto connection = good.createConnection();
    roundTrip(*connection);
    // The first pair spells out its type because a nested brace list alone gives the compiler
    // nothing to deduce from.
    for (auto [user, password] :
         {std::pair<const char*, const char*>{"tavrinel", "wrong"}, {"", ""}}) {
        SCOPED_TRACE(user);
        ConnectionFactory bad(m_tcpUrl, user, password);
        std::string error = errorOf(bad);
        // Either wording counts as a refusal: a reported security exception, or a connection that
        // ended before it was accepted.
        bool refused = error.find("SecurityException") != std::string::npos ||
                       error.find("before accepting it") != std::string::npos;
        EXPECT_TRUE(refused) << error;
        EXPECT_EQ(error.find("s3cret"), std::string::npos);
    }
}

TEST_F(CmsSecureTest, PlainTcpToTheTlsPortFailsCleanly)
{
    std::string port = m_sslUrl.substr(m_sslUrl.rfind(':') + 1);
    // Both timeouts are set to 2000 so that a TLS port that never answers plain bytes cannot hold
    // the test for long.
    ConnectionFactory factory("tcp://127.0.0.1:" + port +
                                  "?connection.requestTimeout=2000&connection.connectTimeout=2000",
                              "tavrinel", "s3cret");
    std::string error = errorOf(factory);
    EXPECT_NE(error.find("cannot open connection"), std::string::npos) << error;
}
