// ttSheetItemFootnote: the sheet item that prints the rule text applying at
// a number of the character ("footnote": an encumbrance or exhaustion
// table). Its first row shows a threshold (the annotation expression, as a
// whole number) and the value of the item's variable; below them the HTML of
// every level whose range holds the value. The bounds are formulas,
// evaluated at each refresh. It never writes a variable. GUI thread.
#pragma once

#include <functional>
#include <vector>

#include "DurodIve/charsheet/ttSheetItem.h"

class ttHtmlText;
class wxStaticText;
class wxTextCtrl;

// One row of a footnote's table: the HTML shown while Min <= value < Max.
struct FootnoteLevel
{
    wxString Text;
    wxString Min = "0";
    wxString Max = "99999";
};

// The page of the levels that hold the value, in order, joined by "<br>";
// evaluate computes a bound's formula.
wxString FootnotePage(const std::vector<FootnoteLevel>& levels, double value,
                      const std::function<double(const wxString&)>& evaluate);

class ttSheetItemFootnote : public ttSheetItem
{
  public:
    // size's width is the item's width (at least what both halves of the
    // first row need); the item is twice the boxes' height high, or size's
    // height when that is more. The threshold label and box at the left,
    // from the middle the item's label and the value box, the HTML text
    // below.
    ttSheetItemFootnote(WndCharSheet* sheet, wxWindowID id, const wxString& label,
                        const wxString& thresholdLabel, const wxPoint& pos, const wxSize& size,
                        long style);

    void OnSize(wxSizeEvent& event) override;
    // The value as "%.3f" (0 when the variable is not defined), the page of
    // the levels holding it, and the threshold truncated to an integer.
    void RefreshFromData() override;

    wxTextCtrl* GetThresholdBox() const { return m_thresholdBox; }
    wxTextCtrl* GetValueBox() const { return m_valueBox; }
    ttHtmlText* GetHtml() const { return m_html; }

    // Filled by the sheet after construction, in definition order.
    std::vector<FootnoteLevel> Levels;

  private:
    // Places the boxes after their labels and the text below them.
    void Arrange(const wxSize& size);

    wxStaticText* m_thresholdLabel;
    wxTextCtrl* m_thresholdBox;
    wxStaticText* m_valueLabel;
    wxTextCtrl* m_valueBox;
    ttHtmlText* m_html;
    int m_boxHeight;
};
