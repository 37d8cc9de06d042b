/*
 * Makes the folders that files are saved into and finds the reason when a save fails.
 * ttSaveWithFolder joins the two: it makes the folder, then runs the save callback with a
 * ttLogReasons as the active log target and takes the collected lines as the reason. The functions
 * set why only when they return false, so a caller should not read it after a success.
 */
#include "TtGameLib/ttFolders.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <wx/filename.h>

#include "TtGameLib/ttText.h"

bool ttMakeFolder(const wxString& folder, wxString& why, int mode)
{
    if (folder.empty()) {
        why = "no folder was given";
        return false;
    }
    if (wxFileName::DirExists(folder))
        return true;
    const std::filesystem::path whole = std::filesystem::u8path(ttToUtf8(folder));
    std::filesystem::path made;
    // Builds the path up part by part: "/a/b" is tried as "/", "/a" and "/a/b", and folders
    // already there are passed over.
    for (const std::filesystem::path& part : whole) {
        made /= part;
        std::error_code ec;
        if (std::filesystem::is_directory(made, ec))
            continue;
        // EEXIST is not yet a failure: another process may have made the folder since the check
        // above, or a file may have the name. The check below tells the two apart.
        if (::mkdir(made.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) {
            why = wxString::Format("Cannot create the folder %s: %s", ttFromUtf8(made.u8string()),
                                   ttFromUtf8(std::generic_category().message(errno)));
            return false;
        }
        if (!std::filesystem::is_directory(made, ec)) {
            why = wxString::Format("Cannot create the folder %s: a file of that name is there",
                                   ttFromUtf8(made.u8string()));
            return false;
        }
    }
    return true;
}

bool ttMakeFolderOf(const wxString& path, wxString& why, int mode)
{
    const wxString folder = wxFileName(path).GetPath();
    // A bare file name has no folder part, so there is nothing to make and the answer is true.
    return folder.empty() || ttMakeFolder(folder, why, mode);
}

bool ttSaveWithFolder(const wxString& path, const std::function<bool()>& save, wxString& why)
{
    if (!ttMakeFolderOf(path, why))
        return false;
    // Has to exist before save runs and until its text is read; the former log target returns when
    // it goes out of scope.
    ttLogReasons log;
    if (save())
        return true;
    // A save can fail without logging anything, and a general sentence then keeps why from being
    // empty.
    why = log.Text().empty() ? wxString("The file cannot be written.") : log.Text();
    return false;
}

wxString ttFailedSaveText(const wxString& path, const wxString& why)
{
    return why.empty() ? path : path + "\n" + why;
}

// SetActiveTarget returns the target it replaces, which the destructor puts back. Nested objects
// must therefore end in reverse order of their creation.
ttLogReasons::ttLogReasons() : m_previous(wxLog::SetActiveTarget(this)) {}

ttLogReasons::~ttLogReasons()
{
    wxLog::SetActiveTarget(m_previous);
}

wxString ttLogReasons::Text() const
{
    wxString text;
    for (const wxString& line : m_lines) {
        if (!text.empty())
            text += "\n";
        text += line;
    }
    return text;
}

void ttLogReasons::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&)
{
    // Lower levels are graver in the toolkit, so this keeps errors and warnings and drops plain
    // messages and anything below.
    if (level <= wxLOG_Warning)
        m_lines.push_back(msg);
}
