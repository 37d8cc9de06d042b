// NetListItems: the items of a replicated list, key text to NetMsg, in key
// order (keys compared as byte strings).
//
// An item received from the broker is kept as the bytes it arrived in, beside
// its key, in a few large chunks that hold every item; the entries that index them sit
// in one array sorted by key. Reading an item's value parses its bytes once;
// that parsed message lives until the item changes, is deleted, or the list
// releases its parsed views (NetListReceive does at every batch). An item
// stored as a message (emplace, operator[]) is kept as that message.
//
//   for (const auto& [key, row] : list)   // key: a NetListKey (a string view)
//       Show(key, row.getValueText("NAME", ""));
//
// Iterators and rows are valid until the list changes: an insertion or a
// deletion moves the entries behind it.
//
// Thread rules: none of its own; the list's owner guards it (NetList's lock),
// reads included, as a read may parse an item.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "TtGameLib/NetMsg.h"

// A key text where the list holds it; it converts to a string as a copy.
class NetListKey : public std::string_view
{
  public:
    explicit NetListKey(std::string_view key) : std::string_view(key) {}
    operator std::string() const { return std::string(data(), size()); }
};

class NetListItems
{
  public:
    // What an iterator yields: the key text and the item.
    struct Row
    {
        NetListKey first;
        const NetMsg& second;
    };

    class const_iterator
    {
      public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = Row;
        using difference_type = std::ptrdiff_t;
        using reference = Row;
        struct pointer
        {
            Row row;
            const Row* operator->() const { return &row; }
        };

        const_iterator() = default;
        Row operator*() const { return m_items->RowAt(m_index); }
        pointer operator->() const { return {m_items->RowAt(m_index)}; }
        const_iterator& operator++()
        {
            m_index = m_items->LiveFrom(m_index + 1);
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator was = *this;
            ++*this;
            return was;
        }
        const_iterator& operator--()
        {
            m_index = m_items->LiveBefore(m_index);
            return *this;
        }
        const_iterator operator--(int)
        {
            const_iterator was = *this;
            --*this;
            return was;
        }
        bool operator==(const const_iterator& o) const { return m_index == o.m_index; }
        bool operator!=(const const_iterator& o) const { return m_index != o.m_index; }

      private:
        friend class NetListItems;
        const_iterator(const NetListItems* items, size_t index) : m_items(items), m_index(index) {}

        const NetListItems* m_items = nullptr;
        size_t m_index = 0;
    };
    using iterator = const_iterator;
    using size_type = size_t;

    NetListItems();
    NetListItems(const NetListItems&) = delete;
    NetListItems& operator=(const NetListItems&) = delete;
    ~NetListItems();

    const_iterator begin() const { return {this, LiveFrom(0)}; }
    const_iterator end() const { return {this, m_entries.size()}; }
    size_t size() const { return m_entries.size() - m_deadCount; }
    bool empty() const { return size() == 0; }

    const_iterator find(std::string_view key) const;
    // The item of key; throws std::out_of_range when the list does not hold it.
    const NetMsg& at(std::string_view key) const;
    size_t count(std::string_view key) const { return find(key) != end() ? 1 : 0; }
    // The first item whose key is not less than key / greater than key.
    const_iterator lower_bound(std::string_view key) const;
    const_iterator upper_bound(std::string_view key) const;

    // Stores item under key unless the list holds the key; the iterator is
    // the item of the key and the flag whether it was stored.
    std::pair<const_iterator, bool> emplace(std::string_view key, NetMsg item);
    // The item of key, stored empty when the list does not hold it, to be
    // changed in place.
    NetMsg& operator[](std::string_view key);
    // The item after the one erased.
    const_iterator erase(const_iterator it);
    size_t erase(std::string_view key);
    void clear();

  protected:
    // A position among the entries, dead ones included.
    size_t FindIndex(std::string_view key) const;
    size_t LowerIndex(std::string_view key) const;
    size_t EntryCount() const { return m_entries.size(); }
    std::string_view KeyAt(size_t index) const;
    // The bytes an item arrived in; empty for an item stored as a message.
    std::string_view BytesAt(size_t index) const;
    const NetMsg& ValueAt(size_t index) const;
    bool IsDead(size_t index) const;

    // Room for that many more items of that many bytes in all (keys
    // included), so that a snapshot's items are placed without the storage
    // growing item by item.
    void Reserve(size_t items, size_t bytes);
    // Inserts the item of key with its bytes at index, which keeps the order.
    void InsertBytes(size_t index, std::string_view key, std::string_view bytes);
    // Replaces the value of the item at index with bytes.
    void ReplaceBytes(size_t index, std::string_view bytes);
    // Marks the item at index deleted: lookups and iteration pass it over
    // until RemoveDead drops every marked one at once.
    void MarkDead(size_t index);
    void RemoveDead();
    // Drops the parsed messages of the items kept as bytes; references to
    // them end here.
    void ReleaseViews();

  private:
    struct Entry
    {
        const char* record = nullptr;  // the key, then the bytes
        uint32_t keyLength = 0;        // with kDead set once marked deleted
        uint32_t byteLength = 0;       // 0 for an item stored as a message
        // The item stored as a message, or the parsed view of its bytes.
        mutable std::unique_ptr<NetMsg> message;
    };
    static constexpr uint32_t kDead = 1u << 31;

    Row RowAt(size_t index) const { return {NetListKey(KeyAt(index)), ValueAt(index)}; }
    size_t LiveFrom(size_t index) const;
    size_t LiveBefore(size_t index) const;
    // need bytes at the end of the last chunk.
    char* Take(size_t need);
    void NewChunk(size_t bytes);
    // Appends key and bytes; where they are.
    const char* Append(std::string_view key, std::string_view bytes);
    // Copies every record to one new chunk with room for need more bytes.
    void Compact(size_t need);
    void Forget(const Entry& entry);
    size_t EntryBytes(const Entry& entry) const;
    Entry& Insert(size_t index, std::string_view key, std::string_view bytes);

    std::vector<Entry> m_entries;
    // The keys and bytes, in chunks that never move.
    std::vector<std::unique_ptr<char[]>> m_chunks;
    char* m_free = nullptr;  // the first unused byte of the last chunk
    size_t m_room = 0;       // unused bytes of the last chunk
    size_t m_used = 0;       // bytes taken from the chunks
    size_t m_garbage = 0;    // of those, the ones no entry uses
    size_t m_deadCount = 0;
    mutable size_t m_viewCount = 0;
};
