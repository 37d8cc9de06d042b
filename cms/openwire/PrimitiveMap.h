// Typed values and maps of the OpenWire primitive-map encoding, used for WireFormatInfo
// properties, message properties and map-message bodies. Plain values; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "cms/openwire/Codec.h"

namespace cms::openwire {

struct PrimitiveValue;
using PrimitiveMap = std::map<std::string, PrimitiveValue>;  // keys in ascending byte order
using PrimitiveList = std::vector<PrimitiveValue>;

// Wire type codes of primitive values.
enum class ValueType : std::uint8_t
{
    Null = 0,
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Short = 4,
    Int = 5,
    Long = 6,
    Double = 7,
    Float = 8,
    String = 9,
    ByteArray = 10,
    Map = 11,
    List = 12,
    BigString = 13,
};

struct PrimitiveValue
{
    using Value = std::variant<std::monostate, bool, std::int8_t, char16_t, std::int16_t,
                               std::int32_t, std::int64_t, double, float, std::string, Bytes,
                               std::shared_ptr<PrimitiveMap>, std::shared_ptr<PrimitiveList>>;
    Value value;

    PrimitiveValue() = default;
    template <class T, class = std::enable_if_t<!std::is_same_v<std::decay_t<T>, PrimitiveValue> &&
                                                std::is_constructible_v<Value, T>>>
    PrimitiveValue(T v) : value(std::move(v))
    {
    }
    // Text must be passed as std::string; a pointer would silently become a boolean.
    PrimitiveValue(const char*) = delete;

    ValueType type() const;
    bool operator==(const PrimitiveValue& other) const;
};

// The entries of one decoded map in name order, with its bytes values counted, noted as the
// decode reads them when their names come in ascending order (as this client writes them),
// so that they are listed without a walk of the map. It points into the map it was made
// with: a copy holds none, a move keeps them (the map's entries move with the map), and a
// change of the map must clear it.
class PrimitiveMapOrder
{
  public:
    PrimitiveMapOrder() = default;
    PrimitiveMapOrder(const PrimitiveMapOrder&) {}
    PrimitiveMapOrder& operator=(const PrimitiveMapOrder&)
    {
        clear();
        return *this;
    }
    PrimitiveMapOrder(PrimitiveMapOrder&&) noexcept = default;
    PrimitiveMapOrder& operator=(PrimitiveMapOrder&&) noexcept = default;

    // Whether it lists every entry of map, in order.
    bool lists(const PrimitiveMap& map) const
    {
        return m_ordered && !m_entries.empty() && m_entries.size() == map.size() &&
               m_entries.front() == &*map.begin() && m_entries.back() == &*map.rbegin();
    }
    const std::vector<const PrimitiveMap::value_type*>& entries() const { return m_entries; }
    std::size_t bytesEntries() const { return m_bytesEntries; }
    std::size_t bytesHeld() const { return m_bytesHeld; }

    // Notes the entry the decode just stored; one whose name is not above the one before
    // it leaves the map unlisted.
    void add(const PrimitiveMap::value_type& entry);
    void clear();

  private:
    std::vector<const PrimitiveMap::value_type*> m_entries;
    std::size_t m_bytesEntries = 0;
    std::size_t m_bytesHeld = 0;
    bool m_ordered = true;
};

// Values (map and list entries, at every depth) that one decoded map may hold. A value costs
// tens of bytes decoded for as little as one byte on the wire; this bounds what a peer's map
// can cost (some 100 MiB) however it is sent.
constexpr std::size_t kMaxDecodedValues = std::size_t{1} << 20;

// Appends the map (int32 count, then key/type/value entries). False when a key or a string
// value cannot be encoded (not UTF-8, key over 65535 bytes); the output is then unusable.
[[nodiscard]] bool writePrimitiveMap(Writer& w, const PrimitiveMap& map);
// Appends one value (type code, then the value); false as writePrimitiveMap.
[[nodiscard]] bool writePrimitiveValue(Writer& w, const PrimitiveValue& value);
// Reads a map; on malformed input, or more than kMaxDecodedValues values, the reader fails and
// the result is not to be used. A count of -1 (null map) reads as empty. Duplicate keys keep
// the last value.
PrimitiveMap readPrimitiveMap(Reader& r);

// Encodes a whole map into bytes (for the marshalled-properties and map-body fields).
[[nodiscard]] bool encodePrimitiveMap(const PrimitiveMap& map, Bytes& out);
// Decodes bytes holding exactly one map; false on malformed input, trailing bytes or more than
// kMaxDecodedValues values.
[[nodiscard]] bool decodePrimitiveMap(const unsigned char* data, std::size_t size,
                                      PrimitiveMap& out);
// The same noting the entries' order in order (cleared first; left clear on failure).
[[nodiscard]] bool decodePrimitiveMap(const unsigned char* data, std::size_t size,
                                      PrimitiveMap& out, PrimitiveMapOrder& order);

}  // namespace cms::openwire
