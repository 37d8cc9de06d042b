// Shared event types and constants.
#include "TtGameLib/ttEvents.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "TtGameLib/ttConstants.h"

namespace {

// The library links only the toolkit's base, where wxCommandEvent is not
// available; a plain wxEvent subclass stands in for the command events above.
class ShowListTestEvent : public wxEvent
{
  public:
    explicit ShowListTestEvent(wxEventType type) : wxEvent(0, type) {}
    // wxEvent declares Clone as pure virtual, so the class can't be instantiated without it.
    wxEvent* Clone() const override { return new ShowListTestEvent(*this); }
    int value = 0;
};

// Binds the typed name to the shared number of ShowRuleSetList, so Bind can deduce the event class
// for the handler.
TT_DEFINE_SHARED_EVENT(EVT_TEST_SHOW_LIST, ShowListTestEvent, ttSharedEvent::ShowRuleSetList);

TEST(EventsTest, SharedEventTypesAreDistinctAndStable)
{
    // A set drops duplicates, so its size equals Count only if no two events share a type. The
    // loop relies on the enumerators running from 0 without gaps.
    std::set<wxEventType> seen;
    for (int i = 0; i < static_cast<int>(ttSharedEvent::Count); ++i) {
        const wxEventType t = ttSharedEventType(static_cast<ttSharedEvent>(i));
        EXPECT_NE(t, wxEVT_NULL);
        // Asking twice must give the same number, since an event reaches its handler by comparing
        // types.
        EXPECT_EQ(t, ttSharedEventType(static_cast<ttSharedEvent>(i)));
        seen.insert(t);
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(ttSharedEvent::Count));
    EXPECT_EQ(static_cast<wxEventType>(EVT_TEST_SHOW_LIST),
              ttSharedEventType(ttSharedEvent::ShowRuleSetList));
}

TEST(EventsTest, TypedNamesBindAndDispatch)
{
    wxEvtHandler handler;
    int calls = 0;
    // Adding the value checks delivery and payload together: one call gives 3, two would give 6.
    handler.Bind(EVT_TEST_SHOW_LIST, [&calls](ShowListTestEvent& e) { calls += e.value; });
    ShowListTestEvent event(EVT_TEST_SHOW_LIST);
    event.value = 3;
    EXPECT_TRUE(handler.ProcessEvent(event));
    EXPECT_EQ(calls, 3);
    // Same C++ class but another type: dispatch goes by the type alone, so no handler takes it.
    ShowListTestEvent other(ttSharedEventType(ttSharedEvent::AttackRoll));
    EXPECT_FALSE(handler.ProcessEvent(other));
}

TEST(EventsTest, SharedTexts)
{
    EXPECT_STREQ(kCampaignFileName, "campaign.xml");
    EXPECT_STREQ(kAssetSourceFileKey, ".asset-source-file");
    EXPECT_STREQ(kUnknownEntryKind, "unknown");
    EXPECT_STREQ(kListArmour, "armour");
    EXPECT_STREQ(kListWeapon, "weapon");
    EXPECT_STREQ(kListMundaneItem, "mundane_item");
    EXPECT_STREQ(kListSpell, "spell");
    EXPECT_STREQ(kListFeat, "feat");
    EXPECT_STREQ(kListMagicItem, "magic_item");
}

}  // namespace
