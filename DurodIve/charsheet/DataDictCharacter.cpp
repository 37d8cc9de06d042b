// Writing a character's data-dictionary rows as a character file.
#include "DurodIve/charsheet/DataDictCharacter.h"

#include <cstdint>
#include <optional>

#include <wx/xml/xml.h>

#include "DurodIve/charsheet/CharacterFile.h"
#include "DurodIve/rules/TreatAs.h"
#include "TtGameLib/XmlHelpers.h"
#include "TtGameLib/ttText.h"

namespace {

// A field that cannot be read as a string and a null text both give no value. An empty text is a
// value, so a row whose VALUE is "" is still written.
std::optional<wxString> RowText(const NetMsg& row, const char* field)
{
    const char* text = nullptr;
    if (row.getString(field, text) != NETMSG_OK || !text)
        return std::nullopt;
    return ttFromUtf8(text);
}

bool IsContainerName(const wxString& name)
{
    return !name.empty() && (name[0] == '#' || name[0] == '*' || name[0] == '@');
}

}  // namespace

void WriteDataDictCharacter(wxXmlDocument& doc, const TTID& characterId,
                            const wxString& characterName, const std::vector<NetMsg>& rows)
{
    doc.SetVersion("1.0");
    doc.SetFileEncoding("UTF-8");
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, "ttasset");
    doc.SetRoot(root);
    doc.AppendToProlog(
        new wxXmlNode(wxXML_COMMENT_NODE, wxString(), CharacterFileComment(characterName)));
    auto* character = new wxXmlNode(wxXML_ELEMENT_NODE, "character");
    character->AddAttribute("id", TTIDToString(characterId, false));
    root->AddChild(character);

    // The container element that the rows of one variable fill in turn, and
    // the variable it stands for.
    wxXmlNode* container = nullptr;
    wxString containerVariable;
    for (const NetMsg& row : rows) {
        const std::optional<wxString> value = RowText(row, "VALUE");
        const std::optional<wxString> variable = RowText(row, "VARIABLE");
        const NetMsgField* treatAs = row.findField("TREAT_AS");
        // A row left out here does not end the current container, so the rows on either side of it
        // still share one element.
        if (!value || !variable || !treatAs)
            continue;
        if (IsContainerName(*variable)) {
            // Rows are grouped only while they are adjacent: "#a", "#a", "#b" give two elements,
            // but "#a", "#b", "#a" would give three. The full name is compared, prefix included,
            // so "#x" and "@x" stay apart.
            if (!container || containerVariable != *variable) {
                container = AddCharacterElement(character, variable->Mid(1));
                container->AddAttribute("type", CharacterContainerType((*variable)[0]));
                containerVariable = *variable;
            }
            wxXmlNode* li = AddXmlTextChild(container, "li", XmlCharacterText(*value));
            // Without an INDEX the value is still exported, but ReadCharacterDocument passes over
            // an entry that has no "id".
            if (const std::optional<wxString> index = RowText(row, "INDEX"))
                li->AddAttribute("id", XmlCharacterText(*index));
            continue;
        }
        // A plain row closes the run; a container row after it opens a new element, which keeps
        // the elements in row order.
        container = nullptr;
        wxXmlNode* element = AddCharacterElement(character, *variable);
        // Unlike WriteCharacterDocument, this names the scalar's kind, so the reader gets that
        // kind and not the default "int".
        element->AddAttribute("type", TreatAsName(static_cast<int>(treatAs->signedValue())));
        element->AddChild(new wxXmlNode(wxXML_TEXT_NODE, wxString(), XmlCharacterText(*value)));
    }
}
