// A map body written in its wire form as its entries are added, for bodies whose names come
// in ascending byte order (numbered entries): no entry object is made, and the buffer is
// kept when the body is cleared, so that the pieces of a large body reuse it. The bytes are
// those the primitive-map encoding gives the same entries. Plain value; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "cms/openwire/Codec.h"
#include "cms/openwire/PrimitiveMap.h"

namespace cms::openwire {

class AppendedMapEntries
{
  public:
    bool empty() const { return m_count == 0; }
    std::int32_t count() const { return m_count; }
    // Whether an entry of this name may be appended: it sorts above every one held, and
    // the entries stay fewer than one decode reads back.
    bool takes(std::string_view name) const
    {
        return m_count == 0 ||
               (name > m_last && static_cast<std::size_t>(m_count) + 1 < kMaxDecodedValues);
    }

    // Append an entry; each returns false, with nothing appended, when the name is not
    // taken or a text cannot go on the wire.
    [[nodiscard]] bool appendBytes(std::string_view name, const unsigned char* data,
                                   std::size_t size);
    // The same with the value written in place by write, handed room for at most `most`
    // bytes; it returns how many it wrote.
    [[nodiscard]] bool appendBytes(
        std::string_view name, std::size_t most,
        const std::function<std::size_t(unsigned char* room, std::size_t most)>& write);
    [[nodiscard]] bool appendInt(std::string_view name, std::int32_t value);
    [[nodiscard]] bool appendString(std::string_view name, std::string_view value);

    // Makes room for about this many more bytes of entries.
    void reserve(std::size_t bytes);
    // Drops the entries and keeps the buffer.
    void clear();

    // The whole map as encodePrimitiveMap writes it (count, then entries); valid while
    // nothing is appended or cleared. Only when not empty.
    const Bytes& encoded() const { return m_bytes; }
    // Moves the entries into map (which holds none of their names) and clears. Into an
    // empty map their order is noted in order, else order is cleared.
    void moveInto(PrimitiveMap& map, PrimitiveMapOrder& order);

  private:
    bool appendValue(std::string_view name, const PrimitiveValue& value);
    // Starts an entry: the count's room on the first one, the name. False (with nothing
    // written) when the name cannot be taken.
    bool begin(std::string_view name, std::size_t valueBytes);
    void end(std::string_view name);

    Bytes m_bytes;
    std::int32_t m_count = 0;
    std::string m_last;
};

}  // namespace cms::openwire
