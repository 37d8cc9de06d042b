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

wxString RecordIdField(const TTID& id, bool emptyAllowed)
{
    const std::string bytes = id.ToText(emptyAllowed);
    wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
    if (text.empty() && !bytes.empty())
        text = wxString::From8BitData(bytes.data(), bytes.size());
    return RecordTextField(text);
}

}  // namespace detail
