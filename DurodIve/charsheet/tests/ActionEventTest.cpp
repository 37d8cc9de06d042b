// The sheet action event: its types among the shared event types, the copy
// that queuing makes, the climb to a frame-level handler, the check of attack
// texts from other clients, and the action that a sheet item raises (the
// advantage thresholds, labels, empty actions).
#include <gtest/gtest.h>

#include <wx/panel.h>

#include "SheetTestSupport.h"
#include "TtGameLib/ttEvents.h"

namespace {

using sheettest::ActionRecorder;
using sheettest::CharacterId;
using sheettest::RecordingItem;
using sheettest::SheetFixture;

ttAttackListItem SampleAttack()
{
    ttAttackListItem attack;
    attack.Name = "Longsword";
    attack.AttackBonus = "str_mod+prof";
    attack.Damage = "1d8+str_mod";
    attack.CriticalDamage = "2d8+str_mod";
    attack.DamageType = "slashing";
    attack.CriticalRange = 2;
    return attack;
}

// The frame binds the shared types, so these are the types it handles.
TEST(ActionEventTypes, AreTheSharedSheetAndAttackTypes)
{
    const std::pair<wxEventType, ttSharedEvent> pairs[] = {
        {EVT_CHARSHEET_ATTACK, ttSharedEvent::AttackRoll},
        {EVT_CHARSHEET_ATTACK_ADVANTAGE, ttSharedEvent::AttackRollAdvantage},
        {EVT_CHARSHEET_ATTACK_DISADVANTAGE, ttSharedEvent::AttackRollDisadvantage},
        {EVT_CHARSHEET_DAMAGE, ttSharedEvent::DamageRoll},
        {EVT_CHARSHEET_CRITICAL_DAMAGE, ttSharedEvent::CriticalDamageRoll},
        {EVT_CHARSHEET_ACTION, ttSharedEvent::SheetAction},
        {EVT_CHARSHEET_ACTION_ADVANTAGE, ttSharedEvent::SheetActionAdvantage},
        {EVT_CHARSHEET_ACTION_DISADVANTAGE, ttSharedEvent::SheetActionDisadvantage},
    };
    for (const auto& [type, shared] : pairs)
        EXPECT_EQ(type, ttSharedEventType(shared));
}

TEST(ActionEvent, ConstructionAndCloneCopyEveryField)
{
    CharSheetActionEvent event(SampleAttack(), TTID("SourceSourceSource01"),
                               TTID("TargetTargetTarget01"), EVT_CHARSHEET_DAMAGE);
    EXPECT_EQ(event.GetEventType(), EVT_CHARSHEET_DAMAGE);
    EXPECT_EQ(event.GetId(), 0);
    EXPECT_TRUE(event.ShouldPropagate());
    EXPECT_TRUE(event.Action.empty());
    EXPECT_TRUE(event.PlayerId.IsEmpty());
    EXPECT_EQ(event.Attack.Damage, "1d8+str_mod");

    event.Action = "d20";
    event.PlayerId = CharacterId();
    std::unique_ptr<wxEvent> copy(event.Clone());
    event.Attack.Damage = "changed";
    event.Action = "changed";
    auto* clone = dynamic_cast<CharSheetActionEvent*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetEventType(), EVT_CHARSHEET_DAMAGE);
    EXPECT_EQ(clone->Action, "d20");
    EXPECT_EQ(clone->PlayerId, CharacterId());
    EXPECT_EQ(clone->SourceTokenId, TTID("SourceSourceSource01"));
    EXPECT_EQ(clone->DestTokenId, TTID("TargetTargetTarget01"));
    EXPECT_EQ(clone->Attack.Name, "Longsword");
    EXPECT_EQ(clone->Attack.Damage, "1d8+str_mod");
    EXPECT_EQ(clone->Attack.CriticalRange, 2);
}

// Attack texts that another client wrote are rolled only as expressions.
TEST(ActionEvent, HasExpressionAttack)
{
    struct Case
    {
        const char* bonus;
        const char* damage;
        const char* critical;
        bool expected;
    };
    const Case cases[] = {
        {"str_mod+prof", "1d8+str_mod", "2d8+str_mod", true},
        {"", "", "", true},
        {"1; hp=0", "1d8", "2d8", false},
        {"5", "hp=0", "2d8", false},
        {"5", "1d8", "f()={hp=0}", false},
        {"5", "1d8;x=1", "2d8", false},
    };
    for (const Case& c : cases) {
        ttAttackListItem attack;
        attack.AttackBonus = c.bonus;
        attack.Damage = c.damage;
        attack.CriticalDamage = c.critical;
        CharSheetActionEvent event(attack, TTID(), TTID(), EVT_CHARSHEET_DAMAGE);
        EXPECT_EQ(event.HasExpressionAttack(), c.expected)
            << c.bonus << " / " << c.damage << " / " << c.critical;
    }
}

// An event queued on a window deep below the frame reaches the frame's
// handler as a copy: later changes of the queued original do not reach it.
TEST_F(SheetFixture, QueuedEventClimbsToTheFrameAsACopy)
{
    ActionRecorder recorder(frame, nullptr);
    auto* panel = new wxPanel(sheet);
    auto* grandchild = new wxPanel(panel);

    CharSheetActionEvent original(SampleAttack(), TTID("SourceSourceSource01"), TTID(),
                                  EVT_CHARSHEET_CRITICAL_DAMAGE);
    original.PlayerId = CharacterId();
    grandchild->GetEventHandler()->AddPendingEvent(original);  // queues a clone
    original.Attack.CriticalDamage = "changed";
    original.Attack.Name = "changed";

    ASSERT_TRUE(recorder.WaitFor(1));
    const ActionRecorder::Received& got = recorder.received[0];
    EXPECT_EQ(got.type, EVT_CHARSHEET_CRITICAL_DAMAGE);
    EXPECT_EQ(got.playerId, CharacterId());
    EXPECT_EQ(got.sourceTokenId, TTID("SourceSourceSource01"));
    EXPECT_TRUE(got.destTokenId.IsEmpty());
    EXPECT_EQ(got.attack.Name, "Longsword");
    EXPECT_EQ(got.attack.CriticalDamage, "2d8+str_mod");
}

// The advantage thresholds: strictly above 0.5 and strictly below -0.5; an
// item that does not use advantage always raises the plain type.
TEST_F(SheetFixture, RaiseActionChoosesTheTypeByAdvantage)
{
    ActionRecorder recorder(frame, &parser);
    struct Case
    {
        bool usesAdvantage;
        bool set;  // false: no "advantage" variable at all
        double advantage;
        wxEventType expected;
    };
    const Case cases[] = {
        {true, false, 0, EVT_CHARSHEET_ACTION},
        {true, true, 0, EVT_CHARSHEET_ACTION},
        {true, true, 0.5, EVT_CHARSHEET_ACTION},
        {true, true, 0.51, EVT_CHARSHEET_ACTION_ADVANTAGE},
        {true, true, 1, EVT_CHARSHEET_ACTION_ADVANTAGE},
        {true, true, -0.5, EVT_CHARSHEET_ACTION},
        {true, true, -0.51, EVT_CHARSHEET_ACTION_DISADVANTAGE},
        {true, true, -1, EVT_CHARSHEET_ACTION_DISADVANTAGE},
        {false, true, 1, EVT_CHARSHEET_ACTION},
        {false, true, -1, EVT_CHARSHEET_ACTION},
    };
    auto* item = new RecordingItem(sheet);
    item->SetLabel("Athletics");
    item->SetAction("d20+athletics", "Athletics check");
    for (const Case& c : cases) {
        recorder.received.clear();
        parser.RemoveVariable("advantage");
        if (c.set)
            parser.SetVariable("advantage", c.advantage);
        item->SetUsesAdvantage(c.usesAdvantage);
        item->RaiseAction();
        ASSERT_TRUE(recorder.WaitFor(1)) << c.advantage;
        EXPECT_EQ(recorder.received[0].type, c.expected)
            << "uses advantage " << c.usesAdvantage << ", advantage " << c.advantage;
        EXPECT_EQ(recorder.received[0].action, "d20+athletics");
        EXPECT_EQ(recorder.received[0].playerId, CharacterId());
        EXPECT_EQ(recorder.received[0].id, 0);
        EXPECT_TRUE(recorder.received[0].sourceTokenId.IsEmpty());
        EXPECT_TRUE(recorder.received[0].destTokenId.IsEmpty());
        EXPECT_FALSE(recorder.received[0].attack.Valid);
        EXPECT_EQ(parser.GetTextVariable("action_label", ""), "Athletics check");
    }
}

// Two actions raised before either is handled arrive in order, and both see
// the label texts of the second; an empty action still raises an event.
TEST_F(SheetFixture, ActionsAreQueued)
{
    ActionRecorder recorder(frame, &parser);
    auto* first = new RecordingItem(sheet);
    first->SetLabel("First");
    first->SetAction("1", "One");
    auto* second = new RecordingItem(sheet);
    second->SetLabel("Second");

    first->RaiseAction();
    second->RaiseAction();
    EXPECT_TRUE(recorder.received.empty());  // nothing handled before the loop runs
    ASSERT_TRUE(recorder.WaitFor(2));
    EXPECT_EQ(recorder.received[0].action, "1");
    EXPECT_EQ(recorder.received[1].action, "");
    EXPECT_EQ(recorder.received[0].labelText, "Second");
    EXPECT_EQ(recorder.received[1].labelText, "Second");
    EXPECT_EQ(parser.GetTextVariable("action_label", "none"), "");
}

}  // namespace
