// The skinned controls on the test display, driven by real pointer and key
// input: what makes a click, the label's colours, and the lobby picture
// under the controls, read back from the screen.
#include <cstdlib>
#include <cstring>
#include <functional>

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/uiaction.h>

#include "DurodIve/lobby/DurodIveBkgd.h"
#include "DurodIve/lobby/LobbyHost.h"
#include "GuiTestSupport.h"

namespace {

// These colours lie far apart in at least one channel, from each other and from the black, white,
// grey and yellow the tests look for, so a pixel's colour tells which layer was drawn there.
const wxColour kPictureColour(200, 120, 60);
const wxColour kTokenColour(20, 40, 220);
const wxColour kOwnPictureColour(230, 30, 30);

// The lobby window of the tests: its picture is plain, 400 by 300, smaller
// than the window; it hands out plain token pictures of the size asked.
class LobbyWindow : public wxFrame, public LobbyTokenImageSource
{
  public:
    // The picture covers x 0 to 399 and y 0 to 299 of the client area; the strips to the right and
    // below have none, which the edge control relies on.
    LobbyWindow()
        : wxFrame(nullptr, wxID_ANY, "lobby", wxPoint(0, 0), wxSize(500, 360), wxBORDER_NONE),
          picture(400, 300)
    {
        picture.SetRGB(wxRect(0, 0, 400, 300), kPictureColour.Red(), kPictureColour.Green(),
                       kPictureColour.Blue());
        SetBackgroundColour(*wxBLACK);
    }

    // Notes each request, so a test can tell whether, for which id and at what size a control
    // asked for its picture. The bitmap has exactly the size asked for.
    wxBitmap GetTokenImage(const TTID& imageId, const wxSize& size) override
    {
        ++tokenFetches;
        lastTokenId = imageId;
        lastTokenSize = size;
        wxImage token(size.x, size.y);
        token.SetRGB(wxRect(size), kTokenColour.Red(), kTokenColour.Green(), kTokenColour.Blue());
        return wxBitmap(token);
    }

    wxImage picture;
    int tokenFetches = 0;
    TTID lastTokenId;
    wxSize lastTokenSize;
};

// Compares each channel on its own: at tolerance 2 a red of 200 accepts 198 to 202. The point is
// in the shot's own coordinates and must lie inside it.
bool Near(const wxImage& shot, const wxPoint& p, const wxColour& c, int tolerance = 2)
{
    return std::abs(shot.GetRed(p.x, p.y) - c.Red()) <= tolerance &&
           std::abs(shot.GetGreen(p.x, p.y) - c.Green()) <= tolerance &&
           std::abs(shot.GetBlue(p.x, p.y) - c.Blue()) <= tolerance;
}

// Pixels of the control's area of the screen close to the colour.
int CountNear(wxWindow* control, const wxColour& c, int tolerance = 24)
{
    // Each call captures the screen anew, so two counts in one condition come from two successive
    // shots.
    const wxImage shot = guitest::Capture(control);
    int count = 0;
    for (int y = 0; y < shot.GetHeight(); ++y)
        for (int x = 0; x < shot.GetWidth(); ++x)
            if (Near(shot, wxPoint(x, y), c, tolerance))
                ++count;
    return count;
}

// The colour expected after a brightness change, worked out by wxImage itself on a single pixel,
// so no formula is repeated here. A negative factor darkens and a positive one brightens.
wxColour Changed(const wxColour& c, double factor)
{
    wxImage one(1, 1);
    one.SetRGB(0, 0, c.Red(), c.Green(), c.Blue());
    one.ChangeBrightness(factor);
    return wxColour(one.GetRed(0, 0), one.GetGreen(0, 0), one.GetBlue(0, 0));
}

// Gives each test a fresh lobby window with six controls, which share its picture and use the
// window as their source of token pictures. The handlers bound in SetUp count the events that the
// tests then check. Tests that need a special state, such as focus or hover, set it up themselves.
class SkinnedControlsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_lobby = new LobbyWindow;
        // Command events travel up to the parent, so one handler on the window counts the clicks
        // by control id. Reading an id that never clicked yields 0, because the map creates the
        // entry.
        m_lobby->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { ++m_buttons[e.GetId()]; });
        m_lobby->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) {
            ++m_checks;
            m_lastCheck = e.GetInt();
        });
        m_button = new ButtonBkgd(m_lobby, 7001, "Press", &m_lobby->picture, m_lobby,
                                  wxPoint(20, 20), wxSize(120, 40));
        m_button->SetFont(wxFontInfo(16).Bold());
        m_text = new StaticTextBkgd(m_lobby, wxID_ANY, "MMMM", &m_lobby->picture, m_lobby,
                                    wxPoint(20, 80), wxSize(160, 40), wxALIGN_CENTRE_HORIZONTAL);
        m_text->SetFont(wxFontInfo(20).Bold());
        // The same text as the larger label in a small font, so that the two differ in whether an
        // outline is drawn.
        m_low = new StaticTextBkgd(m_lobby, wxID_ANY, "MMMM", &m_lobby->picture, m_lobby,
                                   wxPoint(200, 80), wxSize(100, 16));
        m_low->SetFont(wxFontInfo(9).Bold());
        // Across the picture's right edge (x 400).
        m_edge = new StaticTextBkgd(m_lobby, wxID_ANY, wxString(), &m_lobby->picture, m_lobby,
                                    wxPoint(360, 140), wxSize(80, 30));
        m_check = new CheckBoxBkgd(m_lobby, 7002, "Remember me", &m_lobby->picture, m_lobby,
                                   wxPoint(20, 140), wxSize(-1, 24));
        m_token = new StaticTokenImageBkgd(m_lobby, wxID_ANY, &m_lobby->picture, m_lobby,
                                           wxPoint(200, 200), wxSize(80, 80));
        m_lobby->Show();
        m_lobby->Raise();
        // Simulated input goes to whatever lies at a screen position, so the window must be up and
        // in front first. A failure here skips the test's body, but TearDown still runs.
        ASSERT_TRUE(guitest::WaitUntil([this] { return m_lobby->IsShownOnScreen(); }, 2000));
        guitest::PumpFor(200);
        // The pointer rests outside every control.
        m_sim.MouseMove(m_lobby->ClientToScreen(wxPoint(480, 340)));
        guitest::PumpFor(100);
    }
    void TearDown() override
    {
        // Destroy only queues a top-level window for deletion, so events are pumped to let it go
        // before the next test. The controls are its children and go with it.
        m_lobby->Destroy();
        guitest::PumpFor(20);
    }

    wxPoint Centre(wxWindow* w) const
    {
        // In screen coordinates, as the simulator takes them: for the button of 120 by 40 the
        // offset from its corner is (60, 20).
        const wxRect r = w->GetScreenRect();
        return r.GetPosition() + wxPoint(r.width / 2, r.height / 2);
    }

    wxUIActionSimulator m_sim;
    LobbyWindow* m_lobby = nullptr;
    ButtonBkgd* m_button = nullptr;
    StaticTextBkgd* m_text = nullptr;
    StaticTextBkgd* m_low = nullptr;
    StaticTextBkgd* m_edge = nullptr;
    CheckBoxBkgd* m_check = nullptr;
    StaticTokenImageBkgd* m_token = nullptr;
    std::map<int, int> m_buttons;
    int m_checks = 0;
    // Stays -1 until a check box event arrives, so it cannot be mistaken for unchecked (0) or
    // checked (1).
    int m_lastCheck = -1;
};

}  // namespace

TEST_F(SkinnedControlsTest, ReleaseOverTheButtonClicksAndReleaseOffItDoesNot)
{
    // Pressed, dragged off and released: no click.
    m_sim.MouseMove(Centre(m_button));
    guitest::PumpFor(50);
    m_sim.MouseDown();
    ASSERT_TRUE(guitest::WaitUntil([this] { return m_button->IsPressed(); }, 2000));
    EXPECT_TRUE(m_button->IsHover());
    // The button's centre is at y 40 of the window and its lower edge at 60. The first step
    // reaches 52, still inside; the second reaches 64, outside. The last ends at 136, between the
    // text (to 120) and the check box (from 140), so the release falls on no control.
    for (int step = 1; step <= 8; ++step) {
        m_sim.MouseMove(Centre(m_button) + wxPoint(0, 12 * step));
        guitest::PumpFor(10);
    }
    EXPECT_TRUE(guitest::WaitUntil([this] { return !m_button->IsHover(); }, 2000));
    EXPECT_TRUE(m_button->IsPressed()) << "still held";
    m_sim.MouseUp();
    EXPECT_TRUE(guitest::WaitUntil([this] { return !m_button->IsPressed(); }, 2000));
    // A wait for zero clicks would succeed at once; the pause gives an unwanted click time to
    // arrive before the count is read.
    guitest::PumpFor(150);
    EXPECT_EQ(0, m_buttons[7001]);

    // Pressed and released over it: one click.
    m_sim.MouseMove(Centre(m_button));
    guitest::PumpFor(50);
    m_sim.MouseClick();
    EXPECT_TRUE(guitest::WaitUntil([this] { return m_buttons[7001] == 1; }, 2000));
    // Leaves time for a second event, which the wait for the first would not notice.
    guitest::PumpFor(100);
    EXPECT_EQ(1, m_buttons[7001]);
}

TEST_F(SkinnedControlsTest, SpaceBarClicksOnReleaseAndHighlightsTheLabelWhileHeld)
{
    m_button->SetFocus();
    ASSERT_TRUE(guitest::WaitUntil([this] { return m_button->IsFocused(); }, 2000));
    // Counted once the button has the focus, so that whatever the focus itself draws in this
    // colour is not credited to the press.
    const int before = CountNear(m_button, BkgdHighlightColour());
    m_sim.KeyDown(WXK_SPACE);
    ASSERT_TRUE(guitest::WaitUntil([this] { return m_button->IsPressed(); }, 2000));
    guitest::PumpFor(100);
    EXPECT_GT(CountNear(m_button, BkgdHighlightColour()), before + 20)
        << "the label and outline in the highlight colour";
    EXPECT_EQ(0, m_buttons[7001]) << "not on the press";
    m_sim.KeyUp(WXK_SPACE);
    EXPECT_TRUE(guitest::WaitUntil([this] { return m_buttons[7001] == 1; }, 2000));
    EXPECT_FALSE(m_button->IsPressed());

    // A check box takes the space bar alike, and a click.
    m_check->SetFocus();
    ASSERT_TRUE(guitest::WaitUntil([this] { return m_check->IsFocused(); }, 2000));
    m_sim.Char(WXK_SPACE);
    EXPECT_TRUE(guitest::WaitUntil([this] { return m_checks == 1; }, 2000));
    EXPECT_TRUE(m_check->GetValue());
    EXPECT_EQ(1, m_lastCheck);
    m_sim.MouseMove(Centre(m_check));
    guitest::PumpFor(50);
    m_sim.MouseClick();
    EXPECT_TRUE(guitest::WaitUntil([this] { return m_checks == 2; }, 2000));
    EXPECT_FALSE(m_check->GetValue());
    // The pause after this gives a wrongly raised event time to be counted; the count must stay at
    // the two from the key and the mouse.
    m_check->SetValue(true);
    guitest::PumpFor(100);
    EXPECT_EQ(2, m_checks) << "SetValue raises nothing";
}

TEST_F(SkinnedControlsTest, DisabledLabelIsGreyAndRedrawnAtOnce)
{
    // The outline's edges pass through grey too; a grey label adds far more.
    const wxColour grey(128, 128, 128);
    // The baseline for both later checks: the disabled label must exceed it by more than 50
    // pixels, and the label enabled again must return to exactly this count.
    const int greyEnabled = CountNear(m_text, grey, 8);
    EXPECT_GT(CountNear(m_text, *wxWHITE, 8), 50);
    m_text->Disable();
    // The test calls no Refresh, so the new colour can only appear if Disable itself leads to a
    // repaint.
    EXPECT_TRUE(guitest::WaitUntil(
        [&] {
            return CountNear(m_text, *wxWHITE, 8) == 0 &&
                   CountNear(m_text, grey, 8) > greyEnabled + 50;
        },
        2000));
    m_text->Enable();
    EXPECT_TRUE(guitest::WaitUntil([&] { return CountNear(m_text, *wxWHITE, 8) > 50; }, 2000));
    EXPECT_EQ(greyEnabled, CountNear(m_text, grey, 8));
}

TEST_F(SkinnedControlsTest, LinesEndingInCarriageReturnAndNewlineDrawAsPlainLines)
{
    // Lies wholly over the picture (down to y 290 of 300), clear of the other controls, so both
    // captures have the same plain ground. The window deletes it.
    auto* lines = new StaticTextBkgd(m_lobby, wxID_ANY, "AB\nCD", &m_lobby->picture, m_lobby,
                                     wxPoint(20, 190), wxSize(160, 100),
                                     wxALIGN_CENTRE_HORIZONTAL | wxALIGN_CENTRE_VERTICAL);
    lines->SetFont(wxFontInfo(20).Bold());
    lines->Refresh();
    guitest::PumpFor(200);
    const wxImage plain = guitest::Capture(lines);
    lines->SetLabel("AB\r\nCD");
    lines->Refresh();
    guitest::PumpFor(200);
    const wxImage crlf = guitest::Capture(lines);
    ASSERT_EQ(plain.GetSize(), crlf.GetSize());
    // Compares three bytes for each pixel. The sizes are asserted first because memcmp reads the
    // same length from both buffers. A carriage return that was drawn or measured would shift the
    // centred first line.
    EXPECT_EQ(0, memcmp(plain.GetData(), crlf.GetData(), 3 * plain.GetWidth() * plain.GetHeight()))
        << "the same two lines";
}

TEST_F(SkinnedControlsTest, PictureShowsThroughAndBlackWhereItEnds)
{
    guitest::SaveScreenshot(m_lobby, "skinned-controls");
    const wxImage text = guitest::Capture(m_text);
    // This corner is clear of the centred label, so it shows the ground alone.
    EXPECT_TRUE(Near(text, wxPoint(2, 2), kPictureColour)) << "a text leaves the picture as it is";
    EXPECT_GT(CountNear(m_text, *wxBLACK, 8), 20) << "its label's black outline";
    EXPECT_EQ(0, CountNear(m_low, *wxBLACK, 8)) << "no outline below 18 pixels";
    // Shows that the small label was drawn at all; otherwise finding no black would prove nothing.
    EXPECT_GT(CountNear(m_low, *wxWHITE, 8), 10);

    // Neither focused nor hovered.
    m_check->SetFocus();
    ASSERT_TRUE(guitest::WaitUntil([this] { return !m_button->IsFocused(); }, 2000));
    guitest::PumpFor(100);
    const wxImage button = guitest::Capture(m_button);
    // The point (6, 6) lies inside the outline and clear of the label; (1, 20) is on the left
    // outline, halfway down.
    EXPECT_TRUE(Near(button, wxPoint(6, 6), Changed(kPictureColour, -0.4)))
        << "a button darkens the picture";
    EXPECT_TRUE(Near(button, wxPoint(1, 20), *wxWHITE)) << "its outline";
    m_sim.MouseMove(Centre(m_button));
    ASSERT_TRUE(guitest::WaitUntil([this] { return m_button->IsHover(); }, 2000));
    EXPECT_TRUE(guitest::WaitUntil(
        [this] {
            // Both points are read from one shot, so the ground and the outline must have changed
            // together.
            const wxImage lit = guitest::Capture(m_button);
            return Near(lit, wxPoint(6, 6), Changed(kPictureColour, 0.4)) &&
                   Near(lit, wxPoint(1, 20), *wxYELLOW);
        },
        2000))
        << "hovered: brightened, outlined in yellow";

    // The control starts at x 360, so the picture ends at its own x 40: point 10 is at 370 in the
    // window, over the picture, and point 60 is at 420, beyond it.
    const wxImage edge = guitest::Capture(m_edge);
    EXPECT_TRUE(Near(edge, wxPoint(10, 15), kPictureColour));
    EXPECT_TRUE(Near(edge, wxPoint(60, 15), *wxBLACK)) << "beyond the picture";
}

TEST_F(SkinnedControlsTest, TokenPictureIsFetchedAtTheControlsSizeAndOwnPictureFitted)
{
    const TTID image("Ab3dEfGh1jKlMn0pQrSt");
    m_token->SetTokenImage(image);
    // No events are pumped in between, so the fetch has to happen within SetTokenImage.
    EXPECT_EQ(1, m_lobby->tokenFetches);
    EXPECT_EQ(image, m_lobby->lastTokenId);
    EXPECT_EQ(wxSize(80, 80), m_lobby->lastTokenSize);
    EXPECT_TRUE(guitest::WaitUntil(
        [this] { return Near(guitest::Capture(m_token), wxPoint(40, 40), kTokenColour); }, 2000));
    m_token->SetSize(100, 60);
    EXPECT_TRUE(
        guitest::WaitUntil([this] { return m_lobby->lastTokenSize == wxSize(100, 60); }, 2000));

    // A picture twice as wide as high, fitted into 100 by 60: 100 by 50,
    // centred, the lobby picture above and below it.
    wxImage own(40, 20);
    own.SetRGB(wxRect(0, 0, 40, 20), kOwnPictureColour.Red(), kOwnPictureColour.Green(),
               kOwnPictureColour.Blue());
    m_token->SetImage(own);
    EXPECT_FALSE(m_token->IsShowingToken());
    EXPECT_EQ(TTID_NONE, m_token->GetTokenId());
    // Taken after the switch to the own picture, so that the later resize is measured on its own.
    const int fetches = m_lobby->tokenFetches;
    EXPECT_TRUE(guitest::WaitUntil(
        [this] {
            // The scale is the smaller of 100/40 and 60/20, so 2.5, and the picture covers rows 5
            // to 54. The points at y 30 and y 8 fall inside it, those at y 2 and y 58 in the bands
            // above and below. The point at x 2 shows that it fills the width.
            const wxImage shot = guitest::Capture(m_token);
            return Near(shot, wxPoint(50, 30), kOwnPictureColour) &&
                   Near(shot, wxPoint(2, 8), kOwnPictureColour) &&
                   Near(shot, wxPoint(50, 2), kPictureColour) &&
                   Near(shot, wxPoint(50, 58), kPictureColour);
        },
        2000));
    m_token->SetSize(80, 80);
    // Gives the resize time to take effect, so a needless fetch would show in the count.
    guitest::PumpFor(100);
    EXPECT_EQ(fetches, m_lobby->tokenFetches) << "no token to fetch";
    EXPECT_FALSE(m_token->LoadImage(guitest::ScratchDir() + "/missing.png"));
}
