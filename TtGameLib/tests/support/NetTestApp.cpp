// The console application object of the broker tests (see the header).
#include "TtGameLib/tests/support/NetTestApp.h"

#include <chrono>
#include <memory>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/timer.h>

namespace {

std::function<void(NetListEventDelayedSend&)> g_delayedSend;

// One event loop for the whole run: broker threads wake the active loop up
// when they queue an event, so a loop must never go while they might.
std::unique_ptr<wxEventLoopBase> g_loop;

class TestApp : public wxAppConsole
{
  public:
    bool OnInit() override
    {
        Bind(EVT_NET_DELAYED_SEND, [](NetListEventDelayedSend& e) {
            if (g_delayedSend)
                g_delayedSend(e);
        });
        return true;
    }
};

class ConsoleAppEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        wxAppConsole::SetInstance(new TestApp);
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        int argc = 1;
        ASSERT_TRUE(wxEntryStart(argc, argv));
        ASSERT_TRUE(wxAppConsole::GetInstance()->CallOnInit());
        g_loop.reset(wxAppConsole::GetInstance()->GetTraits()->CreateEventLoop());
        // Quiet unless a test captures the log.
        wxLog::SetLogLevel(wxLOG_Warning);
    }
    void TearDown() override
    {
        wxAppConsole::GetInstance()->ProcessPendingEvents();
        wxAppConsole::GetInstance()->OnExit();
        g_loop.reset();
        wxEntryCleanup();
    }
};

::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new ConsoleAppEnvironment);

}  // namespace

bool RunLoopUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    wxEventLoopBase& loop = *g_loop;
    // A one-shot tick armed again after each look: a look that takes longer
    // than the period (a blocking receive, a slow sanitized build) must not
    // keep the timer due for ever, which starves the loop's exit.
    wxTimer tick;
    bool result = false;
    tick.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        wxLog::FlushActive();
        if (done()) {
            result = true;
            loop.ScheduleExit();
        } else if (std::chrono::steady_clock::now() >= deadline) {
            loop.ScheduleExit();
        } else {
            tick.StartOnce(2);
        }
    });
    wxAppConsole::GetInstance()->ProcessPendingEvents();
    wxLog::FlushActive();
    if (done())
        return true;
    tick.StartOnce(2);
    loop.Run();
    tick.Stop();
    wxAppConsole::GetInstance()->ProcessPendingEvents();
    wxLog::FlushActive();
    return result || done();
}

void RunLoopFor(int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    RunLoopUntil([until] { return std::chrono::steady_clock::now() >= until; }, ms + 1000);
}

void SetAppDelayedSendHandler(std::function<void(NetListEventDelayedSend&)> handler)
{
    g_delayedSend = std::move(handler);
}
