// PageMenuIds: the entries of the durodive and handout menus.
#include "DurodIve/session/PageMenuIds.h"

// Keeps two maps that mirror each other, menu id to page and page to menu id; Add and Remove
// change both together. The counter only moves forward, so removing an entry frees no room in the
// range.
std::optional<int> PageMenuIds::Add(const TTID& id)
{
    // With the range 6874 to 6974, the 101st Add returns 6974 and leaves m_next at 6975, so the
    // next one is refused.
    if (m_entries.count(id) != 0 || m_next > m_last)
        return std::nullopt;
    const int menuId = m_next++;
    m_pages[menuId] = id;
    m_entries[id] = menuId;
    return menuId;
}

std::optional<int> PageMenuIds::Remove(const TTID& id)
{
    auto it = m_entries.find(id);
    if (it == m_entries.end())
        return std::nullopt;
    const int menuId = it->second;
    m_pages.erase(menuId);
    m_entries.erase(it);
    return menuId;
}

std::optional<int> PageMenuIds::EntryOf(const TTID& id) const
{
    auto it = m_entries.find(id);
    return it == m_entries.end() ? std::nullopt : std::optional<int>(it->second);
}

std::optional<TTID> PageMenuIds::PageOf(int menuId) const
{
    auto it = m_pages.find(menuId);
    return it == m_pages.end() ? std::nullopt : std::optional<TTID>(it->second);
}
