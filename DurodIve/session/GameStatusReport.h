// GameStatusReport: the report of a game request's reply, time-out or failed
// send, for the senders without a reply handler of their own: the line the
// frame logs at trace level and, for a request that did not succeed, shows
// in its status bar. Pure functions, any thread.
#pragma once

#include <string>

class NetServerSenderEvent;

struct GameStatusReport
{
    bool succeeded = false;
    // "API Result: [SUCCESS|FAILED] <destination>  <<text>>" (UTF-8).
    std::string text;
};

// name: the sender's destination, null when the event names no sender
// ("???"). The request succeeded when it neither timed out nor failed to
// send and its code is 0. text: the reply's "REASON", the destination name
// of a time-out, or the error text of a failed send.
GameStatusReport MakeGameStatusReport(const std::string* name, bool timedOut, bool failedSend,
                                      int code, const std::string& text);
// The report of a sender event.
GameStatusReport MakeGameStatusReport(const NetServerSenderEvent& event);
