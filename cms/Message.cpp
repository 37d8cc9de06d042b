// cms::Message, BytesMessage, MapMessage and the destinations' public methods.
#include "cms/Message.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "cms/CMSException.h"
#include "cms/detail/MessageData.h"

namespace cms {

using openwire::PrimitiveMap;
using openwire::PrimitiveValue;
using openwire::ValueType;

namespace {

// The limit applies to the converted text, which can be longer than the input: modified UTF-8
// spends two bytes on a NUL and six on a character that plain UTF-8 writes in four. A name of
// 11000 such characters is 44000 bytes as given but 66000 converted, so it is refused. An empty
// result means the input was not valid UTF-8.
void checkName(const std::string& name, const char* what)
{
    std::optional<std::string> wire = openwire::toModifiedUtf8(name);
    if (!wire || wire->size() > 0xFFFF) {
        throw CMSException(std::string(what) + " name is not UTF-8 text of at most 65535 bytes");
    }
}

// Only validity matters here: unlike names, values get no length check. The converted text is
// dropped, and name serves only the error message.
void checkText(const std::string& value, const std::string& name)
{
    if (!openwire::toModifiedUtf8(value)) {
        throw CMSException("value of '" + name + "' is not UTF-8 text");
    }
}

// A map message's entries as entry objects: those written in wire form are moved into the
// map first (a message is used by one thread at a time; received ones hold none).
const PrimitiveMap& mapEntries(const detail::MessageData& data)
{
    // Const getters come through here too. The cast lets them change how the entries are held, not
    // which entries there are; the data itself is created non-const, so writing to it is allowed.
    auto& wire = const_cast<openwire::WireMessage&>(data.wire);
    wire.mapBodyAppended.moveInto(wire.mapBody, wire.mapBodyOrder);
    return wire.mapBody;
}

// The same to be changed: the order noted at the decode no longer holds.
PrimitiveMap& mapEntries(detail::MessageData& data)
{
    data.wire.mapBodyAppended.moveInto(data.wire.mapBody, data.wire.mapBodyOrder);
    // The order holds pointers to entries, and getEntries would list from it without looking at
    // the map. It is cleared after the move, which is handed the order as well, and before the
    // caller can add or replace an entry.
    data.wire.mapBodyOrder.clear();
    return data.wire.mapBody;
}

// The result refers into the map, so it lasts only as long as that entry. The word in what
// ("property" or "entry") goes into the error text.
const PrimitiveValue& lookup(const PrimitiveMap& map, const std::string& name, const char* what)
{
    auto it = map.find(name);
    if (it == map.end()) {
        throw CMSException(std::string("no ") + what + " '" + name + "'");
    }
    return it->second;
}

// The output does not depend on the locale, and floating-point values get the shortest text that
// reads back to the same value, so 0.1 gives "0.1". No terminator is written, so the end comes
// from res.ptr. The buffer is ample: a 64-bit integer needs at most 20 characters and a double 24.
template <class T>
std::string formatNumber(T v)
{
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

// Narrower integers widen without loss. A Long is refused even when its value would fit, as are
// booleans, characters and floating-point values; only a string is parsed.
int toInt(const PrimitiveValue& v, const std::string& name)
{
    switch (v.type()) {
        case ValueType::Byte:
            return std::get<std::int8_t>(v.value);
        case ValueType::Short:
            return std::get<std::int16_t>(v.value);
        case ValueType::Int:
            return std::get<std::int32_t>(v.value);
        case ValueType::String: {
            const std::string& s = std::get<std::string>(v.value);
            int out = 0;
            const char* begin = s.data();
            const char* end = s.data() + s.size();
            // from_chars accepts a minus sign but not a plus, so the plus is skipped by hand:
            // "+42" reads as 42.
            if (begin != end && *begin == '+') {
                ++begin;
            }
            auto res = std::from_chars(begin, end, out);
            // Parsing stops at the first character that is not a digit, so the end must be
            // compared too: "12x" stops at the x and is refused. "3000000000" fails through res.ec
            // because it exceeds an int, and a lone "+" because no digit follows.
            if (s.empty() || res.ec != std::errc() || res.ptr != end) {
                throw CMSException("'" + name + "' holds \"" + s + "\", which is not an int");
            }
            return out;
        }
        default:
            throw CMSException("'" + name + "' does not hold an int");
    }
}

// A null value reads as empty text, so callers cannot tell it from an empty string. Byte arrays
// and the other types not listed throw.
std::string toText(const PrimitiveValue& v, const std::string& name)
{
    switch (v.type()) {
        case ValueType::Null:
            return std::string();
        case ValueType::Boolean:
            return std::get<bool>(v.value) ? "true" : "false";
        case ValueType::Byte:
            return formatNumber(static_cast<int>(std::get<std::int8_t>(v.value)));
        case ValueType::Short:
            return formatNumber(static_cast<int>(std::get<std::int16_t>(v.value)));
        case ValueType::Int:
            return formatNumber(std::get<std::int32_t>(v.value));
        case ValueType::Long:
            return formatNumber(std::get<std::int64_t>(v.value));
        case ValueType::Double:
            return formatNumber(std::get<double>(v.value));
        case ValueType::Float:
            // The float is formatted as a float, not widened first: 0.1f gives "0.1", where the
            // same value as a double would show its extra digits.
            return formatNumber(std::get<float>(v.value));
        case ValueType::Char: {
            // A Char is one UTF-16 unit and is encoded by hand into one, two or three UTF-8 bytes.
            char16_t c = std::get<char16_t>(v.value);
            std::string out;
            if (c < 0x80) {
                out.push_back(static_cast<char>(c));
            } else if (c < 0x800) {
                // Two bytes carry 5 and 6 bits: 0xE9 becomes 0xC3 0xA9.
                out.push_back(static_cast<char>(0xC0 | (c >> 6)));
                out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                // Half of a surrogate pair is no character by itself and has no valid UTF-8 form,
                // so U+FFFD, the replacement character, stands in for it.
                out = "\xEF\xBF\xBD";
            } else {
                // Three bytes carry 4, 6 and 6 bits: 0x20AC becomes 0xE2 0x82 0xAC.
                out.push_back(static_cast<char>(0xE0 | (c >> 12)));
                out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
                out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            }
            return out;
        }
        case ValueType::String:
        case ValueType::BigString:
            return std::get<std::string>(v.value);
        default:
            throw CMSException("'" + name + "' does not hold text");
    }
}

// Nothing is converted, not even a string. The reference points into the stored value:
// MapEntry::getBytes passes it on, while MapMessage::getBytes copies it.
const openwire::Bytes& toBytes(const PrimitiveValue& v, const std::string& name)
{
    if (v.type() != ValueType::ByteArray) {
        throw CMSException("'" + name + "' does not hold bytes");
    }
    return std::get<openwire::Bytes>(v.value);
}

// This is the front part of the message id text; getCMSMessageID adds the sequence number.
std::string producerText(const openwire::ProducerId& p)
{
    return p.connectionId + ":" + std::to_string(p.sessionId) + ":" + std::to_string(p.value);
}

}  // namespace

namespace detail {

// The destination objects are owned through unique pointers, so the copy needs its own. Cloning
// keeps their concrete class, and a missing one stays null.
MessageData::MessageData(const MessageData& other)
    : wire(other.wire),
      destination(other.destination ? other.destination->clone() : nullptr),
      replyTo(other.replyTo ? other.replyTo->clone() : nullptr)
{
}

// Only kind and name go into the wire form; a temporary topic's link to its owner does not.
openwire::DestinationRef DestinationAccess::toWire(const Destination& d)
{
    openwire::DestinationRef ref;
    switch (d.getDestinationType()) {
        case Destination::TOPIC:
            ref.type = openwire::ACTIVEMQ_TOPIC;
            break;
        case Destination::QUEUE:
            ref.type = openwire::ACTIVEMQ_QUEUE;
            break;
        case Destination::TEMPORARY_TOPIC:
            ref.type = openwire::ACTIVEMQ_TEMP_TOPIC;
            break;
        case Destination::TEMPORARY_QUEUE:
            ref.type = openwire::ACTIVEMQ_TEMP_QUEUE;
            break;
    }
    ref.name = d.getName();
    return ref;
}

// Null for any other type is how the message getters report that there is no destination.
// Temporary destinations made here have no owner set.
std::unique_ptr<Destination> DestinationAccess::fromWire(const openwire::DestinationRef& ref)
{
    switch (ref.type) {
        case openwire::ACTIVEMQ_QUEUE:
            return std::make_unique<Queue>(ref.name);
        case openwire::ACTIVEMQ_TOPIC:
            return std::make_unique<Topic>(ref.name);
        case openwire::ACTIVEMQ_TEMP_QUEUE:
            return std::make_unique<TemporaryQueue>(ref.name);
        case openwire::ACTIVEMQ_TEMP_TOPIC:
            return std::make_unique<TemporaryTopic>(ref.name);
        default:
            return nullptr;
    }
}

// The weak pointer lets the topic reach its connection without keeping it alive.
std::unique_ptr<TemporaryTopic> DestinationAccess::ownedTemporaryTopic(
    std::string name, std::weak_ptr<ConnectionImpl> owner)
{
    auto topic = std::make_unique<TemporaryTopic>(std::move(name));
    topic->m_owner = std::move(owner);
    return topic;
}

// The wire type picks the class, and unknown kinds become plain Messages. The whole wire message
// is then moved in over the constructor's defaults, so a plain Message still carries the type it
// arrived with.
std::unique_ptr<Message> MessageAccess::fromWire(openwire::WireMessage wire)
{
    std::unique_ptr<Message> m;
    switch (wire.type) {
        case openwire::ACTIVEMQ_BYTES_MESSAGE:
            m = std::make_unique<BytesMessage>();
            break;
        case openwire::ACTIVEMQ_MAP_MESSAGE:
            m = std::make_unique<MapMessage>();
            break;
        default:
            m = std::make_unique<Message>();
            break;
    }
    MessageData& d = *m->m_data;
    d.wire = std::move(wire);
    // The move above also replaced the empty body made by the BytesMessage constructor. It must
    // exist again, because getBodyBytes and getBodyLength read it without checking.
    if (d.wire.type == openwire::ACTIVEMQ_BYTES_MESSAGE && !d.wire.content) {
        d.wire.content.emplace();
    }
    return m;
}

}  // namespace detail

// Name alone is not enough: a queue and a topic may both be called "A" and are different
// destinations.
bool Destination::equals(const Destination& other) const
{
    return getDestinationType() == other.getDestinationType() && m_name == other.m_name;
}

std::string Destination::toString() const
{
    return openwire::destinationText(detail::DestinationAccess::toWire(*this));
}

// Each class copies itself as its own type, so a copy made through a Destination pointer keeps its
// kind.
std::unique_ptr<Destination> Topic::clone() const
{
    return std::make_unique<Topic>(*this);
}
std::unique_ptr<Destination> Queue::clone() const
{
    return std::make_unique<Queue>(*this);
}
std::unique_ptr<Destination> TemporaryTopic::clone() const
{
    return std::make_unique<TemporaryTopic>(*this);
}
std::unique_ptr<Destination> TemporaryQueue::clone() const
{
    return std::make_unique<TemporaryQueue>(*this);
}

Message::Message() : Message(openwire::ACTIVEMQ_MESSAGE) {}

Message::Message(int wireType) : m_data(std::make_unique<detail::MessageData>())
{
    m_data->wire.type = static_cast<std::uint8_t>(wireType);
    // A new message therefore reports PERSISTENT before it is sent.
    m_data->wire.persistent = true;
}

Message::Message(const Message& other)
    : m_data(std::make_unique<detail::MessageData>(*other.m_data))
{
}

Message::~Message() = default;

std::unique_ptr<Message> Message::clone() const
{
    // The copy constructor is not public, so make_unique could not call it. Each subclass
    // overrides clone for the same reason and to keep its body methods.
    return std::unique_ptr<Message>(new Message(*this));
}

std::string Message::getCMSType() const
{
    return m_data->wire.cmsType.value_or(std::string());
}

// The check comes before any change, so a refused text leaves the old one in place. The conversion
// only measures; the text is stored as given. Empty text is stored as absent, which the getter
// reports as empty again.
void Message::setCMSType(const std::string& type)
{
    std::optional<std::string> wire = openwire::toModifiedUtf8(type);
    if (!wire || wire->size() > 0xFFFF) {
        throw CMSException("CMS type is not UTF-8 text of at most 65535 bytes");
    }
    if (type.empty()) {
        m_data->wire.cmsType.reset();
    } else {
        m_data->wire.cmsType = type;
    }
}

// The object is built from the wire form on first use and then kept, so repeated calls return the
// same pointer. This means even a const getter writes to the message.
const Destination* Message::getCMSReplyTo() const
{
    if (!m_data->replyTo) {
        m_data->replyTo = detail::DestinationAccess::fromWire(m_data->wire.replyTo);
    }
    return m_data->replyTo.get();
}

void Message::setCMSReplyTo(const Destination* destination)
{
    if (!destination) {
        // Both forms must be cleared: with the wire reference left in place, the next
        // getCMSReplyTo would build the object anew.
        m_data->replyTo.reset();
        m_data->wire.replyTo = openwire::DestinationRef{};
        return;
    }
    m_data->replyTo = destination->clone();
    m_data->wire.replyTo = detail::DestinationAccess::toWire(*destination);
}

std::string Message::getCMSCorrelationID() const
{
    return m_data->wire.correlationId.value_or(std::string());
}

void Message::setCMSCorrelationID(const std::string& id)
{
    std::optional<std::string> wire = openwire::toModifiedUtf8(id);
    if (!wire || wire->size() > 0xFFFF) {
        throw CMSException("Correlation id is not UTF-8 text of at most 65535 bytes");
    }
    if (id.empty()) {
        m_data->wire.correlationId.reset();
    } else {
        m_data->wire.correlationId = id;
    }
}

// Built on first use like the reply destination. A null result is not remembered, so a destination
// filled into the wire form later is still found.
const Destination* Message::getCMSDestination() const
{
    if (!m_data->destination) {
        m_data->destination = detail::DestinationAccess::fromWire(m_data->wire.destination);
    }
    return m_data->destination.get();
}

// An empty connection id marks a message without an id. Otherwise, connection "ID:a", session 1,
// producer 2 and sequence 7 give "ID:a:1:2:7".
std::string Message::getCMSMessageID() const
{
    const openwire::MessageId& id = m_data->wire.messageId;
    if (id.producerId.connectionId.empty()) {
        return std::string();
    }
    return producerText(id.producerId) + ":" + std::to_string(id.producerSequenceId);
}

int Message::getCMSDeliveryMode() const
{
    return m_data->wire.persistent ? DeliveryMode::PERSISTENT : DeliveryMode::NON_PERSISTENT;
}

int Message::getCMSPriority() const
{
    return m_data->wire.priority;
}
long long Message::getCMSTimestamp() const
{
    return m_data->wire.timestamp;
}
long long Message::getCMSExpiration() const
{
    return m_data->wire.expiration;
}

// Only presence is tested: a property can exist and getIntProperty still throw because its type
// does not convert.
bool Message::propertyExists(const std::string& name) const
{
    return m_data->wire.properties.count(name) != 0;
}

int Message::getIntProperty(const std::string& name) const
{
    return toInt(lookup(m_data->wire.properties, name, "property"), name);
}

std::string Message::getStringProperty(const std::string& name) const
{
    return toText(lookup(m_data->wire.properties, name, "property"), name);
}

void Message::setIntProperty(const std::string& name, int value)
{
    checkName(name, "property");
    m_data->wire.properties[name] = PrimitiveValue(static_cast<std::int32_t>(value));
}

// Both checks run before the map is touched, so a refused call neither adds the property nor
// changes its old value. An accepted one replaces a value of any type.
void Message::setStringProperty(const std::string& name, const std::string& value)
{
    checkName(name, "property");
    checkText(value, name);
    m_data->wire.properties[name] = PrimitiveValue(value);
}

BytesMessage::BytesMessage() : Message(openwire::ACTIVEMQ_BYTES_MESSAGE)
{
    data().wire.content.emplace();
}

BytesMessage::BytesMessage(const unsigned char* bytes, std::size_t size) : BytesMessage()
{
    setBodyBytes(bytes, size);
}

std::unique_ptr<Message> BytesMessage::clone() const
{
    return std::unique_ptr<Message>(new BytesMessage(*this));
}

void BytesMessage::setBodyBytes(const unsigned char* bytes, std::size_t size)
{
    // A null pointer is accepted with size 0, which leaves an empty body rather than none.
    if (size > 0 && !bytes) {
        throw CMSException("body bytes missing");
    }
    data().wire.content.emplace(bytes, bytes + size);
}

const std::vector<unsigned char>& BytesMessage::getBodyBytes() const
{
    return *data().wire.content;
}

std::size_t BytesMessage::getBodyLength() const
{
    return data().wire.content->size();
}

MapMessage::MapMessage() : Message(openwire::ACTIVEMQ_MAP_MESSAGE) {}

std::unique_ptr<Message> MapMessage::clone() const
{
    return std::unique_ptr<Message>(new MapMessage(*this));
}

std::vector<std::string> MapMessage::getMapNames() const
{
    const PrimitiveMap& body = mapEntries(data());
    std::vector<std::string> names;
    names.reserve(body.size());
    for (const auto& entry : body) {
        names.push_back(entry.first);
    }
    return names;
}

// Even this test turns a body written in wire form into entry objects, so calling it between
// setters gives up the cheap way of building.
bool MapMessage::itemExists(const std::string& name) const
{
    return mapEntries(data()).count(name) != 0;
}

int MapMessage::getInt(const std::string& name) const
{
    return toInt(lookup(mapEntries(data()), name, "entry"), name);
}

std::string MapMessage::getString(const std::string& name) const
{
    return toText(lookup(mapEntries(data()), name, "entry"), name);
}

std::vector<unsigned char> MapMessage::getBytes(const std::string& name) const
{
    return toBytes(lookup(mapEntries(data()), name, "entry"), name);
}

std::vector<MapEntry> MapMessage::getEntries() const
{
    std::size_t bytesEntries = 0;
    std::size_t bytesHeld = 0;
    return getEntries(bytesEntries, bytesHeld);
}

// The returned entries point at names and values inside the map; changing or clearing the body
// makes them invalid.
std::vector<MapEntry> MapMessage::getEntries(std::size_t& bytesEntries,
                                             std::size_t& bytesHeld) const
{
    const PrimitiveMap& body = mapEntries(data());
    std::vector<MapEntry> entries;
    entries.reserve(body.size());
    const openwire::PrimitiveMapOrder& order = data().wire.mapBodyOrder;
    // The noted order is used only if it describes this very map; otherwise the walk below gives
    // the same result.
    if (order.lists(body)) {
        // Listed and counted at the decode: neither the map nor its entries are walked
        // (walking a large map's tree costs as much as reading what it holds).
        for (const PrimitiveMap::value_type* entry : order.entries()) {
            entries.push_back(MapEntry(entry->first, entry->second));
        }
        bytesEntries = order.bytesEntries();
        bytesHeld = order.bytesHeld();
        return entries;
    }
    // One walk: the entries are where the list of them is made.
    bytesEntries = 0;
    // The caller's variables may hold old counts, so both start from zero here.
    bytesHeld = 0;
    for (const auto& entry : body) {
        // Entries of other types yield null and are listed but not counted. An int, 3 bytes and 5
        // bytes give three entries, bytesEntries 2 and bytesHeld 8.
        if (const auto* bytes = std::get_if<openwire::Bytes>(&entry.second.value)) {
            ++bytesEntries;
            bytesHeld += bytes->size();
        }
        entries.push_back(MapEntry(entry.first, entry.second));
    }
    return entries;
}

int MapEntry::getInt() const
{
    return toInt(*m_value, *m_name);
}

std::string MapEntry::getString() const
{
    return toText(*m_value, *m_name);
}

const std::vector<unsigned char>& MapEntry::getBytes() const
{
    return toBytes(*m_value, *m_name);
}

void MapMessage::setInt(const std::string& name, int value)
{
    openwire::WireMessage& wire = data().wire;
    // Appending is tried only while the map is empty, so entries are never split between the two
    // forms. After "a" and "c", setting "b" is refused here; "a" and "c" move into the map and "b"
    // joins them. Later entries then go straight to the map until clearBody.
    if (wire.mapBody.empty() && wire.mapBodyAppended.appendInt(name, value)) {
        return;
    }
    // A refused append does not say why. If the name is at fault, this throws before the map is
    // changed.
    checkName(name, "entry");
    mapEntries(data())[name] = PrimitiveValue(static_cast<std::int32_t>(value));
}

void MapMessage::setString(const std::string& name, const std::string& value)
{
    openwire::WireMessage& wire = data().wire;
    if (wire.mapBody.empty() && wire.mapBodyAppended.appendString(name, value)) {
        return;
    }
    checkName(name, "entry");
    checkText(value, name);
    mapEntries(data())[name] = PrimitiveValue(value);
}

void MapMessage::setBytes(const std::string& name, const std::vector<unsigned char>& value)
{
    setBytes(name, value.data(), value.size());
}

// The vector is really taken over only on the map path; an append copies from it and leaves it as
// it was.
void MapMessage::setBytes(const std::string& name, std::vector<unsigned char>&& value)
{
    openwire::WireMessage& wire = data().wire;
    if (wire.mapBody.empty() &&
        wire.mapBodyAppended.appendBytes(name, value.data(), value.size())) {
        return;
    }
    checkName(name, "entry");
    mapEntries(data())[name] = PrimitiveValue(std::move(value));
}

void MapMessage::setBytes(const std::string& name, const unsigned char* bytes, std::size_t size)
{
    // Checked ahead of both paths, since each would read from the pointer. Null with size 0 sets
    // an empty bytes entry.
    if (size > 0 && !bytes) {
        throw CMSException("bytes of '" + name + "' missing");
    }
    openwire::WireMessage& wire = data().wire;
    if (wire.mapBody.empty() && wire.mapBodyAppended.appendBytes(name, bytes, size)) {
        return;
    }
    checkName(name, "entry");
    mapEntries(data())[name] = PrimitiveValue(openwire::Bytes(bytes, bytes + size));
}

void MapMessage::setBytes(const std::string& name, std::size_t most, const ByteWriter& write)
{
    openwire::WireMessage& wire = data().wire;
    if (wire.mapBody.empty() && wire.mapBodyAppended.appendBytes(name, most, write)) {
        return;
    }
    checkName(name, "entry");
    openwire::Bytes bytes(most);
    // The writer's count is capped at the room it was given: with room for 10, a return of 4 keeps
    // 4 bytes and a return of 12 keeps 10.
    bytes.resize(std::min(most, write(bytes.data(), most)));
    mapEntries(data())[name] = PrimitiveValue(std::move(bytes));
}

void MapMessage::clearBody()
{
    // Entries may sit in the map or in wire form, and the order points into the map, so all three
    // are emptied together. An empty map also lets the next setters append again.
    data().wire.mapBody.clear();
    data().wire.mapBodyOrder.clear();
    data().wire.mapBodyAppended.clear();
}

// This helps only entries written in wire form; it adds none and does nothing for those held in
// the map.
void MapMessage::reserveBody(std::size_t bytes)
{
    data().wire.mapBodyAppended.reserve(bytes);
}

}  // namespace cms
