// Real keys on a durodive page while its map has the focus: Return opens
// the chat entry (and does not reach it), the typed line and Return send it;
// the map's own keys stay the map's.
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "DurodIvePanelFixture.h"

namespace {

using namespace durodivetest;

class PageInput : public DurodIvePage
{
  protected:
    void SetUp() override
    {
        // Simulated keys go to whatever window has the focus on the screen. The frame is therefore
        // raised first, and the page takes the focus once the frame is really shown; a key sent
        // earlier could end up elsewhere.
        DurodIvePage::SetUp();
        frame->Raise();
        ASSERT_TRUE(guitest::WaitUntil([this] { return frame->IsShownOnScreen(); }, 2000));
        page->SetFocus();
        ASSERT_TRUE(guitest::WaitUntil([this] { return page->HasFocus(); }, 2000));
        guitest::PumpFor(100);
    }
    wxUIActionSimulator sim;
};

TEST_F(PageInput, ReturnOpensTheEntryAndTheTypedLineIsSentWithReturn)
{
    wxTextCtrl* entry = page->GetChatEntry();
    ASSERT_TRUE(sim.Char(WXK_RETURN));
    ASSERT_TRUE(guitest::WaitUntil(
        [&] { return entry->IsShown() && wxWindow::FindFocus() == entry; }, 3000));
    guitest::PumpFor(100);
    // The Return that opened the entry must not also be handled by it, or an empty line would have
    // been sent by now.
    EXPECT_TRUE(host.chatCommands.empty());
    EXPECT_EQ(entry->GetValue(), "");

    ASSERT_TRUE(sim.Text("hi all"));
    ASSERT_TRUE(guitest::WaitUntil([&] { return entry->GetValue() == "hi all"; }, 3000));
    ASSERT_TRUE(sim.Char(WXK_RETURN));
    // Simulated keys come in through the event loop, so each effect is waited for and not checked
    // straight after the key.
    ASSERT_TRUE(guitest::WaitUntil([&] { return !host.chatCommands.empty(); }, 3000));
    EXPECT_EQ(host.chatCommands, std::vector<std::string>{"hi all"});
    EXPECT_FALSE(entry->IsShown());
    EXPECT_TRUE(guitest::WaitUntil([this] { return page->HasFocus(); }, 2000));
}

TEST_F(PageInput, TabAndTheArrowsStayWithTheMap)
{
    const double x = window->View().Centre.x;
    ASSERT_TRUE(sim.Char(WXK_TAB));
    ASSERT_TRUE(guitest::WaitUntil([&] { return host.nextTokens.size() == 1; }, 3000));
    ASSERT_TRUE(sim.Char(WXK_TAB, wxMOD_SHIFT));
    ASSERT_TRUE(guitest::WaitUntil([&] { return host.nextTokens.size() == 2; }, 3000));
    // True stands for Tab, the next token, and false for Shift+Tab, the one before.
    EXPECT_EQ(host.nextTokens, (std::vector<bool>{true, false}));
    EXPECT_TRUE(page->HasFocus());

    ASSERT_TRUE(sim.Char(WXK_LEFT));
    // One press of the left arrow moves the view by exactly one cell.
    ASSERT_TRUE(guitest::WaitUntil([&] { return window->View().Centre.x == x - kCell; }, 3000));
    EXPECT_TRUE(page->HasFocus());
    EXPECT_FALSE(page->GetChatEntry()->IsShown());
}

}  // namespace
