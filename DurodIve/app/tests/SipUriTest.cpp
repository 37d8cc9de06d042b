// The participant id inside a SIP address.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "DurodIve/app/AppSipAddress.h"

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
        {"over 80 characters, no @", "sip:" + x100, std::string(20, 'x')},
        {"over 80 characters before the @", "sip:" + y90 + "@host", std::string(20, 'y')},
        {"user longer than an id", "sip:abcdefghijklmnopqrstuvwxyz@host", "abcdefghijklmnopqrst"},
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

}  // namespace
