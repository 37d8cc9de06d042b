// The files of a campaign folder.
#include "DurodIve/campaign/CampaignPaths.h"

#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/wfstream.h>
#include <wx/xml/xml.h>

#include "TtGameLib/ResourceBlocks.h"
#include "TtGameLib/ttFolders.h"
#include "TtGameLib/ttText.h"

namespace {

wxString Normalised(const wxString& path)
{
    // Relative paths are resolved against the current directory and "." and ".." are folded away,
    // so that two spellings of one path compare equal as text.
    wxFileName name(path);
    name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE | wxPATH_NORM_TILDE);
    return name.GetFullPath();
}

bool SameBytes(const wxString& a, const wxString& b)
{
    wxFFile first(a, "rb"), second(b, "rb");
    // Files of different length are told apart here, before any content is read.
    if (!first.IsOpened() || !second.IsOpened() || first.Length() != second.Length())
        return false;
    char x[65536], y[65536];
    for (;;) {
        const size_t n = first.Read(x, sizeof x);
        const size_t m = second.Read(y, sizeof y);
        if (n != m || memcmp(x, y, n) != 0)
            return false;
        // Both reads gave nothing and no earlier block differed, so the files match; two empty
        // files end here on the first pass.
        if (n == 0)
            return true;
    }
}

}  // namespace

bool IsCampaignFileId(const wxString& text)
{
    return IsPlainResourceIdText(ttToUtf8(text));
}

wxString CampaignRecordPath(const wxString& folder, const wxString& idText)
{
    // The id is tested before it becomes part of a path: text holding separators or dots never
    // reaches the file name.
    if (!IsCampaignFileId(idText) || folder.empty())
        return wxString();
    return wxFileName(folder, idText, "xml").GetFullPath();
}

bool IsInsideFolder(const wxString& folder, const wxString& path)
{
    if (folder.empty() || path.empty())
        return false;
    wxString root = Normalised(folder);
    // The closing separator keeps a sibling with a longer name out: "/a/camp2/x.png" starts with
    // "/a/camp" but not with "/a/camp/". The folder itself does not count as inside either.
    if (!root.EndsWith(wxFileName::GetPathSeparator()))
        root += wxFileName::GetPathSeparator();
    return Normalised(path).StartsWith(root);
}

bool CopyIntoFolder(const wxString& source, const wxString& folder, wxString& copy, wxString& why)
{
    const wxFileName from(source);
    if (!from.FileExists()) {
        why = "The file does not exist.";
        return false;
    }
    // The folder and its missing parents are made on first use, open to their owner only.
    if (!wxFileName::DirExists(folder) && !wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL)) {
        why = "The campaign folder cannot be made.";
        return false;
    }
    // The first try keeps the plain name, later ones add -2 up to -999: with a different "orc.png"
    // present, the copy becomes "orc-2.png".
    for (int n = 1; n < 1000; ++n) {
        wxFileName to(folder, from.GetName(), from.GetExt());
        if (n > 1)
            to.SetName(wxString::Format("%s-%d", from.GetName(), n));
        const wxString target = to.GetFullPath();
        // A source already standing at the target must be caught before the copy, or the file
        // would be given a second name beside itself.
        if (Normalised(target) == Normalised(source) ||
            (wxFileExists(target) && SameBytes(source, target))) {
            copy = target;
            return true;
        }
        if (wxFileExists(target))
            continue;
        wxLogNull quiet;
        if (!wxCopyFile(source, target, false)) {
            // What a broken copy left is removed; otherwise the next attempt would find a
            // differing file there and move on to another number.
            wxRemoveFile(target);
            why = "The file cannot be copied into the campaign folder.";
            return false;
        }
        copy = target;
        return true;
    }
    why = "Too many files of that name in the campaign folder.";
    return false;
}

bool SaveXmlReplacing(wxXmlDocument& document, const wxString& path, wxString& why)
{
    document.SetFileEncoding("UTF-8");
    return ttSaveWithFolder(
        path,
        [&] {
            wxLogNull quiet;
            wxTempFileOutputStream out(path);
            if (!out.IsOk())
                return false;
            if (!document.Save(out, 2)) {
                out.Discard();
                return false;
            }
            return out.Commit();
        },
        why);
}
