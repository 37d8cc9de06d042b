// Helpers over the toolkit's XML tree shared by every reader and writer of the
// program's XML files: finding elements, writing contents back as markup,
// reading booleans and "%d,%d" pairs, appending text elements.
// Free functions without state; a tree is used by one thread at a time.
#pragma once

#include <cstddef>
#include <string>

#include <wx/string.h>

#include "TtGameLib/TTID.h"
#include "TtGameLib/ttGeometry.h"

class wxInputStream;
class wxXmlAttribute;
class wxXmlDocument;
class wxXmlNode;

// The deepest nesting of elements that an XML file of the program may have
// (the program's own files nest less than 10 deep).
inline constexpr int kMaxXmlDepth = 256;

// True when the markup's elements nest at most maxDepth deep and it carries
// no document type declaration with an internal subset (whose entities
// could nest deeper once expanded). Reads the bytes once, building nothing;
// markup that is not well formed may pass, for the parser to refuse.
// UTF-16 markup (a byte-order mark or a zero byte at the start) is refused.
bool XmlNestingAllowed(const char* data, size_t length, int maxDepth = kMaxXmlDepth);

// The toolkit's wxXmlDocument::Load (file or stream, encoding, flags), after
// XmlNestingAllowed has passed the whole input; false, building no tree, when
// it does not or the input cannot be read. No tree deeper than
// kMaxXmlDepth is ever built, so none is freed recursively beyond it.
bool LoadXmlDocument(wxXmlDocument& doc, const wxString& path, const wxString& encoding = "UTF-8",
                     int flags = 0);
bool LoadXmlDocument(wxXmlDocument& doc, wxInputStream& in, const wxString& encoding = "UTF-8",
                     int flags = 0);

// Depth-first search for an element named exactly name (letter case counts).
// The given node and each following sibling are checked first; only then the
// children of each node of that list, in order, by the same rule. Returns the
// first match, or null for an empty list. Nodes other than elements (text,
// comments, ...) never match, whatever their toolkit name. To search below an
// element, pass its first child.
wxXmlNode* FindXmlNode(const wxString& name, wxXmlNode* first);

// The content of the first child of the element FindXmlNode finds; the
// default when there is no such element or it has no child.
wxString FindXmlNodeText(const wxString& name, wxXmlNode* first, const wxString& defaultText);

// The element's first attribute named exactly name, or null.
wxXmlAttribute* FindXmlAttribute(const wxXmlNode* element, const wxString& name);

// Appends the markup of the sibling list starting at first to markup and
// returns the accumulated text: text nodes with "<" and ">" written as "&lt;"
// and "&gt;" ("&" and quotes unchanged); elements as "<name a=\"v\">", their
// children, "</name>" (attribute values unescaped); other node kinds skipped.
wxString XmlNodeToMarkup(const wxXmlNode* first, wxString& markup);

// XmlNodeToMarkup from an empty text, with every run of white space replaced
// by one blank (leading and trailing runs too; nothing is trimmed).
wxString XmlNodeToPlainText(const wxXmlNode* first);

// True when the text, trimmed of white space and lower-cased, is "true", "1"
// or "yes"; false otherwise, also for the empty text.
bool ParseBool(const wxString& text);

// "%d,%d" as sscanf reads it; (-32768, -32768) unless both numbers are read.
ttPoint ParsePoint(const wxString& text);
ttSize ParseSize(const wxString& text);

// The "%d,%d" text of a point or size.
wxString FormatPoint(const ttPoint& point);
wxString FormatSize(const ttSize& size);

// Appends to parent a new element of that name holding one text node with
// the text (also when the text is empty) and returns it; the parent owns it.
// REQUIRES: parent is not null (null gives null and creates nothing).
wxXmlNode* AddXmlTextChild(wxXmlNode* parent, const wxString& name, const wxString& text);

// AddXmlTextChild when text is not empty; null otherwise.
wxXmlNode* AddXmlTextChildIfSet(wxXmlNode* parent, const wxString& name, const wxString& text);

// Calls visit with every node of the sibling list and its descendants and
// the user data, in document order (a node before its children, the children
// before the node's next sibling).
using XmlNodeVisitor = void (*)(wxXmlNode* node, void* userData);
void WalkXmlNodes(wxXmlNode* first, XmlNodeVisitor visit, void* userData);

// Destroys every node of the sibling list: for each, its children first, then
// the node is detached from its parent and deleted.
// REQUIRES: first is not the root element held by a document.
void DeleteXmlNodes(wxXmlNode* first);

// The id's characters (up to 20, ending at the first zero byte); for an empty
// id the empty text when emptyAllowed, otherwise "(invalid)".
std::string TTIDToString(const TTID& id, bool emptyAllowed);
