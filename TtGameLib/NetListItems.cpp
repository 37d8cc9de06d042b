// NetListItems: the sorted entries and the chunks of keys and item bytes.
#include "TtGameLib/NetListItems.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

NetListItems::NetListItems() = default;

NetListItems::~NetListItems() = default;

std::string_view NetListItems::KeyAt(size_t index) const
{
    const Entry& e = m_entries[index];
    return {e.record, e.keyLength & ~kDead};
}

std::string_view NetListItems::BytesAt(size_t index) const
{
    const Entry& e = m_entries[index];
    return {e.record + (e.keyLength & ~kDead), e.byteLength};
}

bool NetListItems::IsDead(size_t index) const
{
    return (m_entries[index].keyLength & kDead) != 0;
}

const NetMsg& NetListItems::ValueAt(size_t index) const
{
    const Entry& e = m_entries[index];
    if (!e.message) {
        // The bytes were read whole when they were stored.
        const std::string_view bytes = BytesAt(index);
        e.message = std::make_unique<NetMsg>();
        (void)e.message->readMsg(reinterpret_cast<const uint8_t*>(bytes.data()),
                                 static_cast<uint32_t>(bytes.size()));
        ++m_viewCount;
    }
    return *e.message;
}

size_t NetListItems::LiveFrom(size_t index) const
{
    if (m_deadCount == 0)
        return index;
    while (index < m_entries.size() && IsDead(index))
        ++index;
    return index;
}

size_t NetListItems::LiveBefore(size_t index) const
{
    while (index > 0) {
        --index;
        if (!IsDead(index))
            return index;
    }
    return index;
}

size_t NetListItems::LowerIndex(std::string_view key) const
{
    const auto it = std::lower_bound(
        m_entries.begin(), m_entries.end(), key, [this](const Entry& e, std::string_view k) {
            return std::string_view(e.record, e.keyLength & ~kDead) < k;
        });
    return static_cast<size_t>(it - m_entries.begin());
}

size_t NetListItems::FindIndex(std::string_view key) const
{
    const size_t index = LowerIndex(key);
    if (index < m_entries.size() && !IsDead(index) && KeyAt(index) == key)
        return index;
    return m_entries.size();
}

NetListItems::const_iterator NetListItems::find(std::string_view key) const
{
    return {this, FindIndex(key)};
}

const NetMsg& NetListItems::at(std::string_view key) const
{
    const size_t index = FindIndex(key);
    if (index == m_entries.size())
        throw std::out_of_range("no item of that key");
    return ValueAt(index);
}

NetListItems::const_iterator NetListItems::lower_bound(std::string_view key) const
{
    return {this, LiveFrom(LowerIndex(key))};
}

NetListItems::const_iterator NetListItems::upper_bound(std::string_view key) const
{
    const auto it = std::upper_bound(
        m_entries.begin(), m_entries.end(), key, [this](std::string_view k, const Entry& e) {
            return k < std::string_view(e.record, e.keyLength & ~kDead);
        });
    return {this, LiveFrom(static_cast<size_t>(it - m_entries.begin()))};
}

std::pair<NetListItems::const_iterator, bool> NetListItems::emplace(std::string_view key,
                                                                    NetMsg item)
{
    const size_t index = LowerIndex(key);
    if (index < m_entries.size() && !IsDead(index) && KeyAt(index) == key)
        return {const_iterator(this, index), false};
    Insert(index, key, {}).message = std::make_unique<NetMsg>(std::move(item));
    return {const_iterator(this, index), true};
}

NetMsg& NetListItems::operator[](std::string_view key)
{
    // A key marked deleted is held no more: a new entry goes before it.
    const size_t index = LowerIndex(key);
    if (index < m_entries.size() && !IsDead(index) && KeyAt(index) == key) {
        Entry& e = m_entries[index];
        if (e.byteLength) {
            // From here on the message is the item; its bytes are no longer used.
            (void)ValueAt(index);
            --m_viewCount;
            m_garbage += e.byteLength;
            e.byteLength = 0;
        }
        return *e.message;
    }
    Entry& e = Insert(index, key, {});
    e.message = std::make_unique<NetMsg>();
    return *e.message;
}

void NetListItems::Forget(const Entry& e)
{
    m_garbage += EntryBytes(e);
    if (e.byteLength && e.message)
        --m_viewCount;
}

NetListItems::const_iterator NetListItems::erase(const_iterator it)
{
    const size_t index = it.m_index;
    Forget(m_entries[index]);
    if (IsDead(index))
        --m_deadCount;
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
    return {this, LiveFrom(index)};
}

size_t NetListItems::erase(std::string_view key)
{
    const size_t index = FindIndex(key);
    if (index == m_entries.size())
        return 0;
    erase(const_iterator(this, index));
    return 1;
}

void NetListItems::clear()
{
    // Everything goes at once: the entries, the chunks and the few messages.
    std::vector<Entry>().swap(m_entries);
    m_chunks.clear();
    m_free = nullptr;
    m_room = 0;
    m_used = 0;
    m_garbage = 0;
    m_deadCount = 0;
    m_viewCount = 0;
}

size_t NetListItems::EntryBytes(const Entry& e) const
{
    return (e.keyLength & ~kDead) + static_cast<size_t>(e.byteLength);
}

void NetListItems::Reserve(size_t items, size_t bytes)
{
    const size_t entries = m_entries.size() + items;
    if (entries > m_entries.capacity())
        m_entries.reserve(std::max(entries, m_entries.capacity() + m_entries.capacity() / 4));
    // A chunk that holds them all, when the last one does not.
    if (bytes > m_room && bytes > (m_used - m_garbage) / 4)
        NewChunk(bytes);
}

void NetListItems::NewChunk(size_t bytes)
{
    // Left uninitialised: every byte is written before it is read.
    m_chunks.emplace_back(new char[bytes]);
    m_free = m_chunks.back().get();
    m_room = bytes;
}

void NetListItems::Compact(size_t need)
{
    // Every record moves to one new chunk, with room for need and a quarter
    // more; the old chunks go at once.
    const size_t live = m_used - m_garbage;
    std::vector<std::unique_ptr<char[]>> old;
    old.swap(m_chunks);
    NewChunk(live + std::max(need, live / 4));
    for (Entry& e : m_entries) {
        const size_t length = EntryBytes(e);
        if (length)
            std::memcpy(m_free, e.record, length);
        e.record = m_free;
        m_free += length;
        m_room -= length;
    }
    m_used = live;
    m_garbage = 0;
}

char* NetListItems::Take(size_t need)
{
    if (need > m_room) {
        // The bytes no item uses go once they are half of what was written;
        // else a new chunk of a quarter of the live bytes (within bounds).
        constexpr size_t kMinChunk = 4u << 10;
        constexpr size_t kMaxChunk = 4u << 20;
        if (m_garbage > 0 && m_garbage * 2 >= m_used)
            Compact(need);
        if (need > m_room)
            NewChunk(std::max(need, std::clamp((m_used - m_garbage) / 4, kMinChunk, kMaxChunk)));
    }
    char* at = m_free;
    m_free += need;
    m_room -= need;
    m_used += need;
    return at;
}

const char* NetListItems::Append(std::string_view key, std::string_view bytes)
{
    char* at = Take(key.size() + bytes.size());
    // An item stored as a message has no bytes (and may have no data pointer).
    if (!key.empty())
        std::memcpy(at, key.data(), key.size());
    if (!bytes.empty())
        std::memcpy(at + key.size(), bytes.data(), bytes.size());
    return at;
}

NetListItems::Entry& NetListItems::Insert(size_t index, std::string_view key,
                                          std::string_view bytes)
{
    Entry e;
    e.record = Append(key, bytes);
    e.keyLength = static_cast<uint32_t>(key.size());
    e.byteLength = static_cast<uint32_t>(bytes.size());
    return *m_entries.insert(m_entries.begin() + static_cast<std::ptrdiff_t>(index), std::move(e));
}

void NetListItems::InsertBytes(size_t index, std::string_view key, std::string_view bytes)
{
    Insert(index, key, bytes);
}

void NetListItems::ReplaceBytes(size_t index, std::string_view bytes)
{
    // The key is written again beside the new bytes: an item's key and bytes
    // stay together. The room is taken first, as taking it may move the key.
    Entry& e = m_entries[index];
    const size_t keyLength = e.keyLength & ~kDead;
    char* at = Take(keyLength + bytes.size());
    if (keyLength)
        std::memcpy(at, e.record, keyLength);
    std::memcpy(at + keyLength, bytes.data(), bytes.size());
    Forget(e);
    e.message.reset();
    e.record = at;
    e.byteLength = static_cast<uint32_t>(bytes.size());
}

void NetListItems::MarkDead(size_t index)
{
    Entry& e = m_entries[index];
    if (e.keyLength & kDead)
        return;
    if (e.byteLength && e.message)
        --m_viewCount;
    e.message.reset();
    e.keyLength |= kDead;
    ++m_deadCount;
}

void NetListItems::RemoveDead()
{
    if (m_deadCount == 0)
        return;
    for (const Entry& e : m_entries)
        if (e.keyLength & kDead)
            m_garbage += EntryBytes(e);
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [](const Entry& e) { return (e.keyLength & kDead) != 0; }),
                    m_entries.end());
    m_deadCount = 0;
}

void NetListItems::ReleaseViews()
{
    if (m_viewCount == 0)
        return;
    for (Entry& e : m_entries)
        if (e.byteLength)
            e.message.reset();
    m_viewCount = 0;
}
