// NetDestination: the broker destination name of one game object, made of its
// id and a suffix ("<game id>.LIST.MEMBERS", "<game id>.SERVICE.MEMBER.UPDATE").
//
// Ids come from peers, and a broker reads some characters of a name as
// wildcards ("*", ">") or as separators of several destinations (","), so a
// name is only ever made from an id of exactly 20 ASCII letters and digits,
// as every generated id is. Pure function, any thread.
#pragma once

#include <string>

#include "TtGameLib/TTID.h"

// The id's 20 characters followed by suffix; the empty text (no destination)
// when the id is not 20 ASCII letters and digits, or when suffix is null or
// holds a wildcard, a separator, a blank or a control character.
//
//   const std::string members = NetDestination(gameId, ".LIST.MEMBERS");
//   if (members.empty())
//       return;  // not an id a destination can be made of
std::string NetDestination(const TTID& id, const char* suffix);
