// GameReadiness: counting the lists heard from.
#include "DurodIve/session/GameReadiness.h"

#include <wx/log.h>

#include "TtGameLib/ttLogger.h"

namespace {

constexpr uint32_t kGameInfoCode = 0xFE061015;

}  // namespace

bool GameReadiness::Heard(int listId)
{
    // insert reports false in second for an id already in the set, so later batches of a list
    // change nothing.
    if (!m_heard.insert(listId).second)
        return false;
    TT_LOG(wxLOG_Info, kGameInfoCode, "List %05d heard from, %d of %d", listId, int(m_heard.size()),
           kExpectedLists);
    // Only the sixth distinct id gets past this; a seventh would make the size 7 and return false.
    if (int(m_heard.size()) != kExpectedLists || m_ready)
        return false;
    m_ready = true;
    return true;
}
