// GameConnectionText: the connection string without its credentials.
#include "DurodIve/session/GameConnectionText.h"

#include <algorithm>
#include <cctype>

namespace {

// Takes the name by value because it is lowercased in place. The match is on any part of the name,
// so "UserName" and "password" both count. The unsigned char parameter keeps tolower from
// receiving a negative value.
bool IsCredentialOption(std::string name)
{
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return name.find("user") != std::string::npos || name.find("pass") != std::string::npos;
}

// The address part without the user part after each "://".
std::string WithoutUserParts(const std::string& text)
{
    std::string out;
    size_t at = 0;
    for (;;) {
        const size_t scheme = text.find("://", at);
        if (scheme == std::string::npos) {
            out.append(text, at, std::string::npos);
            return out;
        }
        const size_t host = scheme + 3;
        out.append(text, at, host - at);
        const size_t end = text.find_first_of("/,)?", host);
        const size_t user = text.rfind('@', end == std::string::npos ? text.size() : end - 1);
        // The search runs back to the start of the text and may find an '@' of an earlier address;
        // one before host is ignored.
        at = (user != std::string::npos && user >= host) ? user + 1 : host;
    }
}

}  // namespace

std::string GameConnectionForLog(const std::string& connection)
{
    // Options follow the last "?" outside the addresses; each "?" part is
    // filtered the same way.
    std::string out;
    size_t at = 0;
    while (at <= connection.size()) {
        const size_t query = connection.find('?', at);
        const size_t stop = query == std::string::npos ? connection.size() : query;
        std::string part = connection.substr(at, stop - at);
        if (at == 0) {
            out += WithoutUserParts(part);
        } else {
            // "name=value&name=value", a ")" or "," ends the options.
            const size_t tailAt = part.find_first_of("),");
            const std::string options = part.substr(0, tailAt);
            std::string kept;
            size_t o = 0;
            // Without a further '&', amp is the size, so o ends one past it and the loop stops.
            while (o <= options.size()) {
                size_t amp = options.find('&', o);
                if (amp == std::string::npos)
                    amp = options.size();
                const std::string option = options.substr(o, amp - o);
                // An option without '=' is tested by its whole text, and the empty ones left by
                // "&&" are dropped.
                if (!option.empty() && !IsCredentialOption(option.substr(0, option.find('=')))) {
                    if (!kept.empty())
                        kept += '&';
                    kept += option;
                }
                o = amp + 1;
            }
            // The '?' returns only with a surviving option, so none is left dangling.
            if (!kept.empty())
                out += "?" + kept;
            if (tailAt != std::string::npos)
                out += WithoutUserParts(part.substr(tailAt));
        }
        if (query == std::string::npos)
            break;
        at = query + 1;
    }
    return out;
}
