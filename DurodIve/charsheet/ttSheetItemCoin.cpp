// The coin item of character sheets.
#include "DurodIve/charsheet/ttSheetItemCoin.h"

#include <algorithm>

#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "DurodIve/charsheet/WndCharSheet.h"

namespace {

// Passes plain text between a box and one sheet variable: typing stores it through OnText, and
// RefreshFromData brings it back without raising a text event. The item's size comes from font
// measurements taken once in the constructor. Clicks beside the box are turned into focus for it,
// which takes separate bindings on the label and on the item.
constexpr wxWindowID ID_COIN_TEXT = 2;

}  // namespace

ttSheetItemCoin::ttSheetItemCoin(WndCharSheet* sheet, wxWindowID id, const wxString& label,
                                 const wxPoint& pos, const wxSize& size, long style)
    : ttSheetItem(sheet, id, pos, size, style, wxString(), wxString())
{
    const wxSize text = GetTextExtent("9,999,999X");
    m_labelText =
        new wxStaticText(this, wxID_ANY, label, wxPoint(0, 0), wxSize(text.x, wxDefaultCoord),
                         wxALIGN_CENTRE_HORIZONTAL, "staticText");
    const int labelHeight = m_labelText->GetSize().y;
    m_text = new wxTextCtrl(this, ID_COIN_TEXT, wxString(), wxPoint(0, labelHeight + 1),
                            wxSize(text.x, wxDefaultCoord), wxTE_RIGHT | wxTE_RICH2 | wxBORDER_NONE,
                            wxDefaultValidator, "text");
    const wxSize own(text.x, std::max(3 * text.y, labelHeight + 1 + m_text->GetSize().y));

    Bind(wxEVT_TEXT, &ttSheetItemCoin::OnText, this, ID_COIN_TEXT);
    // Mouse events don't travel up to the parent window, so the label needs its own binding beside
    // the item's.
    m_labelText->Bind(wxEVT_LEFT_DOWN, &ttSheetItemCoin::OnClick, this);
    Bind(wxEVT_LEFT_DOWN, &ttSheetItemCoin::OnClick, this);

    SetInitialSize(own);
    SetMinSize(own);
}

ttSheetItemCoin::~ttSheetItemCoin()
{
    Unbind(wxEVT_TEXT, &ttSheetItemCoin::OnText, this, ID_COIN_TEXT);
    // The label is a child and is still alive here; it goes later, in the base's destruction, when
    // this part of the item no longer exists.
    m_labelText->Unbind(wxEVT_LEFT_DOWN, &ttSheetItemCoin::OnClick, this);
    Unbind(wxEVT_LEFT_DOWN, &ttSheetItemCoin::OnClick, this);
}

void ttSheetItemCoin::RefreshFromData()
{
    const wxString value = GetSheet()->GetValue(GetVariableName());
    // Equal text is not written again, which leaves the caret and selection alone when a refresh
    // follows the user's own typing.
    if (m_text->GetValue() != value)
        m_text->ChangeValue(value);
}

bool ttSheetItemCoin::SetBackgroundColour(const wxColour& colour)
{
    m_text->SetBackgroundColour(colour);
    return ttSheetItem::SetBackgroundColour(colour);
}

void ttSheetItemCoin::OnText(wxCommandEvent&)
{
    SetSheetVariable(GetVariableName(), m_text->GetValue(), TREAT_AS_STRING);
}

void ttSheetItemCoin::OnClick(wxMouseEvent& event)
{
    m_text->SetFocus();
    // Skipping lets the window's default handling of the click go on.
    event.Skip();
}
