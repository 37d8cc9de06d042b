// The console application object of the broker and stand-in tests: its event
// loop runs timers and queued events without a display. Linked as the object
// library tt_test_netapp, which installs the application object for the whole
// run; a binary with another application object does not link it.
#pragma once

#include <functional>

#include "TtGameLib/NetEvents.h"

// Runs the application's event loop until done() holds or timeoutMs passed;
// returns done(). Timers fire and queued events are handled meanwhile.
bool RunLoopUntil(const std::function<bool()>& done, int timeoutMs);
// Runs the event loop for ms milliseconds.
void RunLoopFor(int ms);

// Handlers the test application object runs for delayed sends that reach it.
void SetAppDelayedSendHandler(std::function<void(NetListEventDelayedSend&)> handler);
