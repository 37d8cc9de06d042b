// Encoding and decoding of the OpenWire commands, protocol version 6, loose encoding.
#include "cms/openwire/Commands.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace cms::openwire {

namespace {

// The eight bytes that open the body of a WIREFORMAT_INFO frame. encodeWireFormatInfo() writes
// them right after the type byte, and decodeCommand() compares them before it reads the version,
// so a peer speaking something else is turned down as Malformed.
const unsigned char kMagic[8] = {'A', 'c', 't', 'i', 'v', 'e', 'M', 'Q'};

// Field layouts used to walk structures whose content the client does not need:
//   H command header (commandId, responseRequired)   o nested object   a object array
//   s string   b boolean   1 int8   4 int32   8 int64   y byte sequence   t throwable
const char* schemaFor(std::uint8_t type)
{
    // A leading H marks a type that can be a frame of its own; decodeCommand() tests schema[0] for
    // it and answers Unknown without it. Nested types start with their first field: SESSION_ID
    // "s8" is a presence byte and string, then 8 bytes. The encoders, decodeCommand() and
    // readMessage() spell out the same field order by hand, so a change here must be matched
    // there.
    switch (type) {
        case BROKER_INFO:
            return "Hosasbbbbb8ss";
        case CONNECTION_INFO:
            return "Hosssabbbbb";
        case SESSION_INFO:
            return "Ho";
        case CONSUMER_INFO:
            return "Hobo44bssbbb1aobbba";
        case PRODUCER_INFO:
            return "Hooab4";
        case TRANSACTION_INFO:
            return "Hoo1";
        case DESTINATION_INFO:
            return "Hoo18a";
        case REMOVE_SUBSCRIPTION_INFO:
            return "Hoss";
        case KEEP_ALIVE_INFO:
        case SHUTDOWN_INFO:
        case FLUSH_COMMAND:
            return "H";
        case REMOVE_INFO:
            return "Ho8";
        case CONTROL_COMMAND:
            return "Hs";
        case CONNECTION_ERROR:
            return "Hto";
        case CONSUMER_CONTROL:
            return "Hobo4bbb";
        case CONNECTION_CONTROL:
            return "Hbbbbbssb";
        case PRODUCER_ACK:
            return "Ho4";
        case MESSAGE_PULL:
            return "Hoo8so";
        case MESSAGE_DISPATCH:
            return "Hooo4";
        case MESSAGE_ACK:
            return "Hooo1oo4";
        case ACTIVEMQ_MESSAGE:
        case ACTIVEMQ_BYTES_MESSAGE:
        case ACTIVEMQ_MAP_MESSAGE:
        case ACTIVEMQ_OBJECT_MESSAGE:
        case ACTIVEMQ_STREAM_MESSAGE:
        case ACTIVEMQ_TEXT_MESSAGE:
            return "Hoooooos4sb81o8syyoob4a8sbba88";
        case ACTIVEMQ_BLOB_MESSAGE:
            return "Hoooooos4sb81o8syyoob4a8sbba88ssb";
        case RESPONSE:
            return "H4";
        case EXCEPTION_RESPONSE:
            return "H4t";
        case DATA_RESPONSE:
            return "H4o";
        case DATA_ARRAY_RESPONSE:
            return "H4a";
        case INTEGER_RESPONSE:
            return "H44";
        case ACTIVEMQ_QUEUE:
        case ACTIVEMQ_TOPIC:
        case ACTIVEMQ_TEMP_QUEUE:
        case ACTIVEMQ_TEMP_TOPIC:
        case CONNECTION_ID:
        case BROKER_ID:
            return "s";
        case MESSAGE_ID:
            return "o88";
        case LOCAL_TRANSACTION_ID:
            return "8o";
        case XA_TRANSACTION_ID:
            return "4yy";
        case SESSION_ID:
            return "s8";
        case CONSUMER_ID:
        case PRODUCER_ID:
            return "s88";
        default:
            return nullptr;
    }
}

bool isMessageType(std::uint8_t type)
{
    // A range test, which relies on the message type constants being numbered without foreign
    // types between ACTIVEMQ_MESSAGE and ACTIVEMQ_BLOB_MESSAGE.
    return type >= ACTIVEMQ_MESSAGE && type <= ACTIVEMQ_BLOB_MESSAGE;
}

bool isDestinationType(std::uint8_t type)
{
    return type >= ACTIVEMQ_QUEUE && type <= ACTIVEMQ_TEMP_TOPIC;
}

// Steps over a string without converting it. A present string of 5 wire bytes takes 8 in total:
// presence byte, two length bytes, five of text. A null string takes just the presence byte. On a
// failed reader the presence byte reads as zero, so nothing more is attempted.
void skipString(Reader& r)
{
    if (r.boolean()) {
        r.skip(r.u16());
    }
}

void skipByteSequence(Reader& r)
{
    if (r.boolean()) {
        std::int32_t len = r.i32();
        // The sign must be checked before the cast below: -1 turned into size_t would be a huge
        // unsigned count rather than an invalid length.
        if (len < 0) {
            r.fail();
            return;
        }
        r.skip(static_cast<std::size_t>(len));
    }
}

// Throwable without stack traces (they are never negotiated): class name and message.
void readThrowable(Reader& r, std::string& cls, std::string& message)
{
    // An absent throwable leaves cls and message as the caller set them, while a null string
    // inside a present one becomes empty text. Stack trace elements would follow the message if
    // they were negotiated; encodeWireFormatInfo() sends StackTraceEnabled as false, which is what
    // lets the reading stop after two strings.
    if (!r.boolean()) {
        return;
    }
    cls = r.string().value_or("");
    message = r.string().value_or("");
}

// Declared ahead because the walk is mutually recursive: skipObject() finds a schema and calls
// skipFields(), which goes back to skipObject() for an o field and to skipArray() for an a field.
void skipObject(Reader& r);
void skipFields(Reader& r, const char* schema);

void skipArray(Reader& r)
{
    if (!r.boolean()) {
        return;
    }
    // The count is checked against the bytes left before the loop starts. With 3 bytes remaining,
    // a count of 5 fails at once, since five elements need at least five presence bytes.
    std::int16_t count = r.i16();
    // Every element takes at least its presence byte.
    if (count < 0 || static_cast<std::size_t>(count) > r.remaining()) {
        r.fail();
        return;
    }
    for (int k = 0; k < count && r.ok(); ++k) {
        skipObject(r);
    }
}

void skipFields(Reader& r, const char* schema)
{
    // Walks the schema one letter at a time and stops as soon as the reader fails, so callers
    // check r.ok() afterwards instead of a return value. Callers may pass part of a schema:
    // decodeCommand() passes schema + 1 once it has read the header itself. An empty string
    // consumes nothing.
    for (const char* f = schema; *f && r.ok(); ++f) {
        switch (*f) {
            case 'H':
                r.i32();
                r.u8();
                break;
            case 'o':
                skipObject(r);
                break;
            case 'a':
                skipArray(r);
                break;
            case 's':
                skipString(r);
                break;
            case 'b':
            case '1':
                r.u8();
                break;
            case '4':
                r.i32();
                break;
            case '8':
                r.i64();
                break;
            case 'y':
                skipByteSequence(r);
                break;
            // The text is read and thrown away, which reuses the one place that knows the layout
            // of a throwable.
            case 't': {
                std::string a, b;
                readThrowable(r, a, b);
                break;
            }
            default:
                r.fail();
                break;
        }
    }
}

void skipObject(Reader& r)
{
    // The guard is taken before the presence byte, so each level of recursion counts, including
    // objects reached through an array. A frame nested beyond the limit fails the reader here
    // instead of recursing until the stack runs out. The guard's destructor gives the level back
    // on the early returns too.
    NestGuard nest(r);
    if (!nest.ok() || !r.boolean()) {
        return;
    }
    const char* schema = schemaFor(r.u8());
    // Without a schema the length of the object is unknown, and loose encoding carries no size for
    // nested objects. The next field cannot be located, so the whole reader has to fail.
    if (!schema) {
        r.fail();
        return;
    }
    skipFields(r, schema);
}

// Typed nested readers. A null object leaves the output unchanged; an object of an
// unexpected type fails the reader.
bool beginObject(Reader& r, std::uint8_t expected)
{
    // Returns false both for a null object and for a failure; callers that must tell them apart
    // look at r.ok(). On true, the presence and type bytes are consumed and the reader stands at
    // the first field.
    if (!r.boolean()) {
        return false;
    }
    if (r.u8() != expected) {
        r.fail();
        return false;
    }
    return r.ok();
}

// The wire order is value, then sessionId, the reverse of readConsumerId(). Both are 64-bit
// numbers, so swapping them would raise no error and would silently yield a different id.
// writeProducerId() keeps the same order.
void readProducerId(Reader& r, ProducerId& id)
{
    if (beginObject(r, PRODUCER_ID)) {
        id.connectionId = r.string().value_or("");
        id.value = r.i64();
        id.sessionId = r.i64();
    }
}

void readConsumerId(Reader& r, ConsumerId& id)
{
    if (beginObject(r, CONSUMER_ID)) {
        id.connectionId = r.string().value_or("");
        id.sessionId = r.i64();
        id.value = r.i64();
    }
}

void readMessageId(Reader& r, MessageId& id)
{
    if (beginObject(r, MESSAGE_ID)) {
        // beginObject() does not count nesting itself, so the level for the producer id inside the
        // message id is taken here. If the limit is hit the reader has failed, and the two reads
        // below return zero.
        NestGuard nest(r);
        if (nest.ok()) {
            readProducerId(r, id.producerId);
        }
        id.producerSequenceId = r.i64();
        id.brokerSequenceId = r.i64();
    }
}

// Unlike the id readers, a null destination resets d to an empty DestinationRef, so an old value
// does not survive. A type outside the four destination kinds fails the reader and leaves d
// untouched.
void readDestination(Reader& r, DestinationRef& d)
{
    if (!r.boolean()) {
        d = DestinationRef{};
        return;
    }
    std::uint8_t type = r.u8();
    if (!isDestinationType(type)) {
        r.fail();
        return;
    }
    d.type = type;
    d.name = r.string().value_or("");
}

// Inflates a zlib stream into out in chunks of 16384 bytes and returns true only when the end of
// the stream was reached within limit bytes. On false, out may hold a partial result that the
// caller must not use.
bool inflateZlib(const unsigned char* data, std::size_t size, std::size_t limit, Bytes& out)
{
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (inflateInit(&zs) != Z_OK) {
        return false;
    }
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = static_cast<uInt>(size);
    out.clear();
    int rc = Z_OK;
    unsigned char chunk[16384];
    while (rc != Z_STREAM_END) {
        zs.next_out = chunk;
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            break;
        }
        std::size_t produced = sizeof chunk - zs.avail_out;
        // The limit is tested before the chunk is appended, so out does not grow past it. With a
        // limit of 20000, a first chunk of 16384 is kept; a second of 5000 would make 21384 and is
        // refused. Setting rc matters, because the chunk that exceeds the limit may also be the
        // one that returned Z_STREAM_END, which would otherwise count as success.
        if (out.size() + produced > limit) {
            rc = Z_MEM_ERROR;
            break;
        }
        out.insert(out.end(), chunk, chunk + produced);
        // Z_OK with no output and no input left means the stream stopped before its end marker.
        // Without this check the loop would depend on a later inflate() call to report the lack of
        // progress.
        if (rc == Z_OK && produced == 0 && zs.avail_in == 0) {
            rc = Z_DATA_ERROR;  // truncated stream
            break;
        }
    }
    inflateEnd(&zs);
    return rc == Z_STREAM_END;
}

// Turns the received content into the body of the message (inflating it when compressed),
// within inflateAllowance() and kMaxDecodedValues.
void decodeBodyWithinLimits(WireMessage& m)
{
    // Compressed content is replaced by its plain form and the flag cleared, so later code sees
    // one representation. On failure only m.undecodable is set; the frame itself stays valid and
    // the message is still delivered to the caller with that reason.
    if (m.compressed && m.content) {
        const Bytes& c = *m.content;
        Bytes plain;
        if (m.type == ACTIVEMQ_BYTES_MESSAGE) {
            // A compressed bytes message starts with a 4-byte big-endian plain length, and the
            // zlib stream follows it. The allowance is based on the stream alone: 104 bytes of
            // content give inflateAllowance(100). The std::min keeps the subtraction from wrapping
            // when the content is shorter than 4 bytes.
            Reader lr(c.data(), c.size());
            std::int32_t length = lr.i32();
            std::size_t limit = inflateAllowance(c.size() - std::min<std::size_t>(c.size(), 4));
            // The order of these tests matters. lr.ok() proves that at least 4 bytes exist before
            // data() + 4 and size() - 4 are evaluated, and the announced length is checked before
            // inflating. An announced 10 with 16 inflated bytes is cut to 10 below; an announced
            // 16 with only 10 is refused.
            if (!lr.ok() || length < 0 || static_cast<std::size_t>(length) > limit ||
                !inflateZlib(c.data() + 4, c.size() - 4, limit, plain) ||
                plain.size() < static_cast<std::size_t>(length)) {
                m.undecodable = "compressed body cannot be inflated within its limit";
                return;
            }
            // The sender may compress trailing padding; only the announced length is body.
            plain.resize(static_cast<std::size_t>(length));
        } else if (!inflateZlib(c.data(), c.size(), inflateAllowance(c.size()), plain)) {
            m.undecodable = "compressed body cannot be inflated within its limit";
            return;
        }
        m.content = std::move(plain);
        m.compressed = false;
    }
    // Runs after inflation, since the map decoder needs plain bytes. The raw content is dropped
    // whether or not decoding worked, so a received map body lives in mapBody and mapBodyOrder,
    // not in content.
    if (m.type == ACTIVEMQ_MAP_MESSAGE && m.content) {
        if (!decodePrimitiveMap(m.content->data(), m.content->size(), m.mapBody, m.mapBodyOrder)) {
            m.undecodable = "map body is malformed or holds too many values";
        }
        m.content.reset();
    }
}

// The body as decodeBodyWithinLimits() makes it; a body whose decoded form cannot be
// allocated is refused like a malformed one, and nothing of it is kept.
void decodeBody(WireMessage& m)
{
    // Exhausted memory is turned into an undecodable message rather than an exception, so
    // readMessage() still returns Ok and decodeCommand() can go on to the fields after the
    // message. Properties decoded earlier are kept.
    try {
        decodeBodyWithinLimits(m);
    } catch (const std::bad_alloc&) {
        m.content.reset();
        m.mapBody.clear();
        m.mapBodyOrder.clear();
        m.undecodable = "body too large to decode";
    }
}

// How readMessage() tells decodeCommand() to go on: Ok continues with the rest of the dispatch,
// Partial delivers the message and stops reading the frame, Failed makes the frame Malformed.
enum class MessageRead
{
    Ok,
    Partial,
    Failed
};

// Reads the fields of a message after its type byte (header included). Partial: the fields
// up to the properties were read but a later one (an advisory's payload, typically) was not
// understood, and the message has no body, so nothing the client uses is lost.
MessageRead readMessage(Reader& r, std::uint8_t type, WireMessage& m)
{
    // The caller has already consumed the presence and type bytes. From here the reads follow the
    // message schema in schemaFor() field by field; leaving one out would shift everything behind
    // it.
    m.type = type;
    r.i32();  // the producer's commandId and responseRequired: not addressed to us
    r.u8();
    readProducerId(r, m.producerId);
    readDestination(r, m.destination);
    skipObject(r);  // transactionId
    {
        // Read as a destination instead of skipped, so an object of another type in this place
        // fails the reader. The value itself is not kept.
        DestinationRef original;
        readDestination(r, original);
    }
    readMessageId(r, m.messageId);
    skipObject(r);  // originalTransactionId
    skipString(r);  // groupID
    r.i32();        // groupSequence
    m.correlationId = r.string();
    m.persistent = r.boolean();
    m.expiration = r.i64();
    m.priority = r.i8();
    readDestination(r, m.replyTo);
    m.timestamp = r.i64();
    m.cmsType = r.string();
    m.content = r.bytes();
    std::optional<Bytes> props = r.bytes();
    // The last point where a failure means that a field the client uses was cut off or invalid.
    // Beyond this check, Partial becomes possible.
    if (!r.ok()) {
        return MessageRead::Failed;
    }
    // Properties arrive as a length-delimited block, so bad content inside it does not disturb the
    // reader's position. The message is marked undecodable, and the remaining fields are still
    // read.
    if (props && !decodePrimitiveMap(props->data(), props->size(), m.properties)) {
        m.undecodable = "properties are malformed";
    }
    skipObject(r);  // dataStructure
    skipObject(r);  // targetConsumerId
    // A failure here comes from dataStructure or targetConsumerId, for example a type that has no
    // schema. The compressed flag lies behind them and can no longer be found, so a message with
    // content cannot be interpreted and fails, while one without content is still usable.
    if (!r.ok()) {
        return m.content ? MessageRead::Failed : MessageRead::Partial;
    }
    m.compressed = r.boolean();
    m.redeliveryCounter = r.i32();
    // The tail of the message schema after redeliveryCounter: brokerPath, arrival, userID, two
    // booleans, cluster and two broker times. It must stay equal to the end of the strings in
    // schemaFor().
    skipFields(r, "a8sbba88");
    if (type == ACTIVEMQ_BLOB_MESSAGE) {
        m.remoteBlobUrl = r.string();
        m.mimeType = r.string();
        m.deletedByBroker = r.boolean();
    }
    if (!r.ok()) {
        return MessageRead::Failed;
    }
    // Bad properties already make the message undecodable, so the work of inflating is saved and
    // the first reason is not overwritten.
    if (!m.undecodable) {
        decodeBody(m);
    }
    return MessageRead::Ok;
}

// Frame writing helpers.
class Frame
{
  public:
    // sizeHint: about how many bytes the frame takes, so that it is written in one buffer.
    Frame(Bytes& out, std::uint8_t type, std::size_t sizeHint = 64)
        : m_out(out), m_start(out.size()), m_w(out)
    {
        // The size prefix is written as zero because the length is not known yet; finish() fills
        // it in. Until finish() is called, the buffer holds an incomplete frame.
        m_w.reserve(sizeHint);
        m_w.i32(0);
        m_w.u8(type);
    }
    Frame(Bytes& out, std::uint8_t type, std::int32_t commandId, bool rr, std::size_t sizeHint = 64)
        : Frame(out, type, sizeHint)
    {
        m_w.i32(commandId);
        m_w.boolean(rr);
    }
    Writer& w() { return m_w; }
    // Fixes the size prefix; with ok false drops what was written.
    bool finish(bool ok)
    {
        // Cutting back to m_start removes just this frame, so frames already in the same buffer
        // survive a failed encode.
        if (!ok) {
            m_out.resize(m_start);
            return false;
        }
        // The prefix counts what follows it, not its own 4 bytes. A keep-alive takes 4 + 1 type +
        // 4 commandId + 1 flag = 10 bytes, so the prefix says 6.
        m_w.patchI32(m_start, static_cast<std::int32_t>(m_out.size() - m_start - 4));
        return true;
    }

  private:
    // The buffer belongs to the caller and must outlive the Frame. m_start is an offset, not a
    // pointer, so it stays valid when the buffer reallocates.
    Bytes& m_out;
    std::size_t m_start;
    Writer m_w;
};

// Nested objects carry a presence byte and a type byte but no command header. The result is false
// when the id cannot go on the wire; the caller passes that on to Frame::finish(), which discards
// the frame.
bool writeConnectionId(Writer& w, const std::string& id)
{
    w.u8(1);
    w.u8(CONNECTION_ID);
    return w.string(id);
}

bool writeSessionId(Writer& w, const SessionId& id)
{
    w.u8(1);
    w.u8(SESSION_ID);
    bool ok = w.string(id.connectionId);
    w.i64(id.value);
    return ok;
}

bool writeConsumerId(Writer& w, const ConsumerId& id)
{
    w.u8(1);
    w.u8(CONSUMER_ID);
    bool ok = w.string(id.connectionId);
    w.i64(id.sessionId);
    w.i64(id.value);
    return ok;
}

// Value goes before sessionId here, whereas writeConsumerId() puts sessionId first. The difference
// belongs to the wire format and must match readProducerId().
bool writeProducerId(Writer& w, const ProducerId& id)
{
    w.u8(1);
    w.u8(PRODUCER_ID);
    bool ok = w.string(id.connectionId);
    w.i64(id.value);
    w.i64(id.sessionId);
    return ok;
}

bool writeMessageId(Writer& w, const MessageId& id)
{
    w.u8(1);
    w.u8(MESSAGE_ID);
    bool ok = writeProducerId(w, id.producerId);
    w.i64(id.producerSequenceId);
    w.i64(id.brokerSequenceId);
    return ok;
}

// An empty reference becomes a single zero byte, which readDestination() turns back into an empty
// DestinationRef.
bool writeDestination(Writer& w, const DestinationRef& d)
{
    if (d.empty()) {
        w.u8(0);
        return true;
    }
    w.u8(1);
    w.u8(d.type);
    return w.string(d.name);
}

}  // namespace

Bytes encodeWireFormatInfo(const WireFormatOptions& options)
{
    // These options describe what this codec can handle: plain loose encoding without a value
    // cache, frames with a size prefix, and throwables without stack traces. Turning one of them
    // on would need matching support in the readers and writers here.
    PrimitiveMap props;
    props["TightEncodingEnabled"] = PrimitiveValue(false);
    props["CacheEnabled"] = PrimitiveValue(false);
    props["SizePrefixDisabled"] = PrimitiveValue(false);
    props["StackTraceEnabled"] = PrimitiveValue(false);
    props["TcpNoDelayEnabled"] = PrimitiveValue(true);
    props["MaxInactivityDuration"] = PrimitiveValue(options.maxInactivityDurationMs);
    props["MaxInactivityDurationInitalDelay"] = PrimitiveValue(options.maxInactivityInitialDelayMs);
    Bytes encodedProps;
    bool ok = encodePrimitiveMap(props, encodedProps);
    Bytes out;
    // Uses the constructor without commandId, because this frame has no command header;
    // decodeCommand() likewise handles it before reading one. If the properties cannot be encoded,
    // finish() cuts the buffer back to empty, and that is what the caller gets.
    Frame f(out, WIREFORMAT_INFO);
    f.w().raw(kMagic, sizeof kMagic);
    f.w().i32(kProtocolVersion);
    f.w().bytes(&encodedProps);
    f.finish(ok);
    return out;
}

bool encodeConnectionInfo(Bytes& out, std::int32_t commandId, bool rr, const ConnectionInfo& info)
{
    Frame f(out, CONNECTION_INFO, commandId, rr);
    Writer& w = f.w();
    bool ok = writeConnectionId(w, info.connectionId);
    // The call stands to the left of &&, so the field is written even after an earlier failure,
    // and ok remembers that failure until finish(). The other encoders use the same pattern.
    ok = w.string(info.clientId) && ok;
    ok = w.string(info.password) && ok;  // the password comes before the user name
    ok = w.string(info.userName) && ok;
    // A null array is a single zero presence byte, the same as a null object, so nullObject()
    // serves for both.
    w.nullObject();    // brokerPath
    w.boolean(false);  // brokerMasterConnector
    w.boolean(false);  // manageable
    w.boolean(true);   // clientMaster
    w.boolean(false);  // faultTolerant
    w.boolean(false);  // failoverReconnect
    return f.finish(ok);
}

bool encodeSessionInfo(Bytes& out, std::int32_t commandId, bool rr, const SessionId& id)
{
    Frame f(out, SESSION_INFO, commandId, rr);
    return f.finish(writeSessionId(f.w(), id));
}

bool encodeConsumerInfo(Bytes& out, std::int32_t commandId, bool rr, const ConsumerInfo& info)
{
    Frame f(out, CONSUMER_INFO, commandId, rr);
    Writer& w = f.w();
    bool ok = writeConsumerId(w, info.consumerId);
    w.boolean(false);  // browser
    ok = writeDestination(w, info.destination) && ok;
    w.i32(info.prefetchSize);
    w.i32(0);  // maximumPendingMessageLimit
    w.boolean(info.dispatchAsync);
    // A zero byte here is the presence byte of a null string. The same call for priority further
    // down writes the int8 value 0 instead, so the two are not interchangeable when a field gets a
    // real value.
    w.u8(0);           // selector
    w.u8(0);           // subscriptionName
    w.boolean(false);  // noLocal
    w.boolean(false);  // exclusive
    w.boolean(false);  // retroactive
    w.u8(0);           // priority
    w.nullObject();    // brokerPath
    w.nullObject();    // additionalPredicate
    w.boolean(false);  // networkSubscription
    w.boolean(false);  // optimizedAcknowledge
    w.boolean(false);  // noRangeAcks
    w.nullObject();    // networkConsumerPath
    return f.finish(ok);
}

bool encodeProducerInfo(Bytes& out, std::int32_t commandId, bool rr, const ProducerId& id,
                        const DestinationRef& destination)
{
    Frame f(out, PRODUCER_INFO, commandId, rr);
    Writer& w = f.w();
    bool ok = writeProducerId(w, id);
    ok = writeDestination(w, destination) && ok;
    w.nullObject();    // brokerPath
    w.boolean(false);  // dispatchAsync
    w.i32(0);          // windowSize: no ProducerAcks
    return f.finish(ok);
}

bool encodeDestinationInfo(Bytes& out, std::int32_t commandId, bool rr,
                           const std::string& connectionId, const DestinationRef& destination,
                           DestinationOperation operation)
{
    Frame f(out, DESTINATION_INFO, commandId, rr);
    Writer& w = f.w();
    bool ok = writeConnectionId(w, connectionId);
    ok = writeDestination(w, destination) && ok;
    w.u8(static_cast<std::uint8_t>(operation));
    w.i64(0);        // timeout
    w.nullObject();  // brokerPath
    return f.finish(ok);
}

bool encodeRemoveInfo(Bytes& out, std::int32_t commandId, bool rr, const RemoveTarget& target,
                      std::int64_t lastDeliveredSequenceId)
{
    Frame f(out, REMOVE_INFO, commandId, rr);
    Writer& w = f.w();
    // Starts as false so that a target matching none of the four alternatives drops the frame
    // instead of sending one without an object id.
    bool ok = false;
    if (auto c = std::get_if<std::string>(&target)) {
        ok = writeConnectionId(w, *c);
    } else if (auto s = std::get_if<SessionId>(&target)) {
        ok = writeSessionId(w, *s);
    } else if (auto k = std::get_if<ConsumerId>(&target)) {
        ok = writeConsumerId(w, *k);
    } else if (auto p = std::get_if<ProducerId>(&target)) {
        ok = writeProducerId(w, *p);
    }
    w.i64(lastDeliveredSequenceId);
    return f.finish(ok);
}

bool encodeMessageAck(Bytes& out, std::int32_t commandId, bool rr,
                      const DestinationRef& destination, const ConsumerId& consumer,
                      std::uint8_t ackType, const MessageId& first, const MessageId& last,
                      std::int32_t count)
{
    // The hint adds the variable-length texts to 96 bytes for the fixed fields. It affects
    // allocation only; names that grow in modified UTF-8 still fit, because the buffer can grow.
    Frame f(out, MESSAGE_ACK, commandId, rr,
            96 + destination.name.size() + consumer.connectionId.size() +
                first.producerId.connectionId.size() + last.producerId.connectionId.size());
    Writer& w = f.w();
    bool ok = writeDestination(w, destination);
    // A null transaction id: the acknowledgement is sent outside a transaction.
    w.nullObject();  // transactionId
    ok = writeConsumerId(w, consumer) && ok;
    w.u8(ackType);
    ok = writeMessageId(w, first) && ok;
    ok = writeMessageId(w, last) && ok;
    w.i32(count);
    return f.finish(ok);
}

void encodeKeepAlive(Bytes& out, std::int32_t commandId, bool rr)
{
    Frame f(out, KEEP_ALIVE_INFO, commandId, rr);
    f.finish(true);
}

void encodeShutdownInfo(Bytes& out, std::int32_t commandId)
{
    // Sent with responseRequired false, so the caller must not wait for a reply to this command.
    Frame f(out, SHUTDOWN_INFO, commandId, false);
    f.finish(true);
}

bool encodeMessage(Bytes& out, std::int32_t commandId, bool rr, const WireMessage& m)
{
    // The fixed fields take about 150 bytes; properties and map bodies may need a second
    // buffer.
    Frame f(out, m.type, commandId, rr,
            192 + 2 * m.producerId.connectionId.size() + m.destination.name.size() +
                m.replyTo.name.size() + (m.content ? m.content->size() : 0) +
                (m.mapBodyAppended.empty() ? 0 : m.mapBodyAppended.encoded().size()) +
                (m.correlationId ? m.correlationId->size() : 0) +
                (m.cmsType ? m.cmsType->size() : 0));
    // Fields go out in the order in which readMessage() reads them. The producer's connection id
    // normally appears twice, in producerId and inside messageId, which is why the size hint above
    // counts it double.
    Writer& w = f.w();
    bool ok = writeProducerId(w, m.producerId);
    ok = writeDestination(w, m.destination) && ok;
    w.nullObject();  // transactionId
    w.nullObject();  // originalDestination
    ok = writeMessageId(w, m.messageId) && ok;
    w.nullObject();  // originalTransactionId
    w.u8(0);         // groupID
    w.i32(0);        // groupSequence
    ok = w.string(m.correlationId) && ok;
    w.boolean(m.persistent);
    w.i64(m.expiration);
    w.u8(static_cast<std::uint8_t>(m.priority));
    ok = writeDestination(w, m.replyTo) && ok;
    w.i64(m.timestamp);
    ok = w.string(m.cmsType) && ok;
    if (m.type == ACTIVEMQ_MAP_MESSAGE) {
        // A body already encoded in mapBodyAppended takes precedence and mapBody is then ignored.
        // With both empty, a null byte sequence is sent, which a reader sees as a message without
        // content.
        if (!m.mapBodyAppended.empty()) {
            w.bytes(&m.mapBodyAppended.encoded());
        } else if (m.mapBody.empty()) {
            w.bytes(nullptr);
        } else {
            // Encoded in place, its length fixed up after.
            w.u8(1);
            // Remembers where the length goes and writes a placeholder. If the length field sits
            // at offset 200 and the map takes 30 bytes, size() ends at 234 and 234 - 200 - 4 = 30
            // is patched in. This avoids a second buffer for the body.
            const std::size_t length = w.size();
            w.i32(0);
            ok = writePrimitiveMap(w, m.mapBody) && ok;
            w.patchI32(length, static_cast<std::int32_t>(w.size() - length - 4));
        }
    } else {
        w.bytes(m.content ? &*m.content : nullptr);
    }
    // Properties are encoded into a separate buffer and then copied, unlike the map body. An empty
    // map is sent as null instead of as an encoded map with no entries.
    if (m.properties.empty()) {
        w.bytes(nullptr);
    } else {
        Bytes props;
        ok = encodePrimitiveMap(m.properties, props) && ok;
        w.bytes(&props);
    }
    w.nullObject();    // dataStructure
    w.nullObject();    // targetConsumerId
    w.boolean(false);  // compressed
    w.i32(0);          // redeliveryCounter
    w.nullObject();    // brokerPath
    w.i64(0);          // arrival
    w.u8(0);           // userID
    w.boolean(false);  // recievedByDFBridge
    w.boolean(false);  // droppable
    w.nullObject();    // cluster
    w.i64(0);          // brokerInTime
    w.i64(0);          // brokerOutTime
    // Three fields that follow the common tail for blob messages only, matching the extra "ssb" in
    // the schema and the last reads in readMessage().
    if (m.type == ACTIVEMQ_BLOB_MESSAGE) {
        ok = w.string(m.remoteBlobUrl) && ok;
        ok = w.string(m.mimeType) && ok;
        w.boolean(m.deletedByBroker);
    }
    return f.finish(ok);
}

DecodeStatus decodeCommand(const unsigned char* data, std::size_t size, Inbound& out)
{
    // data starts at the type byte, so the 4-byte size prefix must already be stripped. out is
    // reset first, so nothing from an earlier frame remains; after a result other than Ok it may
    // be partly filled.
    Reader r(data, size);
    out = Inbound{};
    out.type = r.u8();
    if (!r.ok()) {
        return DecodeStatus::Malformed;
    }
    if (out.type == WIREFORMAT_INFO) {
        unsigned char magic[8];
        if (!r.raw(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof magic) != 0) {
            return DecodeStatus::Malformed;
        }
        BrokerWireFormat wf;
        wf.version = r.i32();
        std::optional<Bytes> props = r.bytes();
        // Malformed properties reject the whole frame here, whereas in a message they only mark
        // that message undecodable.
        if (!r.ok() ||
            (props && !decodePrimitiveMap(props->data(), props->size(), wf.properties))) {
            return DecodeStatus::Malformed;
        }
        out.body = std::move(wf);
        return DecodeStatus::Ok;
    }
    const char* schema = schemaFor(out.type);
    // Unknown means the type has no schema or is a nested type such as MESSAGE_ID, which has no
    // command header. It is kept apart from Malformed, which reports a frame of a known type that
    // could not be read.
    if (!schema || schema[0] != 'H') {
        return DecodeStatus::Unknown;
    }
    out.commandId = r.i32();
    out.responseRequired = r.boolean();
    switch (out.type) {
        case RESPONSE:
        case EXCEPTION_RESPONSE:
        case DATA_RESPONSE:
        case DATA_ARRAY_RESPONSE:
        case INTEGER_RESPONSE: {
            Response resp;
            resp.correlationId = r.i32();
            if (out.type == EXCEPTION_RESPONSE) {
                resp.isException = true;
                readThrowable(r, resp.exceptionClass, resp.exceptionMessage);
            } else {
                // Two letters are passed over because H and the correlation id, 4, are already
                // read. For DATA_RESPONSE "H4o" leaves "o"; for RESPONSE "H4" leaves nothing to
                // skip.
                skipFields(r, schema + 2);
            }
            out.body = std::move(resp);
            break;
        }
        case CONNECTION_ERROR: {
            ConnectionError err;
            readThrowable(r, err.exceptionClass, err.exceptionMessage);
            skipObject(r);
            out.body = std::move(err);
            break;
        }
        case CONSUMER_CONTROL: {
            ConsumerControl cc;
            DestinationRef ignored;
            readDestination(r, ignored);
            cc.close = r.boolean();
            readConsumerId(r, cc.consumerId);
            cc.prefetch = r.i32();
            skipFields(r, "bbb");
            out.body = std::move(cc);
            break;
        }
        case CONNECTION_CONTROL: {
            ConnectionControl cc;
            cc.close = r.boolean();
            cc.exit = r.boolean();
            skipFields(r, "bbbssb");
            out.body = cc;
            break;
        }
        case MESSAGE_DISPATCH: {
            Dispatch d;
            readConsumerId(r, d.consumerId);
            readDestination(r, d.destination);
            bool partial = false;
            {
                // The message is read by hand instead of through skipObject(), so its nesting
                // level has to be taken here. The block gives the level back before the remaining
                // field is read. A null message is accepted and leaves d.message unset.
                NestGuard nest(r);
                if (nest.ok() && r.boolean()) {
                    std::uint8_t type = r.u8();
                    if (!r.ok() || !isMessageType(type)) {
                        return DecodeStatus::Malformed;
                    }
                    WireMessage m;
                    MessageRead result = readMessage(r, type, m);
                    if (result == MessageRead::Failed) {
                        return DecodeStatus::Malformed;
                    }
                    partial = result == MessageRead::Partial;
                    d.message = std::move(m);
                }
            }
            // After Partial the reader has already failed, so the final r.ok() test would call the
            // frame Malformed. Returning here keeps the message; redeliveryCounter of the dispatch
            // stays at its initial value.
            if (partial) {
                out.body = std::move(d);
                return DecodeStatus::Ok;
            }
            d.redeliveryCounter = r.i32();
            out.body = std::move(d);
            break;
        }
        default:
            // Known commands without a body for the client are still walked to the end, so a
            // truncated one is reported as Malformed. On success, the caller gets type, commandId
            // and responseRequired.
            skipFields(r, schema + 1);
            break;
    }
    // One check covers the reads above, because a failed reader stays failed. Bytes left over
    // after the last known field do not make the frame Malformed.
    return r.ok() ? DecodeStatus::Ok : DecodeStatus::Malformed;
}

std::string destinationText(const DestinationRef& d)
{
    // An empty reference, or one with a type outside the four kinds, falls to the default and
    // yields a fixed text without the name.
    switch (d.type) {
        case ACTIVEMQ_QUEUE:
            return "queue://" + d.name;
        case ACTIVEMQ_TOPIC:
            return "topic://" + d.name;
        case ACTIVEMQ_TEMP_QUEUE:
            return "temp-queue://" + d.name;
        case ACTIVEMQ_TEMP_TOPIC:
            return "temp-topic://" + d.name;
        default:
            return "(no destination)";
    }
}

}  // namespace cms::openwire
