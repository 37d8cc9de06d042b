// Parsing of SIP addresses and Via headers, and the caller check built on them.
#include "voice/SipHeaders.h"

#include <algorithm>
#include <cctype>

namespace voice {
namespace {

bool IsSpace(char c)
{
    // CR and LF count as blanks too, so a header folded over several lines still parses.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsSpace(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsSpace(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out) {
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which a plain char can hold.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(s[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i]))) {
            return false;
        }
    }
    return true;
}

// Position of the first `wanted` outside double quotes, or npos.
size_t FindUnquoted(std::string_view s, char wanted, size_t from = 0)
{
    bool quoted = false;
    for (size_t i = from; i < s.size(); ++i) {
        char c = s[i];
        if (quoted) {
            // A backslash inside quotes hides the next character, so \" does not end the quoted
            // text. A quote left open hides the rest and gives npos.
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                quoted = false;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == wanted) {
            return i;
        }
    }
    return std::string_view::npos;
}

// A decimal port 1..65535, or 0 for anything else.
int ParsePort(std::string_view s)
{
    // Five digits at most keep the sum far from overflow; 65536 to 99999 fail the range check at
    // the end. "0" also gives 0 and so counts as malformed.
    if (s.empty() || s.size() > 5) {
        return 0;
    }
    int port = 0;
    for (char c : s) {
        if (c < '0' || c > '9') {
            return 0;
        }
        port = port * 10 + (c - '0');
    }
    return port <= 65535 ? port : 0;
}

// ASCII letters and digits, whatever the locale.
bool IsAsciiAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool ValidHostChars(std::string_view host, bool ipv6)
{
    if (host.empty()) {
        return false;
    }
    for (char c : host) {
        // Only the characters are checked, not the form of the address. A colon is allowed only
        // for the bracketed form, where it cannot be mistaken for the port separator.
        bool ok = IsAsciiAlnum(c) || c == '-' || c == '.' || (ipv6 && c == ':');
        if (!ok) {
            return false;
        }
    }
    return true;
}

// A user part that every form of an address carries unchanged: the user
// characters of a SIP URI (unreserved, and "&=+$/" of the user-unreserved)
// except ",", ";" and "?", which end a bare address and so would not read
// back from the printed form, and without escapes ("%41" and "A" would be
// one user under two spellings).
bool ValidUserChars(std::string_view user)
{
    constexpr std::string_view kMarks = "-_.!~*'()&=+$/";
    return !user.empty() && std::all_of(user.begin(), user.end(), [&](char c) {
        return IsAsciiAlnum(c) || kMarks.find(c) != std::string_view::npos;
    });
}

// Splits "host[:port]" or "[v6]:port". Answers false when malformed.
bool ParseHostPort(std::string_view s, std::string& host, int& port)
{
    // Port 0 with a true result means that no port was given. On false, host may already be set,
    // so callers must drop the result.
    port = 0;
    std::string_view rest;
    // "[::1]:5060" gives host "::1" and leaves ":5060" in rest. An IPv6 address without brackets,
    // such as "::1", is cut at its first colon and fails with an empty host.
    if (!s.empty() && s.front() == '[') {
        size_t close = s.find(']');
        if (close == std::string_view::npos) {
            return false;
        }
        std::string_view h = s.substr(1, close - 1);
        if (!ValidHostChars(h, true)) {
            return false;
        }
        host = Lower(h);
        rest = s.substr(close + 1);
    } else {
        size_t colon = s.find(':');
        std::string_view h = s.substr(0, colon);
        if (!ValidHostChars(h, false)) {
            return false;
        }
        host = Lower(h);
        rest = colon == std::string_view::npos ? std::string_view() : s.substr(colon);
    }
    if (rest.empty()) {
        return true;
    }
    if (rest.front() != ':') {
        return false;
    }
    // A colon must be followed by a usable port: "host:" and "host:0" are refused.
    port = ParsePort(rest.substr(1));
    return port != 0;
}

}  // namespace

std::optional<SipUri> ParseSipAddress(std::string_view text)
{
    text = Trim(text);
    std::string_view uri;
    // A display name in quotes may itself contain "<", so the search skips quoted text.
    size_t open = FindUnquoted(text, '<');
    if (open != std::string_view::npos) {
        size_t close = text.find('>', open + 1);
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        uri = Trim(text.substr(open + 1, close - open - 1));
    } else {
        uri = text;
        // Without brackets these characters end the address; what follows belongs to the header.
        size_t end = uri.find_first_of(";?,");
        uri = uri.substr(0, end);
    }
    SipUri out;
    if (StartsWithNoCase(uri, "sip:")) {
        out.scheme = "sip";
        uri.remove_prefix(4);
    } else if (StartsWithNoCase(uri, "sips:")) {
        out.scheme = "sips";
        uri.remove_prefix(5);
    } else {
        return std::nullopt;
    }
    // The header part goes before the search for "@", so that an "@" inside it is not taken for
    // the end of the user.
    uri = uri.substr(0, uri.find('?'));
    size_t at = uri.find('@');
    std::string_view hostPart = uri;
    if (at != std::string_view::npos) {
        // A user part that is present must be valid: "sip:@host" is refused, while "sip:host"
        // passes with an empty user. In "sip:host;x=a@b" the text before "@" contains ";", so it
        // is refused as well.
        std::string_view user = uri.substr(0, at);
        user = user.substr(0, user.find(':'));  // drop a password
        if (!ValidUserChars(user)) {
            return std::nullopt;
        }
        out.user = std::string(user);
        hostPart = uri.substr(at + 1);
    }
    hostPart = hostPart.substr(0, hostPart.find(';'));
    if (!ParseHostPort(hostPart, out.host, out.port)) {
        return std::nullopt;
    }
    return out;
}

std::string SipUriText(const SipUri& uri)
{
    // The port is left out, so addresses that differ only in port print alike. A colon in the host
    // marks IPv6, which gets its brackets back.
    std::string out = uri.scheme.empty() ? "sip" : uri.scheme;
    out += ':';
    if (!uri.user.empty()) {
        out += uri.user;
        out += '@';
    }
    bool v6 = uri.host.find(':') != std::string::npos;
    if (v6) {
        out += '[';
    }
    out += uri.host;
    if (v6) {
        out += ']';
    }
    return out;
}

std::optional<ViaHeader> ParseTopVia(std::string_view text)
{
    text = Trim(text);
    // Several Via values may share one header, separated by commas; only the first is kept.
    text = Trim(text.substr(0, FindUnquoted(text, ',')));
    // sent-protocol: name "/" version "/" transport, blanks allowed around the slashes,
    // then at least one blank before the sent-by
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && IsSpace(text[i])) {
            ++i;
        }
    };
    auto token = [&] {
        size_t from = i;
        while (i < text.size() && !IsSpace(text[i]) && text[i] != '/') {
            ++i;
        }
        return text.substr(from, i - from);
    };
    std::string_view parts[3];
    for (int k = 0; k < 3; ++k) {
        skipBlanks();
        parts[k] = token();
        if (parts[k].empty()) {
            return std::nullopt;
        }
        skipBlanks();
        if (k < 2) {
            if (i >= text.size() || text[i] != '/') {
                return std::nullopt;
            }
            ++i;
        }
    }
    // The last skipBlanks has passed any blanks after the transport, so the character before i is
    // a blank only if one was there. "SIP/2.0/UDP/x" stops at the slash after "UDP" and fails
    // here.
    if (Lower(parts[0]) != "sip" || i >= text.size() || !IsSpace(text[i - 1])) {
        return std::nullopt;
    }
    ViaHeader via;
    for (char c : parts[2]) {
        via.transport += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    std::string_view rest = text.substr(i);
    size_t semi = rest.find(';');
    std::string_view sentBy = Trim(rest.substr(0, semi));
    if (!ParseHostPort(sentBy, via.host, via.port)) {
        return std::nullopt;
    }
    // Each pass drops everything up to the last found ";" and reads one parameter. Values may be
    // quoted, so the next ";" is looked for outside quotes.
    while (semi != std::string_view::npos) {
        rest = rest.substr(semi + 1);
        semi = FindUnquoted(rest, ';');
        std::string_view param = Trim(rest.substr(0, semi));
        size_t eq = param.find('=');
        std::string name = Lower(Trim(param.substr(0, eq)));
        // A parameter without "=" gets an empty value, so a bare "rport" is present but empty,
        // unlike an absent one.
        std::string value =
            eq == std::string_view::npos ? std::string() : std::string(Trim(param.substr(eq + 1)));
        // The first occurrence counts; a repeated received or rport does not replace it.
        if (name == "received" && !via.received) {
            via.received = Lower(value);
        } else if (name == "rport" && !via.rport) {
            via.rport = value;
        }
    }
    return via;
}

// The checks run from the Via to the identities, and the first that fails gives the reason. Only
// the end of the function sets authenticated, so a new check must return before that point.
CallerCheck CheckCaller(const RegistrarAddress& registrar, std::string_view topVia,
                        std::string_view assertedIdentity, std::string_view fromAddress)
{
    CallerCheck check;
    std::string regHost = Lower(registrar.host);
    // A port that is not given means 5060, the SIP default, here and for the sent-by below.
    int regPort = registrar.port > 0 ? registrar.port : 5060;
    auto isRegistrarHost = [&](const std::string& host) {
        // This compares text, not addresses: one IPv6 address in two spellings does not match.
        // Hosts from ParseTopVia are already in lower case, so only the registrar's side is
        // lowered.
        if (host == regHost) {
            return true;
        }
        return std::any_of(registrar.addresses.begin(), registrar.addresses.end(),
                           [&](const std::string& a) { return Lower(a) == host; });
    };

    std::optional<ViaHeader> via = ParseTopVia(topVia);
    if (!via) {
        check.reason = "no readable Via header";
        return check;
    }
    std::string source = via->received ? *via->received : via->host;
    // Both the host the sender wrote and the received address, when there is one, must belong to
    // the registrar; one match is not enough.
    if (!isRegistrarHost(via->host) || !isRegistrarHost(source)) {
        check.reason = "not relayed by the registrar (sent from " + source + ")";
        return check;
    }
    int sentPort = via->port > 0 ? via->port : 5060;
    // Without an rport value the sent-by port stands in. An unreadable value such as "70000"
    // becomes 0, which cannot equal regPort and so fails the check.
    int sourcePort = sentPort;
    if (via->rport && !via->rport->empty()) {
        sourcePort = ParsePort(*via->rport);
    }
    if (sentPort != regPort || sourcePort != regPort) {
        check.reason =
            "not relayed by the registrar (sent from port " + std::to_string(sourcePort) + ")";
        return check;
    }
    if (Trim(assertedIdentity).empty()) {
        check.reason = "no P-Asserted-Identity";
        return check;
    }
    std::optional<SipUri> asserted = ParseSipAddress(assertedIdentity);
    // An address such as "sip:host" parses but names no user, so it cannot identify a caller.
    if (!asserted || asserted->user.empty()) {
        check.reason = "unreadable P-Asserted-Identity";
        return check;
    }
    std::optional<SipUri> from = ParseSipAddress(fromAddress);
    // Users are compared with case, hosts in lower case, and scheme and port not at all:
    // "sip:7@Host" and "sips:7@host:5070" are the same caller.
    if (!from || from->user != asserted->user || from->host != asserted->host) {
        check.reason =
            "asserted identity " + SipUriText(*asserted) + " differs from the caller's address";
        return check;
    }
    check.authenticated = true;
    check.identity = SipUriText(*asserted);
    return check;
}

}  // namespace voice
