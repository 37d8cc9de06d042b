// AppDurodIveWake: serves the events other threads queue for the main thread
// (the broker client's deliveries: list changes, replies, messages) as soon as
// the main loop is free. The toolkit on its own serves them in its idle time,
// after every paint, timer and input event that is waiting, so a list change
// could wait for several frames before its window held it.
//
// Thread rules: Wake from any thread; everything else on the main thread.
#pragma once

#include <atomic>
#include <memory>

#include <wx/evtloopsrc.h>

class AppDurodIveWake : public wxEventLoopSourceHandler
{
  public:
    // Watches a wake-up descriptor in the main loop, where the toolkit's
    // loop sources are served with its input events.
    AppDurodIveWake();
    ~AppDurodIveWake() override;
    AppDurodIveWake(const AppDurodIveWake&) = delete;
    AppDurodIveWake& operator=(const AppDurodIveWake&) = delete;

    // Any thread: the main loop is to serve the application's queued events
    // at its next turn. Wakes it once until it has served them.
    void Wake();

    // The main loop: serves every queued event.
    void OnReadWaiting() override;
    void OnWriteWaiting() override {}
    void OnExceptionWaiting() override {}

  private:
    int m_fd = -1;
    std::atomic<bool> m_woken{false};
    std::unique_ptr<wxEventLoopSource> m_source;
};
