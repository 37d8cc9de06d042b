// Helpers of the campaign tests: the log records a test produced, a fresh
// folder removed at the end of the test, and small files written into it.
#pragma once

#include <string>
#include <vector>

#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/string.h>

#include "TtGameLib/tests/support/FileTestSupport.h"

// Collects every record logged while it lives (all levels).
class LogCapture : public wxLog
{
  public:
    struct Record
    {
        wxLogLevel level;
        std::string text;
        wxUIntPtr code;
    };
    std::vector<Record> records;

    LogCapture()
    {
        wxLog::SetLogLevel(wxLOG_Max);
        m_previous = wxLog::SetActiveTarget(this);
    }
    ~LogCapture() override { wxLog::SetActiveTarget(m_previous); }

    // How many records contain the text.
    int Count(const std::string& text) const
    {
        int n = 0;
        for (const Record& r : records)
            n += r.text.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

  protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override
    {
        wxUIntPtr code = 0;
        info.GetNumValue("Code", &code);
        records.push_back({level, msg.utf8_string(), code});
    }

  private:
    wxLog* m_previous = nullptr;
};

// A fresh folder for one test.
class TempFolder
{
  public:
    explicit TempFolder(const std::string& stem = "campaign") : m_path(MakeTempDir(stem)) {}
    ~TempFolder() { RemoveTree(m_path); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return m_path; }
    wxString wx() const { return wxString::FromUTF8(m_path); }
    // path/relative (folders made as needed); the full path.
    std::string Write(const std::string& relative, const std::string& content) const;

  private:
    std::string m_path;
};

inline std::string TempFolder::Write(const std::string& relative, const std::string& content) const
{
    const std::string full = m_path + "/" + relative;
    for (size_t slash = full.find('/', m_path.size() + 1); slash != std::string::npos;
         slash = full.find('/', slash + 1))
        wxMkdir(wxString::FromUTF8(full.substr(0, slash)));
    WriteTextFile(full, content);
    return full;
}
