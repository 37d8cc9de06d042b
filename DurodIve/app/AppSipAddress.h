// The participant id inside the SIP address of a voice-chat account.
#pragma once

#include <string_view>

#include "TtGameLib/TTID.h"

// The characters after the first "sip:" up to the following "@" or the end of
// the text, when there are 1 to 20 of them: a participant id is the whole user
// part, so a longer run, or one holding a zero byte, names no participant (it
// only begins with one) and gives the empty id, as does a text without "sip:".
// Reads nothing past the text's end.
TTID IdFromSipUri(std::string_view uri);
