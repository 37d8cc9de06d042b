// What every fuzz target shares: a check that stops the run, an assertion
// handler that lets the toolkit's checks pass quietly, and a log target that
// formats every record and keeps none.
#pragma once

#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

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

// A file of the run's own under /tmp, for targets whose reader takes a path.
class ScratchFile
{
  public:
    explicit ScratchFile(const std::string& stem)
    {
        std::string name = "/tmp/" + stem + "-XXXXXX";
        const int fd = mkstemp(name.data());
        if (fd < 0)
            std::abort();
        close(fd);
        m_path = name;
    }
    // Writes data as the whole file; false when it could not.
    bool Write(const uint8_t* data, size_t size) const
    {
        FILE* f = std::fopen(m_path.c_str(), "wb");
        if (!f)
            return false;
        const bool whole = std::fwrite(data, 1, size, f) == size;
        return std::fclose(f) == 0 && whole;
    }
    wxString Path() const { return wxString::FromUTF8(m_path); }

  private:
    std::string m_path;
};

}  // namespace fuzz
