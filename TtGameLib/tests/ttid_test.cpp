/*
 * Checks the 20-character ids, the nanoid functions and the ttRand generator. Exact results can be
 * expected because the random sources are seeded or scripted: ScriptedRandom replays a fixed list
 * of bytes, and the cases that need a known ttRand sequence call ttSrand themselves first. No case
 * therefore depends on what another one drew before it.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include <wx/string.h>

#include "TtGameLib/TTID.h"
#include "TtGameLib/TTIDGenerator.h"
#include "TtGameLib/ttRandom.h"

namespace {

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

TEST(TTID, GeneratedIdsHaveTheRightAlphabets)
{
    // A set drops duplicates, so a final size of 2000 shows that no id came twice.
    std::set<std::string> seen;
    for (int i = 0; i < 2000; ++i) {
        const TTID id = TTID::Generate();
        const std::string s = id.str();
        // Ends the case on a wrong length, before s[0] and s.substr(1) are used.
        ASSERT_EQ(20u, s.size());
        EXPECT_TRUE(IsLetter(s[0])) << s;
        for (char c : s.substr(1))
            EXPECT_TRUE(IsLetter(c) || (c >= '0' && c <= '9')) << s;
        EXPECT_EQ(0, id.terminator);
        seen.insert(s);
    }
    EXPECT_EQ(2000u, seen.size());
}

TEST(TTID, FirstLetterFollowsTheProcessGenerator)
{
    ttSrand(77);
    const int first = ttRand();
    // Seeding again rewinds the generator, so Generate meets the same number that was just read
    // into first. That number modulo 52 picks the letter: 0 gives 'a', 26 gives 'A', 51 gives 'Z'.
    ttSrand(77);
    const TTID id = TTID::Generate();
    const char* letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    EXPECT_EQ(letters[first % 52], id.text[0]);
}

TEST(TTID, EmptyAndNone)
{
    const TTID empty("");
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ("(invalid)", empty.ToText());
    EXPECT_EQ("", empty.ToText(true));
    EXPECT_EQ(TTID(), empty);

    EXPECT_TRUE(TTID_NONE.IsEmpty());
    EXPECT_EQ("(invalid)", TTID_NONE.ToText());
    EXPECT_NE(TTID_NONE, empty);
    EXPECT_EQ(TTID_NONE, TTID(TTID_NONE));
    // The length is given, so the comparison does not rely on a terminator; the first character is
    // left out.
    EXPECT_EQ(std::string(19, 'z'), std::string(TTID_NONE.text + 1, 19));

    EXPECT_EQ("GameGameGameGameGame", TTID_GAME.ToText());
    // Twenty characters hold the eight-letter word twice and then its first four letters.
    EXPECT_EQ("EveryoneEveryoneEver", TTID_EVERYONE.ToText());
}

TEST(TTID, FromTextAndOrdering)
{
    // Text beyond 20 characters is cut, so the 26 letters end at 't'.
    EXPECT_EQ("abcdefghijklmnopqrst", TTID("abcdefghijklmnopqrstuvwxyz").str());
    EXPECT_EQ("short", TTID("short").str());
    EXPECT_EQ(TTID("short"), TTID(wxString("short")));
    // The accented letter must become the same two bytes, C3 A9, from a wxString as from the
    // narrow literal.
    EXPECT_EQ(TTID("h\xC3\xA9"), TTID(wxString::FromUTF8("h\xC3\xA9")));

    EXPECT_LT(TTID("Abc"), TTID("abc"));   // upper case sorts first
    EXPECT_LT(TTID("abc"), TTID("abcd"));  // shorter is padded with zero bytes
    EXPECT_LT(TTID("aaaaaaaaaaaaaaaaaaa1"), TTID("aaaaaaaaaaaaaaaaaaa2"));  // all 20 bytes count
    EXPECT_LT(TTID(), TTID_NONE);
    std::map<TTID, int> m;
    // Inserted after "b", so that begin() finding it shows the ordering and not the order of
    // insertion.
    m[TTID("b")] = 2;
    m[TTID("a")] = 1;
    EXPECT_EQ(1, m.begin()->second);
}

// A source that hands out a scripted byte sequence.
class ScriptedRandom : public nanoid::crypto_random_base
{
  public:
    // The list must not be empty, since fill_bytes takes the position modulo its size.
    explicit ScriptedRandom(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    void fill_bytes(uint8_t* buffer, size_t size) override
    {
        // The position carries over between calls: a later call goes on where the last one stopped
        // and starts over at the end of the list.
        for (size_t i = 0; i < size; ++i)
            buffer[i] = m_bytes[m_pos++ % m_bytes.size()];
    }

  private:
    std::vector<uint8_t> m_bytes;
    size_t m_pos = 0;
};

TEST(Nanoid, ArgumentsAndAlgorithm)
{
    ScriptedRandom zeros({0});
    EXPECT_EQ("xxxx", nanoid::new_id(zeros, "x", 4));
    EXPECT_EQ(21u, nanoid::new_id().size());

    // One symbol more than the limit of 255; with the empty alphabet it covers both ends of the
    // range.
    const std::string tooLong(256, 'a');
    for (const std::string& alphabet : {std::string(), tooLong}) {
        try {
            nanoid::new_id(alphabet, 0);
            FAIL() << "no exception";
        } catch (const std::invalid_argument& e) {
            // The alphabet is checked before the size.
            EXPECT_STREQ("alphabet must contain between 1 and 255 symbols.", e.what());
        }
    }
    try {
        nanoid::new_id("abc", 0);
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ("size must be greater than zero.", e.what());
    }

    // With 62 symbols the mask is 63: indexes 62 and 63 are discarded.
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Masked with 63, the bytes give 62, 63, 63, 1 and 61. The first three are discarded, 1 is 'b'
    // and 61 is '9'; the script then repeats for the other two characters.
    ScriptedRandom script({62, 63, 0xFF, 0x40 | 1, 61});
    EXPECT_EQ("b9b9", nanoid::new_id(script, alphabet, 4));

    auto future = nanoid::new_id_async(zeros, "ab", 3);
    EXPECT_EQ("aaa", future.get());
}

TEST(Nanoid, FillBytesOrder)
{
    nanoid::crypto_random a(5489u);
    std::mt19937 reference(5489u);
    uint8_t buf[6];
    a.fill_bytes(buf, 6);
    const uint32_t first = reference();
    const uint32_t second = reference();
    // Each 32-bit draw is handed out lowest byte first, so six bytes use up the first draw and the
    // low half of the second.
    const uint8_t expected[6] = {uint8_t(first),       uint8_t(first >> 8), uint8_t(first >> 16),
                                 uint8_t(first >> 24), uint8_t(second),     uint8_t(second >> 8)};
    EXPECT_EQ(0, std::memcmp(expected, buf, 6));
}

TEST(ProcessGenerator, FifteenBitsAndSeedable)
{
    ttSrand(1);
    const int a = ttRand();
    ttSrand(1);
    EXPECT_EQ(a, ttRand());
    // The sequence of the C standard's portable generator.
    ttSrand(1);
    EXPECT_EQ(16838, ttRand());
    EXPECT_EQ(5758, ttRand());
    int maxSeen = 0;
    for (int i = 0; i < 100000; ++i) {
        const int v = ttRand();
        // ASSERT stops at the first value out of range instead of reporting up to 100000 of them.
        ASSERT_GE(v, 0);
        ASSERT_LE(v, TT_RAND_MAX);
        maxSeen = std::max(maxSeen, v);
    }
    // Shows that the draws reach the upper part of the range, which the two limits in the loop
    // would not notice.
    EXPECT_GT(maxSeen, 30000);
}

}  // namespace
