// The lobby's account rules and relative times: the checks of e-mail
// addresses, user names, passwords and GamerTags that the account and friends
// pages apply, and the "how long ago" text of the friends and games lists.
// Pure functions, any thread.
#pragma once

#include <wx/datetime.h>
#include <wx/string.h>

// One or more of letters, digits and "._%+-", "@", one or more of letters,
// digits and ".-", a dot and two to four letters, the whole text.
bool IsValidEmail(const wxString& text);
// After every "." and "-" is taken out: a letter, then 5 to 23 letters,
// digits or underscores.
bool IsValidUserName(const wxString& text);
// At least 8 characters, with at least one lower-case and one upper-case
// ASCII letter and one digit; other characters (non-ASCII letters too) count
// as none of the three.
bool IsValidPassword(const wxString& text);
// A user name, "#" and the plain decimal form of a 32-bit signed number
// (no leading zeros or "+", no blanks, nothing after the digits).
bool IsValidGamerTag(const wxString& text);

// How long before now the instant stamp lies: "Never" for an invalid stamp,
// "Just now" below 61000 ms (or in the future), then "%d minute%s ago" below
// 120 minutes, hours below 1440, days below 10080, weeks below 524160 and
// years of 52 weeks, every division truncated. Both are instants (not shifted
// into a time zone), so a change of the local clock between them, such as a
// daylight-saving change, does not count.
wxString RelativeTimeText(const wxDateTime& stamp, const wxDateTime& now);
// The same against the current time in whole seconds.
wxString RelativeTimeText(const wxDateTime& stamp);
