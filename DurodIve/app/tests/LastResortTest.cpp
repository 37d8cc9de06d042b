// The application's last-resort handlers: an exception that escapes an event
// handler, and a failed check, are logged and the program goes on.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/timer.h>

#include "DurodIve/app/AppDurodIve.h"
#include "GuiTestSupport.h"

namespace {

// Keeps the text of each record it receives at error level or worse, so a case can count the
// records and compare them word for word. It overrides the record-level hook, so the message
// arrives without the time stamp or prefix a normal target would add.
class RecordingLog : public wxLog
{
  public:
    std::vector<std::string> errors;

  protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        // Lower wxLog levels are more severe: fatal errors (0) and errors (1) are kept, warnings
        // (2) and below are dropped.
        if (level <= wxLOG_Error)
            errors.push_back(msg.utf8_string());
    }
};

class LastResortTest : public ::testing::Test
{
  protected:
    void SetUp() override { m_previous = wxLog::SetActiveTarget(&m_log); }
    // The previous target must be back before m_log is destroyed with the fixture, or wxLog would
    // keep a dangling pointer.
    void TearDown() override { wxLog::SetActiveTarget(m_previous); }

    guitest::ScopedExpectLogErrors m_expected;
    RecordingLog m_log;
    wxLog* m_previous = nullptr;
};

}  // namespace

TEST_F(LastResortTest, ExceptionFromAnEventHandlerIsLoggedAndTheLoopGoesOn)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "throws");
    std::function<void()> fault;
    int fired = 0;
    frame->Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        // Counted before the throw, so the wait below sees the handler ran although it never
        // returns normally.
        ++fired;
        fault();
    });
    wxTimer timer(frame);
    const struct
    {
        const char* name;
        std::function<void()> fault;
        const char* logged;
    } cases[] = {
        {"standard", [] { throw std::runtime_error("broken record"); },
         "Unhandled exception in an event handler: broken record"},
        {"other", [] { throw 42; },
         "Unhandled exception in an event handler: an exception of unknown type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_log.errors.clear();
        fault = c.fault;
        const int before = fired;
        // A timer's handler runs from the event loop as every window event does.
        timer.StartOnce(1);
        ASSERT_TRUE(guitest::WaitUntil([&] { return fired > before; }, 2000));
        // The loop still runs queued work after the fault.
        bool after = false;
        // Queued only once the fault has fired, so it can run only if the loop outlived the
        // exception.
        frame->CallAfter([&after] { after = true; });
        EXPECT_TRUE(guitest::WaitUntil([&after] { return after; }, 2000));
        ASSERT_EQ(1u, m_log.errors.size());
        EXPECT_EQ(c.logged, m_log.errors[0]);
    }
    timer.Stop();
    frame->Destroy();
    // A frame's Destroy is deferred to idle time; pumping here deletes it while the locals its
    // handler captured still exist.
    guitest::PumpFor(10);
}

TEST_F(LastResortTest, FailedCheckIsLoggedWithItsPlace)
{
    wxAssertHandler_t previous = wxSetAssertHandler(&AppDurodIve::LogAssertFailure);
    wxFAIL_MSG("Badly composed message");
    wxSetAssertHandler(previous);
    ASSERT_EQ(1u, m_log.errors.size());
    const std::string& line = m_log.errors[0];
    EXPECT_NE(std::string::npos, line.find("Failed check "));
    // The line number after the colon is left open, so moving the check does not break the test.
    EXPECT_NE(std::string::npos, line.find("LastResortTest.cpp:"));
    EXPECT_NE(std::string::npos, line.find(": Badly composed message"));
}
