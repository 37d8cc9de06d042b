#include "TtGameLib/NetMsg.h"

#include <chrono>
#include <cstring>

#include <wx/debug.h>

#include "TtGameLib/NetMsgTypes.h"

namespace {

bool isIntegerType(uint8_t type)
{
    return NetMsgScalar(type).integer;
}

bool isSignedType(uint8_t type)
{
    return NetMsgScalar(type).isSigned;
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

void putLE(uint8_t* p, uint64_t v, uint32_t width)
{
    for (uint32_t i = 0; i < width; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint64_t getLE(const uint8_t* p, uint32_t width)
{
    uint64_t v = 0;
    for (uint32_t i = 0; i < width; ++i)
        v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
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
    bool text(const char*& out, uint32_t& len)
    {
        const void* nul = std::memchr(p, 0, left);
        if (!nul)
            return false;
        out = reinterpret_cast<const char*>(p);
        len = static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - p);
        p += len + 1;
        left -= len + 1;
        return true;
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
    setName(name);
    if (type == NETMSG_STRING) {
        m_text = value ? static_cast<const char*>(value) : "";
        return;
    }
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
    : m_tag(tag), m_type(NETMSG_MSG), m_msg(std::make_unique<NetMsg>(nested))
{
    setName(name);
}

NetMsgField::NetMsgField(const char* name, uint16_t tag, NetMsg&& nested)
    : m_tag(tag), m_type(NETMSG_MSG), m_msg(std::make_unique<NetMsg>(std::move(nested)))
{
    setName(name);
}

NetMsgField::NetMsgField(const char* name, uint16_t tag, const NetMsgDt& dt)
    : m_tag(tag), m_type(NETMSG_DT), m_bits(static_cast<uint64_t>(dt.seconds)), m_micros(dt.micros)
{
    setName(name);
}

NetMsgField::NetMsgField(const char* name, uint16_t tag, const void* data, uint32_t length)
    : m_tag(tag), m_type(NETMSG_OPAQUE)
{
    setName(name);
    if (data && length) {
        const auto* b = static_cast<const uint8_t*>(data);
        m_blob.assign(b, b + length);
    }
}

NetMsgField::NetMsgField(const NetMsgField& o)
    : m_name(o.m_name),
      m_hasName(o.m_hasName),
      m_tag(o.m_tag),
      m_type(o.m_type),
      m_bits(o.m_bits),
      m_micros(o.m_micros),
      m_text(o.m_text),
      m_blob(o.m_blob),
      m_msg(o.m_msg ? std::make_unique<NetMsg>(*o.m_msg) : nullptr)
{
}

NetMsgField& NetMsgField::operator=(const NetMsgField& o)
{
    if (this != &o) {
        NetMsgField copy(o);
        *this = std::move(copy);
    }
    return *this;
}

NetMsgField::NetMsgField(NetMsgField&&) noexcept = default;
NetMsgField& NetMsgField::operator=(NetMsgField&&) noexcept = default;
NetMsgField::~NetMsgField() = default;

void NetMsgField::setName(const char* name)
{
    m_hasName = name != nullptr;
    m_name = name ? name : "";
}

uint32_t NetMsgField::getValueSize() const
{
    switch (m_type) {
        case NETMSG_DT:
            return 12;
        case NETMSG_STRING:
            return static_cast<uint32_t>(m_text.size()) + 1;
        case NETMSG_MSG:
            return m_msg ? m_msg->length() : 2;
        case NETMSG_OPAQUE:
            return blobLength();
        default:
            return scalarWidth(m_type);
    }
}

uint32_t NetMsgField::getSize() const
{
    uint32_t size = 8 + static_cast<uint32_t>(m_name.size());
    if (m_type == NETMSG_MSG)
        return size + getValueSize() + 2;
    size += getValueSize();
    if (m_type == NETMSG_OPAQUE)
        size += 4;
    return size;
}

int64_t NetMsgField::signedValue() const
{
    switch (m_type) {
        case NETMSG_I8:
            return static_cast<int8_t>(m_bits);
        case NETMSG_I16:
            return static_cast<int16_t>(m_bits);
        case NETMSG_I32:
            return static_cast<int32_t>(m_bits);
        default:
            return static_cast<int64_t>(m_bits);
    }
}

uint64_t NetMsgField::unsignedValue() const
{
    return isSignedType(m_type) ? static_cast<uint64_t>(signedValue()) : m_bits;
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
            return m_text != o.m_text;
        case NETMSG_OPAQUE:
            return m_blob != o.m_blob;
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

NetMsg::NetMsg() = default;

NetMsg::NetMsg(const NetMsg& o)
{
    for (const auto& f : o.m_fields)
        addField(*f);
}

NetMsg& NetMsg::operator=(const NetMsg& o)
{
    assign(o);
    return *this;
}

NetMsg::NetMsg(NetMsg&&) noexcept = default;
NetMsg& NetMsg::operator=(NetMsg&&) noexcept = default;
NetMsg::~NetMsg() = default;

int NetMsg::assign(const NetMsg& o)
{
    if (this == &o)
        return NETMSG_OK;
    clear();
    for (const auto& f : o.m_fields)
        addField(*f);
    return NETMSG_OK;
}

void NetMsg::clear()
{
    m_byName.clear();
    m_byTag.clear();
    m_fields.clear();
}

int NetMsg::addField(const NetMsgField& field)
{
    return appendField(NetMsgField(field));
}

int NetMsg::appendField(NetMsgField&& field)
{
    m_fields.push_back(std::make_unique<NetMsgField>(std::move(field)));
    const NetMsgField* f = m_fields.back().get();
    if (f->hasName())
        m_byName.emplace(f->getName(), f);
    if (f->getTag() != 0)
        m_byTag.emplace(f->getTag(), f);
    return NETMSG_OK;
}

int NetMsg::addOpaque(const char* name, const void* data, uint32_t length, uint16_t tag)
{
    return addField(NetMsgField(name, tag, data, length));
}

int NetMsg::addMsg(const char* name, const NetMsg& msg, uint16_t tag)
{
    return addField(NetMsgField(name, tag, msg));
}

int NetMsg::addString(const char* name, const char* value, uint16_t tag)
{
    return addField(NetMsgField(name, tag, NETMSG_STRING, value ? value : ""));
}

int NetMsg::addDt(const char* name, const NetMsgDt& value, uint16_t tag)
{
    return addField(NetMsgField(name, tag, value));
}

#define TT_NETMSG_ADDER(fn, ctype, code)                        \
    int NetMsg::fn(const char* name, ctype value, uint16_t tag) \
    {                                                           \
        return addField(NetMsgField(name, tag, code, &value));  \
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

int NetMsg::addBool(const char* name, bool value, uint16_t tag)
{
    const uint8_t b = value ? 1 : 0;
    return addField(NetMsgField(name, tag, NETMSG_BOOL, &b));
}

const NetMsgField* NetMsg::findField(const char* name, uint16_t tag) const
{
    if (tag == 0 && !m_byName.empty()) {
        if (!name)
            return nullptr;
        auto it = m_byName.find(name);
        return it == m_byName.end() ? nullptr : it->second;
    }
    if (!m_byTag.empty()) {
        auto it = m_byTag.find(tag);
        return it == m_byTag.end() ? nullptr : it->second;
    }
    return nullptr;
}

int NetMsg::getField(const char* name, const NetMsgField*& out, uint16_t tag) const
{
    const NetMsgField* f = findField(name, tag);
    if (!f)
        return NETMSG_NOT_FOUND;
    out = f;
    return NETMSG_OK;
}

bool NetMsg::hasField(const char* name) const
{
    return name && m_byName.count(name) != 0;
}

int NetMsg::getFieldAt(NetMsgField& out, uint32_t index) const
{
    if (index >= m_fields.size())
        return NETMSG_BAD_INDEX;
    out = *m_fields[index];
    return NETMSG_OK;
}

namespace {

// Integer getters: the field's own width and signedness decide the widening;
// accepted are the types narrower than the getter's width, the getter's own
// type, and for unsigned getters the signed type of the same width.
template <typename T>
int getInteger(const NetMsgField* f, T& out)
{
    if (!f)
        return NETMSG_NOT_FOUND;
    const uint8_t type = f->getType();
    if (!isIntegerType(type))
        return NETMSG_WRONG_TYPE;
    const uint32_t width = scalarWidth(type);
    if (width > sizeof(T))
        return NETMSG_WRONG_TYPE;
    if (std::is_signed<T>::value && width == sizeof(T) && !isSignedType(type))
        return NETMSG_WRONG_SIGN;
    out =
        isSignedType(type) ? static_cast<T>(f->signedValue()) : static_cast<T>(f->unsignedValue());
    return NETMSG_OK;
}

}  // namespace

#define TT_NETMSG_GETTER(fn, ctype)                                  \
    int NetMsg::fn(const char* name, ctype& out, uint16_t tag) const \
    {                                                                \
        return getInteger(findField(name, tag), out);                \
    }
TT_NETMSG_GETTER(getI8, int8_t)
TT_NETMSG_GETTER(getU8, uint8_t)
TT_NETMSG_GETTER(getI16, int16_t)
TT_NETMSG_GETTER(getU16, uint16_t)
TT_NETMSG_GETTER(getI32, int32_t)
TT_NETMSG_GETTER(getU32, uint32_t)
TT_NETMSG_GETTER(getI64, int64_t)
TT_NETMSG_GETTER(getU64, uint64_t)
#undef TT_NETMSG_GETTER

namespace {

// The other getters: the field must have the getter's own type; read then
// copies its value out.
template <class Read>
int getOfType(const NetMsgField* f, uint8_t type, Read read)
{
    if (!f)
        return NETMSG_NOT_FOUND;
    if (f->getType() != type)
        return NETMSG_WRONG_TYPE;
    read(*f);
    return NETMSG_OK;
}

}  // namespace

#define TT_NETMSG_TYPED_GETTER(fn, ctype, code, value)                       \
    int NetMsg::fn(const char* name, ctype& out, uint16_t tag) const         \
    {                                                                        \
        return getOfType(findField(name, tag), code,                         \
                         [&out](const NetMsgField& f) { out = f.value(); }); \
    }
TT_NETMSG_TYPED_GETTER(getBool, bool, NETMSG_BOOL, boolValue)
TT_NETMSG_TYPED_GETTER(getString, const char*, NETMSG_STRING, textValue)
TT_NETMSG_TYPED_GETTER(getMsg, const NetMsg*, NETMSG_MSG, msgValue)
TT_NETMSG_TYPED_GETTER(getDt, NetMsgDt, NETMSG_DT, dtValue)
#undef TT_NETMSG_TYPED_GETTER

int NetMsg::getOpaque(const char* name, const uint8_t*& data, uint32_t& length, uint16_t tag) const
{
    return getOfType(findField(name, tag), NETMSG_OPAQUE, [&](const NetMsgField& f) {
        data = f.blobData();
        length = f.blobLength();
    });
}

// ---------------------------------------------------------------- byte layout

uint32_t NetMsg::length() const
{
    uint32_t size = 2;
    for (const auto& f : m_fields)
        size += f->getSize();
    return size;
}

int NetMsg::getLength(uint32_t& out) const
{
    out = length();
    return NETMSG_OK;
}

int NetMsg::writeMsg(uint8_t* buffer, uint32_t size, uint32_t* written) const
{
    if (!buffer || size < 4)
        return NETMSG_BUFFER_TOO_SMALL;
    uint32_t n = 0;
    const int rc = writeFields(buffer, size, n);
    if (rc != NETMSG_OK)
        return rc;
    if (written)
        *written = n;
    return NETMSG_OK;
}

int NetMsg::writeFields(uint8_t* buffer, uint32_t size, uint32_t& written) const
{
    if (size < 2)
        return NETMSG_BUFFER_TOO_SMALL;
    putLE(buffer, m_fields.size(), 2);
    uint32_t pos = 2;
    for (const auto& fp : m_fields) {
        const NetMsgField& f = *fp;
        const uint32_t nameLen = static_cast<uint32_t>(f.hasName() ? std::strlen(f.getName()) : 0);
        const uint32_t head = 3 + nameLen + 1;
        if (size - pos < head)
            return NETMSG_BUFFER_TOO_SMALL;
        buffer[pos] = f.getType();
        putLE(buffer + pos + 1, f.getTag(), 2);
        if (nameLen)
            std::memcpy(buffer + pos + 3, f.getName(), nameLen);
        buffer[pos + 3 + nameLen] = 0;
        pos += head;
        const uint32_t room = size - pos;
        if (const uint32_t w = wireScalarWidth(f.getType())) {
            if (room < w)
                return NETMSG_BUFFER_TOO_SMALL;
            const uint64_t v =
                f.getType() == NETMSG_BOOL ? (f.boolValue() ? 1 : 0) : f.unsignedValue();
            putLE(buffer + pos, v, w);
            pos += w;
            continue;
        }
        switch (f.getType()) {
            case NETMSG_DT: {
                if (room < 12)
                    return NETMSG_BUFFER_TOO_SMALL;
                const NetMsgDt dt = f.dtValue();
                putLE(buffer + pos, static_cast<uint64_t>(dt.seconds), 8);
                putLE(buffer + pos + 8, static_cast<uint32_t>(dt.micros), 4);
                pos += 12;
                break;
            }
            case NETMSG_STRING: {
                const uint32_t len = f.getValueSize();
                if (room < len)
                    return NETMSG_BUFFER_TOO_SMALL;
                std::memcpy(buffer + pos, f.textValue(), len);
                pos += len;
                break;
            }
            case NETMSG_OPAQUE: {
                const uint32_t len = f.blobLength();
                if (room < 4 || room - 4 < len)
                    return NETMSG_BUFFER_TOO_SMALL;
                putLE(buffer + pos, len, 4);
                if (len)
                    std::memcpy(buffer + pos + 4, f.blobData(), len);
                pos += 4 + len;
                break;
            }
            case NETMSG_MSG: {
                uint32_t n = 0;
                const NetMsg empty;
                const NetMsg* nested = f.msgValue() ? f.msgValue() : &empty;
                const int rc = nested->writeFields(buffer + pos, room, n);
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
    writeMsg(buf.data(), static_cast<uint32_t>(buf.size()));
    return buf;
}

namespace {

// The estimated memory of decoded fields, beside their names' and values'
// own bytes: the field object with its slot in the field list and the
// allocator's overhead; the name index entry of a named field; the object of
// a nested message.
constexpr uint64_t kFieldCost = sizeof(NetMsgField) + 2 * sizeof(void*);
constexpr uint64_t kNameCost = 64;
constexpr uint64_t kNestedCost = sizeof(NetMsg) + 2 * sizeof(void*);

// Every field takes at least its type, tag and name terminator on the wire.
constexpr uint32_t kMinFieldBytes = 4;

// No field costs more than this per byte it takes on the wire (each takes at
// least 5 once it carries a value, and its name and value bytes cost one
// each), so a message of up to kDirectReadLength bytes can never pass the
// bound, and longer ones are checked before anything is decoded.
constexpr uint64_t kMaxCostPerByte = (kFieldCost + kNameCost + kNestedCost) / 5 + 1;
constexpr uint32_t kDirectReadLength =
    static_cast<uint32_t>(NETMSG_MAX_DECODED_COST / kMaxCostPerByte);

// readFields' answer when the fields would cost more than the bound.
constexpr int kOverCost = -1;

// Adds what a field costs to cost; false when the total passes the bound.
bool charge(uint64_t& cost, uint32_t nameLen, uint64_t valueBytes, bool nested)
{
    cost += kFieldCost + valueBytes;
    if (nameLen)
        cost += kNameCost + nameLen;
    if (nested)
        cost += kNestedCost;
    return cost <= NETMSG_MAX_DECODED_COST;
}

}  // namespace

int NetMsg::readMsg(const uint8_t* bytes, uint32_t length, uint32_t* consumed)
{
    uint32_t used = 0;
    int rc = NETMSG_BAD_FORMAT;
    if (bytes) {
        uint64_t cost = 0;
        // A long message is walked once without decoding, so that one that
        // would cost too much is refused before it takes any memory.
        if (length > kDirectReadLength)
            rc = readFields(nullptr, bytes, length, used, 0, cost);
        if (rc != kOverCost) {
            cost = 0;
            rc = readFields(this, bytes, length, used, 0, cost);
        }
    }
    if (rc != NETMSG_OK) {
        wxFAIL_MSG("Badly composed message");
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
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t type, tag;
        const char* name;
        uint32_t nameLen;
        if (!r.uint(1, type) || !r.uint(2, tag) || !r.text(name, nameLen))
            return NETMSG_BAD_FORMAT;
        const auto t = static_cast<uint8_t>(type);
        const auto tg = static_cast<uint16_t>(tag);
        if (const uint32_t w = wireScalarWidth(t)) {
            uint64_t v;
            if (!r.uint(w, v))
                return NETMSG_BAD_FORMAT;
            if (!charge(cost, nameLen, 0, false))
                return kOverCost;
            if (!out)
                continue;
            if (t == NETMSG_BOOL)
                v = v != 0;
            // The general constructor reads the value by its width from memory.
            uint8_t raw[8];
            NetMsgStoreNative(raw, v, w);
            out->appendField(NetMsgField(name, tg, t, raw));
            continue;
        }
        switch (t) {
            case NETMSG_DT: {
                uint64_t secs, usecs;
                if (!r.uint(8, secs) || !r.uint(4, usecs))
                    return NETMSG_BAD_FORMAT;
                if (!charge(cost, nameLen, 0, false))
                    return kOverCost;
                if (out)
                    out->appendField(
                        NetMsgField(name, tg,
                                    NetMsgDt(static_cast<int64_t>(secs),
                                             static_cast<int32_t>(static_cast<uint32_t>(usecs)))));
                break;
            }
            case NETMSG_STRING: {
                const char* text;
                uint32_t len;
                if (!r.text(text, len))
                    return NETMSG_BAD_FORMAT;
                if (!charge(cost, nameLen, len, false))
                    return kOverCost;
                if (out)
                    out->appendField(NetMsgField(name, tg, NETMSG_STRING, text));
                break;
            }
            case NETMSG_MSG: {
                // The nested message's own fields are charged as it is read.
                if (!charge(cost, nameLen, 0, true))
                    return kOverCost;
                NetMsg nested;
                uint32_t used = 0;
                const int rc =
                    readFields(out ? &nested : nullptr, r.p, r.left, used, depth + 1, cost);
                if (rc != NETMSG_OK)
                    return rc;
                const uint8_t* skip;
                r.take(used, skip);
                if (out)
                    out->appendField(NetMsgField(name, tg, std::move(nested)));
                break;
            }
            case NETMSG_OPAQUE: {
                uint64_t len;
                const uint8_t* data;
                if (!r.uint(4, len) || !r.take(static_cast<uint32_t>(len), data))
                    return NETMSG_BAD_FORMAT;
                if (!charge(cost, nameLen, len, false))
                    return kOverCost;
                if (out)
                    out->appendField(NetMsgField(name, tg, data, static_cast<uint32_t>(len)));
                break;
            }
            default:
                // Float types and unknown codes: no value bytes; the field is dropped.
                break;
        }
    }
    const uint8_t* end;
    if (!r.take(1, end) || *end != NETMSG_END)
        return NETMSG_BAD_FORMAT;
    consumed = length - r.left;
    return NETMSG_OK;
}
