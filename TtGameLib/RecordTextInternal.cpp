#include "TtGameLib/RecordTextInternal.h"

namespace detail {

std::vector<wxString> SplitRecordText(const wxString& text)
{
    std::vector<wxString> fields;
    if (text.empty())
        return fields;
    wxString current;
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
        if (*it == '|') {
            fields.push_back(current);
            current.clear();
        } else {
            current += *it;
        }
    }
    fields.push_back(current);
    while (fields.size() > 1 && fields.back().empty())
        fields.pop_back();
    return fields;
}

wxString RecordTextField(const wxString& text)
{
    wxString field(text);
    field.Replace("|", "/");
    return field;
}

namespace {

// The 20 bytes of an id made from a longer text that ended inside a
// character, with that character completed by the lowest continuation bytes
// it allows; the text as it is when it does not end so.
std::string completeCutCharacter(const std::string& bytes)
{
    if (bytes.size() != sizeof(TTID::text))
        return bytes;
    size_t lead = bytes.size();
    while (lead > 0 && bytes.size() - lead < 4 &&
           (static_cast<unsigned char>(bytes[lead - 1]) & 0xC0) == 0x80)
        --lead;
    if (lead == 0)
        return bytes;
    --lead;
    const unsigned char first = static_cast<unsigned char>(bytes[lead]);
    const size_t need = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    std::string completed = bytes;
    for (size_t have = bytes.size() - lead; have < need; ++have) {
        // The second byte of E0 and F0 sequences starts higher, so that no
        // character is written longer than it needs.
        unsigned char next = 0x80;
        if (have == 1 && first == 0xE0)
            next = 0xA0;
        else if (have == 1 && first == 0xF0)
            next = 0x90;
        completed += static_cast<char>(next);
    }
    return completed;
}

}  // namespace

wxString RecordIdField(const TTID& id, bool emptyAllowed)
{
    const std::string bytes = id.ToText(emptyAllowed);
    wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
    if (text.empty() && !bytes.empty()) {
        // Ids made from text are its first 20 bytes, which may end inside a
        // character: completing it gives a text that reads back to the same
        // 20 bytes. Anything else that is not UTF-8 is taken byte by byte.
        const std::string completed = completeCutCharacter(bytes);
        text = wxString::FromUTF8(completed.data(), completed.size());
        if (text.empty())
            text = wxString::From8BitData(bytes.data(), bytes.size());
    }
    return RecordTextField(text);
}

}  // namespace detail
