// The durodive page: what it is made of and how it lays out its chat row.
#include <wx/choice.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include "DurodIve/durodive/WorkQueue.h"
#include "DurodIvePanelFixture.h"

namespace {

using namespace durodivetest;

TEST_F(DurodIvePage, HoldsALiveWindowWithItsQueueAndHiddenChatControls)
{
    EXPECT_EQ(page->GetKind(), APP_PANEL_DURODIVE);
    EXPECT_EQ(page->GetObjectId(), durodive);
    EXPECT_EQ(page->GetDurodIveId(), durodive);
    EXPECT_EQ(page->GetTitle(), "The Crypt");
    EXPECT_EQ(page->GetClientData(), page);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetParent(), page);
    EXPECT_EQ(window->GetDurodIveId(), durodive);
    EXPECT_TRUE(window->Live);
    ASSERT_NE(page->GetWorkQueue(), nullptr);
    EXPECT_EQ(window->Queue, page->GetWorkQueue());
    EXPECT_EQ(&page->GetWorkQueue()->GetWindow(), window);

    auto* entry = wxDynamicCast(page->FindWindow(AppPanelDurodIve::ID_CHAT_ENTRY), wxTextCtrl);
    auto* choice = wxDynamicCast(page->FindWindow(AppPanelDurodIve::ID_RECIPIENTS), wxChoice);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(entry, page->GetChatEntry());
    EXPECT_EQ(choice, page->GetRecipients());
    EXPECT_FALSE(entry->IsShown());
    EXPECT_FALSE(choice->IsShown());
    EXPECT_TRUE(entry->IsSingleLine());
    EXPECT_EQ(choice->GetCount(), 0u);

    page->SetFocus();
    EXPECT_TRUE(guitest::WaitUntil([this] { return page->HasFocus(); }, 2000));
}

TEST(DurodIvePageKind, AHandoutPageHasItsOwnKind)
{
    TestHost host;
    DurodIveParameters& p = host.AddRecord(2, 2, false);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Handout");
    auto* page = new AppPanelDurodIve(frame, host, "A letter", p.DurodIveId, APP_PANEL_HANDOUT);
    EXPECT_EQ(page->GetKind(), APP_PANEL_HANDOUT);
    EXPECT_EQ(page->GetObjectId(), p.DurodIveId);
    frame->Destroy();
    guitest::PumpFor(20);
}

}  // namespace
