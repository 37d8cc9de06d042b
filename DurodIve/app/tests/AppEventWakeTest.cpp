// Events queued from another thread, as the broker client's deliveries queue
// them, are served while the main loop is never idle.
#include <gtest/gtest.h>

#include <thread>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

namespace {

// A loop kept busy by a timer that is due at every turn: the toolkit's idle
// time never comes while it runs.
TEST(AppEventWakeTest, AnEventQueuedByAnotherThreadIsServedWhileTheLoopIsBusy)
{
    constexpr long kMaxTicks = 200000;  // far more turns than serving takes
    wxGUIEventLoop loop;
    wxEvtHandler target;
    bool served = false;
    long ticks = 0;
    std::thread queuer;
    wxTimer busy;
    busy.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (++ticks == 1)
            queuer = std::thread([&] {
                target.CallAfter([&] {
                    served = true;
                    loop.ScheduleExit();
                });
            });
        if (ticks >= kMaxTicks)
            loop.ScheduleExit();
    });
    busy.Start(0);
    loop.Run();
    busy.Stop();
    queuer.join();
    EXPECT_TRUE(served) << "not served in " << ticks << " turns of a busy loop";
    // Nothing of the test is left for a later loop.
    wxTheApp->ProcessPendingEvents();
}

}  // namespace
