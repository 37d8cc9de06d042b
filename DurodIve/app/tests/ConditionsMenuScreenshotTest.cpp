// The conditions menu as the durodive pops it up over a token, captured from
// the test display into PNG files beside the test binary
// (conditions-menu.png, conditions-menu-long.png) for a look by eye, and
// checked for the icons it must show.
#include <functional>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/ffile.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "DurodIve/rules/RuleSetLoader.h"
#include "DurodIve/rules/tests/support/RuleSetTestSupport.h"
#include "GuiTestSupport.h"
#include "RuleSetMenusTestHost.h"

using guitest::PumpFor;
using rstest::TempDir;
using TestHost = rstest::MenusTestHost;

namespace {

int CountColour(const wxImage& image, int r, int g, int b)
{
    int n = 0;
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            if (image.GetRed(x, y) == r && image.GetGreen(x, y) == g && image.GetBlue(x, y) == b)
                ++n;
        }
    }
    return n;
}

// Pops the menu up in a frame and runs the steps while it is open, each
// after a pause; the last step must close the menu.
void WhileMenuIsOpen(wxMenu& menu, std::vector<std::function<void()>> steps)
{
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "Token", wxPoint(0, 0), wxSize(420, 300));
    frame->Show();
    frame->Raise();
    PumpFor(200);
    size_t next = 0;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (next < steps.size())
            steps[next++]();
        if (next < steps.size())
            timer.StartOnce(400);
    });
    timer.StartOnce(600);
    frame->PopupMenu(&menu, 20, 20);
    timer.Stop();
    EXPECT_EQ(next, steps.size());
    frame->Destroy();
    PumpFor(100);
}

const wxRect kShot(0, 0, 640, 720);

TEST(ConditionsMenuScreenshot, FixtureConditions)
{
    guitest::ScopedExpectLogErrors errors;  // the fixture's unreadable icons
    TempDir user;
    TestHost host;
    host.userDirectory = user.path();
    ASSERT_TRUE(RuleSetLoader(host).LoadRuleSet("ruleset.xml", "fixture"));
    ASSERT_NE(host.conditionsMenu, nullptr);

    wxImage shot;
    wxUIActionSimulator sim;
    WhileMenuIsOpen(*host.conditionsMenu, {
                                              [&] { shot = guitest::CaptureScreen(kShot); },
                                              [&] { sim.Char(WXK_ESCAPE); },
                                          });
    ASSERT_TRUE(shot.IsOk());
    ASSERT_TRUE(shot.SaveFile(TT_RULES_TEST_OUTPUT "/conditions-menu.png", wxBITMAP_TYPE_PNG));
    // Each icon cell is 24 by 24; the icons must be on screen.
    EXPECT_GE(CountColour(shot, 255, 0, 0), 2 * 24 * 24 * 8 / 10);    // Blinded, Blinded again
    EXPECT_GE(CountColour(shot, 0, 255, 0), 24 * 24 * 8 / 10);        // Prone*
    EXPECT_GE(CountColour(shot, 0, 0, 255), 24 * 24 * 8 / 10);        // Nested*
    EXPECT_GE(CountColour(shot, 255, 255, 0), 24 * 24 * 8 / 10);      // Extra
    EXPECT_GE(CountColour(shot, 255, 0, 255), 2 * 24 * 24 * 8 / 10);  // placeholders
}

TEST(ConditionsMenuScreenshot, LongMenuInSubmenus)
{
    guitest::ScopedExpectLogErrors errors;
    TempDir user;
    TempDir rules;
    wxFileName::Mkdir(rules.path() + "/icons", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    const char* icons[] = {"blinded", "prone", "nested"};
    wxString xml = "<ruleset><conditions><conditions>";
    for (int i = 0; i < 45; ++i)
        xml +=
            wxString::Format("<condition id='C%d' file='icons/%s.png'%s>Condition %d</condition>",
                             i, icons[i % 3], i % 4 == 0 ? " stack_left='yes'" : "", i + 1);
    xml += "</conditions></conditions></ruleset>";
    wxCopyFile(rstest::FixtureDirectory() + "/icons/blinded.png",
               rules.path() + "/icons/blinded.png");
    wxCopyFile(rstest::FixtureDirectory() + "/icons/prone.png", rules.path() + "/icons/prone.png");
    wxCopyFile(rstest::FixtureDirectory() + "/icons/nested.png",
               rules.path() + "/icons/nested.png");
    {
        wxFFile f(rules.path() + "/ruleset.xml", "w");
        f.Write(xml);
    }
    TestHost host;
    host.rulesDirectory = rules.path();
    host.userDirectory = user.path();
    ASSERT_TRUE(RuleSetLoader(host).LoadRuleSet("ruleset.xml", "long"));
    ASSERT_EQ(host.conditionsMenu->GetMenuItemCount(), 3u);

    wxImage shot;
    wxUIActionSimulator sim;
    WhileMenuIsOpen(*host.conditionsMenu, {
                                              [&] { sim.Char(WXK_DOWN); },
                                              [&] { sim.Char(WXK_RIGHT); },
                                              [&] { shot = guitest::CaptureScreen(kShot); },
                                              [&] {
                                                  sim.Char(WXK_ESCAPE);
                                                  PumpFor(100);
                                                  sim.Char(WXK_ESCAPE);
                                              },
                                          });
    ASSERT_TRUE(shot.IsOk());
    ASSERT_TRUE(shot.SaveFile(TT_RULES_TEST_OUTPUT "/conditions-menu-long.png", wxBITMAP_TYPE_PNG));
    // The first submenu is open with its twenty conditions: seven red icons.
    EXPECT_GE(CountColour(shot, 255, 0, 0), 7 * 24 * 24 * 8 / 10);
    EXPECT_GE(CountColour(shot, 0, 255, 0), 6 * 24 * 24 * 8 / 10);
}

}  // namespace
