// The callback interfaces of the broker client. Each says on which library thread it runs;
// none may be called with a library lock held, so a callback may call back into the client.
#pragma once

#include "cms/CMSException.h"
#include "cms/Message.h"

namespace cms {

// Receives the messages of a consumer, on the delivery thread of the consumer's session: one
// session's listeners are called one at a time, in arrival order; different sessions deliver
// in parallel. The message (never null) is valid only during the call. Whatever onMessage
// throws is caught: the message counts as delivered, delivery goes on, and the connection's
// ExceptionListener is told (ErrorCode::CallbackFailed) the first time this happens on the
// connection.
class MessageListener
{
  public:
    virtual ~MessageListener() = default;
    virtual void onMessage(const Message* message) = 0;
};

// Told about connection problems, on the connection's callback thread: once when the
// connection is lost (socket error, end of stream, broker shutdown, silence beyond the
// inactivity limit), after which every operation throws; and for each error the broker
// reports without closing the connection (a refused one-way command), each received message
// that could not be decoded (it is acknowledged and dropped), and the first time a listener or
// send callback of the application throws (later ones are not reported again). Whatever
// onException itself throws is caught and dropped.
class ExceptionListener
{
  public:
    virtual ~ExceptionListener() = default;
    virtual void onException(const CMSException& ex) = 0;
};

// Completion of one asynchronous send, on the connection's callback thread (never on the
// sending thread, never on a delivery thread). Exactly one of the two is called for every
// send that did not throw: onSuccess once the broker accepted the message, onException when
// the broker refused it or the connection ended first. Whatever they throw is caught and, the
// first time on the connection, reported to its ExceptionListener.
class AsyncCallback
{
  public:
    virtual ~AsyncCallback() = default;
    virtual void onSuccess() = 0;
    virtual void onException(const CMSException& ex) = 0;
};

}  // namespace cms
