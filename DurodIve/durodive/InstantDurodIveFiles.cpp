// Finding and reading the ready-made durodive files.
#include "DurodIve/durodive/InstantDurodIveFiles.h"

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/wfstream.h>

#include "TtGameLib/DurodIveFile.h"
#include "TtGameLib/ttLogger.h"

namespace {

// Lists the "*.kqx" files below a folder and loads one of them with its picture paths confined to
// that file's folder. LoadInstantDurodIve reads the references as written, Inside checks each with
// IsContainedReference before making it absolute, and the caller's record is filled only once the
// map picture has passed.
constexpr uint32_t kInstantCode = 0xDD061230;

// The reference made into a path below folder; empty when it leaves it.
wxString Inside(const wxString& folder, const wxString& reference)
{
    // An empty reference also gives an empty path, so a file that names no map picture is refused.
    // "pics/map.png" in folder "/packs/a" becomes "/packs/a/pics/map.png".
    if (reference.empty() || !IsContainedReference(reference))
        return wxString();
    wxFileName path(reference);
    path.MakeAbsolute(folder);
    return path.GetFullPath();
}

}  // namespace

std::vector<wxString> FindInstantDurodIveFiles(const wxString& folder)
{
    std::vector<wxString> found;
    if (folder.empty() || !wxDirExists(folder))
        return found;
    wxArrayString files;
    {
        wxLogNull quiet;
        wxDir::GetAllFiles(folder, &files, "*.kqx", wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
    }
    for (const wxString& file : files)
        found.push_back(file);
    return found;
}

bool IsContainedReference(const wxString& reference)
{
    const wxFileName name(reference);
    // The leading characters are tested as text because wxFileName judges by the running
    // platform's path rules, where a backslash may be an ordinary character.
    if (name.IsAbsolute() || name.HasVolume() || reference.StartsWith("/") ||
        reference.StartsWith("\\") || reference.StartsWith("~"))
        return false;
    // With one kind of separator, "a\..\b" is split on every platform. Whole parts are compared,
    // so "a..b" passes.
    wxString parts = reference;
    parts.Replace("\\", "/");
    for (const wxString& part : wxSplit(parts, '/', 0))
        if (part == "..")
            return false;
    return true;
}

InstantLoad LoadInstantDurodIve(const wxString& path, DurodIveFile& record)
{
    // Read with no folder, so that the references stay as they are written.
    wxFileInputStream in(path);
    DurodIveFile raw;
    bool read = false;
    if (in.IsOk()) {
        wxLogNull quiet;
        read = raw.Load(in, wxString());
    }
    if (!read) {
        record = DurodIveFile();
        return InstantLoad::Unread;
    }
    const wxString folder = wxFileName(path).GetPath();
    const wxString image = Inside(folder, raw.ImageFile);
    if (image.empty()) {
        TT_LOG(wxLOG_Warning, kInstantCode,
               "Ready-made durodive %s refused: its map picture \"%s\" lies outside its folder",
               path, raw.ImageFile);
        record = DurodIveFile();
        return InstantLoad::Refused;
    }
    const wxString thumbnail = Inside(folder, raw.ThumbnailFile);
    if (!raw.ThumbnailFile.empty() && thumbnail.empty())
        TT_LOG(wxLOG_Warning, kInstantCode,
               "Ready-made durodive %s: its thumbnail \"%s\" lies outside its folder and is not "
               "shown",
               path, raw.ThumbnailFile);
    // Copied only after the checks, so a refused file leaves defaults in record, not its unchecked
    // paths.
    record = raw;
    record.ImageFile = image;
    record.ThumbnailFile = thumbnail;
    record.Modified = false;
    return InstantLoad::Loaded;
}
