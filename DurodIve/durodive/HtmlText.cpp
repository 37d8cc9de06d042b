// DrawHtmlText: a small parser of the chat's inline HTML and its drawing.
#include "DurodIve/durodive/HtmlText.h"

#include <algorithm>

#include <wx/dc.h>
#include <wx/font.h>

namespace {

// Point sizes for the font sizes 1 to 7, so size 3 gives 9 points.
const int kPoints[7] = {6, 8, 9, 10, 11, 12, 18};

// The value of attribute name inside a tag's text (after its name), or empty.
wxString Attribute(const wxString& tag, const wxString& name)
{
    // Only the search uses the lower-case copy; the value is cut from tag and keeps its case.
    const wxString lower = tag.Lower();
    size_t at = lower.find(name + "=");
    // A match counts only at the start or after white space, so "color" is not found inside
    // "bgcolor=".
    while (at != wxString::npos && at > 0 && !wxIsspace(lower[at - 1]))
        at = lower.find(name + "=", at + 1);
    if (at == wxString::npos)
        return wxString();
    size_t begin = at + name.length() + 1;
    if (begin >= tag.length())
        return wxString();
    const wxUniChar quote = tag[begin];
    if (quote == '"' || quote == '\'') {
        const size_t end = tag.find(quote, begin + 1);
        // Without a closing quote the value runs to the end of the tag.
        return tag.Mid(begin + 1, end == wxString::npos ? wxString::npos : end - begin - 1);
    }
    size_t end = begin;
    while (end < tag.length() && !wxIsspace(tag[end]))
        ++end;
    return tag.Mid(begin, end - begin);
}

// The character of a reference's name ("lt", "#60", "#x3C"); 0 when unknown.
wxUniChar Reference(const wxString& name)
{
    if (name == "lt")
        return '<';
    if (name == "gt")
        return '>';
    if (name == "amp")
        return '&';
    if (name == "quot")
        return '"';
    if (name == "apos")
        return '\'';
    if (name == "nbsp")
        return ' ';
    unsigned long code = 0;
    // The hexadecimal form is tested first because "#x3C" also starts with "#"; its digits 3C give
    // 60, the character '<'.
    if (name.StartsWith("#x") || name.StartsWith("#X")) {
        if (!name.Mid(2).ToULong(&code, 16))
            return 0;
    } else if (name.StartsWith("#")) {
        if (!name.Mid(1).ToULong(&code, 10))
            return 0;
    } else {
        return 0;
    }
    // Control characters and what lies beyond Unicode draw nothing.
    if (code < 32 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return wxUniChar(static_cast<wxUint32>(code));
}

}  // namespace

// Collects text under the current style and closes a run at each tag, so "a<b>c</b>" gives a plain
// "a" and a bold "c".
std::vector<HtmlTextRun> ParseHtmlText(const wxString& html)
{
    std::vector<HtmlTextRun> runs;
    // Each entry is the style in force before a "font" tag opened. The default entry at the bottom
    // is never popped, so a stray closing tag changes nothing.
    std::vector<HtmlTextRun> styles{HtmlTextRun()};  // the open "font" elements
    HtmlTextRun style;
    wxString text;
    const auto flush = [&] {
        if (text.empty())
            return;
        HtmlTextRun run = style;
        run.Text = text;
        runs.push_back(run);
        text.clear();
    };
    size_t i = 0;
    while (i < html.length()) {
        const wxUniChar c = html[i];
        if (c == '<') {
            const size_t end = html.find('>', i + 1);
            // The text before the '<' is still flushed after the loop, but everything from it on
            // is dropped.
            if (end == wxString::npos)
                break;  // an unfinished tag ends the text
            wxString tag = html.Mid(i + 1, end - i - 1).Strip(wxString::both);
            i = end + 1;
            const bool closing = tag.StartsWith("/");
            if (closing)
                tag = tag.Mid(1);
            wxString name = tag.BeforeFirst(' ').Lower();
            // Cuts the slash of a self-closing tag, so "br/" is read as "br".
            name = name.BeforeFirst('/');
            // Must come before the style changes, or the text already collected would take on the
            // new style. An unknown tag also splits the run here. The flags below are not counted:
            // one closing tag ends bold however many were opened.
            flush();
            if (name == "b" || name == "strong")
                style.Bold = !closing;
            else if (name == "i" || name == "em")
                style.Italic = !closing;
            else if (name == "u")
                style.Underline = !closing;
            else if (name == "tt" || name == "code")
                style.Fixed = !closing;
            else if (name == "br")
                text += ' ';
            else if (name == "font" && !closing) {
                styles.push_back(style);
                const wxString colour = Attribute(tag, "color");
                if (!colour.empty()) {
                    // A colour that wxColour cannot read leaves the surrounding colour in force.
                    const wxColour named(colour);
                    if (named.IsOk())
                        style.Colour = named;
                }
                long size = 0;
                // Sizes out of range are clamped, so 9 counts as 7 and gives 18 points; a value
                // that is no number keeps the current size.
                if (Attribute(tag, "size").ToLong(&size))
                    style.Points = kPoints[std::clamp(int(size), 1, 7) - 1];
            } else if (name == "font" && styles.size() > 1) {
                // Only colour and size go back to the outer values; bold or italic switched on
                // inside the element stays on until its own closing tag.
                const HtmlTextRun outer = styles.back();
                styles.pop_back();
                style.Colour = outer.Colour;
                style.Points = outer.Points;
            }
            continue;
        }
        if (c == '&') {
            const size_t end = html.find(';', i + 1);
            // The semicolon may be at most ten characters on, which leaves nine for the name;
            // otherwise the '&' is ordinary text.
            if (end != wxString::npos && end - i <= 10) {
                const wxUniChar ref = Reference(html.Mid(i + 1, end - i - 1));
                // The character goes straight into the text and is not parsed again, so
                // "&lt;b&gt;" shows as "<b>". An unknown reference adds nothing and is skipped
                // whole.
                if (ref != 0)
                    text += ref;
                i = end + 1;
                continue;
            }
        }
        // Line breaks and tabs become one space each, since the result is drawn as a single line.
        text += wxIsspace(c) ? wxUniChar(' ') : c;
        ++i;
    }
    flush();
    return runs;
}

void DrawHtmlText(wxDC& dc, const wxRect& rect, const wxString& html)
{
    dc.SetTextForeground(*wxWHITE);
    // Holds the drawing inside rect until the function returns, because the last run may be wider
    // than the space left.
    wxDCClipper clip(dc, rect);
    int x = rect.x;
    for (const HtmlTextRun& run : ParseHtmlText(html)) {
        wxFont font(run.Points, run.Fixed ? wxFONTFAMILY_TELETYPE : wxFONTFAMILY_SWISS,
                    run.Italic ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL,
                    run.Bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL, run.Underline,
                    run.Fixed ? "Courier New" : "Arial");
        dc.SetFont(font);
        dc.SetTextForeground(run.Colour.IsOk() ? run.Colour : *wxWHITE);
        dc.DrawText(run.Text, x, rect.y);
        // Measured with the font just set on dc, so the next run starts where this one ends.
        x += dc.GetTextExtent(run.Text).x;
        // Later runs would start at or past the right edge, so the loop stops.
        if (x >= rect.GetRight())
            break;
    }
}
