// cms::Message and its bodies: BytesMessage and MapMessage. Plain objects owned by whoever
// holds them; one object is used by one thread at a time. A message handed to a
// MessageListener belongs to the library and is valid only during the call (clone() to keep).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cms/Destination.h"

namespace cms {

namespace detail {
struct MessageData;
struct MessageAccess;
}  // namespace detail
namespace openwire {
struct PrimitiveValue;
}  // namespace openwire

struct DeliveryMode
{
    static constexpr int PERSISTENT = 0;
    static constexpr int NON_PERSISTENT = 1;
};

// Headers and properties common to every message. Messages of kinds this client has no body
// type for (text, object, stream, and the broker's advisories) arrive as plain Messages.
//
// Property and map names and string values are UTF-8; setters throw CMSException for text
// that is not UTF-8 or longer than the wire allows (65535 bytes for names). Getters throw
// CMSException for a missing name or a value that does not convert (an int getter parses a
// string value; a string getter formats numbers and booleans).
class Message
{
  public:
    Message();
    virtual ~Message();
    Message& operator=(const Message&) = delete;

    virtual std::unique_ptr<Message> clone() const;

    // The CMS type header ("Advisory" on the broker's advisories); empty when not set.
    std::string getCMSType() const;
    void setCMSType(const std::string& type);

    // Where replies go; null when none. The message owns the returned object.
    const Destination* getCMSReplyTo() const;
    // Stores a copy; null clears it.
    void setCMSReplyTo(const Destination* destination);

    // The request a reply answers (the requester's own text); empty when not set. Setting
    // throws as setCMSType does; an empty text clears it.
    std::string getCMSCorrelationID() const;
    void setCMSCorrelationID(const std::string& id);

    // Set by sending and on receipt; null / empty / 0 before.
    const Destination* getCMSDestination() const;
    std::string getCMSMessageID() const;
    int getCMSDeliveryMode() const;
    int getCMSPriority() const;
    // Epoch milliseconds; expiration 0 means never.
    long long getCMSTimestamp() const;
    long long getCMSExpiration() const;

    bool propertyExists(const std::string& name) const;
    int getIntProperty(const std::string& name) const;
    std::string getStringProperty(const std::string& name) const;
    void setIntProperty(const std::string& name, int value);
    void setStringProperty(const std::string& name, const std::string& value);

  protected:
    explicit Message(int wireType);
    Message(const Message& other);
    detail::MessageData& data() { return *m_data; }
    const detail::MessageData& data() const { return *m_data; }

  private:
    friend struct detail::MessageAccess;
    std::unique_ptr<detail::MessageData> m_data;
};

class BytesMessage : public Message
{
  public:
    BytesMessage();
    BytesMessage(const unsigned char* bytes, std::size_t size);
    std::unique_ptr<Message> clone() const override;

    // Replaces the body with a copy of the bytes (size 0 empties it).
    void setBodyBytes(const unsigned char* bytes, std::size_t size);
    const std::vector<unsigned char>& getBodyBytes() const;
    std::size_t getBodyLength() const;

  private:
    BytesMessage(const BytesMessage&) = default;
};

// One entry of a map message, read where the message holds it: valid as long as the message
// lives unchanged. The getters convert and throw as the map message's own do.
class MapEntry
{
  public:
    const std::string& getName() const { return *m_name; }
    int getInt() const;
    std::string getString() const;
    // Only a bytes entry reads as bytes.
    const std::vector<unsigned char>& getBytes() const;

  private:
    friend class MapMessage;
    MapEntry(const std::string& name, const openwire::PrimitiveValue& value)
        : m_name(&name), m_value(&value)
    {
    }

    const std::string* m_name;
    const openwire::PrimitiveValue* m_value;
};

// Typed entries by name. Received entries of other types (boolean, long, double, ...) are
// kept and read through the converting getters.
class MapMessage : public Message
{
  public:
    MapMessage();
    std::unique_ptr<Message> clone() const override;

    // The entry names in ascending byte order.
    std::vector<std::string> getMapNames() const;
    // The entries in the same order, read in place: neither names nor values are copied.
    std::vector<MapEntry> getEntries() const;
    // The same, counting on the way the bytes entries among them and the bytes they hold.
    std::vector<MapEntry> getEntries(std::size_t& bytesEntries, std::size_t& bytesHeld) const;
    bool itemExists(const std::string& name) const;

    int getInt(const std::string& name) const;
    std::string getString(const std::string& name) const;
    // Only a bytes entry reads as bytes.
    std::vector<unsigned char> getBytes(const std::string& name) const;

    void setInt(const std::string& name, int value);
    void setString(const std::string& name, const std::string& value);
    void setBytes(const std::string& name, const std::vector<unsigned char>& value);
    // The same taking the bytes over.
    void setBytes(const std::string& name, std::vector<unsigned char>&& value);
    // The same copying size bytes from bytes.
    void setBytes(const std::string& name, const unsigned char* bytes, std::size_t size);
    // The same with the bytes written by write, handed room for at most `most` bytes; it
    // returns how many it wrote. Where the body is written as entries are set (below), the
    // room is the body's own and the bytes are never copied.
    using ByteWriter = std::function<std::size_t(unsigned char* room, std::size_t most)>;
    void setBytes(const std::string& name, std::size_t most, const ByteWriter& write);

    // Entries set with names in ascending byte order, each above every name set before, are
    // written in their wire form at once, without an entry object each: the cheap way to
    // build a large body. Any other name, or a getter, turns the body into entry objects.

    // Removes every entry, keeping the room the written ones took for the next ones (a large
    // body sent in pieces reuses it).
    void clearBody();
    // Makes room for about this many bytes of entries written as they are set.
    void reserveBody(std::size_t bytes);

  private:
    MapMessage(const MapMessage&) = default;
};

}  // namespace cms
