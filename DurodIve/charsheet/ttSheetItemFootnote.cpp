// The footnote item of character sheets.
#include "DurodIve/charsheet/ttSheetItemFootnote.h"

#include <algorithm>

#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "DurodIve/charsheet/WndCharSheet.h"
#include "DurodIve/charsheet/ttHtmlText.h"
#include "DurodIve/rules/CharParser.h"
#include "TtGameLib/ttText.h"

// Turns one number of the character into the rule text that applies to it. The constructor creates
// the controls, derives the item's width from the measured labels and boxes, and has Arrange place
// what depends on those measures; OnSize calls Arrange again. RefreshFromData reads the variable,
// shows it and passes it to FootnotePage with the parser as the evaluator. Both bounds of each
// level are evaluated on each call, so overlapping levels all print, and a value that no level
// holds gives an empty page.
wxString FootnotePage(const std::vector<FootnoteLevel>& levels, double value,
                      const std::function<double(const wxString&)>& evaluate)
{
    wxString page;
    for (const FootnoteLevel& level : levels) {
        const double lo = evaluate(level.Min);
        const double hi = evaluate(level.Max);
        // The upper bound is exclusive, so neighbouring levels can share a bound: with 0 to 5 and
        // 5 to 10, the value 5 prints only the second text.
        if (lo <= value && value < hi) {
            if (!page.empty())
                page += "<br>";
            page += level.Text;
        }
    }
    return page;
}

namespace {

wxTextCtrl* MakeBox(wxWindow* parent, int width)
{
    auto* box =
        new wxTextCtrl(parent, wxID_ANY, wxString(), wxDefaultPosition,
                       wxSize(width, wxDefaultCoord), wxTE_READONLY, wxDefaultValidator, "text");
    box->SetFont(box->GetFont().Bold());
    return box;
}

}  // namespace

ttSheetItemFootnote::ttSheetItemFootnote(WndCharSheet* sheet, wxWindowID id, const wxString& label,
                                         const wxString& thresholdLabel, const wxPoint& pos,
                                         const wxSize& size, long style)
    : ttSheetItem(sheet, id, pos, size, style, wxString(), wxString())
{
    m_label = label;
    // Wide enough for the numbers the boxes show.
    const int boxWidth = std::max(40, GetTextExtent("-99999.999").x + 12);
    m_thresholdBox = MakeBox(this, boxWidth);
    m_boxHeight = m_thresholdBox->GetSize().y;
    m_thresholdLabel = new wxStaticText(this, wxID_ANY, thresholdLabel, wxPoint(0, 0),
                                        wxSize(wxDefaultCoord, m_boxHeight),
                                        wxALIGN_CENTRE_VERTICAL, "staticText");
    m_valueBox = MakeBox(this, boxWidth);
    const int half = m_thresholdLabel->GetSize().x + 4 + boxWidth + 8;
    m_valueLabel =
        new wxStaticText(this, wxID_ANY, label, wxPoint(0, 0), wxSize(wxDefaultCoord, m_boxHeight),
                         wxALIGN_CENTRE_VERTICAL, "staticText");
    const int right = m_valueLabel->GetSize().x + 3 + boxWidth;
    // The width is twice the wider half, so the value label can start exactly in the middle: with
    // half 162 and right 173 the item is at least 346 wide and the label sits at 173.
    const int width = std::max(size.x, 2 * std::max(half, right));
    m_valueLabel->Move(width / 2, 0);
    m_html = new ttHtmlText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, "panel");

    const wxSize own(width, std::max(2 * m_boxHeight, size.y));
    SetInitialSize(own);
    SetMinSize(own);
    // Placing the children here means the first layout does not depend on a size event arriving.
    Arrange(own);
}

void ttSheetItemFootnote::OnSize(wxSizeEvent& event)
{
    Arrange(event.GetSize());
    event.Skip();
}

void ttSheetItemFootnote::Arrange(const wxSize& size)
{
    m_thresholdBox->Move(m_thresholdLabel->GetSize().x + 4, m_thresholdBox->GetPosition().y);
    m_valueBox->Move(m_valueLabel->GetPosition().x + m_valueLabel->GetSize().x + 3,
                     m_valueBox->GetPosition().y);
    // An item lower than its first row would give a negative height, so the text is clamped to 0.
    m_html->SetSize(0, m_boxHeight, size.x, std::max(0, size.y - m_boxHeight));
}

void ttSheetItemFootnote::RefreshFromData()
{
    CharParser& parser = GetParser();
    const double value = parser.GetVariable(GetVariableName(), 0);
    // ChangeValue, unlike SetValue, sends no text event, so a refresh does not look like user
    // input.
    m_valueBox->ChangeValue(wxString::FromAscii(ttFormatFixed(value, 3).c_str()));
    m_html->SetText(FootnotePage(Levels, value,
                                 [&](const wxString& formula) { return parser.Parse(formula); }));
    m_thresholdBox->ChangeValue(
        wxString::Format("%d", ttTruncateToInt(parser.Parse(GetAnnotationExpression()))));
}
