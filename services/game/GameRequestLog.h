// GameRequestLog: the debug line of each admitted request of a hosted game,
// so that a run's log (and a test) can follow what the clients sent, in
// arrival order per queue: "Game request <queue> from <player>: <fields>".
// Fields are "NAME=value" (nested messages in braces, long values cut); the
// session token is never written. Any thread.
#pragma once

#include <string>

class NetMsg;

// The fields of a request as one line of text.
std::string GameRequestFields(const NetMsg& request);
// Logs the request at the debug level.
void LogGameRequest(const std::string& queue, const std::string& player, const NetMsg& request);
