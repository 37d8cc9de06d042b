// Reading the parts of SIP header values that decide whether a call's caller identity can be
// trusted: addresses (name-addr or bare URI), the topmost Via, and the caller check itself.
// Pure functions on text; all input is treated as hostile and never read past its end.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace voice {

struct SipUri
{
    std::string scheme;  // "sip" or "sips", lower case
    std::string user;    // may be empty
    std::string host;    // lower case; an IPv6 address without its brackets
    int port = 0;        // 0 when the URI names none
};

// Parses "sip:user@host:port;params", optionally inside "Display Name <...>", with header
// parameters after the ">". Answers nothing for text that is not a sip or sips URI, and for
// one whose user holds anything but ASCII letters, digits and "-_.!~*'()&=+$/" (so no ",",
// ";", "?", escapes, blanks or control characters), or whose host holds anything but ASCII
// letters, digits, "-" and "." (and ":" inside the brackets of an IPv6 address).
std::optional<SipUri> ParseSipAddress(std::string_view text);

// "sip:user@host" (or "sip:host" without a user), the form the engine reports addresses in.
// Whatever ParseSipAddress answers prints to a text that it parses back to the same scheme,
// user and host (the port and parameters are not printed).
std::string SipUriText(const SipUri& uri);

struct ViaHeader
{
    std::string transport;                // "UDP", "TCP", ... upper case
    std::string host;                     // sent-by host, lower case, IPv6 without brackets
    int port = 0;                         // sent-by port, 0 when absent
    std::optional<std::string> received;  // the "received" parameter
    std::optional<std::string> rport;     // the "rport" parameter ("" when it has no value)
};

// Parses the first Via of a header value ("SIP/2.0/UDP host:port;branch=...;rport=..").
std::optional<ViaHeader> ParseTopVia(std::string_view text);

// Where the registrar sends from: its host as configured, its port, and the addresses that the
// host name resolves to.
struct RegistrarAddress
{
    std::string host;
    int port = 5060;
    std::vector<std::string> addresses;
};

struct CallerCheck
{
    bool authenticated = false;
    std::string identity;  // "sip:user@host" of the asserted identity when authenticated
    std::string reason;    // why not, when not
};

// Decides whether an incoming request's caller was authenticated by the registrar: the topmost
// Via must be the registrar's (its sent-by, and the source address and port that the receiving
// stack noted in "received" and "rport", name the registrar), a P-Asserted-Identity must be
// present, and it must name the same user and host as the From address. The identity it
// answers is SipUriText of the asserted address, so ParseSipAddress reads it back.
CallerCheck CheckCaller(const RegistrarAddress& registrar, std::string_view topVia,
                        std::string_view assertedIdentity, std::string_view fromAddress);

}  // namespace voice
