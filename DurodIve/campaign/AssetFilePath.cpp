// AssetFilePath: resolving an asset's file inside its directory.
#include "DurodIve/campaign/AssetFilePath.h"

#include <filesystem>
#include <system_error>

#include "TtGameLib/ttText.h"

namespace fs = std::filesystem;

namespace {

// The path with "." and ".." resolved and existing symbolic links followed.
fs::path Settled(const fs::path& path)
{
    std::error_code error;
    // The overload with an error code does not throw for file system errors; on failure the path
    // is resolved as text, without following links.
    fs::path settled = fs::weakly_canonical(path, error);
    if (error)
        settled = path.lexically_normal();
    return settled;
}

bool IsInside(const fs::path& root, const fs::path& path)
{
    // Compares whole components, not characters: "/packs/ab/x.png" is not inside "/packs/a",
    // though the text begins alike.
    auto r = root.begin();
    auto p = path.begin();
    for (; r != root.end(); ++r, ++p) {
        if (r->empty())  // a trailing separator of the root
            continue;
        if (p == path.end() || *p != *r)
            return false;
    }
    return p != path.end();
}

}  // namespace

std::optional<wxString> ResolveAssetFile(const wxString& directory, const wxString& file,
                                         AssetFileRule rule)
{
    if (directory.empty() || file.empty())
        return std::nullopt;
    const fs::path root = fs::u8path(ttToUtf8(directory));
    fs::path relative = fs::u8path(ttToUtf8(file));
    if (rule == AssetFileRule::NameOnly)
        relative = relative.filename();
    const fs::path name = relative.filename();
    // A file ending in a separator, such as "maps/", has an empty name and is refused here.
    if (name.empty() || name == "." || name == "..")
        return std::nullopt;
    const fs::path joined = relative.is_absolute() ? relative : root / relative;
    const fs::path settledRoot = Settled(root);
    // Both sides are settled before the comparison: under "/packs/a", the file "../b.png" becomes
    // "/packs/b.png" and is refused.
    const fs::path settled = Settled(joined);
    if (!IsInside(settledRoot, settled))
        return std::nullopt;
    return ttFromUtf8(settled.u8string());
}
