// The endpoint base: ids, sessions and the presence lines of consumer advisories.
#include "TtGameLib/NetCommBase.h"

#include <atomic>

#include <cms/cms.h>

#include "TtGameLib/NetBrokerCall.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/NetServer.h"
#include "TtGameLib/NetSessionToken.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"

namespace {
// Ids of every endpoint and list receiver of the process; never reused.
std::atomic<int> g_nextEventId{4096};
}  // namespace

int NetNewEventId()
{
    return g_nextEventId++;
}

// A missing connection or refused session throws before an id is drawn, so a failed construction
// uses none up.
NetCommBase::NetCommBase(NetServer& manager, bool topic)
    : m_id(0), m_topic(topic), m_link(std::make_shared<NetEndpointLink>())
{
    cms::Connection* connection = manager.GetConnection();
    if (!connection)
        throw cms::CMSException("The endpoint manager has no broker connection");
    m_session = connection->createSession(cms::Session::DUPS_OK_ACKNOWLEDGE);
    m_id = NetNewEventId();
    {
        cms::MutexLock lock(m_link->mutex);
        m_link->endpoint = this;
    }
    m_link->loss = manager.GetBrokerLoss();
    m_link->token = manager.GetSessionTokenHolder();
}

NetCommBase::~NetCommBase()
{
    // Must precede closing the session, so that a completion failing during the close finds no
    // endpoint. Repeating a derived destructor's call is harmless.
    DetachCallbacks();
    NetStopAndClose(m_session);
}

void NetCommBase::DetachCallbacks()
{
    // Completions report under this mutex, so once this returns none is still using the endpoint.
    cms::MutexLock lock(m_link->mutex);
    m_link->endpoint = nullptr;
}

NetMsg NetCommBase::WithSessionToken(const NetMsg& message) const
{
    // Without a token holder the message goes out unchanged.
    return m_link->token ? m_link->token->Stamp(message) : message;
}

bool NetCommBase::ProcessAdvisoryMessage(const cms::Message* message)
{
    if (message->getCMSType() != "Advisory")
        return false;
    // An advisory without a count is still consumed, so the caller does not take it for an
    // ordinary message.
    if (!message->propertyExists("consumerCount"))
        return true;
    int count = 0;
    try {
        count = message->getIntProperty("consumerCount");
    } catch (const cms::CMSException&) {
        // A count that does not read as a number tells nothing.
        return true;
    }
    const wxString name = ttFromUtf8(GetName());
    if (count != 0) {
        if (m_connectedCount == 0)
            TT_LOG(wxLOG_Debug, 0xDD031006, "Initial Connection for %s", name);
        else
            TT_LOG(wxLOG_Debug, 0xDD031005, "Connection Restored for %s", name);
        // Taken before the increment. m_connectedCount counts non-zero reports, not consumers, and
        // a loss does not lower it: counts 2, 0, 1 give OnConnected(true), OnConnectionLost,
        // OnConnected(false).
        const bool initial = m_connectedCount <= 0;
        ++m_connectedCount;
        OnConnected(initial);
    } else {
        TT_LOG(wxLOG_Debug, 0xDD031004, "Connection Lost for %s", name);
        OnConnectionLost();
    }
    return true;
}
