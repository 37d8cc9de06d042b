// Connection ids without a broker: their text form, and that fresh ones carry fresh randomness.
#include <gtest/gtest.h>

#include <set>

#include "CmsTestSupport.h"
#include "cms/detail/ConnectionId.h"

using cms::detail::formatConnectionId;
using cms::detail::kConnectionIdRandomBytes;

namespace {

std::array<unsigned char, kConnectionIdRandomBytes> counting(unsigned char first)
{
    std::array<unsigned char, kConnectionIdRandomBytes> bytes{};
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        bytes[k] = static_cast<unsigned char>(first + k * 0x11);
    }
    return bytes;
}

}  // namespace

TEST(CmsConnectionIdTest, HostAndRandomBytesMakeTheId)
{
    struct Case
    {
        std::string host;
        unsigned char first;
        std::string id;
    };
    const Case cases[] = {
        {"tt-box.local", 0x00, "ID:tt-box.local-00112233445566778899aabbccddeeff"},
        {"", 0x0f, "ID:host-0f2031425364758697a8b9cadbecfd0e"},
        // ':' would split the id where the broker looks for a temporary topic's number.
        {"a:b c\xC3\xA9", 0xf0, "ID:a_b_c__-f00112233445566778899aabbccddeef"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatConnectionId(c.host, counting(c.first)), c.id) << c.host;
    }
}

TEST(CmsConnectionIdTest, EveryNewIdCarriesFreshRandomness)
{
    std::set<std::string> randomParts;
    for (int k = 0; k < 64; ++k) {
        std::string id = cms::detail::newConnectionId();
        std::string random = cms::test::connectionIdRandomPart(id);
        ASSERT_NE(random, "") << id;
        randomParts.insert(random);
    }
    EXPECT_EQ(randomParts.size(), 64u);
}
