// LobbyRequest: one request to a lobby service being answered: its fields
// read with their bounds, and its one reply. A field that breaks its bound is
// refused with a reason that names it; nothing is ever cut.
//
//   LobbyRequest r(service, request);
//   std::string gameId;
//   if (!r.Text("GAME_ID", 20, "The game id", gameId, true))
//       return;  // refused already
//   ...
//   r.Ok(&reply);
//
// Thread rules: the listener's delivery thread, like the handler it serves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class NetMsg;
class ServiceReplier;

// The "CODE" of lobby replies; 0 is success.
enum LobbyCode : int32_t
{
    kLobbyOk = 0,
    kLobbyBadRequest = 1,     // a field is missing, malformed or too long
    kLobbyNotLoggedOn = 2,    // no valid session token
    kLobbyNotAllowed = 3,     // the requester may not do this
    kLobbyNotFound = 4,       // no such game, invitation, code or request
    kLobbyExists = 5,         // the name, address or game id is taken
    kLobbyTooManyTries = 6,   // attempts are limited for now
    kLobbyLogonFailed = 7,    // user name or password not right
    kLobbyServiceFailed = 8,  // the services could not do it (logged)
    kLobbyTooLarge = 9,       // the answer or the change would be too large to send
    kLobbyNotOffered = 10,    // the queue is kept for its presence only; it does nothing
};

// The reason of a request that needs a session and has none.
constexpr const char* kNotLoggedOnReason = "Not logged on";

class LobbyRequest
{
  public:
    LobbyRequest(ServiceReplier& service, const NetMsg& request);

    const NetMsg& Message() const { return m_request; }

    // A string field into out; an absent one gives the empty text, or a
    // refusal when required. Refused (false, replied) when the field is not
    // a string, is longer than maxBytes or is not UTF-8; label names the
    // field in the reason ("The game name").
    bool Text(const char* field, size_t maxBytes, const char* label, std::string& out,
              bool required = false);
    // The same for a field that may be absent: out stays empty then.
    bool OptionalText(const char* field, size_t maxBytes, const char* label,
                      std::optional<std::string>& out);
    // An id field (20 letters, digits, "_" or "-"), required.
    bool Id(const char* field, const char* label, std::string& out);
    // A bytes field of at most maxBytes; absent leaves out empty.
    bool Blob(const char* field, size_t maxBytes, const char* label,
              std::optional<std::vector<uint8_t>>& out);
    // A bool field that is present and true.
    bool Flag(const char* field) const;
    // An integer field of any integer type.
    std::optional<int64_t> Integer(const char* field) const;
    bool Has(const char* field) const;
    // The connection that sent the request (from its message id).
    const std::string& SenderConnection() const;
    // The session token the request carries; empty when none.
    std::string SessionToken() const;
    // A field that names the requester: absent, or equal to playerId; anything
    // else is refused.
    bool Claimed(const char* field, const std::string& playerId);

    // Replies CODE 0 with body; a body larger than kMaxOutgoingBytes is
    // refused instead (kLobbyTooLarge), as the broker would not carry it.
    void Ok(const NetMsg* body = nullptr);
    void Refuse(int32_t code, const std::string& reason);
    // A change of the request was stored but its list batch did not go out:
    // a later Ok fails instead (kLobbyServiceFailed), as the others did not
    // see it.
    void NotPublished() { m_unpublished = true; }
    bool Replied() const { return m_replied; }

  private:
    // Logs a reply that did not go out.
    void Sent(int result);

    ServiceReplier& m_service;
    const NetMsg& m_request;
    bool m_replied = false;
    bool m_unpublished = false;
};
