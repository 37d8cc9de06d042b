/*
 * Fills the fixed 20-byte id from text, turns it back into a string and defines the shared
 * constant ids.
 */
#include "TtGameLib/TTID.h"

#include <wx/string.h>

namespace {

TTID makeNone()
{
    TTID id;
    std::memset(id.text + 1, 'z', sizeof id.text - 1);
    return id;
}

}  // namespace

const TTID TTID_GAME("GameGameGameGameGame");
const TTID TTID_EVERYONE("EveryoneEveryoneEver");
const TTID TTID_NONE = makeNone();

TTID::TTID(const char* s) : TTID()
{
    // The delegated constructor has already zeroed every byte, so a null or short text needs no
    // padding here.
    for (size_t i = 0; s && i < sizeof text && s[i]; ++i)
        text[i] = s[i];
}

TTID::TTID(const wxString& s) : TTID(s.utf8_str().data()) {}

std::string TTID::str() const
{
    size_t n = 0;
    while (n < sizeof text && text[n])
        ++n;
    return std::string(text, n);
}

std::string TTID::ToText(bool emptyIfInvalid) const
{
    if (IsEmpty())
        return emptyIfInvalid ? std::string() : std::string("(invalid)");
    return str();
}
