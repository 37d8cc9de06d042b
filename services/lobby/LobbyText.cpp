// Size bounds, UTF-8 and the account rules of lobby requests.
#include "services/lobby/LobbyText.h"

#include <cstdint>

namespace {

// Compares ASCII ranges directly, so the locale has no say and no byte of a multi-byte UTF-8
// character counts as a letter.
bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The length of the UTF-8 sequence at text[i], or 0 when it is malformed.
size_t SequenceLength(const std::string& text, size_t i)
{
    // Where char is signed, bytes from 0x80 up are negative and would pass the one-byte test
    // below; the cast prevents that.
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t first = byte(i);
    if (first < 0x80)
        return 1;
    size_t length;
    uint32_t value;
    // The top bits of the first byte give the length, and the rest are the first bits of the
    // value. A continuation byte in first place, or a byte from 0xF8 up, fits no form and is
    // malformed.
    if ((first & 0xE0) == 0xC0) {
        length = 2;
        value = first & 0x1F;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3;
        value = first & 0x0F;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4;
        value = first & 0x07;
    } else {
        return 0;
    }
    // Checked before the following bytes are read, so a sequence cut off by the end of the text is
    // refused.
    if (i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        // Each following byte adds six bits. E2 82 AC starts as 0x2, becomes 0x82 and ends as
        // 0x20AC.
        value = value << 6 | (byte(i + k) & 0x3F);
    }
    // The smallest value that needs each length, with the length as index. C0 80 decodes to 0,
    // below the 0x80 for two bytes, and is refused as overlong.
    static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return length;
}

}  // namespace

bool IsUtf8(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        const size_t length = SequenceLength(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

size_t Utf8Length(const std::string& text)
{
    size_t count = 0;
    // Counts the bytes that are not continuation bytes, one for each character: C3 A9 adds 1.
    for (const char c : text)
        count += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
    return count;
}

std::string TextProblem(const std::string& text, size_t maxBytes, const char* label)
{
    // The size comes first, so an oversized text is refused without being scanned. An empty text
    // passes both checks.
    if (text.size() > maxBytes)
        return std::string(label) + " is longer than " + std::to_string(maxBytes) + " bytes.";
    if (!IsUtf8(text))
        return std::string(label) + " is not valid UTF-8 text.";
    return std::string();
}

bool IsValidUserName(const std::string& name)
{
    // The length limits apply to what is left without dots and hyphens: "a.b-cdef" counts as
    // "abcdef" and passes with 6, while "a.b.c.d.e" leaves 5 and fails. Testing the size first
    // also makes kept[0] valid.
    std::string kept;
    for (const char c : name)
        if (c != '.' && c != '-')
            kept.push_back(c);
    if (kept.size() < 6 || kept.size() > 24 || !IsLetter(kept[0]))
        return false;
    for (const char c : kept)
        if (!IsLetter(c) && !IsDigit(c) && c != '_')
            return false;
    return true;
}

bool IsValidEmail(const std::string& address)
{
    const size_t at = address.find('@');
    // Exactly one "@" is allowed, with at least one character before it.
    if (at == std::string::npos || at == 0 || address.find('@', at + 1) != std::string::npos)
        return false;
    for (size_t i = 0; i < at; ++i) {
        const char c = address[i];
        if (!IsLetter(c) && !IsDigit(c) && c != '.' && c != '_' && c != '%' && c != '+' && c != '-')
            return false;
    }
    const std::string domain = address.substr(at + 1);
    for (const char c : domain)
        if (!IsLetter(c) && !IsDigit(c) && c != '.' && c != '-')
            return false;
    // The last dot decides the top-level part, so "mail.example.org" is judged by "org".
    const size_t dot = domain.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return false;
    const std::string top = domain.substr(dot + 1);
    if (top.size() < 2 || top.size() > 4)
        return false;
    for (const char c : top)
        if (!IsLetter(c))
            return false;
    return true;
}

bool IsValidPassword(const std::string& password)
{
    bool lower = false, upper = false, digit = false;
    for (const char c : password) {
        if (c == ' ' || c == '\t')
            return false;
        lower |= c >= 'a' && c <= 'z';
        upper |= c >= 'A' && c <= 'Z';
        digit |= IsDigit(c);
    }
    // The length is in characters, not bytes, and characters outside ASCII are allowed but meet
    // none of the three letter and digit rules.
    return Utf8Length(password) >= 8 && lower && upper && digit;
}

std::string AsciiLower(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string AsciiUpper(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// MemberStatus depends on this alphabet having no line break, which it uses to join two ids.
bool IsLobbyId(const std::string& id)
{
    if (id.size() != 20)
        return false;
    for (const char c : id)
        if (!IsLetter(c) && !IsDigit(c) && c != '_' && c != '-')
            return false;
    return true;
}
