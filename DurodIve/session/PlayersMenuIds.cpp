// PlayersMenuIds: the "&Players" menu's command ids.
#include "DurodIve/session/PlayersMenuIds.h"

// Hands out menu ids in rising order and answers lookups both ways. Entries are never removed, so
// a member inserted again takes another id.
std::optional<int> PlayersMenuIds::Insert(const TTID& member)
{
    if (m_next > kLast)
        return std::nullopt;
    const int id = m_next++;
    m_members.emplace(id, member);
    // emplace leaves an existing key alone: a member inserted as 6565 and again as 6566 is opened
    // by both ids, but EntryOf keeps answering 6565.
    m_entries.emplace(member, id);
    return id;
}

std::optional<TTID> PlayersMenuIds::MemberOf(int id) const
{
    const auto it = m_members.find(id);
    if (it == m_members.end())
        return std::nullopt;
    return it->second;
}

std::optional<int> PlayersMenuIds::EntryOf(const TTID& member) const
{
    const auto it = m_entries.find(member);
    if (it == m_entries.end())
        return std::nullopt;
    return it->second;
}
