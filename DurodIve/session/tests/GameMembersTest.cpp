// The members against a recording view and dialer: the menu entries, panel
// rows and evaluators of inserted, changed and deleted rows, the own colour,
// who is called and hung up, a failed call tried again, the settings that
// keep calls off, and the menu's limit with the referee's rights.
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DurodIve/rules/PickListStore.h"
#include "DurodIve/session/GameMembers.h"
#include "DurodIve/session/tests/MemberCallSteps.h"
#include "DurodIve/session/tests/RecordingMembersView.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/NetMsg.h"

namespace {

using namespace membertest;

class GameMembersTest : public ::testing::Test
{
  protected:
    void SetUp() override { Join(kOwn, false); }
    void Join(const TTID& own, bool referee)
    {
        identity_.player = own;
        identity_.referee = referee ? own : TTID("rrrrrrrrrrrrrrrrrrr3");
        members_.SetVoiceDomain(kDomain);
        auto dialer = std::make_unique<RecordingDialer>();
        dialer_ = dialer.get();
        members_.SetDialer(std::move(dialer));
    }
    void Row(int kind, const Member& m)
    {
        const NetMsg row = RowOf(m);
        members_.OnListRow(kind, kind == NetListEventDeleted ? nullptr : &row,
                           kind == NetListEventAdded ? nullptr : &row);
    }

    RecordingView view_;
    PickListStore pickLists_;
    GameIdentity identity_;
    GameMembers members_{view_, pickLists_, identity_};
    RecordingDialer* dialer_ = nullptr;
};

TEST_F(GameMembersTest, RowsDriveEntriesPanelRowsEvaluatorsAndCalls)
{
    membertest::WalkMemberCallSteps([this](int kind, const Member& m) { Row(kind, m); }, *dialer_,
                                    [this] { return members_.Calls().GetAll(); });
    EXPECT_TRUE(view_.engine.calls.empty());

    EXPECT_EQ(wxColour(0x10, 0x20, 0x30, 255), members_.OwnColour());
    // Entries in insert order; the first entry of a member is the one that
    // changes, and only the own entry is enabled for a player.
    const std::map<int, std::pair<const char*, bool>> entries = {
        {6565, {"Grim (P-m)", true}},    {6566, {"Lia the Bold (P-a)", false}},
        {6567, {"Goblin (P-a)", false}}, {6568, {"Zed (P-z)", false}},
        {6569, {"Bo (P-b)", false}},     {6570, {"Lia (P-a)", false}},
    };
    ASSERT_EQ(entries.size(), view_.entries.size());
    for (const auto& [id, entry] : entries) {
        EXPECT_EQ(entry.first, view_.entries.at(id).label) << id;
        EXPECT_EQ(entry.second, view_.entries.at(id).enabled) << id;
    }
    EXPECT_EQ(kLower, members_.MemberOfEntry(6570));
    EXPECT_FALSE(members_.MemberOfEntry(6571));
    EXPECT_EQ(5u, view_.rows.size());
    EXPECT_EQ(wxString("Lia"), view_.rows.at(kLower).characterName);
    EXPECT_EQ(TTID_NONE, view_.rows.at(kLower).tokenId);
    ASSERT_NE(nullptr, members_.GetCharParser(kLower));
    EXPECT_EQ(wxString("Lia the Bold"),
              members_.GetCharParser(kLower)->GetTextVariable("character_name", ""))
        << "the evaluator of the first insert stays and follows the changes";
    EXPECT_EQ(members_.GetCharParser(kOwn), members_.GetCharParser(TTID()));
    EXPECT_EQ(nullptr, members_.GetCharParser(TTID("nobody00000000000000")));
    EXPECT_EQ(10, view_.recipientUpdates)
        << "each insert and change refills the recipients, a delete does not";
}

TEST_F(GameMembersTest, AFailedCallIsTriedAgainAndNoAudioOrNoDomainPlacesNone)
{
    const std::string lower = AddressOf(kLower);
    dialer_->failNext = true;
    Row(NetListEventAdded, {kLower, true, false, "Lia", lower.c_str()});
    EXPECT_EQ(1u, dialer_->calls.size());
    EXPECT_TRUE(members_.Calls().GetAll().empty());
    Row(NetListEventChanged, {kLower, true, false, "Lia", lower.c_str()});
    EXPECT_EQ(2u, dialer_->calls.size());
    EXPECT_EQ(100, members_.Calls().Find(kLower));

    // With "no-audio" the rows change no call, not even a leave.
    view_.noAudio = true;
    Row(NetListEventChanged, {kLower, false, false, "Lia", lower.c_str()});
    EXPECT_TRUE(dialer_->hangUps.empty());
    EXPECT_EQ(100, members_.Calls().Find(kLower));
    view_.noAudio = false;

    // Without a voice domain no address is the member's own.
    members_.SetVoiceDomain("");
    Row(NetListEventAdded, {TTID("aaaaaaaaaaaaaaaaaaa2"), true, false, "Ann",
                            AddressOf(TTID("aaaaaaaaaaaaaaaaaaa2")).c_str()});
    EXPECT_EQ(2u, dialer_->calls.size());

    // Without a dialer of its own the engine's is asked.
    members_.SetDialer(nullptr);
    members_.SetVoiceDomain(kDomain);
    Row(NetListEventChanged, {kLower, false, false, "Lia", lower.c_str()});
    EXPECT_EQ(std::vector<std::string>{"100 You left!"}, view_.engine.hangUps);
}

TEST_F(GameMembersTest, TheRefereeMayOpenEverySheetAndTheMenuStopsAt101Entries)
{
    Join(TTID("rrrrrrrrrrrrrrrrrrr3"), true);
    for (int n = 0; n < 102; ++n) {
        char id[32];
        std::snprintf(id, sizeof id, "npc%017d", n);
        Row(NetListEventAdded, {TTID(id), true, true, "Orc"});
    }
    ASSERT_EQ(101u, view_.entries.size());
    EXPECT_EQ(6565, view_.entries.begin()->first);
    EXPECT_EQ(6665, view_.entries.rbegin()->first);
    for (const auto& [id, entry] : view_.entries)
        EXPECT_TRUE(entry.enabled) << id;
    EXPECT_EQ(102u, view_.rows.size()) << "the 102nd member has a panel row all the same";
}

}  // namespace
