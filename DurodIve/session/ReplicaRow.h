// ReplicaRow: one row of a replicated list's replica, copied out under the
// list's lock, since the messaging library's consumer thread changes the
// replica under the same lock. GUI thread.
#pragma once

#include <optional>

#include "TtGameLib/NetMsg.h"
#include "TtGameLib/TTID.h"

class NetList;

// A copy of the row keyed by the id's text; none without the list or the row.
std::optional<NetMsg> ReplicaRow(NetList* list, const TTID& id);
