// The participant id inside a SIP address, and its agreement with the voice
// engine's address parser.
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "DurodIve/app/AppSipAddress.h"
#include "voice/SipHeaders.h"

namespace {

TEST(IdFromSipUri, TakesTheTextBetweenTheFirstSchemeAndTheAt)
{
    const std::string x100(100, 'x');
    const std::string y90(90, 'y');
    struct Case
    {
        const char* name;
        std::string uri;
        std::string id;
    } cases[] = {
        {"plain address", "sip:aaaaaaaaaaaaaaaaaaa1@127.0.0.1", "aaaaaaaaaaaaaaaaaaa1"},
        {"address with port and parameters", "sip:bbbbbbbbbbbbbbbbbbb2@10.0.0.2:5062;transport=udp",
         "bbbbbbbbbbbbbbbbbbb2"},
        {"name and angle brackets", "\"Bob\" <sip:bob@voice.example>", "bob"},
        {"no @: up to the end", "sip:ccccccccccccccccccc3", "ccccccccccccccccccc3"},
        {"no @, short", "sip:short", "short"},
        // A participant id is the whole user part: what only begins with one is none.
        {"over 80 characters, no @", "sip:" + x100, ""},
        {"over 80 characters before the @", "sip:" + y90 + "@host", ""},
        {"user longer than an id", "sip:abcdefghijklmnopqrstuvwxyz@host", ""},
        {"an id and one more character", "sip:aaaaaaaaaaaaaaaaaaa1x@127.0.0.1", ""},
        {"an id, a zero byte and more", std::string("sip:aaaaaaaaaa\0bbbbbbbbb@h", 25), ""},
        {"two sip: the first counts", "sip:first@a;x=sip:second@b", "first"},
        {"two sip: in a row", "<sip:sip:inner@host>", "sip:inner"},
        {"second sip: before the at", "sip:one;sip:two@host", "one;sip:two"},
        {"no sip:", "tel:+4930123456", ""},
        {"secure scheme is no sip:", "sips:secure@host", ""},
        {"scheme in capitals is no sip:", "SIP:upper@host", ""},
        {"empty text", "", ""},
        {"nothing before the @", "sip:@host", ""},
        {"only the scheme", "sip:", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TTID id = IdFromSipUri(c.uri);
        EXPECT_EQ(c.id, id.str());
        EXPECT_EQ(TTID(c.id), id) << "padded with zero bytes";
        EXPECT_EQ(c.id.empty(), id.IsEmpty());
    }
}

TEST(IdFromSipUri, ReadsNoFurtherThanTheTextsEnd)
{
    const char buffer[] = "sip:abcdef@host";
    EXPECT_EQ("abc", IdFromSipUri(std::string_view(buffer, 7)).str());
    EXPECT_TRUE(IdFromSipUri(std::string_view(buffer, 3)).IsEmpty()) << "\"sip\" without the colon";
}

// An identity as the caller check answers it (the parser's printed form of an
// address with a user) names the parser's user as the participant when it has
// 1 to 20 characters, and no participant otherwise.
TEST(IdFromSipUri, AgreesWithTheAddressParser)
{
    const std::string forms[] = {
        "<sip:aaaaaaaaaaaaaaaaaaa1@127.0.0.1>",
        "\"Bob\" <sip:bob@Voice.Example:5060;transport=udp>;tag=1",
        "sip:bbbbbbbbbbbbbbbbbbb2:secret@10.0.0.2",
        "<sip:sip:inner@host>",
        "<sip:aaaaaaaaaaaaaaaaaaa1x@127.0.0.1>",
        "<sip:" + std::string(300, 'z') + "@h>",
        "<sips:carol@[fd00::2]>",
    };
    for (const std::string& form : forms) {
        SCOPED_TRACE(form);
        const std::optional<voice::SipUri> uri = voice::ParseSipAddress(form);
        ASSERT_TRUE(uri);
        ASSERT_FALSE(uri->user.empty());
        const std::string identity = voice::SipUriText(*uri);
        const TTID id = IdFromSipUri(identity);
        const bool names = uri->scheme == "sip" && uri->user.size() <= 20;
        EXPECT_EQ(names ? uri->user : std::string(), id.str()) << identity;
    }
}

}  // namespace
