/*
 * Loads XML through the toolkit only after a scan of the raw bytes has bounded the element
 * nesting, then offers helpers on the resulting node tree. The search, markup, walk and delete
 * helpers take the first node of a sibling list and recurse into children, so the depth limit at
 * loading also bounds their recursion on loaded trees. The remaining helpers convert short texts
 * to values and back, or append text elements to a parent.
 */
#include "TtGameLib/XmlHelpers.h"

#include <cstring>
#include <vector>

#include <wx/mstream.h>
#include <wx/stream.h>
#include <wx/wfstream.h>
#include <wx/xml/xml.h>

#include "TtGameLib/ttScan.h"

namespace {

// The index just past the first occurrence of end at or after i; length
// when there is none.
size_t After(const char* d, size_t n, size_t i, const char* end)
{
    const size_t k = std::strlen(end);
    for (; i + k <= n; ++i)
        if (std::memcmp(d + i, end, k) == 0)
            return i + k;
    return n;
}

bool StartsWith(const char* d, size_t n, size_t i, const char* text)
{
    const size_t k = std::strlen(text);
    return i + k <= n && std::memcmp(d + i, text, k) == 0;
}

// The whole stream's bytes; false when a read fails.
bool ReadAll(wxInputStream& in, std::vector<char>& bytes)
{
    char buffer[65536];
    while (true) {
        in.Read(buffer, sizeof buffer);
        const size_t got = in.LastRead();
        // The bytes are kept before the stream state is looked at, because the last piece can
        // arrive together with the end-of-file state.
        bytes.insert(bytes.end(), buffer, buffer + got);
        if (in.Eof() || got == 0)
            return in.Eof() || in.GetLastError() == wxSTREAM_NO_ERROR;
        if (in.GetLastError() != wxSTREAM_NO_ERROR)
            return false;
    }
}

}  // namespace

// Walks the bytes once, counting open elements, and stops at the first start tag that would go
// deeper than maxDepth. It does not judge whether the document is well formed: names of start and
// end tags are not compared, and a construct that never closes just ends the scan.
bool XmlNestingAllowed(const char* d, size_t n, int maxDepth)
{
    // The scan compares single bytes, so text in two-byte units is refused, here by its byte order
    // mark and below by a zero among the first two bytes.
    if (n >= 2 && ((d[0] == '\xFF' && d[1] == '\xFE') || (d[0] == '\xFE' && d[1] == '\xFF')))
        return false;
    if (n >= 2 && (d[0] == 0 || d[1] == 0))
        return false;
    int depth = 0;
    size_t i = 0;
    while (i < n) {
        if (d[i] != '<') {
            ++i;
            continue;
        }
        // The longer openers must be tested before "<!", which is a prefix of both; otherwise a
        // comment or CDATA section would be read as a declaration and a tag inside it would be
        // counted.
        if (StartsWith(d, n, i, "<!--")) {
            i = After(d, n, i + 4, "-->");
        } else if (StartsWith(d, n, i, "<![CDATA[")) {
            i = After(d, n, i + 9, "]]>");
        } else if (StartsWith(d, n, i, "<?")) {
            i = After(d, n, i + 2, "?>");
        } else if (StartsWith(d, n, i, "<!")) {
            // A declaration: up to its ">" outside quotes; an internal
            // subset ("[") is refused.
            char quote = 0;
            for (i += 2; i < n; ++i) {
                if (quote) {
                    if (d[i] == quote)
                        quote = 0;
                } else if (d[i] == '"' || d[i] == '\'') {
                    quote = d[i];
                } else if (d[i] == '[') {
                    return false;
                } else if (d[i] == '>') {
                    break;
                }
            }
            ++i;
        } else if (StartsWith(d, n, i, "</")) {
            --depth;
            i = After(d, n, i + 2, ">");
        } else {
            // A start tag: up to its ">" outside quoted attribute values; an
            // empty element ("/>") is one level deeper for a moment.
            char quote = 0;
            // The character before the closing ">" tells an empty element from an opening one. In
            // a tag ending in b="/"> it is the closing quote, not the slash, so that element
            // counts as opened.
            char last = 0;
            for (++i; i < n; ++i) {
                if (quote) {
                    if (d[i] == quote)
                        quote = 0;
                } else if (d[i] == '"' || d[i] == '\'') {
                    quote = d[i];
                } else if (d[i] == '>') {
                    break;
                }
                last = d[i];
            }
            ++i;
            // Tested before the empty-element case: with maxDepth 2, the c in "<a><b><c/>" is
            // refused although it would not stay open.
            if (depth + 1 > maxDepth)
                return false;
            if (last != '/')
                ++depth;
        }
    }
    return true;
}

bool LoadXmlDocument(wxXmlDocument& doc, wxInputStream& in, const wxString& encoding, int flags)
{
    std::vector<char> bytes;
    if (!in.IsOk() || !ReadAll(in, bytes) || !XmlNestingAllowed(bytes.data(), bytes.size()))
        return false;
    // ReadAll has used up the stream, so the parser gets the very bytes that were checked. The
    // vector must live until Load returns, since the memory stream reads from it.
    wxMemoryInputStream memory(bytes.data(), bytes.size());
    return doc.Load(memory, encoding, flags);
}

bool LoadXmlDocument(wxXmlDocument& doc, const wxString& path, const wxString& encoding, int flags)
{
    // A file that cannot be opened is reported by the toolkit, as its own
    // Load does.
    wxFileInputStream in(path);
    return in.IsOk() && LoadXmlDocument(doc, in, encoding, flags);
}

// Checks the whole sibling list before descending, so a match on this level wins over one nested
// in an earlier sibling: in "<a><x/></a><x/>" the second x is found. Below that, the children of
// each sibling are searched in turn.
wxXmlNode* FindXmlNode(const wxString& name, wxXmlNode* first)
{
    for (wxXmlNode* n = first; n; n = n->GetNext()) {
        if (n->GetType() == wxXML_ELEMENT_NODE && n->GetName() == name)
            return n;
    }
    for (wxXmlNode* n = first; n; n = n->GetNext()) {
        if (wxXmlNode* found = FindXmlNode(name, n->GetChildren()))
            return found;
    }
    return nullptr;
}

wxString FindXmlNodeText(const wxString& name, wxXmlNode* first, const wxString& defaultText)
{
    const wxXmlNode* element = FindXmlNode(name, first);
    if (!element || !element->GetChildren())
        return defaultText;
    // Only the first child is read, whatever its type: "<t>one<b/>two</t>" gives "one".
    return element->GetChildren()->GetContent();
}

wxXmlAttribute* FindXmlAttribute(const wxXmlNode* element, const wxString& name)
{
    if (!element)
        return nullptr;
    for (wxXmlAttribute* a = element->GetAttributes(); a; a = a->GetNext()) {
        if (a->GetName() == name)
            return a;
    }
    return nullptr;
}

// Appends to markup, which is not cleared first, so the recursion can build one text; the return
// value is a copy of everything gathered so far. Nodes other than text and elements add nothing,
// and an element without children is still written as a start and end tag.
wxString XmlNodeToMarkup(const wxXmlNode* first, wxString& markup)
{
    for (const wxXmlNode* n = first; n; n = n->GetNext()) {
        switch (n->GetType()) {
            case wxXML_TEXT_NODE: {
                wxString text = n->GetContent();
                text.Replace("<", "&lt;");
                text.Replace(">", "&gt;");
                markup += text;
                break;
            }
            case wxXML_ELEMENT_NODE:
                markup += "<";
                markup += n->GetName();
                for (const wxXmlAttribute* a = n->GetAttributes(); a; a = a->GetNext()) {
                    markup += " ";
                    markup += a->GetName();
                    markup += "=\"";
                    markup += a->GetValue();
                    markup += "\"";
                }
                markup += ">";
                XmlNodeToMarkup(n->GetChildren(), markup);
                markup += "</";
                markup += n->GetName();
                markup += ">";
                break;
            default:
                break;
        }
    }
    return markup;
}

// The tags written by XmlNodeToMarkup stay in the result; only white space changes. Each run of it
// becomes one space, also at the start and end, so nothing is trimmed.
wxString XmlNodeToPlainText(const wxXmlNode* first)
{
    wxString markup;
    XmlNodeToMarkup(first, markup);
    wxString out;
    out.reserve(markup.length());
    bool inRun = false;
    for (wxString::const_iterator it = markup.begin(); it != markup.end(); ++it) {
        const wxUniChar c = *it;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            if (!inRun)
                out += ' ';
            inRun = true;
        } else {
            out += c;
            inRun = false;
        }
    }
    return out;
}

bool ParseBool(const wxString& text)
{
    wxString t = text;
    t.Trim(true).Trim(false);
    t = ttAsciiLower(t);
    // Case and surrounding blanks do not matter, so " Yes " is true; everything else, the empty
    // text included, is false.
    return t == "true" || t == "1" || t == "yes";
}

ttPoint ParsePoint(const wxString& text)
{
    // The scan's result is not checked, so a coordinate it leaves unset reaches the caller as
    // -32768.
    ttPoint p(-32768, -32768);
    ttScanIntPair(text, p.x, p.y);
    return p;
}

ttSize ParseSize(const wxString& text)
{
    ttSize s(-32768, -32768);
    ttScanIntPair(text, s.width, s.height);
    return s;
}

wxString FormatPoint(const ttPoint& point)
{
    return wxString::Format("%d,%d", point.x, point.y);
}

wxString FormatSize(const ttSize& size)
{
    return wxString::Format("%d,%d", size.width, size.height);
}

wxXmlNode* AddXmlTextChild(wxXmlNode* parent, const wxString& name, const wxString& text)
{
    if (!parent)
        return nullptr;
    wxXmlNode* element = new wxXmlNode(wxXML_ELEMENT_NODE, name);
    // The text node is made even for an empty text. Both nodes belong to the parent's tree, so the
    // returned pointer must not be deleted while it is attached.
    element->AddChild(new wxXmlNode(wxXML_TEXT_NODE, wxString(), text));
    parent->AddChild(element);
    return element;
}

wxXmlNode* AddXmlTextChildIfSet(wxXmlNode* parent, const wxString& name, const wxString& text)
{
    if (text.empty())
        return nullptr;
    return AddXmlTextChild(parent, name, text);
}

void WalkXmlNodes(wxXmlNode* first, XmlNodeVisitor visit, void* userData)
{
    if (!visit)
        return;
    for (wxXmlNode* n = first; n; n = n->GetNext()) {
        // Parents are visited before their children. The node is used again after the call, so the
        // visitor must not delete it; children it adds are visited too.
        visit(n, userData);
        WalkXmlNodes(n->GetChildren(), visit, userData);
    }
}

// Deletes first, its later siblings and all their descendants; siblings before first stay.
void DeleteXmlNodes(wxXmlNode* first)
{
    wxXmlNode* n = first;
    while (n) {
        // Read before the node is unlinked and deleted, as its link is gone afterwards.
        wxXmlNode* next = n->GetNext();
        DeleteXmlNodes(n->GetChildren());
        if (wxXmlNode* parent = n->GetParent())
            parent->RemoveChild(n);
        delete n;
        n = next;
    }
}

std::string TTIDToString(const TTID& id, bool emptyAllowed)
{
    return id.ToText(emptyAllowed);
}
