// A real click on a notebook tab's close button: the frame vetoes the
// notebook's own close and decides itself, so the campaign page writes its
// changes and goes while the log page is only hidden.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/aui/auibook.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "AppFrameTestAccess.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/AppPanel.h"
#include "DurodIve/app/AppPanelLog.h"
#include "DurodIve/app/tests/support/FrameFixture.h"
#include "GuiTestSupport.h"

namespace {

using Access = AppFrameTestAccess;

class CampaignPage : public AppPanel, public AppSavingPage
{
  public:
    CampaignPage(wxWindow* parent, std::vector<std::string>& log)
        : AppPanel(parent, APP_PANEL_CAMPAIGN, "Manage Campaign"), m_log(log)
    {
    }
    ~CampaignPage() override { m_log.push_back("destroyed"); }
    void SavePending() override { m_log.push_back("saved"); }

  private:
    std::vector<std::string>& m_log;
};

// The screen point of the close button on the page's tab; none when the
// page's tab shows no close button.
bool CloseButtonOf(wxAuiNotebook& notebook, wxWindow* page, wxPoint& point)
{
    for (wxWindow* child : notebook.GetChildren()) {
        auto* tabs = dynamic_cast<wxAuiTabCtrl*>(child);
        if (!tabs || tabs->GetIdxFromWindow(page) == wxNOT_FOUND)
            continue;
        const wxRect tab = tabs->GetPage(size_t(tabs->GetIdxFromWindow(page))).rect;
        const int y = tab.y + tab.height / 2;
        for (int x = tab.GetRight(); x >= tab.x; --x) {
            wxAuiTabContainerButton* button = nullptr;
            if (tabs->ButtonHitTest(x, y, &button) && button->id == wxAUI_BUTTON_CLOSE) {
                point =
                    tabs->ClientToScreen(button->rect.GetPosition() +
                                         wxPoint(button->rect.width / 2, button->rect.height / 2));
                return true;
            }
        }
    }
    return false;
}

}  // namespace

TEST(PageCloseInput, TheCloseButtonDestroysTheCampaignPageAndHidesTheLog)
{
    guitest::TestFrame frame({"Tavrinel Virtual Table Top", wxPoint(0, 0)});
    frame->Show();
    frame->Raise();
    wxAuiNotebook& notebook = *Access::Notebook(*frame);
    std::vector<std::string> log;
    wxWeakRef<AppPanel> campaign = new CampaignPage(&notebook, log);
    notebook.AddPage(campaign.get(), "Manage Campaign", true);
    ASSERT_TRUE(guitest::WaitUntil([&] { return frame->IsShownOnScreen(); }, 2000));
    guitest::PumpFor(200);

    wxUIActionSimulator sim;
    wxPoint button;
    ASSERT_TRUE(CloseButtonOf(notebook, campaign.get(), button));
    sim.MouseMove(button);
    guitest::PumpFor(50);
    sim.MouseClick();
    EXPECT_TRUE(guitest::WaitUntil([&] { return campaign.get() == nullptr; }, 2000));
    EXPECT_EQ((std::vector<std::string>{"saved", "destroyed"}), log);

    // The log page is the current one now.
    wxWeakRef<AppPanelLog> logPage = Access::LogPanel(*frame);
    guitest::PumpFor(100);
    ASSERT_TRUE(CloseButtonOf(notebook, logPage.get(), button));
    sim.MouseMove(button);
    guitest::PumpFor(50);
    sim.MouseClick();
    EXPECT_TRUE(guitest::WaitUntil([&] { return notebook.GetPageCount() == 0; }, 2000));
    ASSERT_NE(nullptr, logPage.get());
    EXPECT_FALSE(logPage->IsShown());
}
