// ReplicaRow: a replica's row, read under the list's lock.
#include "DurodIve/session/ReplicaRow.h"

#include <mutex>

#include "TtGameLib/NetList.h"

std::optional<NetMsg> ReplicaRow(NetList* list, const TTID& id)
{
    if (!list)
        return std::nullopt;
    std::lock_guard<NetList> lock(*list);
    auto it = list->find(id.str());
    if (it == list->end())
        return std::nullopt;
    return it->second;
}
