// The participant id inside the SIP address of a voice-chat account.
#pragma once

#include <string_view>

#include "TtGameLib/TTID.h"

// The characters after the first "sip:" up to the following "@" or the end of
// the text, of which the first 20 form the id (a shorter run gives a shorter
// id); at most 80 characters are scanned, and nothing past the text's end. An
// empty id when the text holds no "sip:".
TTID IdFromSipUri(std::string_view uri);
