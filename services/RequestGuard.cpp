// The checks of every request and the bounds of what the services send.
#include "services/RequestGuard.h"

#include <cms/cms.h>

#include "TtGameLib/NetMsg.h"
#include "services/lobby/LobbyText.h"

// Checks a request by its ids and its text. SenderConnection takes the connection id out of the
// message id, and RepliesToSender compares it with the name of the reply topic; AllTextIsUtf8
// walks the body on its own.
std::string RequestGuard::SenderConnection(const std::string& messageId)
{
    // The last three parts are the session, the producer and the sequence.
    size_t end = messageId.size();
    // Counted from the right, so colons inside the connection id survive: "c:1:2:7" loses ":7",
    // ":2" and ":1" and leaves "c".
    for (int part = 0; part < 3; ++part) {
        const size_t colon = messageId.rfind(':', end == 0 ? 0 : end - 1);
        if (colon == std::string::npos || colon == 0)
            return std::string();
        end = colon;
    }
    return messageId.substr(0, end);
}

bool RequestGuard::RepliesToSender(const cms::Message& message)
{
    const cms::Destination* replyTo = message.getCMSReplyTo();
    if (!replyTo)
        return true;
    if (replyTo->getDestinationType() != cms::Destination::TEMPORARY_TOPIC)
        return false;
    const std::string sender = SenderConnection(message.getCMSMessageID());
    // For sender "c" the name "c:4" passes, while "c:", "cd:4" and "c:4:1" fail.
    const std::string name = replyTo->getName();
    // A temporary topic is named "<connection>:<counter>".
    return !sender.empty() && name.size() > sender.size() + 1 &&
           name.compare(0, sender.size(), sender) == 0 && name[sender.size()] == ':' &&
           name.find(':', sender.size() + 1) == std::string::npos;
}

// Stops at the first bad name or string; fields of other types are checked by name only.
bool RequestGuard::AllTextIsUtf8(const NetMsg& message)
{
    for (uint32_t i = 0; i < message.getFieldCount(); ++i) {
        const NetMsgField& f = message.fieldAt(i);
        if (f.hasName() && !IsUtf8(f.getName()))
            return false;
        if (f.getType() == NETMSG_STRING && !IsUtf8(f.textValue()))
            return false;
        if (const NetMsg* nested = f.msgValue())
            if (!AllTextIsUtf8(*nested))
                return false;
    }
    return true;
}
