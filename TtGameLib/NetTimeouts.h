// How long a request waits for its reply, in milliseconds. Every sender of the
// program, the services' own calls and the test peers use these two, so a
// reply that is late for one is late for all.
#pragma once

// A request sent at once (NetSender::Send, NetServer::SendWait).
constexpr int kRequestTimeoutMs = 7000;
// A request queued for a later turn of the event loop (NetSenderEvt::SendDelayed).
constexpr int kQueuedRequestTimeoutMs = 3500;
