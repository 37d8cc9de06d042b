// The names that come with a ruleset and become file names: the ruleset's
// own folder name (given by the game, from the lobby) and the file name of
// the condition icon strip that is cached in the user folder. Each must be one
// plain, legible name, so that joined to its folder it stays inside it and
// what the user and the log see is what is used.
#pragma once

#include <cstddef>

#include <wx/string.h>

// The longest plain name, in characters.
inline constexpr size_t kMaxPlainNameLength = 64;
// The icon strip's cache file when the ruleset names none, or a refused one.
inline constexpr char kDefaultMenuCacheName[] = "menu-icons.png";

// True for one plain folder or file name: 1 to 64 characters; no path
// separator ("/" or "\"), drive colon or character drawn like one (fraction
// and division slashes, big and fullwidth solidus and reverse solidus,
// fullwidth colon, ...); no control, format, line or paragraph separator
// character (Unicode Cc, Cf, Zl and Zp: U+0085, direction marks and
// overrides, zero-width characters, ...) and no lone surrogate; not made of
// blanks and dots alone (" ", ".", "..", ". ."); not absolute. Letters of any
// script are plain ("Drachenhöhle", "Подземелье").
bool IsPlainRuleSetName(const wxString& name);

// The name as a log line shows it: every control, format, separator or
// surrogate character written as "<U+XXXX>", and no more than the first 64
// characters, followed by "..." when there were more.
wxString ShownRuleSetName(const wxString& name);

// Where the conditions' icon strip is cached: userDirectory joined with name
// when name is plain (IsPlainRuleSetName) and ends in ".png" (any case), else
// joined with "menu-icons.png",
// the refusal logged as a warning.
wxString RuleSetCachePath(const wxString& userDirectory, const wxString& name);
