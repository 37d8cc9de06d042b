// Object ids: 20 characters naming games, players, objects and everything
// else the clients share, compared byte by byte.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

class wxString;

struct TTID
{
    char text[20];
    int32_t terminator;  // always 0, so the characters are followed by a zero byte

    // An empty id: all bytes zero.
    TTID() { std::memset(this, 0, sizeof(*this)); }
    // The first 20 bytes of the text, padded with zero bytes.
    explicit TTID(const char* s);
    explicit TTID(const std::string& s) : TTID(s.c_str()) {}
    // From a toolkit string, converted to UTF-8 first.
    explicit TTID(const wxString& s);
    TTID(const TTID& o) : terminator(0) { std::memcpy(text, o.text, sizeof text); }
    TTID& operator=(const TTID& o)
    {
        std::memcpy(text, o.text, sizeof text);
        terminator = 0;
        return *this;
    }

    // A freshly generated id (see GenerateTTID in TtGameLib/TTIDGenerator.h).
    static TTID Generate();

    bool IsEmpty() const { return text[0] == 0; }
    // The characters up to the first zero byte (at most 20).
    std::string str() const;
    // As str(), or "(invalid)" for an empty id (the empty text when emptyIfInvalid).
    std::string ToText(bool emptyIfInvalid = false) const;

    bool operator==(const TTID& o) const { return std::memcmp(text, o.text, sizeof text) == 0; }
    bool operator!=(const TTID& o) const { return !(*this == o); }
    bool operator<(const TTID& o) const { return std::memcmp(text, o.text, sizeof text) < 0; }
    bool operator>(const TTID& o) const { return o < *this; }
    bool operator<=(const TTID& o) const { return !(o < *this); }
    bool operator>=(const TTID& o) const { return !(*this < o); }
};

extern const TTID TTID_GAME;      // "GameGameGameGameGame"
extern const TTID TTID_EVERYONE;  // "EveryoneEveryoneEver"
extern const TTID TTID_NONE;      // a zero byte and nineteen "z": empty, equal only to itself

template <>
struct std::hash<TTID>
{
    size_t operator()(const TTID& id) const noexcept
    {
        return std::hash<std::string_view>()(std::string_view(id.text, sizeof id.text));
    }
};
