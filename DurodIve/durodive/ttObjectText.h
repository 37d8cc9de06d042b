// Text forms shared by the durodive objects' file readers and writers: ids
// as text, unsigned decimal numbers. Free functions without state.
#pragma once

#include <cstdint>

#include <wx/string.h>

#include "TtGameLib/TTID.h"

namespace objecttext {

// The id's characters, "(invalid)" for an empty id.
wxString IdText(const TTID& id);
// The id written by IdText; "(invalid)" and the empty text give the empty id.
TTID ReadId(const wxString& text);
// A decimal number up to the first character that is not part of it (white
// space skipped first, an optional sign), taken modulo 2^32; 0 when there
// is none. Locale-independent.
uint32_t ScanUnsigned(const wxString& text);
// "true" or "false".
wxString BoolText(bool value);

}  // namespace objecttext
