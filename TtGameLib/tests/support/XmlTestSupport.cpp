// XML documents from text for the tests (see the header).
#include "TtGameLib/tests/support/XmlTestSupport.h"

#include <wx/log.h>
#include <wx/sstream.h>

namespace {

std::unique_ptr<wxXmlDocument> Parse(const std::string& xml, int flags)
{
    // Keeps the toolkit's log silent until the function returns, so that a test of malformed text
    // prints no parser errors.
    wxLogNull quiet;
    wxStringInputStream in(wxString::FromUTF8(xml.data(), xml.size()));
    auto doc = std::make_unique<wxXmlDocument>();
    // A document without a root counts as failed too, so a non-null result has a root.
    if (!doc->Load(in, "UTF-8", flags) || !doc->GetRoot())
        return nullptr;
    return doc;
}

}  // namespace

std::unique_ptr<wxXmlDocument> ParseXml(const std::string& xml)
{
    return Parse(xml, wxXMLDOC_NONE);
}

std::unique_ptr<wxXmlDocument> ParseXmlKeepingWhitespace(const std::string& xml)
{
    return Parse(xml, wxXMLDOC_KEEP_WHITESPACE_NODES);
}
