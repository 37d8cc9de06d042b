// Reads rows of the game's chat list made from fuzz input into entries, as
// the chat handler does, and makes the HTML each kept line is shown as, with
// and without links, for a known and an unknown sender and addressee.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <wx/debug.h>
#include <wx/init.h>
#include <wx/log.h>

#include "DurodIve/session/ChatRow.h"
#include "FuzzRows.h"
#include "FuzzSupport.h"
#include "TtGameLib/NetMsg.h"

namespace {

using fuzz::check;

const std::vector<const char*> kNames = {
    "ATTACK",  "CONTENT_CODE", "DAMAGE",    "DEST_TOKEN_ID",   "DICE_ROLLS", "EXTRA",
    "FROM_ID", "MESSAGE",      "PLAYER_ID", "SOURCE_TOKEN_ID", "TOOLTIP",    "TO_ID",
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitToolkit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::RowInput input(data, size);
    NetMsg row;
    if (!input.message(kNames, row))
        return 0;
    const ChatEntry entry = ReadChatRow(row);
    (void)KeepsChatEntry(entry, TTID("zzzzzzzzzzzzzzzzzzzz"));
    const wxString name =
        input.empty() ? wxString("<b>A&B</b>") : wxString::FromUTF8(input.text(64).c_str());
    const ChatNameLookup known = [&](const TTID&) { return std::optional<wxString>(name); };
    const ChatNameLookup unknown = [](const TTID&) { return std::optional<wxString>(); };
    for (const bool strip : {false, true}) {
        (void)FormatChatLine(entry, strip, known);
        (void)FormatChatLine(entry, strip, unknown);
    }
    const wxString escaped = EscapeChatText(entry.message);
    check(escaped.find('<') == wxString::npos && escaped.find('>') == wxString::npos);
    return 0;
}
