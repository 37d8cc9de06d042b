// OpenWire loose-encoding primitives and modified UTF-8.
#include "cms/openwire/Codec.h"

#include <algorithm>
#include <cstring>

namespace cms::openwire {

namespace {

// Converts text between standard UTF-8 and the modified form used on the wire, and writes and
// reads big-endian integers, length-prefixed text and byte arrays. Writing is strict about text:
// what is not valid UTF-8 is refused. Reading is lenient about text, putting U+FFFD where a
// sequence cannot be decoded, but strict about bounds. The reads pass through need(), whose
// failure sticks, so a caller can read a run of fields and check ok() once afterwards.
void appendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Writes one UTF-16 unit as three bytes, surrogates included, which standard UTF-8 forbids: 0xD83D
// becomes ED A0 BD.
void appendUnit3(std::string& out, std::uint32_t unit)
{
    out.push_back(static_cast<char>(0xE0 | (unit >> 12)));
    out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
}

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

constexpr std::uint32_t kReplacement = 0xFFFD;

// True when every byte is in 1..0x7F: such text is the same in UTF-8 and modified UTF-8 (ids,
// destination names and property names nearly always are).
bool isPlainAscii(std::string_view text)
{
    for (char c : text) {
        // Plain char may be signed, so the byte is made unsigned before it is compared with 0x80.
        auto u = static_cast<unsigned char>(c);
        if (u == 0 || u >= 0x80) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Gives nullopt for malformed input. The result differs from the input in two cases only: a zero
// byte, and characters above U+FFFF.
std::optional<std::string> toModifiedUtf8(std::string_view in)
{
    if (isPlainAscii(in)) {
        return std::string(in);
    }
    std::string out;
    // A first guess, not a bound: a zero byte grows to two bytes and a four-byte character to six.
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        if (c >= 0x01 && c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        if (c == 0) {
            // Zero is written as the pair C0 80, so the output holds no zero byte.
            out.push_back(static_cast<char>(0xC0));
            out.push_back(static_cast<char>(0x80));
            ++i;
            continue;
        }
        std::uint32_t cp = 0;
        std::size_t len = 0;
        // The smallest code point that needs this length; a lower result means an overlong form.
        std::uint32_t min = 0;
        if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            len = 2;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            len = 3;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            len = 4;
            min = 0x10000;
        } else {
            return std::nullopt;
        }
        if (i + len > in.size()) {
            return std::nullopt;
        }
        for (std::size_t k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(in[i + k]);
            if (!isContinuation(cc)) {
                return std::nullopt;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Text already in modified form fails here too: C0 80 gives 0, below the minimum 0x80, and
        // an encoded surrogate falls in the excluded range.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return std::nullopt;
        }
        if (cp < 0x10000) {
            out.append(in.substr(i, len));
        } else {
            // Split into a surrogate pair of three bytes each. U+1F600 leaves v = 0xF600, so the
            // units are 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
            std::uint32_t v = cp - 0x10000;
            appendUnit3(out, 0xD800 + (v >> 10));
            appendUnit3(out, 0xDC00 + (v & 0x3FF));
        }
        i += len;
    }
    return out;
}

// Does not fail: bad sequences become U+FFFD. Standard four-byte sequences are accepted besides
// surrogate pairs, so ordinary UTF-8 from a peer reads correctly as well.
std::string fromModifiedUtf8(std::string_view in)
{
    if (isPlainAscii(in)) {
        return std::string(in);
    }
    std::string out;
    out.reserve(in.size());
    std::size_t i = 0;
    // Decodes one sequence at i into a UTF-16 unit or a code point; advances i.
    auto next = [&](std::uint32_t& cp) -> bool {
        unsigned char c = static_cast<unsigned char>(in[i]);
        if (c < 0x80) {
            cp = c;
            i += 1;
            return true;
        }
        std::size_t len = (c & 0xE0) == 0xC0   ? 2
                          : (c & 0xF0) == 0xE0 ? 3
                          : (c & 0xF8) == 0xF0 ? 4
                                               : 0;
        if (len == 0 || i + len > in.size()) {
            // Moving on by one byte even on failure keeps the outer loop from standing still.
            i += 1;
            return false;
        }
        std::uint32_t v = len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (std::size_t k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(in[i + k]);
            if (!isContinuation(cc)) {
                // Only the lead byte is given up, so the bytes behind it are looked at again: E2
                // 41 42 gives U+FFFD, then A and B.
                i += 1;
                return false;
            }
            v = (v << 6) | (cc & 0x3F);
        }
        // The v != 0 exception lets C0 80 through as zero. Other overlong forms are skipped whole,
        // so C1 81 (0x41) yields a single U+FFFD.
        bool overlong = (len == 2 && v < 0x80 && v != 0) || (len == 3 && v < 0x800) ||
                        (len == 4 && (v < 0x10000 || v > 0x10FFFF));
        i += len;
        if (overlong) {
            return false;
        }
        cp = v;
        return true;
    };
    while (i < in.size()) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        std::uint32_t cp = 0;
        if (!next(cp)) {
            appendUtf8(out, kReplacement);
            continue;
        }
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // The look ahead may consume a sequence that is no low surrogate; going back lets the
            // loop decode it by itself, so ED A0 BD 41 gives U+FFFD and then A.
            std::size_t save = i;
            std::uint32_t low = 0;
            if (i < in.size() && next(low) && low >= 0xDC00 && low <= 0xDFFF) {
                // Reverses the split in toModifiedUtf8: 0xD83D and 0xDE00 give 0x10000 + 0xF400 +
                // 0x200 = 0x1F600.
                appendUtf8(out, 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00));
            } else {
                i = save;
                appendUtf8(out, kReplacement);
            }
            continue;
        }
        if (cp >= 0xDC00 && cp <= 0xDFFF) {
            // A low surrogate with no high one before it has no UTF-8 form.
            appendUtf8(out, kReplacement);
            continue;
        }
        appendUtf8(out, cp);
    }
    return out;
}

void Writer::reserve(std::size_t extra)
{
    std::size_t wanted = m_out.size() + extra;
    if (wanted > m_out.capacity()) {
        // Never less than doubling, so that many small reservations still grow geometrically.
        m_out.reserve(std::max(wanted, 2 * m_out.capacity()));
    }
}

void Writer::i16(std::int16_t v)
{
    auto u = static_cast<std::uint16_t>(v);
    unsigned char b[2] = {static_cast<unsigned char>(u >> 8), static_cast<unsigned char>(u)};
    raw(b, sizeof b);
}

void Writer::i32(std::int32_t v)
{
    auto u = static_cast<std::uint32_t>(v);
    unsigned char b[4];
    for (int k = 0; k < 4; ++k) {
        // High byte first: k = 0 takes the top eight bits, k = 3 the lowest.
        b[k] = static_cast<unsigned char>(u >> (24 - 8 * k));
    }
    raw(b, sizeof b);
}

void Writer::i64(std::int64_t v)
{
    auto u = static_cast<std::uint64_t>(v);
    unsigned char b[8];
    for (int k = 0; k < 8; ++k) {
        b[k] = static_cast<unsigned char>(u >> (56 - 8 * k));
    }
    raw(b, sizeof b);
}

void Writer::raw(const void* data, std::size_t size)
{
    auto p = static_cast<const unsigned char*>(data);
    m_out.insert(m_out.end(), p, p + size);
}

// A leading byte tells an absent string (0) from an empty one (1, then length 0). When the text is
// refused, that byte has already been written.
bool Writer::string(const std::optional<std::string>& utf8)
{
    if (!utf8) {
        u8(0);
        return true;
    }
    u8(1);
    return shortString(*utf8);
}

// Both checks come before the first write, so false leaves the buffer as it was.
bool Writer::shortString(std::string_view utf8)
{
    if (utf8.size() <= 0xFFFF && isPlainAscii(utf8)) {
        i16(static_cast<std::int16_t>(static_cast<std::uint16_t>(utf8.size())));
        raw(utf8.data(), utf8.size());
        return true;
    }
    std::optional<std::string> wire = toModifiedUtf8(utf8);
    // The limit applies to the encoded size: 40000 zero bytes take 80000 on the wire and are
    // refused.
    if (!wire || wire->size() > 0xFFFF) {
        return false;
    }
    i16(static_cast<std::int16_t>(static_cast<std::uint16_t>(wire->size())));
    raw(wire->data(), wire->size());
    return true;
}

// A null pointer is written as absent, unlike an empty array, which gets a length of 0.
void Writer::bytes(const Bytes* data)
{
    if (!data) {
        u8(0);
        return;
    }
    u8(1);
    i32(static_cast<std::int32_t>(data->size()));
    raw(data->data(), data->size());
}

// Overwrites four bytes that must already be in the buffer; used for counts and lengths known only
// after what follows them is written.
void Writer::patchI32(std::size_t offset, std::int32_t v)
{
    auto u = static_cast<std::uint32_t>(v);
    m_out[offset] = static_cast<unsigned char>(u >> 24);
    m_out[offset + 1] = static_cast<unsigned char>(u >> 16);
    m_out[offset + 2] = static_cast<unsigned char>(u >> 8);
    m_out[offset + 3] = static_cast<unsigned char>(u);
}

bool Reader::need(std::size_t n)
{
    // Comparing with what is left, rather than adding n to m_pos, cannot overflow for a huge n.
    // Once failed, even a request for 0 bytes is refused.
    if (m_failed || m_size - m_pos < n) {
        m_failed = true;
        return false;
    }
    return true;
}

// Zero on failure looks like a real zero; ok() tells them apart. The wider integer reads behave
// the same.
std::uint8_t Reader::u8()
{
    if (!need(1)) {
        return 0;
    }
    return m_data[m_pos++];
}

std::int16_t Reader::i16()
{
    if (!need(2)) {
        return 0;
    }
    auto v = static_cast<std::uint16_t>((m_data[m_pos] << 8) | m_data[m_pos + 1]);
    m_pos += 2;
    return static_cast<std::int16_t>(v);
}

std::int32_t Reader::i32()
{
    if (!need(4)) {
        return 0;
    }
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
        v = (v << 8) | m_data[m_pos + k];
    }
    m_pos += 4;
    return static_cast<std::int32_t>(v);
}

std::int64_t Reader::i64()
{
    if (!need(8)) {
        return 0;
    }
    std::uint64_t v = 0;
    for (int k = 0; k < 8; ++k) {
        v = (v << 8) | m_data[m_pos + k];
    }
    m_pos += 8;
    return static_cast<std::int64_t>(v);
}

bool Reader::raw(void* out, std::size_t n)
{
    if (!need(n)) {
        return false;
    }
    // memcpy must not be given null pointers, even for zero bytes.
    if (n > 0) {
        std::memcpy(out, m_data + m_pos, n);
    }
    m_pos += n;
    return true;
}

void Reader::skip(std::size_t n)
{
    if (need(n)) {
        m_pos += n;
    }
}

// nullopt means either absent or failed, so a caller that cares must look at ok().
std::optional<std::string> Reader::string()
{
    if (!boolean()) {
        return std::nullopt;
    }
    std::string s = shortString();
    if (!ok()) {
        return std::nullopt;
    }
    return s;
}

std::string Reader::shortString()
{
    std::size_t len = u16();
    // The position moves past the whole text before decoding, so malformed characters do not
    // disturb the fields that follow.
    if (!need(len)) {
        return {};
    }
    std::string_view wire(reinterpret_cast<const char*>(m_data + m_pos), len);
    m_pos += len;
    return fromModifiedUtf8(wire);
}

std::string Reader::longString()
{
    std::int32_t len = i32();
    // The sign is tested before the cast, which would turn -1 into a huge size. need() does not
    // see a negative length, so the failure is set here.
    if (len < 0 || !need(static_cast<std::size_t>(len))) {
        m_failed = true;
        return {};
    }
    std::string_view wire(reinterpret_cast<const char*>(m_data + m_pos),
                          static_cast<std::size_t>(len));
    m_pos += static_cast<std::size_t>(len);
    return fromModifiedUtf8(wire);
}

std::optional<Bytes> Reader::bytes()
{
    if (!boolean()) {
        return std::nullopt;
    }
    std::int32_t len = i32();
    if (len < 0 || !need(static_cast<std::size_t>(len))) {
        m_failed = true;
        return std::nullopt;
    }
    // The length has been checked against the remaining input, so a false one cannot cause a large
    // allocation.
    Bytes out(m_data + m_pos, m_data + m_pos + len);
    m_pos += static_cast<std::size_t>(len);
    return out;
}

// Counts one more level of nesting. Going past kMaxNesting fails the reader as short input does,
// so later reads return zero or empty.
bool Reader::enter()
{
    if (++m_depth > kMaxNesting) {
        m_failed = true;
    }
    return !m_failed;
}

}  // namespace cms::openwire
