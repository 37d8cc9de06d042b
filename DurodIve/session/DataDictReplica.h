// DataDictReplica: reading the game's data-dictionary variables from the
// replica of its list (rows keyed by the owner id's 20 characters followed
// by the variable name; an indexed variable's elements under keys that
// continue that text). Every read takes the list's lock for the search and
// copies out what it needs. Any thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "TtGameLib/NetMsg.h"
#include "TtGameLib/TTID.h"

class NetList;

// A plain variable's row, as far as it has a value and a kind.
struct DataDictValue
{
    std::optional<std::string> value;  // "VALUE", when the row has one
    std::optional<int32_t> treatAs;    // "TREAT_AS", when the row has one
};

// The list key of a plain variable: the owner's id text and the name (UTF-8).
std::string DataDictKey(const TTID& owner, const std::string& name);

// The row of the owner's variable; none when the replica holds no such row.
std::optional<DataDictValue> DataDictFind(NetList& list, const TTID& owner,
                                          const std::string& name);

// The elements of the owner's indexed variable: index text to value text,
// ordered by index; the first row in key order wins a repeated index. Rows
// without "VALUE" or "INDEX" are passed over, and so are rows of another
// owner or variable (a variable whose name begins with this one). With
// renumber the index is "%08d" of the index's leading integer.
std::map<std::string, std::string> DataDictElements(NetList& list, const TTID& owner,
                                                    const std::string& name, bool renumber);

// Copies of every row of the owner (whose key begins with the owner's id
// text, whatever follows, and whose "PLAYER_ID" is that text), in key order;
// none for the empty id.
std::vector<NetMsg> DataDictOwnerRows(NetList& list, const TTID& owner);

// The leading decimal integer of a value (0 when it has none), as C reads it.
int32_t DataDictInt(const std::string& value);
// The leading decimal real of a value (0 when it has none), as C reads it.
double DataDictFloat(const std::string& value);
// The value text of an integer ("%d") and of a real ("%f"), with C numerics.
std::string DataDictIntText(int32_t value);
std::string DataDictFloatText(double value);
// "%08d" of an element number.
std::string DataDictElementIndex(int32_t number);
