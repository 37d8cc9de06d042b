// RequestGuard: what the services check of every request before a handler
// sees it, and the bounds of what they send back.
//
// - The reply goes only to a temporary topic of the connection that sent
//   the request (the requester's own reply topic): a request whose reply-to
//   names anything else is dropped unanswered, so that nobody can have the
//   services fill a destination of someone else's choosing.
// - Every text field, nested messages included, is UTF-8.
// - A request delivered kMaxDeliveries times (it came back after every loss
//   of the connection while it was being handled) is a poison request: the
//   services' connection gives it up on its next delivery, and the broker
//   moves it to the queue's dead-letter queue ("DLQ.<queue>").
// - No reply, relay or list snapshot is larger than kMaxOutgoingBytes, well
//   below the broker's frame size of 16 MiB: the broker would close the
//   services' connection for a larger frame.
//
// Thread rules: pure functions, any thread.
#pragma once

#include <cstddef>
#include <string>

class NetMsg;

namespace cms {
class Message;
}

// The most bytes of one message the services send (body and properties).
constexpr size_t kMaxOutgoingBytes = 4u << 20;

class RequestGuard
{
  public:
    static constexpr int kMaxDeliveries = 3;

    // The connection id in a message id ("<connection>:<session>:<producer>:
    // <sequence>"); empty when it has no such shape.
    static std::string SenderConnection(const std::string& messageId);
    // Whether the message's reply-to is absent or a temporary topic of the
    // connection that sent it.
    static bool RepliesToSender(const cms::Message& message);
    // Whether every text of message, nested messages included, is UTF-8.
    static bool AllTextIsUtf8(const NetMsg& message);
};
