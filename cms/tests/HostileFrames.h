// Frames a hostile broker may send, built for the tests: compressed message bodies (the list
// bomb among them), messages carrying them and the dispatches that deliver them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cms/openwire/Commands.h"

namespace cms::test {

// The zlib stream (RFC 1950) of the bytes, at the best compression.
openwire::Bytes zlibCompress(const openwire::Bytes& plain);

// The primitive map {"k": a list of `nulls` nulls}, encoded (no compression).
openwire::Bytes listOfNullsBody(std::size_t nulls);

// The zlib stream of listOfNullsBody(nulls), made in pieces so that the inflated body is never
// held: some 61 KB for 60 million nulls.
openwire::Bytes compressedListBomb(std::size_t nulls);

// A message of the given type (type byte onwards, no size prefix) whose content field holds
// `content` as it is, with the compressed flag set as given. Topic "rogue", connection "ID:r".
openwire::Bytes messageWithContent(std::uint8_t type, const openwire::Bytes& content,
                                   bool compressed);

// A whole MessageDispatch frame (size prefix included) of the message to the consumer.
openwire::Bytes dispatchFrame(const openwire::ConsumerId& consumer,
                              const openwire::DestinationRef& destination,
                              const openwire::Bytes& message);

}  // namespace cms::test
