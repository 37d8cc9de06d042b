// Making the folders that files are written into, and saying why a file could not be saved.
#pragma once

#include <functional>
#include <vector>

#include <wx/log.h>
#include <wx/string.h>

// Makes folder and every folder above it that is missing (new ones with mode, narrowed by the
// process's mask). True when the folder is there afterwards; otherwise false, and why holds
// the folder that could not be made and the system's reason.
bool ttMakeFolder(const wxString& folder, wxString& why, int mode = 0700);

// The same for the folder that holds the file at path.
bool ttMakeFolderOf(const wxString& path, wxString& why, int mode = 0700);

// Makes the folder of path, then runs save, which writes the file at path and answers whether
// it did. False when either fails; why then holds the reason: the folder's, or what the
// toolkit logged while save ran (nothing of it reaches the log). GUI thread.
bool ttSaveWithFolder(const wxString& path, const std::function<bool()>& save, wxString& why);

// The text that tells of a save that failed: the file's path and, on the next line, why.
wxString ttFailedSaveText(const wxString& path, const wxString& why);

// While it lives, the messages the toolkit logs go nowhere but into it, so that
// the reason of a failed save can be shown with the file's name instead of in a box of its own.
// GUI thread.
class ttLogReasons : public wxLog
{
  public:
    ttLogReasons();
    ~ttLogReasons() override;
    ttLogReasons(const ttLogReasons&) = delete;
    ttLogReasons& operator=(const ttLogReasons&) = delete;

    // The messages logged so far, one a line; the empty text when there were none.
    wxString Text() const;

  protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

  private:
    wxLog* m_previous;
    std::vector<wxString> m_lines;
};
