#include "TtGameLib/NetMsg.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>

#include <wx/debug.h>

#include "TtGameLib/NetMsgTypes.h"

namespace {

bool isIntegerType(uint8_t type)
{
    return NetMsgScalar(type).integer;
}

// Width in bytes of the fixed-size scalar types, 0 for the others.
uint32_t scalarWidth(uint8_t type)
{
    return NetMsgScalar(type).width;
}

// Bytes of the value on the wire of the integer types and bool, 0 for the
// others (the float types carry none; the rest have layouts of their own).
uint32_t wireScalarWidth(uint8_t type)
{
    const NetMsgScalarType& scalar = NetMsgScalar(type);
    return scalar.onWire ? scalar.width : 0;
}

int32_t currentMicros()
{
    using namespace std::chrono;
    const auto now = system_clock::now().time_since_epoch();
    return static_cast<int32_t>(duration_cast<microseconds>(now).count() % 1000000);
}

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool kLittleEndianHost = true;
#else
constexpr bool kLittleEndianHost = false;
#endif

// The unsigned integer word as little-endian bytes at p.
template <class Word>
void storeLE(uint8_t* p, Word word)
{
    if constexpr (kLittleEndianHost) {
        std::memcpy(p, &word, sizeof word);
        return;
    }
    for (size_t i = 0; i < sizeof word; ++i)
        p[i] = static_cast<uint8_t>(static_cast<uint64_t>(word) >> (8 * i));
}

// The little-endian unsigned integer of the width of word at p.
template <class Word>
uint64_t loadLE(const uint8_t* p, Word word)
{
    if constexpr (kLittleEndianHost) {
        std::memcpy(&word, p, sizeof word);
        return word;
    }
    uint64_t v = 0;
    for (size_t i = 0; i < sizeof word; ++i)
        v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}

void putLE(uint8_t* p, uint64_t v, uint32_t width)
{
    NetMsgByWidth(width, [p, v](auto word) { storeLE(p, static_cast<decltype(word)>(v)); });
}

uint64_t getLE(const uint8_t* p, uint32_t width)
{
    return NetMsgByWidth(width, [p](auto word) { return loadLE(p, word); });
}

// The text of empty names and texts that own no bytes.
const char kEmptyText[] = "";

// The bytes of a name or text before its NUL; 0 for none.
uint32_t textLength(const char* text)
{
    return text ? static_cast<uint32_t>(std::strlen(text)) : 0;
}

// The position of the lowest bit set in a word that is not 0.
uint32_t lowestBit(uint64_t word)
{
#if defined(__GNUC__) || defined(__clang__)
    return static_cast<uint32_t>(__builtin_ctzll(word));
#else
    uint32_t bit = 0;
    while ((word & 1) == 0) {
        word >>= 1;
        ++bit;
    }
    return bit;
#endif
}

// Bounded reader over the bytes given to readMsg; every read checks the room.
struct Reader
{
    const uint8_t* p;
    uint32_t left;

    bool take(uint32_t n, const uint8_t*& out)
    {
        if (n > left)
            return false;
        out = p;
        p += n;
        left -= n;
        return true;
    }
    bool uint(uint32_t width, uint64_t& v)
    {
        const uint8_t* b;
        if (!take(width, b))
            return false;
        v = getLE(b, width);
        return true;
    }
    // A NUL-ended text; out points at its first byte, len excludes the NUL.
    // head gets the text's first eight bytes, zero from its end on.
    bool text(const char*& out, uint32_t& len, uint64_t& head)
    {
        // Names and most texts are short: their first bytes are looked at
        // eight at a time, the rest of a long text by memchr.
        uint32_t n = 0;
        head = 0;
        for (;;) {
            if (n >= 32 || left - n < 8) {
                const void* nul = std::memchr(p + n, 0, left - n);
                if (!nul)
                    return false;
                n = static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - p);
                if (n < 8)
                    for (uint32_t i = 0; i < n; ++i)
                        head |= uint64_t{p[i]} << (8 * i);
                break;
            }
            const uint64_t word = loadLE(p + n, uint64_t{});
            // The high bit of each byte that is 0; a byte above a 0 may be
            // marked too, the lowest mark never errs.
            const uint64_t zeros = (word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull;
            if (n == 0)
                head = word;
            if (zeros) {
                const uint32_t bit = lowestBit(zeros);
                if (n == 0)
                    head &= (uint64_t{1} << (bit - 7)) - 1;
                n += bit / 8;
                break;
            }
            n += 8;
        }
        out = reinterpret_cast<const char*>(p);
        len = n;
        p += len + 1;
        left -= len + 1;
        return true;
    }
    bool text(const char*& out, uint32_t& len)
    {
        uint64_t head;
        return text(out, len, head);
    }
};

}  // namespace

// ---------------------------------------------------------------- NetMsgDt

NetMsgDt::NetMsgDt()
{
    using namespace std::chrono;
    const auto now = system_clock::now().time_since_epoch();
    const int64_t us = duration_cast<microseconds>(now).count();
    seconds = us / 1000000;
    micros = static_cast<int32_t>(us % 1000000);
}

NetMsgDt::NetMsgDt(int64_t secs, int32_t usecs)
    : seconds(secs), micros(usecs == -1 ? currentMicros() : usecs)
{
}

NetMsgDt::NetMsgDt(const struct tm& local)
{
    struct tm copy = local;
    seconds = static_cast<int64_t>(std::mktime(&copy));
    micros = currentMicros();
}

// ---------------------------------------------------------------- NetMsgField

NetMsgField::NetMsgField() = default;

NetMsgField::NetMsgField(const char* name, uint16_t tag, uint8_t type, const void* value)
    : m_tag(tag), m_type(type)
{
    if (type == NETMSG_STRING) {
        const char* text = static_cast<const char*>(value);
        own(name, textLength(name), reinterpret_cast<const uint8_t*>(text), textLength(text));
        return;
    }
    own(name, textLength(name), nullptr, 0);
    const uint32_t width = scalarWidth(type);
    if (width && value) {
        // Keep the value in the slot as the integer of its width (little-endian
        // independent: the bytes are read as a native integer of that width).
        m_bits = NetMsgLoadNative(value, width);
        if (type == NETMSG_BOOL)
            m_bits = m_bits != 0;
    }
}

NetMsgField::NetMsgField(const char* name, uint16_t tag, const NetMsg& nested)
    : m_msg(std::make_unique<NetMsg>(nested)), m_tag(tag), m_type(NETMSG_MSG)
{
    own(name, textLength(name), nullptr, 0);
}

NetMsgField::NetMsgField(const char* name, uint16_t tag, NetMsg&& nested)
    : m_msg(std::make_unique<NetMsg>(std::move(nested))), m_tag(tag), m_type(NETMSG_MSG)
{
    own(name, textLength(name), nullptr, 0);
}

NetMsgField::NetMsgField(const char* name, uint16_t tag, const NetMsgDt& dt)
    : m_bits(static_cast<uint64_t>(dt.seconds)), m_micros(dt.micros), m_tag(tag), m_type(NETMSG_DT)
{
    own(name, textLength(name), nullptr, 0);
}

NetMsgField::NetMsgField(const char* name, uint16_t tag, const void* data, uint32_t length)
    : m_tag(tag), m_type(NETMSG_OPAQUE)
{
    own(name, textLength(name), static_cast<const uint8_t*>(data), data ? length : 0);
}

NetMsgField::NetMsgField(const NetMsgField& o)
    : m_bits(o.m_bits),
      m_msg(o.m_msg ? std::make_unique<NetMsg>(*o.m_msg) : nullptr),
      m_micros(o.m_micros),
      m_tag(o.m_tag),
      m_type(o.m_type)
{
    own(o.m_name, o.m_nameLength, o.m_value, o.m_valueLength);
}

NetMsgField& NetMsgField::operator=(const NetMsgField& o)
{
    if (this != &o) {
        NetMsgField copy(o);
        swap(copy);
    }
    return *this;
}

NetMsgField::NetMsgField(NetMsgField&& o) noexcept
{
    swap(o);
}

NetMsgField& NetMsgField::operator=(NetMsgField&& o) noexcept
{
    NetMsgField taken(std::move(o));
    swap(taken);
    return *this;
}

NetMsgField::~NetMsgField() = default;

void NetMsgField::swap(NetMsgField& o) noexcept
{
    std::swap(m_name, o.m_name);
    std::swap(m_value, o.m_value);
    std::swap(m_bits, o.m_bits);
    std::swap(m_own, o.m_own);
    std::swap(m_msg, o.m_msg);
    std::swap(m_nameLength, o.m_nameLength);
    std::swap(m_valueLength, o.m_valueLength);
    std::swap(m_micros, o.m_micros);
    std::swap(m_tag, o.m_tag);
    std::swap(m_type, o.m_type);
    std::swap(m_read, o.m_read);
}

void NetMsgField::own(const char* name, uint32_t nameLength, const uint8_t* value,
                      uint32_t valueLength)
{
    // A text keeps its NUL; empty names and texts need no bytes.
    const bool text = m_type == NETMSG_STRING;
    const size_t nameBytes = nameLength ? size_t{nameLength} + 1 : 0;
    const size_t valueBytes = valueLength ? size_t{valueLength} + (text ? 1 : 0) : 0;
    std::unique_ptr<uint8_t[]> block;
    if (nameBytes + valueBytes)
        block.reset(new uint8_t[nameBytes + valueBytes]);
    uint8_t* const p = block.get();
    const char* ownName = name ? kEmptyText : nullptr;
    if (nameBytes) {
        std::memcpy(p, name, nameLength);
        p[nameLength] = 0;
        ownName = reinterpret_cast<const char*>(p);
    }
    const uint8_t* ownValue = text ? reinterpret_cast<const uint8_t*>(kEmptyText) : nullptr;
    if (valueBytes) {
        std::memcpy(p + nameBytes, value, valueLength);
        if (text)
            p[nameBytes + valueLength] = 0;
        ownValue = p + nameBytes;
    }
    m_own = std::move(block);
    m_name = ownName;
    m_nameLength = nameLength;
    m_value = ownValue;
    m_valueLength = valueLength;
    m_read = false;
}

uint32_t NetMsgField::getValueSize() const
{
    switch (m_type) {
        case NETMSG_DT:
            return 12;
        case NETMSG_STRING:
            return m_valueLength + 1;
        case NETMSG_MSG:
            return m_msg ? m_msg->length() : 2;
        case NETMSG_OPAQUE:
            return m_valueLength;
        default:
            return scalarWidth(m_type);
    }
}

uint32_t NetMsgField::getSize() const
{
    uint32_t size = 8 + m_nameLength;
    if (m_type == NETMSG_MSG)
        return size + getValueSize() + 2;
    size += getValueSize();
    if (m_type == NETMSG_OPAQUE)
        size += 4;
    return size;
}

float NetMsgField::floatValue() const
{
    float f;
    const uint32_t v = static_cast<uint32_t>(m_bits);
    std::memcpy(&f, &v, 4);
    return f;
}

double NetMsgField::doubleValue() const
{
    double d;
    std::memcpy(&d, &m_bits, 8);
    return d;
}

bool NetMsgField::differs(const NetMsgField& o) const
{
    if (m_type != o.m_type)
        return true;
    if (getValueSize() != o.getValueSize())
        return true;
    switch (m_type) {
        case NETMSG_F32:
            return !(floatValue() == o.floatValue());
        case NETMSG_F64:
            return !(doubleValue() == o.doubleValue());
        case NETMSG_DT:
            return m_bits != o.m_bits || m_micros != o.m_micros;
        case NETMSG_STRING:
        case NETMSG_OPAQUE:
            // The sizes are equal; a text is compared without its NUL.
            return m_valueLength && std::memcmp(m_value, o.m_value, m_valueLength) != 0;
        case NETMSG_MSG:
            // Nested messages compare by identity.
            return m_msg.get() != o.m_msg.get();
        case NETMSG_BOOL:
            return (m_bits != 0) != (o.m_bits != 0);
        default:
            if (isIntegerType(m_type))
                return m_bits != o.m_bits;
            return false;
    }
}

// ---------------------------------------------------------------- NetMsg

// The field positions of a message of many fields in lookup order: those of
// the named fields by name, those of the tagged fields by tag, equals in list
// order so that the first of them is found.
namespace {

// FNV-1a of a name.
uint32_t NameHash(std::string_view name)
{
    uint32_t h = 2166136261u;
    for (const char c : name)
        h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h;
}

// Messages of up to this many fields are searched field by field; in a
// larger one the first lookup builds the index.
constexpr size_t kUnindexedFields = 8;

}  // namespace

// The first field of every name in an open-addressed table (a power of two
// slots, at most half of them used, each a position plus one or 0 when
// free), and the tagged fields' positions sorted by tag (first one first
// among equals).
struct NetMsg::Index
{
    std::vector<uint32_t> nameSlots;
    uint32_t names = 0;
    std::vector<uint32_t> byTag;
    // The positions of the named fields that an earlier field shares its
    // name with, ascending (mostly none).
    std::vector<uint32_t> shadowed;

    bool IsShadowed(uint32_t position) const
    {
        return !shadowed.empty() && std::binary_search(shadowed.begin(), shadowed.end(), position);
    }

    // The place of the slot that holds name, or of the free one where it
    // would go.
    size_t SlotOf(const std::vector<NetMsgField>& fields, std::string_view name) const
    {
        const size_t mask = nameSlots.size() - 1;
        for (size_t i = NameHash(name) & mask;; i = (i + 1) & mask) {
            const uint32_t slot = nameSlots[i];
            if (slot == 0 || fields[slot - 1].nameView() == name)
                return i;
        }
    }
    // Adds the field at position unless an earlier one has its name.
    void AddName(const std::vector<NetMsgField>& fields, uint32_t position)
    {
        if (2 * (names + 1) > nameSlots.size()) {
            std::vector<uint32_t> old(std::max<size_t>(16, 2 * nameSlots.size()), 0);
            old.swap(nameSlots);
            names = 0;
            for (const uint32_t slot : old)
                if (slot != 0)
                    AddName(fields, slot - 1);
        }
        uint32_t& slot = nameSlots[SlotOf(fields, fields[position].nameView())];
        if (slot == 0) {
            slot = position + 1;
            ++names;
        } else if (slot != position + 1 && (shadowed.empty() || shadowed.back() < position)) {
            shadowed.push_back(position);
        }
    }
};

namespace {

// p's place in the bytes at from, at to.
template <class T>
const T* shifted(const T* p, const uint8_t* from, const uint8_t* to)
{
    return reinterpret_cast<const T*>(to + (reinterpret_cast<const uint8_t*>(p) - from));
}

}  // namespace

NetMsg::NetMsg() = default;

NetMsg::NetMsg(const NetMsg& o)
{
    // A nested message read with the one around it points into that one's
    // bytes: the copy takes the part its fields point into.
    const uint8_t* begin = o.m_bytes.get();
    const uint8_t* end = begin + o.m_byteCount;
    if (!o.m_bytes) {
        begin = end = nullptr;
        o.readSpan(0, begin, end);
    }
    if (begin != end)
        keepBytes(0, begin, end);
    copyFields(o, begin, m_bytes.get());
    m_distinctNames = o.m_distinctNames;
}

NetMsg& NetMsg::operator=(const NetMsg& o)
{
    assign(o);
    return *this;
}

NetMsg::NetMsg(NetMsg&& o) noexcept
{
    swap(o);
}

NetMsg& NetMsg::operator=(NetMsg&& o) noexcept
{
    NetMsg taken(std::move(o));
    swap(taken);
    return *this;
}

NetMsg::~NetMsg() = default;

void NetMsg::swap(NetMsg& o) noexcept
{
    std::swap(m_fields, o.m_fields);
    std::swap(m_bytes, o.m_bytes);
    std::swap(m_index, o.m_index);
    std::swap(m_byteCount, o.m_byteCount);
    std::swap(m_cursor, o.m_cursor);
    std::swap(m_distinctNames, o.m_distinctNames);
}

void NetMsg::assign(const NetMsg& o)
{
    if (this != &o)
        *this = NetMsg(o);
}

void NetMsg::clear()
{
    m_index.reset();
    m_fields.clear();
    m_bytes.reset();
    m_byteCount = 0;
    m_cursor = 0;
    m_distinctNames = false;
}

void NetMsg::copyFields(const NetMsg& o, const uint8_t* from, const uint8_t* to)
{
    m_fields.reserve(m_fields.size() + o.m_fields.size());
    for (const NetMsgField& f : o.m_fields) {
        if (!f.m_read) {
            m_fields.push_back(f);
            continue;
        }
        NetMsgField& c = m_fields.emplace_back();
        c.m_name = shifted(f.m_name, from, to);
        c.m_value = f.m_value ? shifted(f.m_value, from, to) : nullptr;
        c.m_bits = f.m_bits;
        c.m_nameLength = f.m_nameLength;
        c.m_valueLength = f.m_valueLength;
        c.m_micros = f.m_micros;
        c.m_tag = f.m_tag;
        c.m_type = f.m_type;
        c.m_read = true;
        if (f.m_msg) {
            c.m_msg = std::make_unique<NetMsg>();
            c.m_msg->copyFields(*f.m_msg, from, to);
        }
    }
}

void NetMsg::readSpan(size_t first, const uint8_t*& begin, const uint8_t*& end) const
{
    const std::less<const uint8_t*> before;
    auto widen = [&](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        if (!begin || before(b, begin))
            begin = b;
        if (!end || before(end, b + n))
            end = b + n;
    };
    for (size_t i = first; i < m_fields.size(); ++i) {
        const NetMsgField& f = m_fields[i];
        if (!f.m_read)
            continue;
        widen(f.m_name, size_t{f.m_nameLength} + 1);
        if (f.m_value)
            widen(f.m_value, size_t{f.m_valueLength} + (f.m_type == NETMSG_STRING ? 1 : 0));
        if (f.m_msg)
            f.m_msg->readSpan(0, begin, end);
    }
}

void NetMsg::moveReadFields(size_t first, const uint8_t* from, const uint8_t* to)
{
    for (size_t i = first; i < m_fields.size(); ++i) {
        NetMsgField& f = m_fields[i];
        if (!f.m_read)
            continue;
        f.m_name = shifted(f.m_name, from, to);
        if (f.m_value)
            f.m_value = shifted(f.m_value, from, to);
        if (f.m_msg)
            f.m_msg->moveReadFields(0, from, to);
    }
}

void NetMsg::keepBytes(size_t first, const uint8_t* begin, const uint8_t* end)
{
    m_byteCount = static_cast<uint32_t>(end - begin);
    m_bytes.reset(new uint8_t[m_byteCount]);
    std::memcpy(m_bytes.get(), begin, m_byteCount);
    moveReadFields(first, begin, m_bytes.get());
}

void NetMsg::ownReadFields(size_t first)
{
    for (size_t i = first; i < m_fields.size(); ++i) {
        NetMsgField& f = m_fields[i];
        if (!f.m_read)
            continue;
        if (f.m_msg) {
            const uint8_t* begin = nullptr;
            const uint8_t* end = nullptr;
            f.m_msg->readSpan(0, begin, end);
            if (begin != end)
                f.m_msg->keepBytes(0, begin, end);
        }
        f.own(f.m_name, f.m_nameLength, f.m_value, f.m_valueLength);
    }
}

void NetMsg::addField(const NetMsgField& field)
{
    appendField(NetMsgField(field));
}

void NetMsg::appendField(NetMsgField&& field)
{
    const auto position = static_cast<uint32_t>(m_fields.size());
    m_fields.push_back(std::move(field));
    m_distinctNames = false;
    if (m_index) {
        // Among equals the new field comes last.
        const NetMsgField& f = m_fields.back();
        if (f.hasName())
            m_index->AddName(m_fields, position);
        m_distinctNames = m_index->shadowed.empty();
        if (f.m_tag != 0) {
            auto& byTag = m_index->byTag;
            byTag.insert(std::upper_bound(byTag.begin(), byTag.end(), f.m_tag,
                                          [this](uint16_t tag, uint32_t other) {
                                              return tag < m_fields[other].m_tag;
                                          }),
                         position);
        }
    }
}

void NetMsg::addOpaque(const char* name, const void* data, uint32_t length, uint16_t tag)
{
    appendField(NetMsgField(name, tag, data, length));
}

void NetMsg::addMsg(const char* name, const NetMsg& msg, uint16_t tag)
{
    appendField(NetMsgField(name, tag, msg));
}

void NetMsg::addString(const char* name, const char* value, uint16_t tag)
{
    appendField(NetMsgField(name, tag, NETMSG_STRING, value ? value : ""));
}

void NetMsg::addDt(const char* name, const NetMsgDt& value, uint16_t tag)
{
    appendField(NetMsgField(name, tag, value));
}

#define TT_NETMSG_ADDER(fn, ctype, code)                         \
    void NetMsg::fn(const char* name, ctype value, uint16_t tag) \
    {                                                            \
        appendField(NetMsgField(name, tag, code, &value));       \
    }
TT_NETMSG_ADDER(addI8, int8_t, NETMSG_I8)
TT_NETMSG_ADDER(addU8, uint8_t, NETMSG_U8)
TT_NETMSG_ADDER(addI16, int16_t, NETMSG_I16)
TT_NETMSG_ADDER(addU16, uint16_t, NETMSG_U16)
TT_NETMSG_ADDER(addI32, int32_t, NETMSG_I32)
TT_NETMSG_ADDER(addU32, uint32_t, NETMSG_U32)
TT_NETMSG_ADDER(addI64, int64_t, NETMSG_I64)
TT_NETMSG_ADDER(addU64, uint64_t, NETMSG_U64)
#undef TT_NETMSG_ADDER

void NetMsg::addBool(const char* name, bool value, uint16_t tag)
{
    const uint8_t b = value ? 1 : 0;
    appendField(NetMsgField(name, tag, NETMSG_BOOL, &b));
}

const NetMsg::Index& NetMsg::indexed() const
{
    if (!m_index) {
        auto index = std::make_unique<Index>();
        uint32_t named = 0;
        for (uint32_t i = 0; i < m_fields.size(); ++i) {
            named += m_fields[i].hasName();
            if (m_fields[i].m_tag != 0)
                index->byTag.push_back(i);
        }
        size_t slots = 16;
        while (slots < 2 * static_cast<size_t>(named))
            slots *= 2;
        index->nameSlots.assign(slots, 0);
        for (uint32_t i = 0; i < m_fields.size(); ++i)
            if (m_fields[i].hasName())
                index->AddName(m_fields, i);
        std::stable_sort(index->byTag.begin(), index->byTag.end(), [this](uint32_t a, uint32_t b) {
            return m_fields[a].m_tag < m_fields[b].m_tag;
        });
        m_distinctNames = index->shadowed.empty();
        m_index = std::move(index);
    }
    return *m_index;
}

namespace {

// Whether the NUL-ended texts a and b are the same.
bool SameText(const char* a, const char* b)
{
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

}  // namespace

bool NetMsg::firstOfName(uint32_t position) const
{
    return m_distinctNames || (m_index && !m_index->IsShadowed(position));
}

const NetMsgField* NetMsg::findByName(const char* name) const
{
    // Fields are mostly read in the order they came, now and then one twice:
    // the field after the last one found is tried first, then that one
    // again, unless an earlier field may have its name.
    const auto count = static_cast<uint32_t>(m_fields.size());
    const uint32_t next = m_cursor < count ? m_cursor : 0;
    for (const uint32_t guess : {next, m_cursor - 1}) {
        if (guess >= count)
            continue;
        const NetMsgField& f = m_fields[guess];
        if (f.hasName() && SameText(name, f.m_name) && firstOfName(guess)) {
            m_cursor = guess + 1;
            return &f;
        }
    }
    const std::string_view key(name);
    if (count <= kUnindexedFields) {
        for (uint32_t i = 0; i < count; ++i) {
            if (m_fields[i].hasName() && m_fields[i].nameView() == key) {
                m_cursor = i + 1;
                return &m_fields[i];
            }
        }
        return nullptr;
    }
    const Index& index = indexed();
    const uint32_t slot = index.nameSlots[index.SlotOf(m_fields, key)];
    if (!slot)
        return nullptr;
    m_cursor = slot;
    return &m_fields[slot - 1];
}

const NetMsgField* NetMsg::findByTag(uint16_t tag) const
{
    if (m_fields.size() <= kUnindexedFields) {
        for (const NetMsgField& f : m_fields)
            if (f.m_tag == tag)
                return &f;
        return nullptr;
    }
    const std::vector<uint32_t>& byTag = indexed().byTag;
    auto it = std::lower_bound(byTag.begin(), byTag.end(), tag, [this](uint32_t other, uint16_t t) {
        return m_fields[other].m_tag < t;
    });
    if (it == byTag.end() || m_fields[*it].m_tag != tag)
        return nullptr;
    return &m_fields[*it];
}

const NetMsgField* NetMsg::findFieldSearched(const char* name, uint16_t tag) const
{
    if (tag != 0)
        return findByTag(tag);
    return name ? findByName(name) : nullptr;
}

NetMsgResult NetMsg::getField(const char* name, const NetMsgField*& out, uint16_t tag) const
{
    const NetMsgField* f = findField(name, tag);
    if (!f)
        return NETMSG_NOT_FOUND;
    out = f;
    return NETMSG_OK;
}

bool NetMsg::hasField(const char* name) const
{
    return name && findByName(name) != nullptr;
}

NetMsgResult NetMsg::getFieldAt(NetMsgField& out, uint32_t index) const
{
    if (index >= m_fields.size())
        return NETMSG_BAD_INDEX;
    out = m_fields[index];
    return NETMSG_OK;
}

// ---------------------------------------------------------------- byte layout

uint32_t NetMsg::length() const
{
    uint32_t size = 2;
    for (const auto& f : m_fields)
        size += f.getSize();
    return size;
}

NetMsgResult NetMsg::writeMsg(uint8_t* buffer, uint32_t size, uint32_t* written) const
{
    if (!buffer || size < 4)
        return NETMSG_BUFFER_TOO_SMALL;
    uint32_t n = 0;
    const NetMsgResult rc = writeFields(buffer, size, n);
    if (rc != NETMSG_OK)
        return rc;
    if (written)
        *written = n;
    return NETMSG_OK;
}

NetMsgResult NetMsg::writeFields(uint8_t* buffer, uint32_t size, uint32_t& written) const
{
    if (size < 2)
        return NETMSG_BUFFER_TOO_SMALL;
    storeLE(buffer, static_cast<uint16_t>(m_fields.size()));
    uint32_t pos = 2;
    for (const NetMsgField& f : m_fields) {
        const uint32_t nameLength = f.m_nameLength;
        const uint32_t head = 3 + nameLength + 1;
        if (size - pos < head)
            return NETMSG_BUFFER_TOO_SMALL;
        buffer[pos] = f.m_type;
        storeLE(buffer + pos + 1, f.m_tag);
        if (nameLength)
            std::memcpy(buffer + pos + 3, f.m_name, nameLength);
        buffer[pos + 3 + nameLength] = 0;
        pos += head;
        const uint32_t room = size - pos;
        if (const uint32_t w = wireScalarWidth(f.m_type)) {
            if (room < w)
                return NETMSG_BUFFER_TOO_SMALL;
            // The value slot holds the integer of the type's width, a bool 0 or 1.
            putLE(buffer + pos, f.m_bits, w);
            pos += w;
            continue;
        }
        switch (f.m_type) {
            case NETMSG_DT: {
                if (room < 12)
                    return NETMSG_BUFFER_TOO_SMALL;
                const NetMsgDt dt = f.dtValue();
                storeLE(buffer + pos, static_cast<uint64_t>(dt.seconds));
                storeLE(buffer + pos + 8, static_cast<uint32_t>(dt.micros));
                pos += 12;
                break;
            }
            case NETMSG_STRING: {
                const uint32_t len = f.m_valueLength + 1;  // with the NUL
                if (room < len)
                    return NETMSG_BUFFER_TOO_SMALL;
                std::memcpy(buffer + pos, f.m_value, len);
                pos += len;
                break;
            }
            case NETMSG_OPAQUE: {
                const uint32_t len = f.m_valueLength;
                if (room < 4 || room - 4 < len)
                    return NETMSG_BUFFER_TOO_SMALL;
                storeLE(buffer + pos, len);
                if (len)
                    std::memcpy(buffer + pos + 4, f.m_value, len);
                pos += 4 + len;
                break;
            }
            case NETMSG_MSG: {
                uint32_t n = 0;
                const NetMsg empty;
                const NetMsg* nested = f.m_msg ? f.m_msg.get() : &empty;
                const NetMsgResult rc = nested->writeFields(buffer + pos, room, n);
                if (rc != NETMSG_OK)
                    return rc;
                pos += n;
                break;
            }
            default:
                // Float types and unknown codes carry no value bytes.
                break;
        }
    }
    if (pos >= size)
        return NETMSG_BUFFER_TOO_SMALL;
    buffer[pos++] = NETMSG_END;
    written = pos;
    return NETMSG_OK;
}

std::vector<uint8_t> NetMsg::newBuffer() const
{
    const uint32_t bound = length();
    std::vector<uint8_t> buf(bound < 4 ? 4 : bound, 0);
    (void)writeMsg(buf.data(), static_cast<uint32_t>(buf.size()));  // the bound always fits
    return buf;
}

namespace {

// The estimated memory of decoded fields beside the bytes they point into
// (the message keeps one copy of those, and their cost is that of the name
// and value bytes): a field's slot in the field list, taken for every field
// the count announces, and its slots in the index of a large message; the
// object of a nested message with the allocator's overhead.
constexpr uint64_t kFieldCost = sizeof(NetMsgField) + 2 * sizeof(uint32_t);
constexpr uint64_t kNestedCost = sizeof(NetMsg) + 2 * sizeof(void*);

// Every field takes at least its type, tag and name terminator on the wire.
constexpr uint32_t kMinFieldBytes = 4;

// No message that reads costs more than this per byte it takes on the wire:
// a field takes at least 4 bytes, a nested message 3 more, and name and value
// bytes cost one each. So a message of up to kDirectReadLength bytes can
// never pass the bound, and longer ones are checked before anything is
// decoded.
constexpr uint64_t kMaxCostPerByte = (kFieldCost + kNestedCost) / kMinFieldBytes + 1;
constexpr uint32_t kDirectReadLength =
    static_cast<uint32_t>(NETMSG_MAX_DECODED_COST / kMaxCostPerByte);

// readMsg copies the bytes given before it reads them when there are no more
// than these: most are one message's own, and a few more kept are cheaper
// than moving every field's pointers to a copy made after.
constexpr uint32_t kCopiedFirstLength = 4096;

// readFields' answer when the fields would cost more than the bound.
constexpr int kOverCost = -1;

// Messages read with up to this many fields are checked for names that two
// of them share, through a filter of 128 bits of the names' hashes.
constexpr uint64_t kCheckedNamesFields = 64;

// The filter bit of a name (0 to 127): its length, its first eight bytes (as
// Reader::text gives them) and its last byte mixed.
uint32_t NameFilterBit(const char* name, uint32_t length, uint64_t head)
{
    const uint64_t last = length ? reinterpret_cast<const uint8_t*>(name)[length - 1] : 0;
    const uint64_t key = head ^ (last << 40 | length);
    return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> 57);
}

// The names of the fields read so far, as far as readFields checks them for
// one that two share: a filter of 128 bits of the names' bits, and each
// field's bit, so that only a name of the same bit is compared.
class NameFilter
{
  public:
    // Whether a field before the one at position (all from begin) has the
    // name; the name joins the filter.
    bool taken(const NetMsgField* begin, uint32_t position, const char* name, uint32_t length,
               uint64_t head)
    {
        const auto bit = static_cast<uint8_t>(NameFilterBit(name, length, head));
        const uint64_t mask = uint64_t{1} << (bit & 63);
        uint64_t& word = m_words[bit >> 6];
        m_bits[position] = bit;
        if ((word & mask) == 0) {
            word |= mask;
            return false;
        }
        for (uint32_t i = 0; i < position; ++i) {
            const NetMsgField& f = begin[i];
            if (m_bits[i] == bit && f.hasName() && f.getName()[length] == 0 &&
                std::memcmp(f.getName(), name, length) == 0)
                return true;
        }
        return false;
    }

  private:
    uint64_t m_words[2] = {};
    uint8_t m_bits[kCheckedNamesFields];
};

// Adds bytes to cost; false when the total passes the bound.
bool charge(uint64_t& cost, uint64_t bytes)
{
    cost += bytes;
    return cost <= NETMSG_MAX_DECODED_COST;
}

}  // namespace

int NetMsg::readTop(const uint8_t* bytes, uint32_t length, uint32_t& used)
{
    if (!bytes)
        return NETMSG_BAD_FORMAT;
    uint64_t cost = 0;
    // A long message is walked once without decoding, so that one that
    // would cost too much is refused before it takes any memory.
    if (length > kDirectReadLength) {
        const int rc = readFields(nullptr, bytes, length, used, 0, cost);
        if (rc == kOverCost)
            return rc;
        cost = 0;
    }
    return readFields(this, bytes, length, used, 0, cost);
}

NetMsgResult NetMsg::readView(const uint8_t* bytes, uint32_t length, uint32_t* consumed)
{
    // The fields go, their room stays.
    clear();
    uint32_t used = 0;
    if (readTop(bytes, length, used) != NETMSG_OK) {
        wxFAIL_MSG(NetMsgResultText(NETMSG_BAD_FORMAT));
        return NETMSG_BAD_FORMAT;
    }
    if (consumed)
        *consumed = used;
    return NETMSG_OK;
}

NetMsgResult NetMsg::readMsg(const uint8_t* bytes, uint32_t length, uint32_t* consumed)
{
    uint32_t used = 0;
    const size_t first = m_fields.size();
    // A short message into an empty one: its bytes are copied first and read
    // in place, so no field needs moving after.
    const bool copiedFirst = first == 0 && !m_bytes && bytes && length <= kCopiedFirstLength;
    if (copiedFirst) {
        m_bytes.reset(new uint8_t[length]);
        std::memcpy(m_bytes.get(), bytes, length);
        m_byteCount = length;
    }
    const int rc = readTop(copiedFirst ? m_bytes.get() : bytes, length, used);
    if (copiedFirst) {
        m_index.reset();
        if (rc == NETMSG_OK) {
            m_byteCount = used;
        } else if (m_fields.empty()) {
            m_bytes.reset();
            m_byteCount = 0;
        }
    } else if (m_fields.size() != first) {
        // The new fields point into the caller's bytes. A message read into
        // before keeps its bytes where they are (pointers handed out stay
        // good), and the new fields take copies of their own.
        m_index.reset();
        if (m_bytes) {
            ownReadFields(first);
        } else if (rc == NETMSG_OK) {
            keepBytes(first, bytes, bytes + used);
        } else {
            const uint8_t* begin = nullptr;
            const uint8_t* end = nullptr;
            readSpan(first, begin, end);
            keepBytes(first, begin, end);
        }
    }
    if (rc != NETMSG_OK) {
        wxFAIL_MSG(NetMsgResultText(NETMSG_BAD_FORMAT));
        return NETMSG_BAD_FORMAT;
    }
    if (consumed)
        *consumed = used;
    return NETMSG_OK;
}

int NetMsg::readFields(NetMsg* out, const uint8_t* bytes, uint32_t length, uint32_t& consumed,
                       int depth, uint64_t& cost)
{
    if (depth > NETMSG_MAX_DEPTH)
        return NETMSG_BAD_FORMAT;
    Reader r{bytes, length};
    uint64_t count;
    if (!r.uint(2, count))
        return NETMSG_BAD_FORMAT;
    // The fields and the terminator must fit in the bytes left.
    if (count > (r.left == 0 ? 0 : (r.left - 1) / kMinFieldBytes))
        return NETMSG_BAD_FORMAT;
    if (!charge(cost, count * kFieldCost))
        return kOverCost;
    // Whether the names are known to differ: checked in a message read from
    // empty with not too many fields.
    bool distinct = false;
    NameFilter names;
    if (out) {
        distinct = out->m_fields.empty() && count <= kCheckedNamesFields;
        out->m_distinctNames = false;
        out->m_fields.reserve(out->m_fields.size() + count);
    }
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t type, tag;
        const char* name;
        uint32_t nameLength;
        uint64_t head;
        if (!r.uint(1, type) || !r.uint(2, tag) || !r.text(name, nameLength, head))
            return NETMSG_BAD_FORMAT;
        const auto t = static_cast<uint8_t>(type);
        uint64_t bits = 0;
        int32_t micros = 0;
        const uint8_t* value = nullptr;
        uint32_t valueLength = 0;
        std::unique_ptr<NetMsg> nested;
        if (const uint32_t w = wireScalarWidth(t)) {
            if (!r.uint(w, bits))
                return NETMSG_BAD_FORMAT;
            if (t == NETMSG_BOOL)
                bits = bits != 0;
        } else {
            switch (t) {
                case NETMSG_DT: {
                    uint64_t usecs;
                    if (!r.uint(8, bits) || !r.uint(4, usecs))
                        return NETMSG_BAD_FORMAT;
                    // Microseconds of all ones stand for those of the moment read.
                    micros = NetMsgDt(static_cast<int64_t>(bits),
                                      static_cast<int32_t>(static_cast<uint32_t>(usecs)))
                                 .micros;
                    break;
                }
                case NETMSG_STRING: {
                    const char* text;
                    if (!r.text(text, valueLength))
                        return NETMSG_BAD_FORMAT;
                    value = reinterpret_cast<const uint8_t*>(text);
                    break;
                }
                case NETMSG_MSG: {
                    // The nested message's own fields are charged as it is read.
                    if (!charge(cost, kNestedCost))
                        return kOverCost;
                    if (out)
                        nested = std::make_unique<NetMsg>();
                    uint32_t used = 0;
                    const int rc = readFields(nested.get(), r.p, r.left, used, depth + 1, cost);
                    if (rc != NETMSG_OK)
                        return rc;
                    const uint8_t* skip;
                    r.take(used, skip);
                    break;
                }
                case NETMSG_OPAQUE: {
                    uint64_t len;
                    if (!r.uint(4, len) || !r.take(static_cast<uint32_t>(len), value))
                        return NETMSG_BAD_FORMAT;
                    valueLength = static_cast<uint32_t>(len);
                    if (!valueLength)
                        value = nullptr;
                    break;
                }
                default:
                    // Float types and unknown codes: no value bytes; the field is dropped.
                    continue;
            }
        }
        if (!charge(cost, uint64_t{nameLength} + valueLength))
            return kOverCost;
        if (!out)
            continue;
        std::vector<NetMsgField>& fields = out->m_fields;
        if (distinct && names.taken(fields.data(), static_cast<uint32_t>(fields.size()), name,
                                    nameLength, head))
            distinct = false;
        fields.emplace_back(NetMsgField::ReadKey(), name, nameLength, value, valueLength, bits,
                            micros, std::move(nested), static_cast<uint16_t>(tag), t);
    }
    const uint8_t* end;
    if (!r.take(1, end) || *end != NETMSG_END)
        return NETMSG_BAD_FORMAT;
    if (out)
        out->m_distinctNames = distinct;
    consumed = length - r.left;
    return NETMSG_OK;
}
