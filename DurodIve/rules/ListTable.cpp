// Chart columns read from "header" elements and the column type words.
#include "DurodIve/rules/ListTable.h"

#include <wx/defs.h>
#include <wx/xml/xml.h>

#include "TtGameLib/ttScan.h"

ListColumn ListColumn::FromXml(const wxXmlNode* element)
{
    ListColumn h;
    if (!element || element->GetType() != wxXML_ELEMENT_NODE || element->GetName() != "header")
        return h;
    // Alignment words are compared as written, so "Right" is no match; an absent or unknown word
    // leaves Alignment at 0, which is left.
    const wxString align = element->GetAttribute("align", "left");
    if (align == "right")
        h.Alignment = wxALIGN_RIGHT;
    else if (align == "center" || align == "centre")
        h.Alignment = wxALIGN_CENTER;
    h.Title = element->GetAttribute("name");
    h.Node = element->GetAttribute("node");
    h.Extra = ttScanInt(element->GetAttribute("extra", "0"));
    // An absent width scans to -1, the same mark as the field's default, so the list computes the
    // width itself.
    h.Width = ttScanInt(element->GetAttribute("width", "-1"));
    h.Pad = ttScanInt(element->GetAttribute("pad", "0"));
    h.WidthGuide = element->GetAttribute("width-guide");
    h.Type = ParseType(element->GetAttribute("type"));
    return h;
}

int ListColumn::ParseType(const wxString& word)
{
    // Lower-casing once lets the tests below use plain comparisons: "CheckBox" becomes "checkbox"
    // and gives TT_COLUMN_BOOL, while "checkboxes" matches none and ends as text.
    const wxString w = ttAsciiLower(word);
    if (w == "boolean" || w == "bool" || w == "checkbox")
        return TT_COLUMN_BOOL;
    if (w == "integer" || w == "int")
        return TT_COLUMN_INT;
    if (w == "float" || w == "real")
        return TT_COLUMN_REAL;
    if (w == "ttid" || w == "key")
        return TT_COLUMN_TTID;
    if (w == "yoink" || w == "pickme")
        return TT_COLUMN_PICK;
    if (w == "link")
        return TT_COLUMN_LINK;
    return TT_COLUMN_TEXT;
}
