// Helpers shared by the ruleset tests: XML from text, UTF-8 views of texts
// and a capture of the log records made while it lives.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/log.h>
#include <wx/sstream.h>
#include <wx/xml/xml.h>

namespace rstest {

inline std::string u8(const wxString& s)
{
    return s.utf8_string();
}

// The parsed document, or null when the text is not well-formed.
inline std::unique_ptr<wxXmlDocument> Parse(const char* xml)
{
    wxLogNull quiet;
    wxStringInputStream in(wxString::FromUTF8(xml));
    auto doc = std::make_unique<wxXmlDocument>();
    if (!doc->Load(in) || !doc->GetRoot())
        return nullptr;
    return doc;
}

class LogCapture : public wxLog
{
  public:
    struct Record
    {
        wxLogLevel level;
        std::string text;
        bool hasCode;
        unsigned long code;
    };

    LogCapture()
    {
        m_previousLevel = wxLog::GetLogLevel();
        wxLog::SetLogLevel(wxLOG_Max);
        m_previous = wxLog::SetActiveTarget(this);
    }
    ~LogCapture() override
    {
        wxLog::SetActiveTarget(m_previous);
        wxLog::SetLogLevel(m_previousLevel);
    }

    std::vector<Record> records;

    // The texts of the records at level or more severe, in order.
    std::vector<std::string> Texts(wxLogLevel level) const
    {
        std::vector<std::string> out;
        for (const Record& r : records) {
            if (r.level <= level)
                out.push_back(r.text);
        }
        return out;
    }

  protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override
    {
        wxUIntPtr code = 0;
        const bool hasCode = info.GetNumValue("Code", &code);
        records.push_back(Record{level, u8(msg), hasCode, static_cast<unsigned long>(code)});
    }

  private:
    wxLog* m_previous = nullptr;
    wxLogLevel m_previousLevel = wxLOG_Max;
};

}  // namespace rstest
