// The session token that every request of an endpoint manager carries.
#include "TtGameLib/NetSessionToken.h"

#include <cstring>

#include "TtGameLib/NetMsg.h"

void NetSessionToken::Set(const std::string& token)
{
    cms::MutexLock lock(m_lock);
    m_token = token;
}

void NetSessionToken::Clear()
{
    Set(std::string());
}

std::string NetSessionToken::Get() const
{
    cms::MutexLock lock(m_lock);
    return m_token;
}

bool NetSessionToken::IsSet() const
{
    cms::MutexLock lock(m_lock);
    return !m_token.empty();
}

NetMsg NetSessionToken::Stamp(const NetMsg& message) const
{
    const std::string token = Get();
    if (token.empty())
        return message;
    NetMsg stamped;
    for (uint32_t i = 0; i < message.getFieldCount(); ++i) {
        const NetMsgField& field = message.fieldAt(i);
        // A token the caller put in itself would be read first by the
        // service; only the manager's own goes out.
        if (field.getName() && std::strcmp(field.getName(), NET_SESSION_TOKEN_FIELD) == 0)
            continue;
        stamped.addField(field);
    }
    stamped.addString(NET_SESSION_TOKEN_FIELD, token);
    return stamped;
}
