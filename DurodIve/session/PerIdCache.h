// PerIdCache: values made on demand and kept by an id and a variant key (an
// orientation, a size), at most a fixed number of variants per id: the least
// recently asked variant goes first. The durodive windows ask for the same
// bitmaps on every repaint, so each is made once. A value type; GUI thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <utility>

#include "TtGameLib/TTID.h"

template <class Value>
class PerIdCache
{
  public:
    // maxPerId: at least 1.
    explicit PerIdCache(size_t maxPerId) : m_maxPerId(maxPerId < 1 ? 1 : maxPerId) {}

    // The value of (id, key); make() gives it when it is not kept. The
    // reference stays valid until the next Get of the same id, Drop or Clear.
    template <class Make>
    const Value& Get(const TTID& id, uint64_t key, Make&& make)
    {
        Entry& entry = m_entries[id];
        auto found = entry.values.find(key);
        if (found != entry.values.end()) {
            entry.recent.remove(key);
            entry.recent.push_front(key);
            return found->second;
        }
        if (entry.values.size() >= m_maxPerId) {
            entry.values.erase(entry.recent.back());
            entry.recent.pop_back();
        }
        entry.recent.push_front(key);
        return entry.values.emplace(key, make()).first->second;
    }

    void Drop(const TTID& id) { m_entries.erase(id); }
    void Clear() { m_entries.clear(); }
    // The variants kept for the id.
    size_t Held(const TTID& id) const
    {
        auto it = m_entries.find(id);
        return it == m_entries.end() ? 0 : it->second.values.size();
    }

  private:
    struct Entry
    {
        std::map<uint64_t, Value> values;
        std::list<uint64_t> recent;  // most recently asked first
    };

    size_t m_maxPerId;
    std::map<TTID, Entry> m_entries;
};
