// Helpers for the rows of a hosted game's lists.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "TtGameLib/NetMsg.h"

class NetListSend;

// old with the fields of changes merged in: a field of changes replaces the
// old field of its name in its place, and new ones are added at the end, in
// their order; fields of skipped names are never taken from changes.
NetMsg MergedRow(const NetMsg& old, const NetMsg& changes, const std::set<std::string>& skipped);

// row without the fields of the names.
NetMsg WithoutFields(const NetMsg& row, const std::set<std::string>& names);

// A string field's text; empty when absent or not a string.
std::string RowText(const NetMsg& m, const char* field);
// An integer field of any integer type that fits int64_t; none otherwise.
std::optional<int64_t> RowInteger(const NetMsg& m, const char* field);

// Publishes a change of list (the rows put, then the keys removed, as one
// batch), then runs store, which commits it to the database: receivers see
// the change without waiting for the disk, and the request is answered
// (acknowledged) only after store returned, so a restart loses nothing that
// was acknowledged. When store throws, the list is put back as it was, in a
// second batch, and the exception passes on: the request fails and the list
// shows what the database holds. False when the broker did not take the
// change's batch.
bool PublishThenStore(NetListSend& list, const std::vector<NetMsg>& put,
                      const std::vector<std::string>& removed, const std::function<void()>& store);
