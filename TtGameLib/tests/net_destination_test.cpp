// Destination names made of ids: only ids of 20 ASCII letters and digits, and
// suffixes free of the broker's wildcards and separators, make a name.
#include <gtest/gtest.h>

#include <cstring>

#include "TtGameLib/NetDestination.h"

namespace {

// An id of exactly these 20 bytes (zero bytes included).
TTID RawId(const char (&bytes)[21])
{
    TTID id;
    // Copying by size carries an embedded zero byte across, where a string copy would stop at it
    // and lose the ten characters behind.
    std::memcpy(id.text, bytes, sizeof id.text);
    return id;
}

TEST(NetDestination, RefusesHostileIds)
{
    struct Case
    {
        const char* label;
        TTID id;
        const char* name;  // the destination, or "" for a refusal
    };
    // From the * row to the slash row each id is 20 characters long, so its length cannot be why
    // it is refused. The UTF-8 row counts 20 characters but 21 bytes.
    const Case cases[] = {
        {"letters and digits", TTID("aB3dE5fG7hI9jK1lM3nO"), "aB3dE5fG7hI9jK1lM3nO.LIST.MEMBERS"},
        {"the game id", TTID_GAME, "GameGameGameGameGame.LIST.MEMBERS"},
        {"empty id", TTID(), ""},
        {"the none id", TTID_NONE, ""},
        {"19 characters", TTID("aB3dE5fG7hI9jK1lM3n"), ""},
        {"characters after a zero byte", RawId("aB3dE5fG7\0I9jK1lM3nO"), ""},
        {"wildcard *", TTID("aB3dE5fG7hI9jK1lM3n*"), ""},
        {"wildcard >", TTID(">B3dE5fG7hI9jK1lM3nO"), ""},
        {"separator ,", TTID("aB3dE5fG7h,9jK1lM3nO"), ""},
        {"name separator .", TTID("aB3dE5fG7h.9jK1lM3nO"), ""},
        {"blank", TTID("aB3dE5fG7h 9jK1lM3nO"), ""},
        {"line end", TTID("aB3dE5fG7h\n9jK1lM3nO"), ""},
        {"nanoid's - and _", TTID("aB3dE5fG7h-9jK1lM3n_"), ""},
        {"slash", TTID("aB3dE5fG7h/9jK1lM3nO"), ""},
        {"UTF-8 letter", TTID("aB3dE5fG7h\xc3\xa9jK1lM3nOp"), ""},
        {"a whole destination list", TTID("A,B.LIST.MEMBERS,C>"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.name, NetDestination(c.id, ".LIST.MEMBERS"));
    }
}

TEST(NetDestination, RefusesSuffixesWithWildcardsAndSeparators)
{
    const TTID id("aB3dE5fG7hI9jK1lM3nO");
    struct Case
    {
        const char* suffix;
        const char* name;
    };
    // An empty suffix is valid and yields the bare id, while a null one is refused, so the two
    // must not be treated alike.
    const Case cases[] = {
        {".SERVICE.DATA_DICTIONARY.SET", "aB3dE5fG7hI9jK1lM3nO.SERVICE.DATA_DICTIONARY.SET"},
        {"", "aB3dE5fG7hI9jK1lM3nO"},
        {nullptr, ""},
        {".LIST.*", ""},
        {".LIST.>", ""},
        {".LIST.A,B", ""},
        {".LIST A", ""},
        {".LIST\tA", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suffix ? c.suffix : "(null)");
        EXPECT_EQ(c.name, NetDestination(id, c.suffix));
    }
}

TEST(NetDestination, AcceptsEveryGeneratedId)
{
    // One id would prove little, because a generator that only sometimes put in a refused
    // character could still pass. If Generate drew from an alphabet holding - or _, which the
    // first test shows refused, a thousand ids would very likely expose it, and the failing id is
    // printed.
    for (int i = 0; i < 1000; ++i) {
        const TTID id = TTID::Generate();
        EXPECT_EQ(id.str() + ".LIST.MEMBERS", NetDestination(id, ".LIST.MEMBERS")) << id.str();
    }
}

}  // namespace
