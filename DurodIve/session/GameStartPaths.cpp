// GameStartPaths: the plain forms of ids and names used in paths.
#include "DurodIve/session/GameStartPaths.h"

#include <cstring>

#include <sys/stat.h>

#include <wx/filefn.h>
#include <wx/filename.h>

#include "DurodIve/rules/RuleSetNames.h"

bool IsPlainGameId(const TTID& id)
{
    const std::string text = id.str();
    if (text.size() != 20)
        return false;
    for (unsigned char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    return true;
}

wxString GameCacheDirectory(const wxString& userDirectory, const TTID& player, const TTID& game)
{
    // Without a user folder the ids alone would name a folder at the root
    // (or under whatever the working folder is).
    if (userDirectory.empty() || !wxFileName::DirName(userDirectory).IsAbsolute() ||
        !IsPlainGameId(player) || !IsPlainGameId(game))
        return wxString();
    const wxString sep = wxFileName::GetPathSeparator();
    return userDirectory + sep + wxString::FromUTF8(player.str()) + sep +
           wxString::FromUTF8(game.str());
}

bool MakeGameCacheDirectory(const wxString& cache)
{
    if (cache.empty())
        return false;
    if (!wxDirExists(cache) && !wxFileName::Mkdir(cache, 0700, wxPATH_MKDIR_FULL))
        return false;
    // The mode of mkdir is narrowed by the process's mask, never widened, but
    // a folder left by an earlier run may be wider.
    struct stat st;
    if (stat(cache.fn_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return (st.st_mode & 07777) == 0700 || wxFileName::DirName(cache).SetPermissions(0700);
}

wxString GameRuleSystemDirectory(const wxString& rulesDirectory, const wxString& ruleSystem)
{
    // The rule the ruleset loader applies to the same name.
    if (!IsPlainRuleSetName(ruleSystem))
        return wxString();
    const wxString folder = rulesDirectory + wxFileName::GetPathSeparator() + ruleSystem;
    return wxDirExists(folder) ? folder : wxString();
}
