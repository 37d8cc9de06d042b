// Reads attack, equipment and spellbook records from their "|" text forms
// made of fuzz input (the first byte chooses the record and the way the bytes
// become text: UTF-8, or Latin-1 so that every byte is a character). The text
// written back from a record must read back to a record that writes the same
// text again: the text form is stable after one round.
#include <cstddef>
#include <cstdint>
#include <string>

#include <wx/debug.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/strconv.h>
#include <wx/string.h>

#include "FuzzSupport.h"
#include "TtGameLib/ttAttackListItem.h"
#include "TtGameLib/ttEquipListItem.h"

namespace {

using fuzz::check;
using fuzz::ignoreAsserts;

template <class Record>
void roundTrip(const wxString& text)
{
    const Record first = Record::FromText(text);
    const wxString once = first.ToText();
    const wxString twice = Record::FromText(once).ToText();
    check(once == twice);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    wxInitialize();
    wxSetAssertHandler(ignoreAsserts);
    wxLog::EnableLogging(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    const wxString text = (data[0] & 4) ? wxString(bytes, wxConvISO8859_1, length)
                                        : wxString::FromUTF8(bytes, length);
    switch (data[0] & 3) {
        case 0:
            roundTrip<ttAttackListItem>(text);
            check(ttAttackListItem::FromText(text).Valid == !text.empty());
            break;
        case 1:
            roundTrip<ttEquipListItem>(text);
            break;
        default:
            roundTrip<ttSpellbookItem>(text);
            break;
    }
    return 0;
}
