// Parsing of SIP addresses and Via headers, and the caller check that rests on them.
#include "voice/SipHeaders.h"

#include <gtest/gtest.h>

namespace voice {
namespace {

// Each row gives a text and the parts expected from it; the scheme is not compared here. The rows
// cover bare and bracketed forms, display names, parameters inside and after the brackets, and
// surrounding spaces.
TEST(VoiceSipAddress, ReadsUserHostAndPort)
{
    struct Case
    {
        const char* text;
        // Empty when the address names only a host. A password is left out: "bob:secret" gives
        // "bob".
        const char* user;
        // Expected in lower case and without the brackets of an IPv6 address: "Example.ORG"
        // becomes "example.org" and "[fd00::2]" becomes "fd00::2".
        const char* host;
        // 0 stands for an address that names no port; the parser refuses a written ":0", so the
        // two cannot be confused.
        int port;
    } cases[] = {
        {"sip:alice@example.org", "alice", "example.org", 0},
        {"<sip:alice@Example.ORG:5070;transport=udp>;expires=120", "alice", "example.org", 5070},
        {"\"Alice <the referee>\" <sip:alice@10.0.0.1>;tag=abc", "alice", "10.0.0.1", 0},
        {"  SIP:bob:secret@host  ", "bob", "host", 0},
        {"sip:bob@host;tag=1", "bob", "host", 0},
        {"sips:carol@[fd00::2]:5061", "carol", "fd00::2", 5061},
        {"sip:127.0.0.1:5060;lr", "", "127.0.0.1", 5060},
        {"<sip:aaaaaaaaaaaaaaaaaaa1@127.0.0.1>", "aaaaaaaaaaaaaaaaaaa1", "127.0.0.1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto uri = ParseSipAddress(c.text);
        // Has to be an ASSERT, since the lines below dereference the result.
        ASSERT_TRUE(uri);
        EXPECT_EQ(uri->user, c.user);
        EXPECT_EQ(uri->host, c.host);
        EXPECT_EQ(uri->port, c.port);
    }
}

// Every text here must give an empty result, not a partly filled address. The port rows mark the
// range from both sides, 0 and 70000 lying outside 1 to 65535, and "12x" shows that trailing
// characters are not skipped.
TEST(VoiceSipAddress, RefusesWhatIsNoSipAddress)
{
    const char* bad[] = {
        "",
        "alice@example.org",
        "tel:+4912345",
        "<sip:alice@example.org",
        "sip:@example.org",
        "sip:alice@",
        "sip:alice@exa mple.org",
        "sip:alice@host:0",
        "sip:alice@host:70000",
        "sip:alice@host:12x",
        "sip:alice@[fd00::2",
        "sip:ali\x01"
        "ce@host",
        "\"unterminated <sip:a@b>",
        // users and hosts that the printed form could not carry, or that have two spellings
        "<sip:a;b@host>",
        "<sip:a,b@host>",
        "<sip:host;maddr=x@other>",
        "<sip:a%41@host>",
        "<sip:a b@host>",
        "<sip:a\"b@host>",
        "sip:\xc3\xa9@host",
        "sip:alice@h\xc3\xb4te",
        "sip:alice@ho_st",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseSipAddress(text));
    }
}

// The short form drops brackets, parameters and the default port 5060 and uses the host in lower
// case. An IPv6 host gets its brackets back, because the parsed host is kept without them.
TEST(VoiceSipAddress, PrintsTheShortForm)
{
    EXPECT_EQ(SipUriText(*ParseSipAddress("<sip:a@Host:5060;lr>")), "sip:a@host");
    EXPECT_EQ(SipUriText(*ParseSipAddress("sips:[::1]")), "sips:[::1]");
}

// Whatever the parser accepts prints to a text that parses to the same address, and printing
// that again changes nothing.
TEST(VoiceSipAddress, PrintedFormReadsBackAsTheSameAddress)
{
    const char* forms[] = {
        "sip:alice@example.org",
        "<sip:alice@Example.ORG:5070;transport=udp>;expires=120",
        "\"Alice <the referee>\" <sip:alice@10.0.0.1>;tag=abc",
        "  SIP:bob:se;cret@host  >",
        "<sip:bob:se;cret@host>",
        "sips:carol@[FD00::2]:5061",
        "sip:127.0.0.1:5060;lr",
        "<sip:aaaaaaaaaaaaaaaaaaa1@127.0.0.1>",
        "<sip:-_.!~*'()&=+$/@h>",
        "<sip:a@h?subject=x;y@z>",
        "sip:a@h,sip:b@g",
        "<sip:sip:inner@host>",
        "sip:[abc]",
        "<sip:user@[::ffff:1.2.3.4]>",
        "<sip:a;b@host>",
        "<sip:a,b@host>",
        "<sip:a\tb@host>",
    };
    for (const char* text : forms) {
        SCOPED_TRACE(text);
        std::optional<SipUri> uri = ParseSipAddress(text);
        if (!uri) {
            // The list deliberately mixes in forms that the parser may refuse; the round trip is
            // required only of the accepted ones.
            continue;  // a refused form has nothing to print
        }
        const std::string printed = SipUriText(*uri);
        std::optional<SipUri> again = ParseSipAddress(printed);
        ASSERT_TRUE(again) << printed;
        EXPECT_EQ(again->scheme, uri->scheme);
        EXPECT_EQ(again->user, uri->user);
        EXPECT_EQ(again->host, uri->host);
        EXPECT_EQ(SipUriText(*again), printed);
    }
    // Most of them are accepted, so the loop above is no empty check.
    int accepted = 0;
    for (const char* text : forms) {
        accepted += ParseSipAddress(text) ? 1 : 0;
    }
    // There are 17 forms, so at most six may be refused before this fails.
    EXPECT_GE(accepted, 11);
}

// With two entries separated by a comma, the first one counts: port 5099 is expected, not the 5060
// of the second entry.
TEST(VoiceSipVia, ReadsTheTopmostVia)
{
    auto via = ParseTopVia(
        "SIP/2.0/UDP 127.0.0.1:5099;branch=z9hG4bK1;rport=40000;received=127.0.0.2, "
        "SIP/2.0/UDP 10.0.0.9:5060;branch=z9hG4bK2");
    ASSERT_TRUE(via);
    EXPECT_EQ(via->transport, "UDP");
    EXPECT_EQ(via->host, "127.0.0.1");
    EXPECT_EQ(via->port, 5099);
    EXPECT_EQ(via->rport, "40000");
    EXPECT_EQ(via->received, "127.0.0.2");

    // Spaces around the slashes and semicolons are allowed, the transport is read into upper case
    // and the host into lower case.
    via = ParseTopVia("SIP / 2.0 / udp  Proxy.Example:5060 ;rport; branch=x");
    ASSERT_TRUE(via);
    EXPECT_EQ(via->transport, "UDP");
    EXPECT_EQ(via->host, "proxy.example");
    // An rport without a value reads as empty text, whereas the received parameter, which is
    // missing here, tests as false.
    EXPECT_EQ(via->rport, "");
    EXPECT_FALSE(via->received);

    // Each of these lacks a part or has a wrong one: no sent-by host, no transport, another
    // protocol, no space before the host, or a port above 65535.
    for (const char* bad : {"", "SIP/2.0/UDP", "SIP/2.0 127.0.0.1", "HTTP/1.1/TCP host",
                            "SIP/2.0/UDP127.0.0.1", "SIP/2.0/UDP host:99999"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseTopVia(bad));
    }
}

// The registrar is given as host, port and list of addresses. Only the first and the "own rport"
// rows satisfy every condition at once: the Via names the registrar's host and port, rport and
// received do not contradict it, and the asserted identity agrees with the From address.
TEST(VoiceCallerCheck, TrustsOnlyWhatTheRegistrarRelayedAndAsserted)
{
    RegistrarAddress reg{"127.0.0.1", 5080, {"127.0.0.1"}};
    const char* from = "<sip:alice@127.0.0.1>;tag=9";
    const char* pai = "<sip:alice@127.0.0.1>";
    struct Case
    {
        const char* name;
        const char* via;
        const char* pai;
        const char* from;
        bool ok;
    } cases[] = {
        {"relayed and asserted", "SIP/2.0/UDP 127.0.0.1:5080;branch=z9hG4bKa", pai, from, true},
        {"no asserted identity", "SIP/2.0/UDP 127.0.0.1:5080;branch=z9hG4bKa", "", from, false},
        {"sent past the registrar", "SIP/2.0/UDP 127.0.0.1:40000;branch=b;rport=40000", pai, from,
         false},
        {"forged Via, true source port noted", "SIP/2.0/UDP 127.0.0.1:5080;branch=b;rport=41234",
         pai, from, false},
        {"forged Via, other source host", "SIP/2.0/UDP 127.0.0.1:5080;branch=b;received=127.0.0.2",
         pai, from, false},
        {"asserted someone else", "SIP/2.0/UDP 127.0.0.1:5080;branch=b", "<sip:bob@127.0.0.1>",
         from, false},
        {"other domain asserted", "SIP/2.0/UDP 127.0.0.1:5080;branch=b", "<sip:alice@evil.org>",
         from, false},
        {"unreadable identity", "SIP/2.0/UDP 127.0.0.1:5080;branch=b", "<tel:123>", from, false},
        {"no Via", "", pai, from, false},
        {"registrar's own rport", "SIP/2.0/UDP 127.0.0.1:5080;branch=b;rport=5080", pai, from,
         true},
        // asserted and claimed alike, but the printed identity would name the user "a"... as
        // the host
        {"identity the printed form cannot carry", "SIP/2.0/UDP 127.0.0.1:5080;branch=b",
         "<sip:a;b@127.0.0.1>", "<sip:a;b@127.0.0.1>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallerCheck check = CheckCaller(reg, c.via, c.pai, c.from);
        // Prints the reason on a mismatch, which tells which condition decided the row.
        EXPECT_EQ(check.authenticated, c.ok) << check.reason;
        if (c.ok) {
            // The identity is the short printed form, so the angle brackets and the tag of the
            // From header must be gone.
            EXPECT_EQ(check.identity, "sip:alice@127.0.0.1");
            EXPECT_TRUE(check.reason.empty());
            std::optional<SipUri> identity = ParseSipAddress(check.identity);
            ASSERT_TRUE(identity) << "the identity reads back";
            EXPECT_EQ(identity->user, "alice");
            EXPECT_EQ(identity->host, "127.0.0.1");
        } else {
            // A refusal carries a reason but no identity, so a caller cannot take over a name that
            // was not confirmed.
            EXPECT_TRUE(check.identity.empty());
            EXPECT_FALSE(check.reason.empty());
        }
    }
}

TEST(VoiceCallerCheck, AcceptsTheRegistrarByNameOrAddress)
{
    RegistrarAddress reg{"voice.example", 5060, {"192.0.2.7"}};
    const char* pai = "<sip:alice@voice.example>";
    const char* from = "sip:alice@voice.example";
    EXPECT_TRUE(CheckCaller(reg, "SIP/2.0/UDP 192.0.2.7;branch=x", pai, from).authenticated);
    EXPECT_TRUE(CheckCaller(reg, "SIP/2.0/UDP voice.example:5060;received=192.0.2.7", pai, from)
                    .authenticated);
    EXPECT_FALSE(CheckCaller(reg, "SIP/2.0/UDP voice.example:5060;received=198.51.100.1", pai, from)
                     .authenticated);
}

}  // namespace
}  // namespace voice
