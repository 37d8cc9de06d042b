// Destination names made of an id and a suffix.
#include "TtGameLib/NetDestination.h"

namespace {

bool isIdCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Characters a broker gives a meaning of its own in a name, and those that
// have no place in one.
bool isRefusedInSuffix(unsigned char c)
{
    return c == '*' || c == '>' || c == ',' || c <= ' ' || c == 0x7F;
}

}  // namespace

std::string NetDestination(const TTID& id, const char* suffix)
{
    if (!suffix)
        return std::string();
    for (char c : id.text) {
        if (!isIdCharacter(c))
            return std::string();
    }
    std::string name(id.text, sizeof id.text);
    for (const char* p = suffix; *p; ++p) {
        if (isRefusedInSuffix(static_cast<unsigned char>(*p)))
            return std::string();
        name += *p;
    }
    return name;
}
