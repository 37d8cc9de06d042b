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

}  // namespace cms::openwire
