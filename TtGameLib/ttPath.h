// Joining folder and file names with the platform's path separator.
#pragma once

#include <wx/filename.h>
#include <wx/string.h>

// The platform's path separator ('/' here, '\' on Windows).
inline wxUniChar ttPathSeparator()
{
    return wxFileName::GetPathSeparator();
}

// folder, the separator, then each further name in turn, with a separator
// before each: ttJoinPath(install, "Rules", "Icons"). Nothing is normalised.
template <class... Names>
wxString ttJoinPath(const wxString& folder, const Names&... names)
{
    wxString path = folder;
    ((path += ttPathSeparator(), path += names), ...);
    return path;
}
