// Fuzzes the broker client's OpenWire frame reader: the input is a byte stream from the
// broker, fed in pieces whose sizes come from the input's first byte; each frame is decoded.
#include <cstddef>
#include <cstdint>

#include "cms/openwire/Commands.h"
#include "cms/openwire/FrameReader.h"
#include "cms/openwire/PrimitiveMap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    std::size_t chunk = 1 + data[0] % 64;
    ++data;
    --size;
    cms::openwire::FrameReader reader;
    for (std::size_t pos = 0; pos < size; pos += chunk) {
        std::size_t n = size - pos < chunk ? size - pos : chunk;
        reader.feed(data + pos, n);
        cms::openwire::Inbound frame;
        cms::openwire::FrameReader::Result r;
        while ((r = reader.next(frame)) != cms::openwire::FrameReader::Result::NeedMore &&
               r != cms::openwire::FrameReader::Result::Malformed) {
        }
        if (r == cms::openwire::FrameReader::Result::Malformed) {
            break;
        }
    }
    // The same bytes as one frame's content, and as a primitive map.
    cms::openwire::Inbound frame;
    cms::openwire::decodeCommand(data, size, frame);
    cms::openwire::PrimitiveMap map;
    (void)cms::openwire::decodePrimitiveMap(data, size, map);
    return 0;
}
