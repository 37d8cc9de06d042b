// What every fuzz target shares: a check that stops the run, an assertion
// handler that lets the toolkit's checks pass quietly, and a log target that
// formats every record and keeps none.
#pragma once

#include <cstddef>

#include <wx/debug.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/string.h>

namespace fuzz {

// Ends the run as a crash when ok is false.
inline void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

inline void ignoreAsserts(const wxString&, int, const wxString&, const wxString&, const wxString&)
{
}

// The toolkit's base for a target that needs no display: its assertions
// pass quietly and nothing is logged.
inline void InitToolkit()
{
    wxInitialize();
    wxSetAssertHandler(ignoreAsserts);
    wxLog::EnableLogging(false);
}

class DiscardLog : public wxLog
{
  protected:
    void DoLogRecord(wxLogLevel, const wxString& msg, const wxLogRecordInfo&) override
    {
        volatile size_t n = msg.length();
        (void)n;
    }
};

}  // namespace fuzz
