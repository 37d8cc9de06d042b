// NetMsgBody: the body of the broker bytes messages that carry one NetMsg
// (requests, replies, one-way sends).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "TtGameLib/NetMsg.h"

// The message written into a buffer of its size bound; the bytes after the
// terminator are zero, and so is the whole buffer when the message does not
// fit (a message without fields gives 2 zero bytes).
inline std::vector<unsigned char> NetMsgBody(const NetMsg& message)
{
    std::vector<unsigned char> body(message.length(), 0);
    if (message.writeMsg(body.data(), static_cast<uint32_t>(body.size())) != NETMSG_OK)
        std::fill(body.begin(), body.end(), 0);
    return body;
}
