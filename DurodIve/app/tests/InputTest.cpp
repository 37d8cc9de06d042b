// Real keys and clicks on the main frame: the accelerators and the status-bar
// button reach the frame as commands.
#include <map>

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/uiaction.h>

#include "AppFrame.h"
#include "GuiTestSupport.h"

namespace {

class InputTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_frame = new AppFrame(nullptr, wxID_ANY, "Tavrinel Virtual Table Top", wxPoint(0, 0),
                               wxSize(1024, 768), wxDEFAULT_FRAME_STYLE | wxSUNKEN_BORDER);
        m_frame->Bind(wxEVT_MENU, [this](wxCommandEvent& e) { ++m_menu[e.GetId()]; });
        m_frame->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { ++m_button[e.GetId()]; });
        m_frame->Show();
        m_frame->Raise();
        guitest::PumpFor(200);
    }
    void TearDown() override
    {
        m_frame->Destroy();
        guitest::PumpFor(20);
    }

    AppFrame* m_frame = nullptr;
    std::map<int, int> m_menu, m_button;
};

}  // namespace

TEST_F(InputTest, FunctionKeysSendTheirCommands)
{
    wxUIActionSimulator sim;
    const wxRect rect = m_frame->GetScreenRect();
    sim.MouseMove(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
    guitest::PumpFor(50);
    const struct
    {
        int key;
        int command;
    } keys[] = {{WXK_F9, 6018}, {WXK_F8, 6017}, {WXK_F5, 6014},
                {WXK_F6, 6016}, {WXK_F7, 6015}, {WXK_F11, 6020}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.command);
        const int before = m_menu[k.command];
        ASSERT_TRUE(sim.Char(k.key));
        EXPECT_TRUE(guitest::WaitUntil([&] { return m_menu[k.command] == before + 1; }, 2000));
    }
    EXPECT_EQ(1, m_menu[6018]) << "F8 ends combat, it does not end the round";
    EXPECT_EQ(1, m_menu[6017]);
}

TEST_F(InputTest, StatusBarButtonSendsEndMyRound)
{
    wxButton* button = m_frame->GetEndTurnButton();
    const wxRect rect = button->GetScreenRect();
    ASSERT_GT(rect.width, 10);
    wxUIActionSimulator sim;
    sim.MouseMove(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
    guitest::PumpFor(50);
    sim.MouseClick();
    EXPECT_TRUE(guitest::WaitUntil([&] { return m_button[6018] == 1; }, 2000));
    EXPECT_EQ(0, m_menu[6018]);
}
