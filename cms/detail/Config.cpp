// Parsing of broker addresses and their options.
#include "cms/detail/Config.h"

#include <charconv>
#include <limits>

#include "cms/CMSException.h"

namespace cms::detail {

namespace {

// Only ASCII letters are folded, so the result does not depend on the locale. The loop stops at
// the end of the shorter text, and the final test demands that both ended there: "tru" and "true"
// agree for three characters but are not equal.
bool equalsNoCase(const std::string& a, const char* b)
{
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<char>(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
    }
    return i == a.size() && b[i] == 0;
}

// Accepts just the words true and false, in any case; "1" or "yes" is refused. On refusal out
// keeps its value.
bool parseBool(const std::string& v, bool& out)
{
    if (equalsNoCase(v, "true")) {
        out = true;
        return true;
    }
    if (equalsNoCase(v, "false")) {
        out = false;
        return true;
    }
    return false;
}

// The whole text must be one decimal number: from_chars takes no leading space or '+', the end
// pointer check refuses "30s", and a value too large for T comes back as an error. "-5" is stored
// in a signed out before the sign check refuses it, so out may be used only after true.
template <class T>
bool parseNumber(const std::string& v, T& out)
{
    auto res = std::from_chars(v.data(), v.data() + v.size(), out);
    return !v.empty() && res.ec == std::errc() && res.ptr == v.data() + v.size() && out >= 0;
}

// Percent-decodes an option value.
std::string unescape(const std::string& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        auto hex = [](char c) -> int {
            if (c >= '0' && c <= '9')
                return c - '0';
            if (c >= 'a' && c <= 'f')
                return c - 'a' + 10;
            if (c >= 'A' && c <= 'F')
                return c - 'A' + 10;
            return -1;
        };
        // Both digits must exist and be hex, otherwise the '%' is kept as it stands. "%2F" gives 2
        // * 16 + 15 = 47, a '/'. The output is not scanned again, so "%2541" becomes "%41".
        if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2])));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// Stores one decoded option in its config field. Key names match in any case, and an unknown key
// throws, so a misspelt option cannot go unnoticed.
void applyOption(const std::string& uri, const std::string& key, const std::string& value,
                 ConnectionConfig& c)
{
    auto bad = [&]() {
        throw CMSException("broker address \"" + uri + "\": bad value \"" + value +
                           "\" for option " + key);
    };
    bool b = false;
    if (equalsNoCase(key, "connection.useAsyncSend")) {
        if (!parseBool(value, b))
            bad();
        c.useAsyncSend = b;
    } else if (equalsNoCase(key, "connection.alwaysSessionAsync")) {
        if (!parseBool(value, b))
            bad();
        c.alwaysSessionAsync = b;
    } else if (equalsNoCase(key, "connection.dispatchAsync")) {
        if (!parseBool(value, b))
            bad();
        c.dispatchAsync = b;
    } else if (equalsNoCase(key, "connection.requestTimeout")) {
        // Zero is refused for both time-outs, as it would make the deadline built from it expire
        // at once.
        if (!parseNumber(value, c.requestTimeoutMs) || c.requestTimeoutMs == 0)
            bad();
    } else if (equalsNoCase(key, "connection.connectTimeout")) {
        if (!parseNumber(value, c.connectTimeoutMs) || c.connectTimeoutMs == 0)
            bad();
    } else if (equalsNoCase(key, "wireFormat.maxInactivityDuration")) {
        // Zero is allowed here, unlike for the time-outs: negotiate() in the connection takes it
        // as keep-alive disabled.
        if (!parseNumber(value, c.maxInactivityDurationMs))
            bad();
    } else if (equalsNoCase(key, "wireFormat.maxInactivityDurationInitalDelay")) {
        // The spelling "Inital" is the one the connection also looks up in the broker's wire
        // format properties.
        if (!parseNumber(value, c.maxInactivityInitialDelayMs))
            bad();
    } else {
        throw CMSException("broker address \"" + uri + "\": unknown option " + key);
    }
}

}  // namespace

// Fields are written as parsing goes on, so after an exception the config may be partly changed.
void parseBrokerUri(const std::string& uri, ConnectionConfig& c)
{
    // Throws in every case; the code after each call relies on not being reached.
    auto bad = [&](const std::string& why) {
        throw CMSException("broker address \"" + uri + "\": " + why);
    };
    std::string rest;
    if (uri.compare(0, 6, "tcp://") == 0) {
        c.tls = false;
        rest = uri.substr(6);
    } else if (uri.compare(0, 6, "ssl://") == 0) {
        c.tls = true;
        rest = uri.substr(6);
    } else {
        bad("expected tcp://host:port or ssl://host:port");
    }
    // The query is cut off before the host is examined, so a ':' or '/' inside an option value
    // cannot be taken for part of the address.
    std::string query;
    std::size_t q = rest.find('?');
    if (q != std::string::npos) {
        query = rest.substr(q + 1);
        rest.erase(q);
    }
    if (!rest.empty() && rest.back() == '/') {
        rest.pop_back();
    }
    std::string host;
    std::string port = "61616";
    if (!rest.empty() && rest[0] == '[') {
        std::size_t close = rest.find(']');
        if (close == std::string::npos) {
            bad("unterminated [ in host");
        }
        host = rest.substr(1, close - 1);
        std::string after = rest.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') {
                bad("unexpected text after host");
            }
            port = after.substr(1);
        }
    } else {
        // The last colon starts the port, which is why an IPv6 host has to be written in brackets.
        std::size_t colon = rest.rfind(':');
        if (colon != std::string::npos) {
            host = rest.substr(0, colon);
            port = rest.substr(colon + 1);
        } else {
            host = rest;
        }
    }
    if (host.empty()) {
        bad("no host");
    }
    // Brackets only enclose an IPv6 host; inside a host they would make the address that
    // names it in messages ("tcp://[host]:port") a different one.
    for (char ch : host) {
        if (ch == '/' || ch == '@' || ch == ' ' || ch == '[' || ch == ']' ||
            static_cast<unsigned char>(ch) < 0x21) {
            bad("bad host name");
        }
    }
    // Port 0 and anything above 65535 are refused, as is the empty port left by "host:".
    unsigned portNumber = 0;
    if (!parseNumber(port, portNumber) || portNumber == 0 || portNumber > 65535) {
        bad("bad port \"" + port + "\"");
    }
    c.host = host;
    // Written back from the number, so "061616" becomes "61616".
    c.port = std::to_string(portNumber);
    // A colon left in the host means IPv6; its brackets are put back so that the port stays
    // distinguishable.
    bool v6 = host.find(':') != std::string::npos;
    c.address =
        std::string(c.tls ? "ssl://" : "tcp://") + (v6 ? "[" + host + "]" : host) + ":" + c.port;
    std::size_t pos = 0;
    // Options apply from left to right, so the last of a repeated key wins. Empty items, as in
    // "a=1&&b=2", are skipped.
    while (pos < query.size()) {
        std::size_t amp = query.find('&', pos);
        std::string item =
            query.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
        pos = amp == std::string::npos ? query.size() : amp + 1;
        if (item.empty()) {
            continue;
        }
        std::size_t eq = item.find('=');
        if (eq == std::string::npos) {
            bad("option " + item + " has no value");
        }
        // Splitting comes before decoding: an escaped "%26" or "%3D" ends up in the text instead
        // of separating items. Only the first '=' splits, so a value may contain more.
        applyOption(uri, unescape(item.substr(0, eq)), unescape(item.substr(eq + 1)), c);
    }
}

}  // namespace cms::detail
