// The failure log lines of broker calls and the lost-connection state.
#include "TtGameLib/NetBrokerCall.h"

#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"

// Sorts broker failures into a lost connection and everything else. A loss sets one atomic flag,
// which turns later loss reports into debug lines until Reset; other failures log an error each
// time.
bool NetBrokerLoss::NoteFailure(const cms::CMSException& ex)
{
    const cms::ErrorCode code = ex.getErrorCode();
    if (code != cms::ErrorCode::ConnectionFailed && code != cms::ErrorCode::BrokerClosedConnection)
        return false;
    // exchange returns the old value, so of several threads failing at once only the one that
    // flips the flag logs the loss.
    if (!m_reported.exchange(true))
        TT_LOG(wxLOG_Error, NET_LOG_BROKER_LOST, "Broker connection lost: %s",
               ttFromUtf8(ex.getMessage()));
    return true;
}

void NetLogBrokerException(NetBrokerLoss* loss, uint32_t code, const std::string& name,
                           const cms::CMSException& ex)
{
    // The first loss gives the error line and then this debug line; code 0xC020C becomes 0x3020C.
    // A null loss goes straight to the error line.
    if (loss && loss->NoteFailure(ex)) {
        TT_LOG(wxLOG_Debug, NetDebugCode(code), "!!! Exception received for %s: %s",
               ttFromUtf8(name), ttFromUtf8(ex.getMessage()));
        return;
    }
    NetLogBrokerException(code, name, ex.getMessage());
}

void NetLogBrokerException(uint32_t code, const std::string& name, const std::string& text)
{
    TT_LOG(wxLOG_Error, code, "!!! Exception received for %s: %s", ttFromUtf8(name),
           ttFromUtf8(text));
}

void NetLogUnexpectedException(const std::string& name, const std::string& text)
{
    TT_LOG(wxLOG_Error, NET_LOG_SEND_FAILED, "!!! Unexpected exception received for %s: %s",
           ttFromUtf8(name), ttFromUtf8(text));
}
