// AssetFilePath: the one place where an asset's "file" (or "thumbnail") is
// turned into a path on disk. Descriptions come from imported packs and what
// is loaded may be shared with every participant, so a path is only used
// when it stays inside the asset's "directory".
#pragma once

#include <optional>

#include <wx/string.h>

enum class AssetFileRule
{
    // The file's own folder part is kept below the directory ("maps/a.png"
    // is directory/maps/a.png); an absolute file must lie inside the
    // directory. Used to read an asset's file into the resource store.
    KeepFolders,
    // Only the file's name and extension are joined to the directory (a
    // folder part of the file is dropped). Used to describe and share a file.
    NameOnly,
};

// The resolved path, or nothing when file is empty, directory is empty, the
// name is "." or "..", or the result (after resolving "..", "." and symbolic
// links that exist) is not inside directory. Logs nothing; callers log.
std::optional<wxString> ResolveAssetFile(const wxString& directory, const wxString& file,
                                         AssetFileRule rule);
