// ObjectAnnotation: a text note on a durodive, public or private to its
// owner. GUI thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/colour.h>
#include <wx/string.h>

#include "DurodIve/durodive/ttObject.h"

class ObjectAnnotation : public ttObject
{
  public:
    wxColour Colour = wxColour(0, 0, 0);  // text colour
    int32_t FontCode = 0;                 // note font 0 to 3; carried and stored
    std::string Note;                     // UTF-8
    int32_t SymbolCode = 0;               // carried and stored

    // TYPE 1, black, empty note, codes 0.
    ObjectAnnotation();
    // TYPE 1, FLAGS 7 (15 when private), the local player as owner,
    // position and size from rect.
    ObjectAnnotation(const TTID& id, DurodIveState* window, const wxColour& colour,
                     const ttRect& rect, const std::string& note, bool isPrivate,
                     int32_t symbolCode, int32_t fontCode);
    // From an "annotation" element of a durodive file; never fails.
    explicit ObjectAnnotation(const wxXmlNode& element);

    std::unique_ptr<ttObject> Clone() const override;
    // "NOTE", "COLOUR" (red + green * 256 + blue * 65536 + alpha *
    // 16777216), "FONT_CODE", "SYMBOL_CODE", then the common fields.
    void MsgEncode(NetMsg& msg) const override;
    std::unique_ptr<wxXmlNode> WriteXml() const override;
    // The owner is the local player, or the note is public.
    bool CanAccess() const override;

    // Black, empty note, codes 0.
    void Reset();

    // The wrapped note text with its anchor cross, outlined in black (the
    // italic note font when private, else the upright one), then the handles.
    // The note's text, drawn within its rectangle widened by a margin
    // growing with the zoom; the clipping it found is left as it was.
    void Draw(wxDC& dc) const override;
    ttRect ScreenBounds() const override;
    // The note's lines: text split after each of " .,|\-:;?!", pieces
    // joined while the line stays narrower than width (measured by measure).
    // A piece that does not fit starts a new line, so a first word wider than
    // the note leaves an empty first line.
    static std::vector<wxString> WrapLines(const wxString& text, double width,
                                           const std::function<int(const wxString&)>& measure);

    // A note from a row of the durodive's object list (window null); the
    // colour is read opaque whatever alpha the message carries.
    static std::unique_ptr<ObjectAnnotation> MsgDecode(const NetMsg& msg);
};
