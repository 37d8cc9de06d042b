// The batch of data-dictionary sets: the message the game service reads, set
// by set and byte by byte, and a batch that starts again once taken.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/string.h>

#include "DurodIve/session/AppDataDictBatch.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/tests/support/TestSupport.h"

namespace {

const TTID kPlayer("ppppppppppppppppppp1");
const TTID kSheet("sssssssssssssssssss4");

// One set as the service expects it, field by field in this order.
NetMsg Set(const char* player, const char* variable, const char* index, const char* value,
           int32_t treatAs, const char* source, const char* token)
{
    // The order of these calls is part of the check, since the finished message is compared byte
    // for byte. An expected set built in another order would hold the same values and still fail.
    NetMsg set;
    set.addString("PLAYER_ID", player);
    set.addString("VARIABLE", variable);
    set.addString("INDEX", index);
    set.addString("VALUE", value);
    set.addI32("TREAT_AS", treatAs);
    // A null source leaves the field out altogether, while an empty string still writes it. The
    // token below follows the same rule, and the third expected set depends on it by passing ""
    // rather than null.
    if (source)
        set.addString("UPDATE_SOURCE_ID", source);
    if (token)
        set.addString("TOKEN_ID", token);
    return set;
}

TEST(DataDictBatch, EachSetIsANumberedSubMessageOfTheBatch)
{
    AppDataDictBatch batch;
    EXPECT_EQ(0u, batch.Count());
    // The three sets differ in their optional parts: this one has neither source nor token, the
    // second has both, and the third has an empty token and text outside ASCII.
    batch.Add(TTID_GAME, "gm_token_npc_hp_mode", wxString(), "2", 1, TTID(), std::nullopt);
    batch.Add(kPlayer, "spells", "fireball", "3d6", 2, kSheet, std::string("tttttttttttttttttt5"));
    batch.Add(kPlayer, wxString::FromUTF8("n\xc3\xa4me"), wxString(),
              wxString::FromUTF8("\xe2\x82\xac 5"), 2, TTID(), std::string());
    EXPECT_EQ(3u, batch.Count());

    NetMsg expected;
    expected.addMsg("UPDATE00000", Set("GameGameGameGameGame", "gm_token_npc_hp_mode", "", "2", 1,
                                       nullptr, nullptr));
    expected.addMsg("UPDATE00001", Set("ppppppppppppppppppp1", "spells", "fireball", "3d6", 2,
                                       "sssssssssssssssssss4", "tttttttttttttttttt5"));
    // Texts go as UTF-8; a member row whose token is empty still names it.
    expected.addMsg("UPDATE00002", Set("ppppppppppppppppppp1", "n\xc3\xa4me", "", "\xe2\x82\xac 5",
                                       2, nullptr, ""));
    // Comparing the bytes makes field names, types and order count as well as the values.
    EXPECT_EQ(MessageBytes(expected), MessageBytes(batch.Pending()));

    const NetMsg* second = nullptr;
    ASSERT_EQ(NETMSG_OK, batch.Pending().getMsg("UPDATE00001", second));
    EXPECT_EQ("fireball", second->getValueText("INDEX", ""));
    EXPECT_EQ("sssssssssssssssssss4", second->getValueText("UPDATE_SOURCE_ID", ""));
}

TEST(DataDictBatch, ATakenBatchLeavesAnEmptyOneThatCountsFromZero)
{
    AppDataDictBatch batch;
    EXPECT_EQ(0u, batch.Take().getFieldCount()) << "nothing was added";
    // Twelve sets take the number past one digit, so the last field must be UPDATE00011, with its
    // zeros cut from four to three.
    for (int i = 0; i < 12; ++i)
        batch.Add(kPlayer, "hp", wxString(), wxString::Format("%d", i), 1, TTID(), std::nullopt);
    const NetMsg taken = batch.Take();
    ASSERT_EQ(12u, taken.getFieldCount());
    EXPECT_STREQ("UPDATE00000", taken.fieldAt(0).getName());
    EXPECT_STREQ("UPDATE00011", taken.fieldAt(11).getName());
    const NetMsg* last = nullptr;
    ASSERT_EQ(NETMSG_OK, taken.getMsg("UPDATE00011", last));
    EXPECT_EQ("11", last->getValueText("VALUE", ""));

    // Taking resets the count along with the content. The next set is therefore UPDATE00000 again,
    // not UPDATE00012.
    EXPECT_EQ(0u, batch.Count());
    EXPECT_EQ(0u, batch.Pending().getFieldCount());
    batch.Add(kPlayer, "hp", wxString(), "1", 1, TTID(), std::nullopt);
    ASSERT_EQ(1u, batch.Count());
    EXPECT_STREQ("UPDATE00000", batch.Pending().fieldAt(0).getName());
}

}  // namespace
