// Writing the character file.
#include "DurodIve/charsheet/CharacterFile.h"

#include <wx/xml/xml.h>

#include "DurodIve/rules/TreatAs.h"
#include "TtGameLib/XmlHelpers.h"

namespace {

// The element that stands for a name that is not an element name.
const char* const ESCAPED_ELEMENT = "variable";

bool IsNameStart(wxUniChar c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsNameChar(wxUniChar c)
{
    // Digits, '-' and '.' may follow the first character but not open a name: "a-1" passes
    // IsXmlElementName, "1a" does not.
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

}  // namespace

wxString CharacterContainerType(wxUniChar prefix)
{
    if (prefix == '#')
        return "array";
    if (prefix == '*')
        return "record";
    if (prefix == '@')
        return "list";
    return "invalid";
}

// A name that is literally "variable" is plain and gets no attribute, so CharacterElementName
// still tells it from an escaped name, which has one.
wxXmlNode* AddCharacterElement(wxXmlNode* parent, const wxString& name)
{
    const bool plain = IsXmlElementName(name);
    auto* element = new wxXmlNode(wxXML_ELEMENT_NODE, plain ? name : wxString(ESCAPED_ELEMENT));
    if (!plain)
        element->AddAttribute("name", XmlCharacterText(name));
    // The parent owns the element from here on and deletes it with itself; the returned pointer is
    // only for filling it in.
    parent->AddChild(element);
    return element;
}

wxString XmlCharacterText(const wxString& text)
{
    // XML 1.0 has no form for the other C0 controls or for U+FFFE/U+FFFF,
    // not even as character references: a file holding one would not read
    // back, and the sheet would refuse to save over it again.
    wxString out;
    out.reserve(text.length());
    for (wxUniChar c : text) {
        const wxUint32 v = c.GetValue();
        // Characters are dropped, not replaced, so the text can get shorter: "a", 0x01, "b"
        // becomes "ab".
        if ((v < 0x20 && v != '\t' && v != '\n' && v != '\r') || v == 0xFFFE || v == 0xFFFF)
            continue;
        out += c;
    }
    return out;
}

bool IsXmlElementName(const wxString& name)
{
    // Only ASCII: every XML reader takes these names, whatever edition of the
    // name rules it follows.
    if (name.empty() || !IsNameStart(name[0]))
        return false;
    // The first character is tested again here, which changes nothing because every start
    // character is also a name character.
    for (wxUniChar c : name) {
        if (!IsNameChar(c))
            return false;
    }
    return true;
}

wxString CharacterFileComment(const wxString& characterName)
{
    // Control characters go first: dropping one that stood between two hyphens brings the hyphens
    // together, and the loop below must still see that pair.
    wxString text = "+ Character:  " + XmlCharacterText(characterName) + " +";
    // One pass is not enough for an odd run. "---" becomes "- --" in the first pass and "- - -" in
    // the second; the third finds nothing and ends the loop.
    while (text.Replace("--", "- -") > 0) {
    }
    if (text.EndsWith("-"))
        text += " ";
    return text;
}

void WriteCharacterDocument(wxXmlDocument& doc, const TTID& characterId,
                            const AttributeMap& scalars, const CharacterContainers& containers)
{
    doc.SetVersion("1.0");
    doc.SetFileEncoding("UTF-8");
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, "ttasset");
    doc.SetRoot(root);
    doc.AppendToProlog(new wxXmlNode(wxXML_COMMENT_NODE, wxString(),
                                     CharacterFileComment(scalars.GetString("character_name"))));

    auto* character = new wxXmlNode(wxXML_ELEMENT_NODE, "character");
    character->AddAttribute("id", TTIDToString(characterId, false));
    root->AddChild(character);

    // Both maps are walked in key order, so equal values give the same file. An empty container
    // leaves no element and is therefore not reported when the file is read back.
    for (const auto& [name, entries] : containers) {
        if (entries.empty())
            continue;
        wxXmlNode* element = AddCharacterElement(character, name.Mid(1));
        // An empty name has no first character to look at, so it is passed as 0 and typed
        // "invalid".
        element->AddAttribute("type",
                              CharacterContainerType(name.empty() ? wxUniChar(0) : name[0]));
        for (const auto& [key, value] : entries) {
            wxXmlNode* li = AddXmlTextChild(element, "li", XmlCharacterText(value));
            li->AddAttribute("id", key);
        }
    }
    // Scalars are written without a "type", so ReadCharacterDocument hands each one over with the
    // kind of "int", whatever its text holds.
    for (const auto& [name, value] : scalars) {
        wxXmlNode* element = AddCharacterElement(character, name);
        element->AddChild(new wxXmlNode(wxXML_TEXT_NODE, wxString(), XmlCharacterText(value)));
    }
}

wxString CharacterElementName(const wxXmlNode* element)
{
    wxString name;
    // The test is whether the attribute exists, not whether it has text: name="" stands for the
    // empty name and must not fall back to "variable".
    if (element->GetAttribute("name", &name))
        return name;
    return element->GetName();
}

void ReadCharacterDocument(const wxXmlDocument& doc, CharacterValues& values)
{
    if (!doc.GetRoot())
        return;
    // The root's own name is not checked, and several "character" elements would all feed the same
    // values, one after another.
    for (const wxXmlNode* character = doc.GetRoot()->GetChildren(); character;
         character = character->GetNext()) {
        if (character->GetType() != wxXML_ELEMENT_NODE || character->GetName() != "character")
            continue;
        for (const wxXmlNode* element = character->GetChildren(); element;
             element = element->GetNext()) {
            if (element->GetType() != wxXML_ELEMENT_NODE)
                continue;
            const wxString name = CharacterElementName(element);
            const wxString type = element->GetAttribute("type", "int");
            // Any type other than these three, "invalid" included, is taken as a scalar.
            if (type != "array" && type != "list" && type != "record") {
                values.Scalar(name, element->GetNodeContent(), TreatAsFromName(type));
                continue;
            }
            for (const wxXmlNode* entry = element->GetChildren(); entry; entry = entry->GetNext()) {
                if (entry->GetType() != wxXML_ELEMENT_NODE)
                    continue;
                const wxString key = entry->GetAttribute("id");
                // A missing "id" and an empty one look the same here. Arrays need one too,
                // although their key is not passed on.
                if (key.empty())
                    continue;
                const wxString value = entry->GetNodeContent();
                // Array entries are told apart only by their order in the file: a first entry with
                // id "00000005" is still delivered first, without its number.
                if (type == "array")
                    values.ArrayEntry(name, value);
                else if (type == "list")
                    values.ListEntry(name, key, value);
                else
                    values.RecordEntry(name, key, value);
            }
        }
    }
}
