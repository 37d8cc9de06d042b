// Map bodies written as their entries are added.
#include "cms/openwire/AppendedMapEntries.h"

#include <algorithm>

namespace cms::openwire {

// Builds a map body directly in its wire form, and decodes it only when the entries move into a
// real map. An append runs begin, which writes the name, then the value, then end, which alone
// makes the entry count. The entry count sits in the first four bytes and is rewritten after each
// entry, so between appends a non-empty buffer is a complete body. An append that fails after
// begin cuts the buffer back to its earlier size, with the count and the last name still
// untouched.
bool AppendedMapEntries::begin(std::string_view name, std::size_t valueBytes)
{
    if (!takes(name)) {
        return false;
    }
    const std::size_t start = m_bytes.size();
    Writer w(m_bytes);
    if (m_count == 0) {
        m_bytes.clear();
        w.reserve(4 + 2 + name.size() + 1 + valueBytes);
        w.i32(0);
    }
    if (!w.shortString(name)) {
        m_bytes.resize(m_count == 0 ? 0 : start);
        return false;
    }
    return true;
}

void AppendedMapEntries::end(std::string_view name)
{
    ++m_count;
    Writer(m_bytes).patchI32(0, m_count);
    m_last.assign(name.data(), name.size());
}

bool AppendedMapEntries::appendBytes(std::string_view name, const unsigned char* data,
                                     std::size_t size)
{
    return appendBytes(name, size, [data](unsigned char* room, std::size_t most) {
        std::copy(data, data + most, room);
        return most;
    });
}

bool AppendedMapEntries::appendBytes(
    std::string_view name, std::size_t most,
    const std::function<std::size_t(unsigned char* room, std::size_t most)>& write)
{
    // Taken before begin writes: if a first entry fails, the four count bytes must go too, hence
    // 0.
    const std::size_t start = m_count == 0 ? 0 : m_bytes.size();
    // Five bytes precede the data: one for the type, four for the length.
    if (!begin(name, 5 + most)) {
        return false;
    }
    Writer w(m_bytes);
    w.u8(static_cast<std::uint8_t>(ValueType::ByteArray));
    const std::size_t length = m_bytes.size();
    w.i32(0);
    const std::size_t value = m_bytes.size();
    // Grown to the largest size, then cut to what was used: with most 100 and 30 written, 70 bytes
    // go and the length is patched to 30.
    m_bytes.resize(value + most);
    std::size_t written = 0;
    try {
        written = std::min(most, write(m_bytes.data() + value, most));
    } catch (...) {
        m_bytes.resize(start);
        throw;
    }
    m_bytes.resize(value + written);
    w.patchI32(length, static_cast<std::int32_t>(written));
    end(name);
    return true;
}

bool AppendedMapEntries::appendValue(std::string_view name, const PrimitiveValue& value)
{
    const std::size_t start = m_count == 0 ? 0 : m_bytes.size();
    if (!begin(name, 16)) {
        return false;
    }
    Writer w(m_bytes);
    if (!writePrimitiveValue(w, value)) {
        m_bytes.resize(start);
        return false;
    }
    end(name);
    return true;
}

bool AppendedMapEntries::appendInt(std::string_view name, std::int32_t value)
{
    return appendValue(name, PrimitiveValue(value));
}

bool AppendedMapEntries::appendString(std::string_view name, std::string_view value)
{
    return appendValue(name, PrimitiveValue(std::string(value)));
}

void AppendedMapEntries::reserve(std::size_t bytes)
{
    // An empty body still needs its four count bytes.
    m_bytes.reserve((m_count == 0 ? 4 : m_bytes.size()) + bytes);
}

void AppendedMapEntries::clear()
{
    m_bytes.clear();
    m_count = 0;
    m_last.clear();
}

void AppendedMapEntries::moveInto(PrimitiveMap& map, PrimitiveMapOrder& order)
{
    if (m_count == 0) {
        return;
    }
    // Written by this class, and holding fewer values than a decode allows: it decodes.
    if (map.empty()) {
        if (!decodePrimitiveMap(m_bytes.data(), m_bytes.size(), map, order)) {
            order.clear();
        }
    } else {
        order.clear();
        // Decoding needs a map of its own here, because map already holds entries.
        PrimitiveMap entries;
        if (decodePrimitiveMap(m_bytes.data(), m_bytes.size(), entries)) {
            map.merge(entries);
        }
    }
    clear();
}

}  // namespace cms::openwire
