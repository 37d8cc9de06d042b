// PageMenuIds: the command ids of the entries of the "&DurodIves" or the
// "&Handouts" menu, one for each durodive or handout that gets an entry,
// from the first id of its range on with one counter for the whole run (an
// id is never used twice), and which durodive or handout each entry shows.
// The frame's command table serves 101 ids per menu, so an entry past the
// last id is refused. GUI thread.
#pragma once

#include <map>
#include <optional>

#include "TtGameLib/TTID.h"

class PageMenuIds
{
  public:
    static constexpr int kDurodIveFirst = 6874;
    static constexpr int kDurodIveLast = 6974;
    static constexpr int kHandoutFirst = 6975;
    static constexpr int kHandoutLast = 7075;

    PageMenuIds(int first, int last) : m_next(first), m_first(first), m_last(last) {}

    int First() const { return m_first; }
    int Last() const { return m_last; }

    // The next id, as the entry of id. None, changing nothing, when id has
    // an entry already or the range is used up.
    std::optional<int> Add(const TTID& id);
    // Forgets the entry of id; the menu id it had, or none.
    std::optional<int> Remove(const TTID& id);
    std::optional<int> EntryOf(const TTID& id) const;
    // The durodive or handout of an entry; none for an id that is no entry.
    std::optional<TTID> PageOf(int menuId) const;

  private:
    int m_next;
    int m_first;
    int m_last;
    std::map<int, TTID> m_pages;
    std::map<TTID, int> m_entries;
};
