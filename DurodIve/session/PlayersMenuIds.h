// PlayersMenuIds: the command ids of the "&Players" menu's entries, one for
// each inserted member row, from 6565 on with one counter for the whole run,
// and which member each id opens. The frame's command table binds 6565 to
// 6665 only (6666 is another command), so the menu holds at most 101
// entries. GUI thread.
#pragma once

#include <map>
#include <optional>

#include "TtGameLib/TTID.h"

class PlayersMenuIds
{
  public:
    static constexpr int kFirst = 6565;
    static constexpr int kLast = 6665;

    // The id of a new entry for an inserted member: the next id, mapped to
    // the member, and the member mapped to it unless the member has an entry
    // already (the first insert wins). None, changing nothing, once the ids
    // are used up.
    std::optional<int> Insert(const TTID& member);
    // The member an entry opens; none for an id that is no entry.
    std::optional<TTID> MemberOf(int id) const;
    // The member's first entry; none when it has none.
    std::optional<int> EntryOf(const TTID& member) const;
    // Every entry and its member, in id order.
    const std::map<int, TTID>& Entries() const { return m_members; }

  private:
    int m_next = kFirst;
    std::map<int, TTID> m_members;
    std::map<TTID, int> m_entries;
};
