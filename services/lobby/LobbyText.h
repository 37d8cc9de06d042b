// Texts of lobby requests: their size bounds (in bytes, never cut, refused
// when longer), the UTF-8 check, the account rules that the client's new-
// account page applies, re-checked here, and the form of ids.
#pragma once

#include <cstddef>
#include <string>

// The bounds of the texts a request may carry, in bytes of UTF-8.
namespace LobbyLimits {
constexpr size_t kUserName = 64;
constexpr size_t kPassword = 256;
constexpr size_t kEmail = 254;
constexpr size_t kPlayerName = 128;
constexpr size_t kLocation = 128;
constexpr size_t kCharacterName = 128;
constexpr size_t kGameLabel = 256;
constexpr size_t kDescription = 4096;
constexpr size_t kImageId = 64;
constexpr size_t kImageData = 256 * 1024;
constexpr size_t kRuleSystemId = 128;
constexpr size_t kCode = 64;
}  // namespace LobbyLimits

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// values above U+10FFFF).
bool IsUtf8(const std::string& text);
// The number of characters of well-formed UTF-8 text.
size_t Utf8Length(const std::string& text);

// Empty when text is UTF-8 of at most maxBytes bytes; else the reason of the
// refusal, naming the field as label ("The game name is longer than 256
// bytes.").
std::string TextProblem(const std::string& text, size_t maxBytes, const char* label);

// The account rules: a user name is a letter and 5 to 23 letters, digits or
// underscores once every "." and "-" is taken out; an e-mail address is
// name@domain.tld with a top-level part of 2 to 4 letters; a password has at
// least 8 characters with a lower-case letter, an upper-case letter and a
// digit, and neither a blank nor a tab.
bool IsValidUserName(const std::string& name);
bool IsValidEmail(const std::string& address);
bool IsValidPassword(const std::string& password);

// ASCII letters changed, every other byte kept.
std::string AsciiLower(const std::string& text);
std::string AsciiUpper(const std::string& text);

// An id of a game or player: 20 letters, digits, "_" or "-" (the client's
// TTID form; nothing that would make a broker wildcard or separator).
bool IsLobbyId(const std::string& id);
