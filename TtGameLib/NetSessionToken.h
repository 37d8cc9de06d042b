// NetSessionToken: the session token of the lobby's log-on reply (the text
// "SESSION_TOKEN", 64 hexadecimal digits), held by an endpoint manager and
// shared with its endpoints. Every request that a sender of the manager sends
// carries it as its last field, added here and nowhere else; with no token
// held a request goes out as it was given (requests before log-on carry none).
//
// Thread rules: any thread; the text is guarded by the holder's lock.
#pragma once

#include <string>

#include "cms/ThreadAnnotations.h"

class NetMsg;

// The field name of the session token in the log-on reply and in requests.
constexpr const char* NET_SESSION_TOKEN_FIELD = "SESSION_TOKEN";

class NetSessionToken
{
  public:
    // An empty token is the same as Clear.
    void Set(const std::string& token);
    void Clear();
    std::string Get() const;
    bool IsSet() const;

    // The message a request sends: with a token held, a copy of message
    // without any field named "SESSION_TOKEN" and the token appended last as a
    // string field of that name; without one, message unchanged.
    NetMsg Stamp(const NetMsg& message) const;

  private:
    mutable cms::Mutex m_lock;
    std::string m_token GUARDED_BY(m_lock);
};
