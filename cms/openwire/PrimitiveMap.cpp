// Primitive-map encoding of OpenWire.
#include "cms/openwire/PrimitiveMap.h"

#include <cstring>

namespace cms::openwire {

namespace {

// Turns wire bits into a float or double of the same pattern. For a 4-byte F the low 32 bits are
// used; memcpy does this without breaking the aliasing rules, and NaN payloads and negative zero
// are not converted as numbers.
template <class F>
F bitCast(std::uint64_t bits)
{
    F f;
    if constexpr (sizeof(F) == 4) {
        auto b = static_cast<std::uint32_t>(bits);
        std::memcpy(&f, &b, 4);
    } else {
        std::memcpy(&f, &bits, 8);
    }
    return f;
}

bool writeValue(Writer& w, const PrimitiveValue& v);

// Stops at the first value that cannot be encoded. The count and the earlier values are already in
// the output by then, so a false result means the whole output must be dropped.
bool writeList(Writer& w, const PrimitiveList& list)
{
    w.i32(static_cast<std::int32_t>(list.size()));
    for (const PrimitiveValue& v : list) {
        if (!writeValue(w, v)) {
            return false;
        }
    }
    return true;
}

// Strings are handled ahead of the switch because their type code depends on the encoded length,
// while every other value writes its own code first. Maps and lists recurse through
// writePrimitiveMap and writeList.
bool writeValue(Writer& w, const PrimitiveValue& v)
{
    ValueType type = v.type();
    if (type == ValueType::String) {
        const std::string& s = std::get<std::string>(v.value);
        std::optional<std::string> wire = toModifiedUtf8(s);
        if (!wire) {
            return false;
        }
        // The length compared is that of the modified UTF-8 form, not of the stored text. 65535
        // bytes still go out as String with the length bits 0xFFFF; 65536 bytes need BigString and
        // its 4-byte length.
        if (wire->size() <= 0xFFFF) {
            w.u8(static_cast<std::uint8_t>(ValueType::String));
            w.i16(static_cast<std::int16_t>(static_cast<std::uint16_t>(wire->size())));
        } else {
            w.u8(static_cast<std::uint8_t>(ValueType::BigString));
            w.i32(static_cast<std::int32_t>(wire->size()));
        }
        w.raw(wire->data(), wire->size());
        return true;
    }
    w.u8(static_cast<std::uint8_t>(type));
    switch (type) {
        case ValueType::Null:
            return true;
        case ValueType::Boolean:
            w.boolean(std::get<bool>(v.value));
            return true;
        case ValueType::Byte:
            w.u8(static_cast<std::uint8_t>(std::get<std::int8_t>(v.value)));
            return true;
        case ValueType::Char:
            w.i16(static_cast<std::int16_t>(std::get<char16_t>(v.value)));
            return true;
        case ValueType::Short:
            w.i16(std::get<std::int16_t>(v.value));
            return true;
        case ValueType::Int:
            w.i32(std::get<std::int32_t>(v.value));
            return true;
        case ValueType::Long:
            w.i64(std::get<std::int64_t>(v.value));
            return true;
        case ValueType::Double: {
            double d = std::get<double>(v.value);
            std::uint64_t bits;
            std::memcpy(&bits, &d, 8);
            w.i64(static_cast<std::int64_t>(bits));
            return true;
        }
        case ValueType::Float: {
            float f = std::get<float>(v.value);
            std::uint32_t bits;
            std::memcpy(&bits, &f, 4);
            w.i32(static_cast<std::int32_t>(bits));
            return true;
        }
        case ValueType::ByteArray: {
            const Bytes& b = std::get<Bytes>(v.value);
            w.i32(static_cast<std::int32_t>(b.size()));
            w.raw(b.data(), b.size());
            return true;
        }
        case ValueType::Map: {
            const auto& m = std::get<std::shared_ptr<PrimitiveMap>>(v.value);
            // A null pointer is written as an empty map, count 0, which agrees with operator==
            // treating the two as equal. Lists below do the same.
            return writePrimitiveMap(w, m ? *m : PrimitiveMap{});
        }
        case ValueType::List: {
            const auto& l = std::get<std::shared_ptr<PrimitiveList>>(v.value);
            return writeList(w, l ? *l : PrimitiveList{});
        }
        case ValueType::String:
        case ValueType::BigString:
            break;
    }
    return false;
}

// The values a decode may still produce (map and list entries at every depth). Taking one
// past the limit fails the reader.
class ValueBudget
{
  public:
    // One budget is passed by reference through all nested reads, so depth does not renew it. A
    // container counts as a value as well as its entries: a map holding one list of three ints
    // takes 1 + 3 = 4.
    explicit ValueBudget(std::size_t limit) : m_left(limit) {}
    bool take(Reader& r)
    {
        if (m_left == 0) {
            r.fail();
            return false;
        }
        --m_left;
        return true;
    }

  private:
    std::size_t m_left;
};

PrimitiveMap readMap(Reader& r, ValueBudget& budget, PrimitiveMapOrder* order = nullptr);
PrimitiveValue readValue(Reader& r, ValueBudget& budget);

// The list grows as its entries are read, never from the count the peer claims.
PrimitiveList readList(Reader& r, ValueBudget& budget)
{
    PrimitiveList list;
    // The guard lives until this list is read, so it spans the recursive calls made for the
    // entries and limits how deep they go.
    NestGuard nest(r);
    if (!nest.ok()) {
        return list;
    }
    std::int32_t count = r.i32();
    // Every entry takes at least one byte, which bounds what a count may claim.
    if (count < 0 || static_cast<std::size_t>(count) > r.remaining()) {
        r.fail();
        return list;
    }
    // The conditions run in this order so that a value is charged to the budget only when one is
    // still due and the reader has not failed. On a failure the list may be partial, and callers
    // go by the reader's state.
    for (std::int32_t k = 0; k < count && r.ok() && budget.take(r); ++k) {
        list.push_back(readValue(r, budget));
    }
    return list;
}

PrimitiveValue readValue(Reader& r, ValueBudget& budget)
{
    // Any byte can be cast, since the enum has a fixed underlying type. A code without a case
    // drops out of the switch to the fail() at the end.
    auto type = static_cast<ValueType>(r.u8());
    switch (type) {
        case ValueType::Null:
            return PrimitiveValue();
        case ValueType::Boolean:
            return PrimitiveValue(r.boolean());
        case ValueType::Byte:
            return PrimitiveValue(r.i8());
        case ValueType::Char:
            return PrimitiveValue(static_cast<char16_t>(r.u16()));
        case ValueType::Short:
            return PrimitiveValue(r.i16());
        case ValueType::Int:
            return PrimitiveValue(r.i32());
        case ValueType::Long:
            return PrimitiveValue(r.i64());
        case ValueType::Double:
            return PrimitiveValue(bitCast<double>(static_cast<std::uint64_t>(r.i64())));
        case ValueType::Float:
            return PrimitiveValue(
                bitCast<float>(static_cast<std::uint32_t>(static_cast<std::uint32_t>(r.i32()))));
        case ValueType::String:
            return PrimitiveValue(r.shortString());
        case ValueType::BigString:
            return PrimitiveValue(r.longString());
        case ValueType::ByteArray: {
            std::int32_t len = r.i32();
            // The length is checked against what is left before the buffer is allocated, so a few
            // bytes on the wire cannot demand gigabytes. A length of zero gives an empty value.
            if (len < 0 || static_cast<std::size_t>(len) > r.remaining()) {
                r.fail();
                return PrimitiveValue();
            }
            Bytes b(static_cast<std::size_t>(len));
            r.raw(b.data(), b.size());
            return PrimitiveValue(std::move(b));
        }
        case ValueType::Map:
            // No order is passed down: only the outermost map has its entries listed, while the
            // budget is shared with it.
            return PrimitiveValue(std::make_shared<PrimitiveMap>(readMap(r, budget)));
        case ValueType::List:
            return PrimitiveValue(std::make_shared<PrimitiveList>(readList(r, budget)));
    }
    r.fail();
    return PrimitiveValue();
}

PrimitiveMap readMap(Reader& r, ValueBudget& budget, PrimitiveMapOrder* order)
{
    PrimitiveMap map;
    NestGuard nest(r);
    if (!nest.ok()) {
        return map;
    }
    std::int32_t count = r.i32();
    if (count == -1) {
        return map;
    }
    // An entry takes at least 3 bytes (key length and type).
    if (count < 0 || static_cast<std::size_t>(count) > r.remaining() / 3) {
        // With 10 bytes left a count of 3 passes and 4 fails here, before any entry is read.
        r.fail();
        return map;
    }
    for (std::int32_t k = 0; k < count && r.ok() && budget.take(r); ++k) {
        // Key and value are read in separate statements because both advance the reader, and the
        // evaluation order of function arguments is not fixed.
        std::string key = r.shortString();
        PrimitiveValue value = readValue(r, budget);
        // A half-read entry is not stored. A repeated key overwrites the earlier value and returns
        // that same entry, which the order then sees as not ascending and gives up listing.
        if (r.ok()) {
            // Names mostly come in ascending order: each is tried at the end
            // first, and only one out of order searches the map.
            auto& entry = *map.insert_or_assign(map.end(), std::move(key), std::move(value));
            if (order) {
                order->add(entry);
            }
        }
    }
    return map;
}

}  // namespace

ValueType PrimitiveValue::type() const
{
    // The cases follow the order of the alternatives in Value, so adding or moving one there means
    // changing this switch. BigString is not returned: it is a wire form of String chosen by
    // writeValue.
    switch (value.index()) {
        case 0:
            return ValueType::Null;
        case 1:
            return ValueType::Boolean;
        case 2:
            return ValueType::Byte;
        case 3:
            return ValueType::Char;
        case 4:
            return ValueType::Short;
        case 5:
            return ValueType::Int;
        case 6:
            return ValueType::Long;
        case 7:
            return ValueType::Double;
        case 8:
            return ValueType::Float;
        case 9:
            return ValueType::String;
        case 10:
            return ValueType::ByteArray;
        case 11:
            return ValueType::Map;
        default:
            return ValueType::List;
    }
}

// Maps and lists are compared by content, because comparing the variants directly would compare
// the shared pointers. The index check comes first: it makes the std::get calls valid, and it
// makes an Int 5 differ from a Long 5.
bool PrimitiveValue::operator==(const PrimitiveValue& other) const
{
    if (value.index() != other.value.index()) {
        return false;
    }
    if (auto m = std::get_if<std::shared_ptr<PrimitiveMap>>(&value)) {
        auto o = std::get<std::shared_ptr<PrimitiveMap>>(other.value);
        return (*m ? **m : PrimitiveMap{}) == (o ? *o : PrimitiveMap{});
    }
    if (auto l = std::get_if<std::shared_ptr<PrimitiveList>>(&value)) {
        auto o = std::get<std::shared_ptr<PrimitiveList>>(other.value);
        return (*l ? **l : PrimitiveList{}) == (o ? *o : PrimitiveList{});
    }
    return value == other.value;
}

bool writePrimitiveValue(Writer& w, const PrimitiveValue& value)
{
    return writeValue(w, value);
}

bool writePrimitiveMap(Writer& w, const PrimitiveMap& map)
{
    w.i32(static_cast<std::int32_t>(map.size()));
    for (const auto& [key, value] : map) {
        if (!w.shortString(key) || !writeValue(w, value)) {
            return false;
        }
    }
    return true;
}

PrimitiveMap readPrimitiveMap(Reader& r)
{
    ValueBudget budget(kMaxDecodedValues);
    return readMap(r, budget);
}

bool encodePrimitiveMap(const PrimitiveMap& map, Bytes& out)
{
    Writer w(out);
    return writePrimitiveMap(w, map);
}

namespace {

// The whole of data as one map into out (left as it was on failure), the
// entries' order noted in order when one is given.
bool decodeWhole(const unsigned char* data, std::size_t size, PrimitiveMap& out,
                 PrimitiveMapOrder* order)
{
    Reader r(data, size);
    ValueBudget budget(kMaxDecodedValues);
    PrimitiveMap map = readMap(r, budget, order);
    // Bytes left after the map are a failure too, since the field is meant to hold exactly one
    // map. Returning before the assignment is what keeps out unchanged.
    if (!r.ok() || r.remaining() != 0) {
        return false;
    }
    // The entries move with the map: the order still points at them.
    out = std::move(map);
    return true;
}

}  // namespace

bool decodePrimitiveMap(const unsigned char* data, std::size_t size, PrimitiveMap& out)
{
    return decodeWhole(data, size, out, nullptr);
}

bool decodePrimitiveMap(const unsigned char* data, std::size_t size, PrimitiveMap& out,
                        PrimitiveMapOrder& order)
{
    // Cleared before decoding because its pointers refer to the map it was filled from, often the
    // very one that out is about to lose.
    order.clear();
    if (!decodeWhole(data, size, out, &order)) {
        // The entries noted so far belong to a map that was destroyed when decodeWhole returned,
        // so their pointers must not survive.
        order.clear();
        return false;
    }
    return true;
}

// Keeps the list only while names strictly ascend. For a, c, b the third call drops all three, and
// later calls do nothing until clear(), so lists() then reports false and a caller has to walk the
// map.
void PrimitiveMapOrder::add(const PrimitiveMap::value_type& entry)
{
    if (!m_ordered) {
        return;
    }
    if (!m_entries.empty() && !(m_entries.back()->first < entry.first)) {
        // clear() sets m_ordered back to true, so the flag must be lowered after it, not before.
        clear();
        m_ordered = false;
        return;
    }
    m_entries.push_back(&entry);
    if (const auto* bytes = std::get_if<Bytes>(&entry.second.value)) {
        ++m_bytesEntries;
        m_bytesHeld += bytes->size();
    }
}

void PrimitiveMapOrder::clear()
{
    m_entries.clear();
    m_bytesEntries = 0;
    m_bytesHeld = 0;
    m_ordered = true;
}

}  // namespace cms::openwire
