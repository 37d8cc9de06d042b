// OpenWire primitives in loose encoding: a growing big-endian Writer, a bounds-checked Reader,
// and the conversion between UTF-8 and the wire's modified UTF-8. No state; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cms::openwire {

using Bytes = std::vector<unsigned char>;

// Converts UTF-8 text to modified UTF-8 (NUL as C0 80, supplementary characters as two
// 3-byte surrogates). Returns nullopt when the text is not well-formed UTF-8.
std::optional<std::string> toModifiedUtf8(std::string_view utf8);

// Converts modified UTF-8 (also plain UTF-8) to UTF-8. Malformed sequences and unpaired
// surrogates become U+FFFD, so peer text never fails a frame.
std::string fromModifiedUtf8(std::string_view wire);

// Appends big-endian values to a byte buffer. Never fails; the caller checks string limits
// (putString returns false for text that cannot go on the wire).
class Writer
{
  public:
    explicit Writer(Bytes& out) : m_out(out) {}

    // Makes room for at least extra more bytes (a hint; writing more is fine).
    void reserve(std::size_t extra);

    void u8(std::uint8_t v) { m_out.push_back(v); }
    void boolean(bool v) { u8(v ? 1 : 0); }
    void i16(std::int16_t v);
    void i32(std::int32_t v);
    void i64(std::int64_t v);
    void raw(const void* data, std::size_t size);
    // Presence byte, then uint16 length and modified UTF-8. False (and nothing usable
    // written) when the text is not UTF-8 or longer than 65535 bytes on the wire.
    [[nodiscard]] bool string(const std::optional<std::string>& utf8);
    // uint16 length and modified UTF-8 without presence byte (map keys, map values).
    [[nodiscard]] bool shortString(std::string_view utf8);
    // Presence byte, then int32 length and the bytes.
    void bytes(const Bytes* data);
    void nullObject() { u8(0); }

    std::size_t size() const { return m_out.size(); }
    // Overwrites 4 bytes at the offset with a big-endian value (frame size fix-up).
    void patchI32(std::size_t offset, std::int32_t v);

  private:
    Bytes& m_out;
};

// Reads big-endian values from a bounded buffer. The first read past the end (or a call to
// fail()) makes the reader failed; every later read returns zero values and nothing is
// read outside [data, data + size).
class Reader
{
  public:
    Reader(const unsigned char* data, std::size_t size) : m_data(data), m_size(size) {}

    bool ok() const { return !m_failed; }
    void fail() { m_failed = true; }
    std::size_t remaining() const { return m_failed ? 0 : m_size - m_pos; }
    std::size_t position() const { return m_pos; }

    std::uint8_t u8();
    bool boolean() { return u8() != 0; }
    std::int8_t i8() { return static_cast<std::int8_t>(u8()); }
    std::int16_t i16();
    std::uint16_t u16() { return static_cast<std::uint16_t>(i16()); }
    std::int32_t i32();
    std::int64_t i64();
    // Copies n bytes; fails when fewer remain.
    bool raw(void* out, std::size_t n);
    void skip(std::size_t n);
    // Presence byte and string; nullopt for null (or failure).
    std::optional<std::string> string();
    // uint16 length and modified UTF-8, no presence byte.
    std::string shortString();
    // int32 length and modified UTF-8 (big string form).
    std::string longString();
    // Presence byte, int32 length, bytes; nullopt for null. A negative length fails.
    std::optional<Bytes> bytes();

    // Nesting guard for recursive structures: enter() fails the reader when too deep.
    // Every enter() is paired with a leave(), whatever it returned (see NestGuard).
    bool enter();
    void leave() { --m_depth; }

  private:
    bool need(std::size_t n);

    const unsigned char* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
    bool m_failed = false;
    int m_depth = 0;
};

// Scoped enter()/leave() of a Reader; ok() is false when the nesting limit was hit.
class NestGuard
{
  public:
    explicit NestGuard(Reader& reader) : m_reader(reader), m_ok(reader.enter()) {}
    ~NestGuard() { m_reader.leave(); }
    NestGuard(const NestGuard&) = delete;
    NestGuard& operator=(const NestGuard&) = delete;
    bool ok() const { return m_ok; }

  private:
    Reader& m_reader;
    bool m_ok;
};

// Depth of nested objects, maps and lists accepted from the peer.
constexpr int kMaxNesting = 32;

}  // namespace cms::openwire
