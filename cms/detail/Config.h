// Connection settings: the parsed broker address with its options, plus the factory's
// settings. Plain value; any thread.
#pragma once

#include <cstdint>
#include <string>

namespace cms::detail {

struct ConnectionConfig
{
    bool tls = false;
    std::string host;
    std::string port = "61616";
    std::string address;  // "tcp://host:port", for messages
    std::string userName;
    std::string password;
    std::string caFile;
    bool useAsyncSend = false;
    bool alwaysSessionAsync = true;
    bool dispatchAsync = true;
    int requestTimeoutMs = 10000;
    int connectTimeoutMs = 10000;
    std::int64_t maxInactivityDurationMs = 30000;
    std::int64_t maxInactivityInitialDelayMs = 10000;
    // Redeliveries after which a message is given up (poison ack); negative: never.
    int maximumRedeliveries = -1;
};

// Parses "tcp://host[:port][?options]" or "ssl://..." into the config; throws CMSException
// naming what is wrong.
void parseBrokerUri(const std::string& uri, ConnectionConfig& config);

}  // namespace cms::detail
