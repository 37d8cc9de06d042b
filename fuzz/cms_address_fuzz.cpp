// Fuzzes the broker address parser of the connection factory ("tcp://host:port?options",
// "ssl://..."): the input is the address. It either throws CMSException or yields a config
// whose host, port and options are usable, and whose canonical address parses back to the
// same endpoint.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cms/CMSException.h"
#include "cms/detail/Config.h"

namespace {

void check(bool holds)
{
    if (!holds) {
        std::abort();
    }
}

bool parses(const std::string& uri, cms::detail::ConnectionConfig& config)
{
    try {
        cms::detail::parseBrokerUri(uri, config);
        return true;
    } catch (const cms::CMSException& e) {
        check(e.getMessage().rfind("broker address \"", 0) == 0);
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string uri(reinterpret_cast<const char*>(data), size);
    cms::detail::ConnectionConfig config;
    if (!parses(uri, config)) {
        return 0;
    }
    check(!config.host.empty());
    unsigned long port = std::strtoul(config.port.c_str(), nullptr, 10);
    check(port >= 1 && port <= 65535 && config.port == std::to_string(port));
    check(config.requestTimeoutMs > 0 && config.connectTimeoutMs > 0);
    check(config.maxInactivityDurationMs >= 0 && config.maxInactivityInitialDelayMs >= 0);

    // The address the client names in its messages is an address for the same endpoint.
    cms::detail::ConnectionConfig again;
    check(parses(config.address, again));
    check(again.tls == config.tls && again.host == config.host && again.port == config.port);
    check(again.address == config.address);
    return 0;
}
