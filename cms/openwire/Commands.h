// The OpenWire commands this client exchanges with the broker (protocol version 6, loose
// encoding, no marshal cache, size-prefixed frames): their structures, the encoders for what
// the client sends and one decoder for everything the broker may send. No state; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cms/openwire/AppendedMapEntries.h"
#include "cms/openwire/Codec.h"
#include "cms/openwire/PrimitiveMap.h"

namespace cms::openwire {

constexpr std::int32_t kProtocolVersion = 6;
// Largest frame accepted from the peer (the broker itself announces no limit).
constexpr std::size_t kMaxFrameSize = 64u << 20;
// Largest body accepted after inflating a compressed message: no more than a frame may carry.
constexpr std::size_t kMaxInflatedSize = kMaxFrameSize;
// A compressed body inflates to at most this many times its own size, or to
// kMinInflateAllowance whatever its size. Ordinary data compresses far less; only content
// made to expand (a deflate stream can reach about 1000 times) goes beyond.
constexpr std::size_t kMaxInflateRatio = 256;
constexpr std::size_t kMinInflateAllowance = 64u << 10;
// What a compressed body of this many bytes may inflate to.
constexpr std::size_t inflateAllowance(std::size_t compressedSize)
{
    std::size_t byRatio = compressedSize > kMaxInflatedSize / kMaxInflateRatio
                              ? kMaxInflatedSize
                              : compressedSize * kMaxInflateRatio;
    return byRatio < kMinInflateAllowance ? kMinInflateAllowance : byRatio;
}

// Data-structure type codes.
enum Type : std::uint8_t
{
    WIREFORMAT_INFO = 1,
    BROKER_INFO = 2,
    CONNECTION_INFO = 3,
    SESSION_INFO = 4,
    CONSUMER_INFO = 5,
    PRODUCER_INFO = 6,
    TRANSACTION_INFO = 7,
    DESTINATION_INFO = 8,
    REMOVE_SUBSCRIPTION_INFO = 9,
    KEEP_ALIVE_INFO = 10,
    SHUTDOWN_INFO = 11,
    REMOVE_INFO = 12,
    CONTROL_COMMAND = 14,
    FLUSH_COMMAND = 15,
    CONNECTION_ERROR = 16,
    CONSUMER_CONTROL = 17,
    CONNECTION_CONTROL = 18,
    PRODUCER_ACK = 19,
    MESSAGE_PULL = 20,
    MESSAGE_DISPATCH = 21,
    MESSAGE_ACK = 22,
    ACTIVEMQ_MESSAGE = 23,
    ACTIVEMQ_BYTES_MESSAGE = 24,
    ACTIVEMQ_MAP_MESSAGE = 25,
    ACTIVEMQ_OBJECT_MESSAGE = 26,
    ACTIVEMQ_STREAM_MESSAGE = 27,
    ACTIVEMQ_TEXT_MESSAGE = 28,
    ACTIVEMQ_BLOB_MESSAGE = 29,
    RESPONSE = 30,
    EXCEPTION_RESPONSE = 31,
    DATA_RESPONSE = 32,
    DATA_ARRAY_RESPONSE = 33,
    INTEGER_RESPONSE = 34,
    ACTIVEMQ_QUEUE = 100,
    ACTIVEMQ_TOPIC = 101,
    ACTIVEMQ_TEMP_QUEUE = 102,
    ACTIVEMQ_TEMP_TOPIC = 103,
    MESSAGE_ID = 110,
    LOCAL_TRANSACTION_ID = 111,
    XA_TRANSACTION_ID = 112,
    CONNECTION_ID = 120,
    SESSION_ID = 121,
    CONSUMER_ID = 122,
    PRODUCER_ID = 123,
    BROKER_ID = 124,
};

// Acknowledgement types of MessageAck.
enum AckType : std::uint8_t
{
    ACK_DELIVERED = 0,
    ACK_POISON = 1,
    ACK_STANDARD = 2,
    ACK_INDIVIDUAL = 4
};

struct SessionId
{
    std::string connectionId;
    std::int64_t value = 0;
};

struct ConsumerId
{
    std::string connectionId;
    std::int64_t sessionId = 0;
    std::int64_t value = 0;
    bool operator==(const ConsumerId& o) const
    {
        return value == o.value && sessionId == o.sessionId && connectionId == o.connectionId;
    }
};

struct ProducerId
{
    std::string connectionId;
    std::int64_t value = 0;
    std::int64_t sessionId = 0;
};

struct MessageId
{
    ProducerId producerId;
    std::int64_t producerSequenceId = 0;
    std::int64_t brokerSequenceId = 0;
};

// A destination on the wire; type 0 means none.
struct DestinationRef
{
    std::uint8_t type = 0;
    std::string name;
    bool empty() const { return type == 0; }
    bool operator==(const DestinationRef& o) const { return type == o.type && name == o.name; }
};

// The fields of a message that this client reads or writes.
struct WireMessage
{
    std::uint8_t type = ACTIVEMQ_BYTES_MESSAGE;
    ProducerId producerId;
    DestinationRef destination;
    MessageId messageId;
    std::optional<std::string> correlationId;
    bool persistent = false;
    std::int64_t expiration = 0;
    std::int8_t priority = 4;
    DestinationRef replyTo;
    std::int64_t timestamp = 0;
    std::optional<std::string> cmsType;
    std::optional<Bytes> content;  // body bytes as sent (bytes and text messages)
    PrimitiveMap properties;
    PrimitiveMap mapBody;  // map messages: the decoded body
    // Where mapBody's entries are, in order, when its decode noted them; cleared by
    // every change of mapBody.
    PrimitiveMapOrder mapBodyOrder;
    // Map messages being built: entries written in wire form as they were added. While it
    // holds entries, mapBody holds none (see MapMessage).
    AppendedMapEntries mapBodyAppended;
    bool compressed = false;
    std::int32_t redeliveryCounter = 0;
    // Blob messages (29) only: where the body is kept, as received, so that a blob sent on
    // is whole.
    std::optional<std::string> remoteBlobUrl;
    std::optional<std::string> mimeType;
    bool deletedByBroker = false;
    // Set on receipt when the body or the properties cannot be read, or would cost more than
    // the limits above allow (kMaxDecodedValues, inflateAllowance); the message is then
    // acknowledged but never handed to the application.
    std::optional<std::string> undecodable;
};

// What the client announces in its WireFormatInfo.
struct WireFormatOptions
{
    std::int64_t maxInactivityDurationMs = 30000;
    std::int64_t maxInactivityInitialDelayMs = 10000;
};

// Commands the client sends. encode* append one size-prefixed frame; false means a text field
// could not be encoded (not UTF-8 or too long) and the buffer must be discarded.
Bytes encodeWireFormatInfo(const WireFormatOptions& options);

struct ConnectionInfo
{
    std::string connectionId;
    std::string clientId;
    std::optional<std::string> userName;
    std::optional<std::string> password;
};
[[nodiscard]] bool encodeConnectionInfo(Bytes& out, std::int32_t commandId, bool rr,
                                        const ConnectionInfo& info);
[[nodiscard]] bool encodeSessionInfo(Bytes& out, std::int32_t commandId, bool rr,
                                     const SessionId& id);

struct ConsumerInfo
{
    ConsumerId consumerId;
    DestinationRef destination;
    std::int32_t prefetchSize = 1000;
    bool dispatchAsync = true;
};
[[nodiscard]] bool encodeConsumerInfo(Bytes& out, std::int32_t commandId, bool rr,
                                      const ConsumerInfo& info);
[[nodiscard]] bool encodeProducerInfo(Bytes& out, std::int32_t commandId, bool rr,
                                      const ProducerId& id, const DestinationRef& destination);

enum class DestinationOperation : std::int8_t
{
    Add = 0,
    Remove = 1
};
[[nodiscard]] bool encodeDestinationInfo(Bytes& out, std::int32_t commandId, bool rr,
                                         const std::string& connectionId,
                                         const DestinationRef& destination,
                                         DestinationOperation operation);

// The object a RemoveInfo removes.
using RemoveTarget = std::variant<std::string /*connection*/, SessionId, ConsumerId, ProducerId>;
[[nodiscard]] bool encodeRemoveInfo(Bytes& out, std::int32_t commandId, bool rr,
                                    const RemoveTarget& target,
                                    std::int64_t lastDeliveredSequenceId);

// Acknowledges count messages delivered to the consumer, from first to last.
[[nodiscard]] bool encodeMessageAck(Bytes& out, std::int32_t commandId, bool rr,
                                    const DestinationRef& destination, const ConsumerId& consumer,
                                    std::uint8_t ackType, const MessageId& first,
                                    const MessageId& last, std::int32_t count);
void encodeKeepAlive(Bytes& out, std::int32_t commandId, bool rr);
void encodeShutdownInfo(Bytes& out, std::int32_t commandId);
// Bytes (24), map (25) and plain (23) messages; the body is taken from content, mapBody or
// mapBodyAppended, written straight into the frame.
// Messages of the other kinds go out as they were received (content as it came, the blob
// fields of a blob).
[[nodiscard]] bool encodeMessage(Bytes& out, std::int32_t commandId, bool rr,
                                 const WireMessage& message);

// Commands the client receives.
struct BrokerWireFormat
{
    std::int32_t version = 0;
    PrimitiveMap properties;
};

struct Response
{
    std::int32_t correlationId = 0;
    bool isException = false;
    std::string exceptionClass;
    std::string exceptionMessage;
};

struct ConnectionError
{
    std::string exceptionClass;
    std::string exceptionMessage;
};

struct ConsumerControl
{
    ConsumerId consumerId;
    bool close = false;
    std::int32_t prefetch = 0;
};

struct ConnectionControl
{
    bool close = false;
    bool exit = false;
};

struct Dispatch
{
    ConsumerId consumerId;
    DestinationRef destination;
    std::optional<WireMessage> message;
    std::int32_t redeliveryCounter = 0;
};

struct Inbound
{
    std::uint8_t type = 0;
    std::int32_t commandId = 0;
    bool responseRequired = false;
    // monostate for commands without content the client needs (KeepAliveInfo, ShutdownInfo,
    // BrokerInfo, ProducerAck and the rest).
    std::variant<std::monostate, BrokerWireFormat, Response, ConnectionError, ConsumerControl,
                 ConnectionControl, Dispatch>
        body;
};

enum class DecodeStatus
{
    Ok,
    Unknown,    // a type code this client does not know; skip the frame
    Malformed,  // the frame does not hold what its type says
};

// Decodes one frame's content: the type byte and the fields after the 4-byte size prefix.
// Never reads outside [data, data + size).
DecodeStatus decodeCommand(const unsigned char* data, std::size_t size, Inbound& out);

// Text form of a destination ("queue://name", "topic://name", ...).
std::string destinationText(const DestinationRef& destination);

}  // namespace cms::openwire
