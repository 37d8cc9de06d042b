// The panel base and the log panel: lines, their format, scrolling, stopping.
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/log.h>

#include "DurodIve/app/AppPanelLog.h"
#include "DurodIve/app/AppScreenArea.h"
#include "GuiTestSupport.h"
#include "TtGameLib/ttLogger.h"

namespace {

// The target behind the panel: records every text it gets.
class RecordingLog : public wxLog
{
  public:
    // Message texts in arrival order, without time stamp or level, so a test can compare them with
    // exactly what was logged.
    std::vector<std::string> texts;

  protected:
    // Overriding at record level gives the bare message; wxLog's own DoLogRecord would first put a
    // time stamp and level prefix on it.
    void DoLogRecord(wxLogLevel, const wxString& msg, const wxLogRecordInfo&) override
    {
        texts.push_back(msg.utf8_string());
    }
};

// Puts a recording target in place before the panel is built, so that the panel finds it as the
// previous target and chains to it. Each test therefore sees both ends: the list's lines through
// Lines() and the forwarded texts in m_recording.
class LogPanelTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_previous = wxLog::GetActiveTarget();
        m_recording = new RecordingLog;
        wxLog::SetActiveTarget(m_recording);
        m_oldLevel = wxLog::GetLogLevel();
        // Records above the current level are discarded before they reach a target; Trace has to
        // be let through for the trace line to arrive.
        wxLog::SetLogLevel(wxLOG_Trace);
        m_frame = new wxFrame(nullptr, wxID_ANY, "log", wxPoint(0, 0), wxSize(600, 400));
        m_panel = new AppPanelLog(m_frame, wxID_ANY, wxDefaultPosition, wxSize(500, 300),
                                  wxTAB_TRAVERSAL, "panel");
    }
    void TearDown() override
    {
        // A frame is only queued for deletion here, and pumping events lets it go. That must come
        // before the recorder is deleted, because the dying panel makes the recorder the active
        // target again.
        m_frame->Destroy();
        guitest::PumpFor(10);
        wxLog::SetLogLevel(m_oldLevel);
        wxLog::SetActiveTarget(m_previous);
        // SetActiveTarget only swaps pointers and does not delete the old target, so the fixture
        // frees its own.
        delete m_recording;
    }
    // Returns an empty vector once the panel has no list box, so it can still be called after the
    // list is closed.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        if (wxListBox* list = m_panel->GetListBox())
            for (unsigned i = 0; i < list->GetCount(); ++i)
                lines.push_back(list->GetString(i).utf8_string());
        return lines;
    }

    wxLog* m_previous = nullptr;
    RecordingLog* m_recording = nullptr;
    wxLogLevel m_oldLevel = wxLOG_Info;
    wxFrame* m_frame = nullptr;
    AppPanelLog* m_panel = nullptr;
};

}  // namespace

TEST_F(LogPanelTest, ShowsEveryRecordAfterThePreviousTargetHasIt)
{
    EXPECT_NE(m_recording, wxLog::GetActiveTarget()) << "the chain is the active target";
    EXPECT_EQ(APP_PANEL_LOG, m_panel->GetKind());
    EXPECT_EQ("", m_panel->GetTitle());
    ASSERT_NE(nullptr, m_panel->GetListBox());
    EXPECT_EQ(1000, m_panel->GetListBox()->GetId());
    EXPECT_EQ("listBox", m_panel->GetListBox()->GetName());

    wxLogError("plain error");
    // Only the low 16 bits of the id show up, as hex digits after the level letter: 0xFE061015 at
    // Info level gives "I-1015". A record logged without an id gets "X-0000", and a trace gets
    // "T-----".
    TT_LOG(wxLOG_Info, 0xFE061015, "Software Version %d.%d.%d", 1, 2, 0);
    wxLogGeneric(wxLOG_Trace, "a trace");
    wxLogMessage("two\nlines");
    wxLogMessage("ERROR:  integer out of range");

    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(5u, lines.size());
    const std::string stamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d )";
    // regex_match has to cover the whole line, so this also proves that nothing follows the text.
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(stamp + "X-0000 plain error"))) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(stamp + "I-1015 Software Version 1.2.0")))
        << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(stamp + "T----- a trace"))) << lines[2];
    EXPECT_NE(std::string::npos, lines[3].find("X-0000 two\nlines"))
        << "a line feed stays inside one item";
    // A text that begins with "ERROR:" gets five asterisks directly after it.
    EXPECT_NE(std::string::npos, lines[4].find("ERROR:  integer out of range*****"));
    EXPECT_EQ(std::string::npos, lines[1].find("FE-")) << "no logger name in the panel";

    ASSERT_EQ(5u, m_recording->texts.size());
    EXPECT_EQ("plain error", m_recording->texts[0]);
}

TEST_F(LogPanelTest, AlphaBlendRecordsAreDropped)
{
    wxLogMessage("before");
    wxLogMessage("AlphaBlend failed");
    wxLogMessage("after");
    const std::vector<std::string> lines = Lines();
    // Three records but two lines: with "after" at index 1, it is the middle one that is missing.
    ASSERT_EQ(2u, lines.size());
    EXPECT_NE(std::string::npos, lines[1].find("after"));
}

TEST_F(LogPanelTest, NewestLineIsTheLastOfSixteenVisible)
{
    // Fewer rows high than sixteen (but no lower than its scroll bar can
    // be drawn): the panel still keeps the newest line as the last of
    // sixteen. The list fills the panel, which fills the frame: the height
    // is the frame's, so that a window manager's late resize keeps it.
    m_frame->SetClientSize(wxSize(400, 100));
    ShowAtItsSize(*m_frame);
    m_frame->Show();
    wxListBox* list = m_panel->GetListBox();
    ASSERT_TRUE(guitest::WaitUntil(
        [&] { return m_frame->IsShownOnScreen() && list->GetSize() == wxSize(400, 100); }, 2000))
        << "the list is " << list->GetSize().x << "x" << list->GetSize().y;
    // Indexes 0 to 15 fill the sixteen rows exactly, so the top stays at 0. Index 16 then moves it
    // to 16 - 15 = 1.
    for (int i = 0; i < 16; ++i)
        wxLogMessage("line %d", i);
    guitest::PumpFor(50);
    EXPECT_EQ(0, list->GetTopItem()) << "sixteen lines start at the first";
    wxLogMessage("line 16");
    // The result is ignored on purpose: on a timeout the check below fails and prints the actual
    // top item.
    guitest::WaitUntil([&] { return list->GetTopItem() == 1; }, 500);
    EXPECT_EQ(1, list->GetTopItem()) << "the seventeenth makes the second the first visible";
    // Row 5 of seventeen can only be at the top if no more than twelve rows fit, which the low
    // frame ensures.
    m_panel->SetFirstVisibleLine(5);
    guitest::WaitUntil([&] { return list->GetTopItem() == 5; }, 500);
    EXPECT_EQ(5, list->GetTopItem());
}

TEST_F(LogPanelTest, StopLoggingKeepsThePreviousTargetFed)
{
    wxLogMessage("shown");
    m_panel->StopLogging();
    wxLogMessage("not shown");
    EXPECT_EQ(1u, Lines().size());
    // Both records arrive here, so stopping cuts off the list but not the forwarding.
    ASSERT_EQ(2u, m_recording->texts.size());
    EXPECT_EQ("not shown", m_recording->texts[1]);
}

TEST_F(LogPanelTest, ClosingTheListStopsTheLines)
{
    wxLogMessage("one");
    m_panel->GetListBox()->Close();
    // The panel forgets the list at once, while the window itself lives on until events are
    // pumped.
    EXPECT_EQ(nullptr, m_panel->GetListBox());
    wxLogMessage("two");
    guitest::PumpFor(20);  // the list box goes at idle time
    // FindWindow searches all descendants by id, and 1000 is the list box's id.
    EXPECT_EQ(nullptr, m_frame->FindWindow(1000));
    EXPECT_EQ(2u, m_recording->texts.size());
}

TEST_F(LogPanelTest, SizeEventsSizeTheList)
{
    wxListBox* list = m_panel->GetListBox();
    // An offset other than the origin shows that the handler changes the size and leaves the
    // position alone.
    list->Move(7, 9);
    // The panel itself is not resized, so a list of 300 x 200 must have taken its size from the
    // event.
    wxSizeEvent size(wxSize(300, 200), m_panel->GetId());
    size.SetEventObject(m_panel);
    m_panel->GetEventHandler()->ProcessEvent(size);
    EXPECT_EQ(wxSize(300, 200), list->GetSize());
    EXPECT_EQ(wxPoint(7, 9), list->GetPosition());
    // The log panel consumes the event, whereas the plain AppPanel skips it.
    EXPECT_FALSE(size.GetSkipped());
}

TEST_F(LogPanelTest, DestroyedPanelRestoresThePreviousTarget)
{
    // A child window is deleted immediately, unlike a frame, so the target can be checked without
    // pumping.
    m_panel->Destroy();
    m_panel = nullptr;
    EXPECT_EQ(m_recording, wxLog::GetActiveTarget());
    wxLogMessage("after the panel");
    EXPECT_EQ("after the panel", m_recording->texts.back());
}

TEST(AppPanelTest, CarriesKindObjectIdTitleAndRoutesEvents)
{
    // Counts the calls and then passes them to the base, so the test sees both that events reach
    // the virtual handlers and what the base does with them.
    struct Counting : AppPanel
    {
        using AppPanel::AppPanel;
        int sizes = 0, shows = 0;
        void OnSize(wxSizeEvent& e) override
        {
            ++sizes;
            AppPanel::OnSize(e);
        }
        void OnShow(wxShowEvent& e) override
        {
            ++shows;
            AppPanel::OnShow(e);
        }
    };
    auto* frame = new wxFrame(nullptr, wxID_ANY, "panel");
    auto* panel = new Counting(frame, APP_PANEL_DURODIVE, "Cellar", 77);
    EXPECT_EQ(15, panel->GetKind());
    EXPECT_EQ("Cellar", panel->GetTitle());
    EXPECT_EQ(77, panel->GetId());
    // The panel stores its own pointer as its client data.
    EXPECT_EQ(panel, panel->GetClientData());
    EXPECT_TRUE(panel->GetObjectId().IsEmpty());
    panel->SetObjectId(TTID("Ab3dEfGh1jKlMn0pQrSt"));
    EXPECT_EQ(TTID("Ab3dEfGh1jKlMn0pQrSt"), panel->GetObjectId());

    wxSizeEvent size(wxSize(10, 10));
    panel->GetEventHandler()->ProcessEvent(size);
    EXPECT_EQ(1, panel->sizes);
    EXPECT_TRUE(size.GetSkipped()) << "the base lets the event go on";
    wxShowEvent show(panel->GetId(), true);
    panel->GetEventHandler()->ProcessEvent(show);
    EXPECT_EQ(1, panel->shows);

    auto* untitled = new AppPanel(frame, APP_PANEL_CAMPAIGN, nullptr);
    // A null title is accepted and reads back as an empty string.
    EXPECT_EQ("", untitled->GetTitle());
    // Takes both panels with it; without the fixture, this test has to pump for the deferred
    // deletion itself.
    frame->Destroy();
    guitest::PumpFor(10);
}
