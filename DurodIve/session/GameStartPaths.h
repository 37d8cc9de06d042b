// GameStartPaths: which outside values a game start may turn into paths.
// The own id and the game id come from the lobby, the rule system id from
// the game record; each becomes part of a path only in its plain form.
// Pure functions but MakeGameCacheDirectory (which touches the file
// system); any thread.
#pragma once

#include <wx/string.h>

#include "TtGameLib/TTID.h"

// True when the id is exactly 20 ASCII letters and digits.
bool IsPlainGameId(const TTID& id);
// The game's cache folder: user, the own id and the game id joined with the
// path separator; empty unless both ids are plain and the user folder is an
// absolute path.
wxString GameCacheDirectory(const wxString& userDirectory, const TTID& player, const TTID& game);
// Makes the cache folder and every missing folder above it with mode 0700,
// and narrows an existing cache folder to 0700: other users of the machine
// neither list nor read what the game has cached. True when the folder
// exists afterwards with that mode; false for an empty path.
bool MakeGameCacheDirectory(const wxString& cache);
// The rule system's folder: rules, the separator and the name, when the
// name is a plain folder name (IsPlainRuleSetName, the ruleset loader's own
// rule) of an existing folder under rules; empty otherwise.
wxString GameRuleSystemDirectory(const wxString& rulesDirectory, const wxString& ruleSystem);
