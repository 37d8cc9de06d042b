// GameStartPaths: which outside values a game start may turn into paths.
// The own id and the game id come from the lobby, the rule system id from
// the game record; each becomes part of a path only in its plain form.
// Pure functions, any thread.
#pragma once

#include <wx/string.h>

#include "TtGameLib/TTID.h"

// True when the id is exactly 20 ASCII letters and digits.
bool IsPlainGameId(const TTID& id);
// The game's cache folder: user, the own id and the game id joined with the
// path separator; empty unless both ids are plain.
wxString GameCacheDirectory(const wxString& userDirectory, const TTID& player, const TTID& game);
// The rule system's folder: rules, the separator and the name, when the
// name is a plain folder name (not empty, not "." or "..", no separator or
// control character) of an existing folder under rules; empty otherwise.
wxString GameRuleSystemDirectory(const wxString& rulesDirectory, const wxString& ruleSystem);
