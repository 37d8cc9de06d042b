// The chat log against recording queues: the lines it sends (queued, with
// their content codes and senders), which rows and local lines it keeps, the
// refresh it paces and the HTML of a kept line.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "DurodIve/session/ChatLog.h"
#include "DurodIve/session/tests/RecordingSenders.h"
#include "TtGameLib/NetList.h"

namespace {

const TTID kOwn("Player00000000000001");
const TTID kOther("Player00000000000002");
const TTID kThird("Player00000000000003");

int32_t Code(const NetMsg& row)
{
    // A code that cannot be read must not match an expected one, so the start value is -1.
    int32_t code = -1;
    (void)row.getI32("CONTENT_CODE", code);
    return code;
}

// Builds the row with BuildChatRow, so an empty or everyone addressee leaves TO_ID out just as it
// does for a sent line.
NetMsg ChatRowOf(const TTID& from, const TTID& to, const char* message)
{
    ChatSend line;
    line.sender = from;
    line.addressee = to;
    line.message = message;
    line.content = CHAT_CONTENT_CHAT;
    return BuildChatRow(line);
}

class ChatLogTest : public ::testing::Test
{
  protected:
    // log_ is constructed before this runs, so it has to look at the identity at the time of use.
    void SetUp() override { identity_.player = kOwn; }

    RecordingSenders senders_;
    GameIdentity identity_;
    ChatLog log_{senders_, identity_};
};

TEST_F(ChatLogTest, EachLineIsQueuedWithItsCodeAndSenderAndShowsOnlyWhenItComesBack)
{
    // The sender comes before the addressee. Swapping them would still compile, as both are ids,
    // but would turn the whisper around.
    log_.SendPrivate("psst", kOwn, kOther);
    log_.SendSystem("The dragon wakes");
    // The second argument of SendText is the sender. It is empty here and another player in the
    // next call, to show that an id passed in wins over the own player.
    log_.SendText("hits", TTID(), {}, TTID(), TTID());
    log_.SendText("casts", kOther, {}, TTID(), TTID());
    log_.SendNotice("saved");

    struct Expected
    {
        int32_t code;
        std::string from;
        std::string to;
    };
    const Expected expected[] = {
        {CHAT_CONTENT_TYPED_LINE, kOwn.str(), kOther.str()},
        {CHAT_CONTENT_SYSTEM, "<absent>", "<absent>"},
        {CHAT_CONTENT_CHAT, kOwn.str(), "<absent>"},  // an empty sender is the own player
        {CHAT_CONTENT_CHAT, kOther.str(), "<absent>"},
        {CHAT_CONTENT_NOTICE, kOwn.str(), "<absent>"},  // to everyone
    };
    // Stops the test on a wrong count, since the loop below indexes the sent messages by the
    // position of the expected ones.
    ASSERT_EQ(std::size(expected), senders_.Sent().size());
    for (size_t i = 0; i < std::size(expected); ++i) {
        const SentMessage& sent = senders_.Sent()[i];
        EXPECT_EQ(GameQueue::Chat, sent.queue) << i;
        EXPECT_TRUE(sent.delayed) << i;
        EXPECT_EQ(expected[i].code, Code(sent.message)) << i;
        EXPECT_EQ(expected[i].from, Text(sent.message, "FROM_ID")) << i;
        EXPECT_EQ(expected[i].to, Text(sent.message, "TO_ID")) << i;
    }
    // Sending keeps nothing by itself. A line enters the log only when its row arrives through
    // OnListRow, so a log that kept it here as well would show it twice.
    EXPECT_EQ(0u, log_.Count());

    // Without a game the line goes nowhere and nothing is kept.
    senders_.Remove(GameQueue::Chat);
    // The total stays at the five lines from above, and the failed send leaves no local trace.
    log_.SendSystem("lost");
    EXPECT_EQ(std::size(expected), senders_.Sent().size());
    EXPECT_EQ(0u, log_.Count());
}

TEST_F(ChatLogTest, RowsConcerningTheOwnPlayerAndLocalLinesAreKept)
{
    struct Case
    {
        const char* what;
        int kind;
        TTID from;
        TTID to;
        bool kept;
    };
    // A line is kept when it has no addressee or when the own player is its addressee or its
    // sender. The sender's case matters for whispers: without it a player would not see what he
    // wrote to someone else. Changed and deleted rows add nothing, even if they are addressed to
    // everyone.
    const Case cases[] = {
        {"to everyone", NetListEventAdded, kOther, TTID(), true},
        {"to everyone by id", NetListEventAdded, kOther, TTID_EVERYONE, true},
        {"to the own player", NetListEventAdded, kOther, kOwn, true},
        {"from the own player", NetListEventAdded, kOwn, kThird, true},
        {"between two others", NetListEventAdded, kOther, kThird, false},
        {"a changed row", NetListEventChanged, kOther, TTID(), false},
        {"a deleted row", NetListEventDeleted, kOther, TTID(), false},
    };
    size_t kept = 0;
    for (const Case& c : cases) {
        const NetMsg row = ChatRowOf(c.from, c.to, c.what);
        EXPECT_EQ(c.kept, log_.OnListRow(c.kind, &row)) << c.what;
        // Adds one for a kept row and nothing otherwise, so the next check also catches a row that
        // was refused but stored anyway.
        kept += c.kept;
        ASSERT_EQ(kept, log_.Count()) << c.what;
        if (c.kept) {
            EXPECT_EQ(c.what, log_.Entry(kept - 1).message);
        }
    }
    // An event without a row is refused and must not be read.
    EXPECT_FALSE(log_.OnListRow(NetListEventAdded, nullptr));

    EXPECT_TRUE(log_.AddLocal("only here"));
    EXPECT_TRUE(log_.AddLocalNotice("also here"));
    ASSERT_EQ(kept + 2, log_.Count());
    EXPECT_EQ(CHAT_CONTENT_LOCAL, log_.Entry(kept).content);
    // A local line is addressed to the own player, as no one else will see it.
    EXPECT_EQ(kOwn, log_.Entry(kept).toId);
    EXPECT_EQ(CHAT_CONTENT_NOTICE, log_.Entry(kept + 1).content);
    // Covers the whole test: neither the arriving rows nor the two local lines may send anything.
    EXPECT_TRUE(senders_.Sent().empty());
}

TEST_F(ChatLogTest, ABurstOfEntriesIsOneRefreshAndTheHtmlNamesTheSpeakers)
{
    const NetMsg first = ChatRowOf(kOther, TTID(), "Kobra attacks");
    const NetMsg second = ChatRowOf(kOther, kOwn, "psst");
    // Both rows go in without a refresh between them, as in a burst, so that one OnRefreshed call
    // has to account for two entries.
    log_.OnListRow(NetListEventAdded, &first);
    EXPECT_EQ(std::optional<int>(ChatRefreshPacer::kQuietMs), log_.PaceRefresh(1000));
    log_.OnListRow(NetListEventAdded, &second);
    // The wait starts again in full because the limit counted from the first entry is still far
    // off at 1050 ms.
    EXPECT_EQ(std::optional<int>(ChatRefreshPacer::kQuietMs), log_.PaceRefresh(1050));
    EXPECT_EQ(2u, log_.OnRefreshed());

    const ChatNameLookup names = [](const TTID& id) -> std::optional<wxString> {
        if (id == kOther)
            return wxString("Kobra");
        if (id == kOwn)
            return wxString("Ash");
        return std::nullopt;
    };
    // The message starts with the speaker's name, which is taken off because the prefix already
    // has it. The space behind the name remains, hence two spaces after the colon.
    EXPECT_EQ("<b>Kobra</b>:  attacks", log_.Format(0, false, names));
    // Link stripping is on here but changes nothing, as the text has no link. The italics and the
    // addressee come from the line being private.
    EXPECT_EQ("<i><b>Kobra</b> (to <b>Ash</b>): psst</i>", log_.Format(1, true, names));
    // Index 2 is just past the two entries: formatting it gives an empty text instead of failing.
    EXPECT_EQ("", log_.Format(2, false, names));
}

}  // namespace
