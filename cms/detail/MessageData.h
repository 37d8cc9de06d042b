// The state behind a cms::Message, and the conversions between public messages and
// destinations and their wire form. Used by the client's own threads and the public classes.
#pragma once

#include <memory>

#include "cms/Destination.h"
#include "cms/Message.h"
#include "cms/openwire/Commands.h"

namespace cms::detail {

struct MessageData
{
    openwire::WireMessage wire;
    // The public forms of wire.destination and wire.replyTo, made when first asked for (null
    // until then); a reply-to set by the application is its own copy (which keeps the owner
    // of a temporary topic).
    std::unique_ptr<Destination> destination;
    std::unique_ptr<Destination> replyTo;

    MessageData() = default;
    MessageData(const MessageData& other);
};

struct DestinationAccess
{
    static openwire::DestinationRef toWire(const Destination& destination);
    static std::unique_ptr<Destination> fromWire(const openwire::DestinationRef& ref);
    static std::unique_ptr<TemporaryTopic> ownedTemporaryTopic(std::string name,
                                                               std::weak_ptr<ConnectionImpl> owner);
    static std::shared_ptr<ConnectionImpl> owner(const TemporaryTopic& topic)
    {
        return topic.m_owner.lock();
    }
};

struct MessageAccess
{
    static MessageData& data(Message& m) { return *m.m_data; }
    static const MessageData& data(const Message& m) { return *m.m_data; }
    // The public message for a received one: BytesMessage, MapMessage or plain Message.
    static std::unique_ptr<Message> fromWire(openwire::WireMessage wire);
};

}  // namespace cms::detail
