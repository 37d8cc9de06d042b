#include "TtGameLib/XmlHelpers.h"

#include <wx/xml/xml.h>

#include "TtGameLib/ttScan.h"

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
    return t == "true" || t == "1" || t == "yes";
}

ttPoint ParsePoint(const wxString& text)
{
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
        visit(n, userData);
        WalkXmlNodes(n->GetChildren(), visit, userData);
    }
}

void DeleteXmlNodes(wxXmlNode* first)
{
    wxXmlNode* n = first;
    while (n) {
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
