// What one member or account may make the services hold or send: the chat
// keeps a window of bounded lines, every text is UTF-8, relays and replies
// stay far below the broker's frame size, a referee has a bounded number of
// games, and failed log-ons back off.
#include <gtest/gtest.h>

#include <string>

#include "GameTestFixture.h"

namespace {

NetMsg ChatLine(const std::string& text)
{
    NetMsg m = Fields({{"MESSAGE", text}, {"TO_ID", ""}});
    m.addI32("CONTENT_CODE", 0);
    return m;
}

// The chat key of index i, as the list writes an integer key.
std::string ChatKey(int i)
{
    std::string key = std::to_string(i);
    return std::string(10 - key.size(), '0') + key;
}

}  // namespace

class LoadBoundsTest : public GameTest
{
};

// A line's copied fields are bounded (EXTRA too) and UTF-8; the list keeps
// the newest 500 lines, numbered on, so a flood never closes the chat.
TEST_F(LoadBoundsTest, TheChatKeepsAWindowOfBoundedLines)
{
    MakeGameWithPlayer();
    GameLists lists(connection.get(), gameId);
    ASSERT_TRUE(lists.WaitSnapshots());

    struct Case
    {
        const char* what;
        NetMsg line;
        int code;
    } cases[] = {
        {"a plain line", ChatLine("hello"), 0},
        {"an EXTRA of 16 KiB", ChatLine("dice"), 1},
        {"an EXTRA of 12 MiB", ChatLine("dice"), 1},
        {"a copied field that is not UTF-8", ChatLine("latin"), 1},
        {"a nested text that is not UTF-8", ChatLine("nested"), 1},
    };
    cases[1].line.addString("EXTRA", std::string(16 * 1024, 'e'));
    cases[2].line.addString("EXTRA", std::string(12u << 20, 'e'));
    cases[3].line.addString("EXTRA", "caf\xe9");
    NetMsg inner;
    inner.addString("NOTE", "\xff\xfe");
    cases[4].line.addMsg("EXTRA", inner);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LobbyOutcome outcome = Game(*player, "CHAT", c.line);
        EXPECT_EQ(c.code, outcome.code) << outcome.reason;
    }
    // The referee still speaks after all of them.
    ASSERT_EQ(0, Game(*referee, "CHAT", ChatLine("still here")).code);
    ASSERT_TRUE(lists.WaitField(kChat, ChatKey(1), "MESSAGE", "still here"));

    // 510 lines more: the oldest go, the indices go on.
    for (int i = 0; i < 510; ++i)
        ASSERT_EQ(0, Game(*player, "CHAT", ChatLine("flood " + std::to_string(i))).code);
    ASSERT_TRUE(lists.WaitField(kChat, ChatKey(511), "MESSAGE", "flood 509"));
    EXPECT_TRUE(lists.WaitField(kChat, ChatKey(11), "MESSAGE", ""));
    EXPECT_EQ(500u, lists.Size(kChat));
    EXPECT_EQ("flood 10", lists.Row(kChat, ChatKey(12)).getValueText("MESSAGE", ""));
}

// Doodles are passed on up to 256 KiB; the directory's pictures are cut to
// its share, the rows all there; a referee makes at most 20 games.
TEST_F(LoadBoundsTest, RelaysRepliesAndGamesStayBounded)
{
    MakeGameWithPlayer();
    NetMsg doodle = Fields({{"DURODIVE_ID", "Durodive000000000001"}});
    doodle.addI32("COUNT", 0);
    EXPECT_EQ(0, Game(*player, "DURODIVE.DOODLE", doodle).code);
    doodle.addString("PAD", std::string(300 * 1024, 'p'));
    EXPECT_EQ(9, Game(*player, "DURODIVE.DOODLE", doodle).code);

    const std::vector<uint8_t> picture(256 * 1024 - 64, 0x5a);
    int made = 1;  // the game of MakeGameWithPlayer
    LobbyOutcome refused;
    for (; made < 25; ++made) {
        NetMsg m = NewGameRequest(*referee, TTID::Generate().str(), "Game " + std::to_string(made));
        m.addOpaque("IMAGE_DATA", picture.data(), uint32_t(picture.size()));
        refused = referee->Call("LOBBY.SERVICE.GAME.NEW", m);
        if (refused.code != 0)
            break;
    }
    EXPECT_EQ(20, made);
    EXPECT_EQ(3, refused.code) << refused.reason;

    const LobbyOutcome directory =
        referee->Call("LOBBY.SERVICE.GAME.DIRECTORY", Fields({{"PLAYER_ID", referee->playerId}}));
    ASSERT_EQ(0, directory.code) << directory.reason;
    const std::vector<const NetMsg*> rows = Rows(directory.reply);
    EXPECT_EQ(20u, rows.size());
    size_t pictures = 0;
    for (const NetMsg* row : rows)
        if (row->hasField("IMAGE_DATA"))
            ++pictures;
    EXPECT_GT(pictures, 0u);
    EXPECT_LT(pictures, 19u);
    EXPECT_LT(directory.reply.length(), 4u << 20);
}

// Wrong log-ons of one account soon wait: tries in the wait are refused at
// once (CODE 6) without hashing, whatever the password.
TEST_F(LoadBoundsTest, FailedLogonsBackOff)
{
    LobbyTestClient& c = Client();
    MakeAccount(c, "back_off_user");
    int refusedAtOnce = 0;
    for (int i = 0; i < 10; ++i) {
        const LobbyOutcome r = c.Logon("back_off_user", "Wrong-Passw0rd");
        EXPECT_TRUE(r.code == 7 || r.code == 6) << r.code;
        if (r.code == 6)
            ++refusedAtOnce;
    }
    EXPECT_GT(refusedAtOnce, 0);
    EXPECT_EQ(6, c.Logon("back_off_user").code);
    // Another account of the same connection is not held up by it.
    LobbyTestClient& other = Client();
    MakeAccount(other, "other_user");
    EXPECT_EQ(0, other.Logon("other_user").code);
}
