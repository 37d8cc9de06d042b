// The "|" text form shared by the attack, equipment and spellbook records:
// splitting a text into its fields and making a text safe as one field.
#pragma once

#include <vector>

#include <wx/string.h>

#include "TtGameLib/TTID.h"

namespace detail {

// The fields of a record text split at every "|". An empty field counts when
// a non-empty field follows it (the first field counts even when empty);
// empty fields after the last non-empty one are dropped. The empty text has
// no fields at all.
std::vector<wxString> SplitRecordText(const wxString& text);

// The text with every "|" replaced by "/", so that it stays one field.
wxString RecordTextField(const wxString& text);

// The text of an id as one field: "(invalid)" for an empty id, or the empty
// text when emptyAllowed. An id of 20 bytes that ends inside a character (the
// first 20 bytes of a longer text) gets that character completed, so that the
// field reads back to the same id; an id whose bytes are otherwise not UTF-8
// is taken byte by byte rather than lost.
wxString RecordIdField(const TTID& id, bool emptyAllowed);

}  // namespace detail
