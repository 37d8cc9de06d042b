// The failure log lines of broker calls.
#include "TtGameLib/NetBrokerCall.h"

#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"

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
