// The character file: the XML form of one character's values, written by the
// local character sheet (and read back by it and by the game session):
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <!--+ Character:  NAME +-->
//   <ttasset>
//     <character id="ID">
//       <arr type="array"><li id="00000000">VALUE</li>...</arr>
//       ...one element per non-empty container, by container name...
//       <str>VALUE</str>
//       ...one element per scalar, by name...
//     </character>
//   </ttasset>
//
// NAME is the scalar "character_name"; ID the character's id ("(invalid)"
// when empty). A container's element is named by the container name without
// its first character, and its "type" tells that character: "array" for "#",
// "record" for "*", "list" for "@", "invalid" for any other. Readers take a
// missing "type" as "int".
//
// Where the name an element stands for is not an XML element name ("*rec.f",
// "#arr", "a b", the empty name), the element is named "variable" and carries
// the name in its attribute "name"; readers take the "name" attribute, when
// an element has one, over the element's name. Pure functions over values.
#pragma once

#include <map>

#include <wx/string.h>

#include "DurodIve/rules/TreatAs.h"
#include "TtGameLib/AttributeMap.h"
#include "TtGameLib/TTID.h"

class wxXmlDocument;
class wxXmlNode;

// Container name (with its prefix) to its entries, key to value.
using CharacterContainers = std::map<wxString, std::map<wxString, wxString>>;

// True when the name can stand as an element name: an XML 1.0 name without
// ":" (no namespace prefix).
bool IsXmlElementName(const wxString& name);

// The text of the comment before the root: "+ Character:  %s +" with the
// name, where a blank is put into every run of two hyphens and after a
// trailing hyphen, so that the text can stand inside an XML comment.
wxString CharacterFileComment(const wxString& characterName);
// text without the characters an XML 1.0 file cannot hold (the C0 controls
// but tab, line feed and carriage return; U+FFFE and U+FFFF).
wxString XmlCharacterText(const wxString& text);

// The "type" of a container's element by the container name's first
// character: "array" for "#", "record" for "*", "list" for "@", "invalid" for
// any other.
wxString CharacterContainerType(wxUniChar prefix);
// A new element standing for name (see above), appended to parent's children.
wxXmlNode* AddCharacterElement(wxXmlNode* parent, const wxString& name);

// Fills the empty document with the character file of the values.
void WriteCharacterDocument(wxXmlDocument& doc, const TTID& characterId,
                            const AttributeMap& scalars, const CharacterContainers& containers);

// The name an element inside "character" stands for (see above).
wxString CharacterElementName(const wxXmlNode* element);

// What the reader of a character file hands over, element by element, in
// file order: a plain value with the kind its "type" names (a missing "type"
// is "int"; a name that is no kind gives TREAT_AS_INVALID), an array's entry, a
// list's entry and a record's entry (name without its prefix; entries
// without an "id" are passed over).
class CharacterValues
{
  public:
    virtual ~CharacterValues() = default;
    virtual void Scalar(const wxString& name, const wxString& value, TreatAs kind) = 0;
    virtual void ArrayEntry(const wxString& name, const wxString& value) = 0;
    virtual void ListEntry(const wxString& name, const wxString& key, const wxString& value) = 0;
    virtual void RecordEntry(const wxString& name, const wxString& key, const wxString& value) = 0;
};

// Reads the "character" elements below the document's root into values.
void ReadCharacterDocument(const wxXmlDocument& doc, CharacterValues& values);
