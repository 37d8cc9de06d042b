// Helpers for the rows of a hosted game's lists.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "TtGameLib/NetMsg.h"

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
