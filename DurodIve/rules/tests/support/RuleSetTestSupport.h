// Helpers shared by the ruleset tests (also those of the frame's ruleset
// menus): the fixture ruleset folder, temporary folders, UTF-8 lists of
// texts, rulesets of conditions written for a test and a capture of the log
// records made while it lives. XML from text and UTF-8 views of texts come with
// XmlTestSupport.h.
#pragma once

#include <string>
#include <vector>

#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "TtGameLib/tests/support/XmlTestSupport.h"

namespace rstest {

#ifdef TT_RULES_TEST_DATA
// The fixture ruleset folder of the tests' data (TT_RULES_TEST_DATA names
// the data folder).
inline wxString FixtureDirectory()
{
    return wxString::FromUTF8(TT_RULES_TEST_DATA) + "/Rules/fixture";
}
#endif

// A fresh folder, removed with its content at the end.
class TempDir
{
  public:
    TempDir()
    {
        m_path = wxFileName::CreateTempFileName("tt-rules");
        wxRemoveFile(m_path);
        wxFileName::Mkdir(m_path, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    }
    ~TempDir() { wxFileName::Rmdir(m_path, wxPATH_RMDIR_RECURSIVE); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const wxString& path() const { return m_path; }

  private:
    wxString m_path;
};

// The texts as UTF-8, in order.
inline std::vector<std::string> Texts(const std::vector<wxString>& texts)
{
    std::vector<std::string> out;
    for (const wxString& t : texts)
        out.push_back(u8(t));
    return out;
}

// Writes dir/ruleset.xml with one conditions element per count (its
// attributes cacheAttribute, as " menu-cache='strip.png'"), each holding that
// many conditions C0, C1... with the icon icons/red.png, nested two deep.
inline void WriteConditions(const wxString& dir, const std::vector<int>& counts,
                            const char* cacheAttribute)
{
    wxString xml = "<ruleset>";
    int n = 0;
    for (int count : counts) {
        xml += wxString::Format("<conditions%s><conditions>", cacheAttribute);
        for (int i = 0; i < count; ++i, ++n) {
            if (i == count / 2)
                xml += "<conditions>";
            xml +=
                wxString::Format("<condition id='C%d' file='icons/red.png'>C%d</condition>", n, n);
            if (i == count - 1 && count > 1)
                xml += "</conditions>";
        }
        xml += "</conditions></conditions>";
    }
    xml += "</ruleset>";
    wxFFile f(dir + "/ruleset.xml", "w");
    f.Write(xml);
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
