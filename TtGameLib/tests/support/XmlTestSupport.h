// XML documents from text and texts as UTF-8, for the tests of what is read
// from and written to XML.
#pragma once

#include <memory>
#include <string>

#include <wx/string.h>
#include <wx/xml/xml.h>

// The text as UTF-8 bytes.
inline std::string u8(const wxString& s)
{
    return s.utf8_string();
}

// The document parsed from UTF-8 text, read as the toolkit reads a file by
// default: text nodes of white space alone are dropped. Null when the text is
// not well-formed; the toolkit's error log stays quiet.
std::unique_ptr<wxXmlDocument> ParseXml(const std::string& xml);
// The same, with the text nodes of white space alone kept.
std::unique_ptr<wxXmlDocument> ParseXmlKeepingWhitespace(const std::string& xml);
