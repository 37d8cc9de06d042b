// Typed key/value messages and their byte layout.
//
// A NetMsg is an ordered list of typed fields, each addressed by a name, a
// 16-bit tag, or both. It travels as the body of a broker bytes message in the
// layout written by NetMsg::writeMsg and read by NetMsg::readMsg.
//
// Thread rules: a message has no lock; one thread at a time builds, reads or
// writes it. Messages cross threads only as deep copies.
#pragma once

#include <cstdint>
#include <ctime>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// Field type codes, the same in memory and on the wire.
enum : uint8_t
{
    NETMSG_I8 = 0x10,
    NETMSG_U8 = 0x11,
    NETMSG_I16 = 0x20,
    NETMSG_U16 = 0x21,
    NETMSG_I32 = 0x30,
    NETMSG_U32 = 0x31,
    NETMSG_I64 = 0x40,
    NETMSG_U64 = 0x41,
    NETMSG_F32 = 0x50,  // kept in memory only; carries no value bytes on the wire
    NETMSG_F64 = 0x51,  // likewise
    NETMSG_DT = 0x60,
    NETMSG_STRING = 0x81,
    NETMSG_MSG = 0xA0,
    NETMSG_OPAQUE = 0xB0,
    NETMSG_END = 0xC4,  // the byte that ends every serialised message
    NETMSG_BOOL = 0xE0,
};

// Result of every message operation that can fail. A caller looks at it: a
// getter that did not return NETMSG_OK left its output as it was.
enum [[nodiscard]] NetMsgResult : int{
    NETMSG_OK = 0,
    NETMSG_NOT_FOUND = 100,         // no such field
    NETMSG_BUFFER_TOO_SMALL = 101,  // the output buffer cannot hold the message
    NETMSG_BAD_FORMAT = 102,        // the bytes are not a well composed message
    NETMSG_BAD_INDEX = 103,         // a field position out of range
    NETMSG_WRONG_TYPE = 104,        // the field has another type
    NETMSG_WRONG_SIGN = 105,  // an integer field of the other signedness at the getter's width
};

// The text of a result ("Badly composed message" for NETMSG_BAD_FORMAT); the
// one place that names them, for logs, replies and test output.
const char* NetMsgResultText(NetMsgResult result);
std::ostream& operator<<(std::ostream& out, NetMsgResult result);

// Nested messages deeper than this are rejected by the reader as badly
// composed, so hostile input cannot exhaust the stack.
constexpr int NETMSG_MAX_DEPTH = 64;

// The most memory (in bytes, estimated) that the fields of one message read
// by NetMsg::readMsg may take, nested messages included. A field costs far
// more in memory than its few bytes on the wire, so without a bound a message
// of many small fields would take some thirty times its size; a blob as large
// as the broker's largest frame (64 MiB) still fits.
constexpr uint64_t NETMSG_MAX_DECODED_COST = 96u << 20;

// A date-time: seconds since 1970-01-01 00:00 UTC and microseconds.
struct NetMsgDt
{
    int64_t seconds = 0;
    int32_t micros = 0;

    // The current time.
    NetMsgDt();
    // micros of -1 stands for the microseconds of the current time.
    NetMsgDt(int64_t secs, int32_t usecs);
    // A broken-down calendar time taken as local time, with the microseconds
    // of the current time.
    explicit NetMsgDt(const struct tm& local);

    bool operator==(const NetMsgDt& o) const { return seconds == o.seconds && micros == o.micros; }
    bool operator!=(const NetMsgDt& o) const { return !(*this == o); }

    // UTC as "2024-03-05 14:07:09.000123z".
    std::string ToText() const;
    // The seconds as UTC through strftime conversions (C locale names).
    std::string Format(const char* format) const;
    // Reads the ToText form (and offsets "+hh:mm" / "-hh:mm" in place of "z");
    // missing fields count as 0.
    static NetMsgDt FromText(const char* text);
};

class NetMsg;

// One field of a message. A field made by its constructors, or copied, owns
// its name and its text, bytes or nested message; copies are deep. The fields
// of a message read by NetMsg::readMsg point into the message's own copy of
// the bytes it read instead, and live as long as the message does.
class NetMsgField
{
  public:
    NetMsgField();
    // The general constructor: copies 1, 2, 4 or 8 bytes from value by the
    // type's width for the integer, bool and float types, and the NUL-ended
    // text for NETMSG_STRING. A null name gives a field without a name.
    NetMsgField(const char* name, uint16_t tag, uint8_t type, const void* value);
    NetMsgField(const char* name, uint16_t tag, const NetMsg& nested);
    NetMsgField(const char* name, uint16_t tag, NetMsg&& nested);
    NetMsgField(const char* name, uint16_t tag, const NetMsgDt& dt);
    NetMsgField(const char* name, uint16_t tag, const void* data, uint32_t length);

    // Only NetMsg makes the fields of a message it reads (the key to their
    // constructor is its own).
    class ReadKey
    {
        friend class NetMsg;
        explicit ReadKey() {}
    };
    // A field read from a message's bytes: name and value point into them.
    NetMsgField(ReadKey, const char* name, uint32_t nameLength, const uint8_t* value,
                uint32_t valueLength, uint64_t bits, int32_t micros, std::unique_ptr<NetMsg> nested,
                uint16_t tag, uint8_t type)
        : m_name(name),
          m_value(value),
          m_bits(bits),
          m_msg(std::move(nested)),
          m_nameLength(nameLength),
          m_valueLength(valueLength),
          m_micros(micros),
          m_tag(tag),
          m_type(type),
          m_read(true)
    {
    }

    NetMsgField(const NetMsgField& o);
    NetMsgField& operator=(const NetMsgField& o);
    // The moved-from field is left empty, as a default one.
    NetMsgField(NetMsgField&&) noexcept;
    NetMsgField& operator=(NetMsgField&&) noexcept;
    ~NetMsgField();

    // Null when the field has no name.
    const char* getName() const { return m_name; }
    bool hasName() const { return m_name != nullptr; }
    uint16_t getTag() const { return m_tag; }
    uint8_t getType() const { return m_type; }

    // Size of the value in bytes (see the type table); 0 for unknown codes.
    uint32_t getValueSize() const;
    // Upper bound of the field's serialised size.
    uint32_t getSize() const;

    bool differs(const NetMsgField& o) const;
    bool equals(const NetMsgField& o) const { return !differs(o); }

    // The width in bytes of an integer field's value, 0 for the other types.
    // The integer type codes are 0x10 (8 bits) to 0x40 (64 bits), one more
    // for the unsigned type of each width.
    uint32_t integerWidth() const
    {
        const uint32_t rank = m_type >> 4;
        return (m_type & 0x0E) == 0 && rank - 1 < 4 ? 1u << (rank - 1) : 0;
    }
    bool isSignedInteger() const { return integerWidth() != 0 && (m_type & 1) == 0; }

    // Raw value access for the owner message, the logger and text forms.
    // The signed integer types sign-extended by their own width, the others
    // as they are held:
    int64_t signedValue() const
    {
        const uint32_t shift = isSignedInteger() ? 64 - 8 * integerWidth() : 0;
        return static_cast<int64_t>(m_bits << shift) >> shift;
    }
    // Integer types, widened by their own signedness:
    uint64_t unsignedValue() const
    {
        return isSignedInteger() ? static_cast<uint64_t>(signedValue()) : m_bits;
    }
    bool boolValue() const { return m_bits != 0; }
    float floatValue() const;
    double doubleValue() const;
    NetMsgDt dtValue() const { return NetMsgDt(static_cast<int64_t>(m_bits), m_micros); }
    // The text of a NETMSG_STRING field; empty for the other types.
    const char* textValue() const
    {
        return m_type == NETMSG_STRING ? reinterpret_cast<const char*>(m_value) : "";
    }
    // The same with its length; empty for the other types.
    std::string_view textView() const
    {
        return m_type == NETMSG_STRING
                   ? std::string_view(reinterpret_cast<const char*>(m_value), m_valueLength)
                   : std::string_view();
    }
    // The bytes of a NETMSG_OPAQUE field; null when it has none, and for the
    // other types.
    const uint8_t* blobData() const { return m_type == NETMSG_OPAQUE ? m_value : nullptr; }
    uint32_t blobLength() const { return m_type == NETMSG_OPAQUE ? m_valueLength : 0; }
    const NetMsg* msgValue() const { return m_msg.get(); }

  private:
    friend class NetMsg;

    // Takes the name (null for none) and the value bytes (a text without its
    // NUL) as copies in one block the field owns.
    void own(const char* name, uint32_t nameLength, const uint8_t* value, uint32_t valueLength);
    void swap(NetMsgField& o) noexcept;
    std::string_view nameView() const { return {m_name, m_nameLength}; }

    const char* m_name = nullptr;      // NUL-ended; null when the field has no name
    const uint8_t* m_value = nullptr;  // NUL-ended text of a string, bytes of a blob, else null
    uint64_t m_bits = 0;               // integer, bool or float value; seconds of a date-time
    std::unique_ptr<uint8_t[]> m_own;  // the name and value bytes of a field that owns them
    std::unique_ptr<NetMsg> m_msg;     // NETMSG_MSG
    uint32_t m_nameLength = 0;
    uint32_t m_valueLength = 0;  // bytes of the text (without its NUL) or of the blob
    int32_t m_micros = 0;        // microseconds of a date-time
    uint16_t m_tag = 0;
    uint8_t m_type = 0;
    // The name and value point into the bytes of the message read (the
    // nearest enclosing one that holds a copy of them), not into m_own.
    bool m_read = false;
};

class NetMsg
{
  public:
    NetMsg();
    NetMsg(const NetMsg& o);
    NetMsg& operator=(const NetMsg& o);
    // The moved-from message is left empty.
    NetMsg(NetMsg&&) noexcept;
    NetMsg& operator=(NetMsg&&) noexcept;
    ~NetMsg();

    // Clears this message and adds copies of every field of the other in order.
    void assign(const NetMsg& o);

    // Adders; they cannot fail. The field is appended and indexed by name
    // and tag unless an earlier field holds them (first one wins).
    void addField(const NetMsgField& field);
    void addOpaque(const char* name, const void* data, uint32_t length, uint16_t tag = 0);
    void addMsg(const char* name, const NetMsg& msg, uint16_t tag = 0);
    void addString(const char* name, const char* value, uint16_t tag = 0);
    void addString(const char* name, const std::string& value, uint16_t tag = 0)
    {
        addString(name, value.c_str(), tag);
    }
    void addDt(const char* name, const NetMsgDt& value, uint16_t tag = 0);
    void addI8(const char* name, int8_t value, uint16_t tag = 0);
    void addU8(const char* name, uint8_t value, uint16_t tag = 0);
    void addI16(const char* name, int16_t value, uint16_t tag = 0);
    void addU16(const char* name, uint16_t value, uint16_t tag = 0);
    void addI32(const char* name, int32_t value, uint16_t tag = 0);
    void addU32(const char* name, uint32_t value, uint16_t tag = 0);
    void addI64(const char* name, int64_t value, uint16_t tag = 0);
    void addU64(const char* name, uint64_t value, uint16_t tag = 0);
    void addBool(const char* name, bool value, uint16_t tag = 0);

    // A non-zero tag looks the field up by tag and ignores the name; tag 0
    // looks it up by name. Null when there is no such field. The pointer
    // lives until the message changes. Fields are mostly read in the order
    // they came: the field after the last one found is tried first. Beyond
    // that, small messages are searched field by field, and in a large one
    // the first lookup that needs it builds an index.
    [[gnu::always_inline]] const NetMsgField* findField(const char* name, uint16_t tag = 0) const
    {
        if (tag == 0 && name) {
            if (const NetMsgField* f = nextByName(name))
                return f;
        }
        return findFieldSearched(name, tag);
    }
    NetMsgResult getField(const char* name, const NetMsgField*& out, uint16_t tag = 0) const;
    bool hasField(const char* name) const;
    // Deep copy of the field at a list position into out.
    NetMsgResult getFieldAt(NetMsgField& out, uint32_t index) const;
    uint32_t getFieldCount() const { return static_cast<uint32_t>(m_fields.size()); }
    // Direct read access to a field by position (no copy); index must be in range.
    const NetMsgField& fieldAt(uint32_t index) const { return m_fields[index]; }

    // Typed getters. They leave out untouched unless they return NETMSG_OK.
    // Pointers handed out point into the message and live as long as it does.
    // An integer getter takes the types narrower than its own, its own, and
    // when unsigned the signed type of its width; a narrower value is widened
    // by its own signedness.
    NetMsgResult getI8(const char* name, int8_t& out, uint16_t tag = 0) const
    {
        return readInteger(findField(name, tag), out);
    }
    NetMsgResult getU8(const char* name, uint8_t& out, uint16_t tag = 0) const
    {
        return readInteger(findField(name, tag), out);
    }
    NetMsgResult getI16(const char* name, int16_t& out, uint16_t tag = 0) const
    {
        return readInteger(findField(name, tag), out);
    }
    NetMsgResult getU16(const char* name, uint16_t& out, uint16_t tag = 0) const
    {
        return readInteger(findField(name, tag), out);
    }
    NetMsgResult getI32(const char* name, int32_t& out, uint16_t tag = 0) const
    {
        return readInteger(findField(name, tag), out);
    }
    NetMsgResult getU32(const char* name, uint32_t& out, uint16_t tag = 0) const
    {
        return readInteger(findField(name, tag), out);
    }
    NetMsgResult getI64(const char* name, int64_t& out, uint16_t tag = 0) const
    {
        return readInteger(findField(name, tag), out);
    }
    NetMsgResult getU64(const char* name, uint64_t& out, uint16_t tag = 0) const
    {
        return readInteger(findField(name, tag), out);
    }
    // The other getters take their own type only.
    NetMsgResult getBool(const char* name, bool& out, uint16_t tag = 0) const
    {
        return readOfType(findField(name, tag), NETMSG_BOOL,
                          [&out](const NetMsgField& f) { out = f.boolValue(); });
    }
    NetMsgResult getString(const char* name, const char*& out, uint16_t tag = 0) const
    {
        return readOfType(findField(name, tag), NETMSG_STRING,
                          [&out](const NetMsgField& f) { out = f.textValue(); });
    }
    // The text in place with its length (the NUL after it is not counted).
    NetMsgResult getString(const char* name, std::string_view& out, uint16_t tag = 0) const
    {
        return readOfType(findField(name, tag), NETMSG_STRING,
                          [&out](const NetMsgField& f) { out = f.textView(); });
    }
    NetMsgResult getMsg(const char* name, const NetMsg*& out, uint16_t tag = 0) const
    {
        return readOfType(findField(name, tag), NETMSG_MSG,
                          [&out](const NetMsgField& f) { out = f.msgValue(); });
    }
    NetMsgResult getOpaque(const char* name, const uint8_t*& data, uint32_t& length,
                           uint16_t tag = 0) const
    {
        return readOfType(findField(name, tag), NETMSG_OPAQUE, [&](const NetMsgField& f) {
            data = f.blobData();
            length = f.blobLength();
        });
    }
    NetMsgResult getDt(const char* name, NetMsgDt& out, uint16_t tag = 0) const
    {
        return readOfType(findField(name, tag), NETMSG_DT,
                          [&out](const NetMsgField& f) { out = f.dtValue(); });
    }

    // Upper bound of the serialised size.
    uint32_t length() const;
    // Writes into buffer[0..size); written (when given) gets the byte count
    // including the terminator.
    NetMsgResult writeMsg(uint8_t* buffer, uint32_t size, uint32_t* written = nullptr) const;
    // A buffer of the size bound (at least 4 bytes) holding the serialised
    // message; bytes after the terminator are zero.
    std::vector<uint8_t> newBuffer() const;
    // Parses one message from bytes[0..length) and appends its fields;
    // consumed (when given) gets the bytes used including the terminator.
    // Bytes that do not form a message give NETMSG_BAD_FORMAT and the report
    // "Badly composed message" (the toolkit's assertion handler); fields read
    // before a fault stay in the message, so a caller that got a failure
    // drops the message. Also refused as badly composed, before any field is
    // added: a field count that the bytes left cannot hold (every field takes
    // at least 4 bytes), and a message whose fields would take more than
    // NETMSG_MAX_DECODED_COST bytes of memory.
    NetMsgResult readMsg(const uint8_t* bytes, uint32_t length, uint32_t* consumed = nullptr);
    // Replaces the fields with those of one message read from bytes[0..length)
    // in place: names, texts and blobs point into bytes, which stay unchanged
    // while this message is read (a copy of it takes bytes of its own). The
    // fields' room is kept from one read to the next, so a message that reads
    // one row after another allocates nothing but for nested messages.
    // Results and reports as readMsg's; after a failure the message is
    // dropped or read again.
    NetMsgResult readView(const uint8_t* bytes, uint32_t length, uint32_t* consumed = nullptr);

    // The value of a field as text, or def when there is no such field.
    std::string getValueText(const char* name, const char* def, uint16_t tag = 0) const;
    // One line per field, indented by two blanks per level of depth.
    void dump(std::ostream& out, int depth = 0) const;
    // Same field count and every field found in o by its name and tag without
    // differing from it; order does not matter.
    bool equals(const NetMsg& o) const;

  private:
    struct Index;

    template <class T>
    static NetMsgResult readInteger(const NetMsgField* f, T& out)
    {
        if (!f)
            return NETMSG_NOT_FOUND;
        const uint32_t width = f->integerWidth();
        if (width == 0 || width > sizeof(T))
            return NETMSG_WRONG_TYPE;
        const bool isSigned = f->isSignedInteger();
        if (std::is_signed<T>::value && width == sizeof(T) && !isSigned)
            return NETMSG_WRONG_SIGN;
        out = isSigned ? static_cast<T>(f->signedValue()) : static_cast<T>(f->m_bits);
        return NETMSG_OK;
    }
    template <class Read>
    static NetMsgResult readOfType(const NetMsgField* f, uint8_t type, Read read)
    {
        if (!f)
            return NETMSG_NOT_FOUND;
        if (f->m_type != type)
            return NETMSG_WRONG_TYPE;
        read(*f);
        return NETMSG_OK;
    }

    void clear();
    void swap(NetMsg& o) noexcept;
    void appendField(NetMsgField&& field);
    // Reads one message from bytes into this one (its fields point into
    // bytes); a result of readFields.
    int readTop(const uint8_t* bytes, uint32_t length, uint32_t& used);
    // Reads one message's fields and appends them to out; with out null it
    // only checks the bytes. cost adds up the memory the fields take. The
    // fields appended point into bytes.
    static int readFields(NetMsg* out, const uint8_t* bytes, uint32_t length, uint32_t& consumed,
                          int depth, uint64_t& cost);
    NetMsgResult writeFields(uint8_t* buffer, uint32_t size, uint32_t& written) const;
    // Copies [begin, end), which the fields from position first on point
    // into, to m_bytes (none until then) and points the fields at the copy.
    void keepBytes(size_t first, const uint8_t* begin, const uint8_t* end);
    // Gives the read fields from position first on copies of their own
    // bytes (a nested message one block of its own).
    void ownReadFields(size_t first);
    // Widens [begin, end) to hold every byte that the fields from position
    // first on point into as read fields, nested messages' included.
    void readSpan(size_t first, const uint8_t*& begin, const uint8_t*& end) const;
    // Moves the read fields' pointers from position first on (nested
    // messages' included) from the bytes at from to the same place at to.
    void moveReadFields(size_t first, const uint8_t* from, const uint8_t* to);
    // Appends copies of o's fields; read fields point at the same place in
    // the bytes at to as they do in the bytes at from.
    void copyFields(const NetMsg& o, const uint8_t* from, const uint8_t* to);
    // The index, built at its first use.
    const Index& indexed() const;
    // Whether the field at position is the first of its name, as far as
    // known without building the index.
    bool firstOfName(uint32_t position) const;
    // The field after the last one found when it has the name and is the
    // first of it; null otherwise.
    [[gnu::always_inline]] const NetMsgField* nextByName(const char* name) const
    {
        const NetMsgField* f = m_fields.data() + m_cursor;
        if (!m_distinctNames || f >= m_fields.data() + m_fields.size() || !f->m_name)
            return nullptr;
        // The field's name holds no NUL: while the bytes match, name has not
        // ended.
        const uint32_t length = f->m_nameLength;
        for (uint32_t i = 0; i < length; ++i)
            if (name[i] != f->m_name[i])
                return nullptr;
        if (name[length] != 0)
            return nullptr;
        ++m_cursor;
        return f;
    }
    const NetMsgField* findFieldSearched(const char* name, uint16_t tag) const;
    const NetMsgField* findByName(const char* name) const;
    const NetMsgField* findByTag(uint16_t tag) const;

    std::vector<NetMsgField> m_fields;
    // The bytes that readMsg took fields from: their names and values, those
    // of the nested messages among them included, point in here.
    std::unique_ptr<uint8_t[]> m_bytes;
    // The field positions by name and tag, once a lookup needed them.
    mutable std::unique_ptr<Index> m_index;
    uint32_t m_byteCount = 0;  // of m_bytes
    // Where the next name lookup looks first: after the field the last found.
    mutable uint32_t m_cursor = 0;
    // No two named fields share a name: known of messages read, and of the
    // others once the index is built.
    mutable bool m_distinctNames = false;
};
