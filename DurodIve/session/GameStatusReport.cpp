// GameStatusReport: the text of a request's report.
#include "DurodIve/session/GameStatusReport.h"

#include "TtGameLib/NetEvents.h"
#include "TtGameLib/NetSender.h"

// Turns a request's outcome into one report line. The event overload unpacks the sender event and
// passes its parts to this one, which alone decides success and lays out the text.
GameStatusReport MakeGameStatusReport(const std::string* name, bool timedOut, bool failedSend,
                                      int code, const std::string& text)
{
    GameStatusReport report;
    report.succeeded = !timedOut && !failedSend && code == 0;
    report.text = std::string("API Result: [") + (report.succeeded ? "SUCCESS" : "FAILED") + "] " +
                  (name ? *name : std::string("???")) + "  <" + text + ">";
    return report;
}

GameStatusReport MakeGameStatusReport(const NetServerSenderEvent& event)
{
    std::string name;
    if (event.GetSource())
        name = event.GetSource()->GetName();
    return MakeGameStatusReport(event.GetSource() ? &name : nullptr, event.IsTimedOut(),
                                event.IsStatus(), event.GetCode(), event.GetText());
}
