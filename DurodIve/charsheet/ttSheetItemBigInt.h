// ttSheetItemBigInt: the sheet item of a number read at a glance ("bignum":
// hit points, an ability score): the number in a large bold box under a
// title, up and down arrows that add or subtract a step, and optionally a
// line under the box with a value derived from the number by the item's
// annotation expression (an ability modifier). The box mirrors the item's
// integer variable; every edit goes to the sheet at once. GUI thread.
#pragma once

#include "DurodIve/charsheet/ttSheetItem.h"

class ttTitleButton;
class wxSpinButton;
class wxSpinEvent;
class wxStaticText;
class wxTextCtrl;

// Style bits of the item.
constexpr long BIGINT_SHOW_SIGN = 0x80;          // positive numbers shown with "+"
constexpr long BIGINT_SHOW_ANNOTATION = 0x8000;  // the annotation line is made

class ttSheetItemBigInt : public ttSheetItem
{
  public:
    // The item is as wide as ".Constitution." in its font: the title
    // (window id 1) across the top, the box (window id 3) below it in the
    // font made 1.2 times larger three times and bold, the arrows (window id
    // 2) at the box's right, and with BIGINT_SHOW_ANNOTATION the line
    // (window id 4) under the box. Its own size is its initial and minimum
    // size; size is not used.
    ttSheetItemBigInt(WndCharSheet* sheet, wxWindowID id, const wxString& label, const wxPoint& pos,
                      const wxSize& size, long style);
    ~ttSheetItemBigInt() override;

    // Stores both texts; a non-empty action makes the title clickable.
    void SetAction(const wxString& action, const wxString& actionLabel) override;
    // The variable's stored value into the box, then UpdateAnnotation.
    void RefreshFromData() override;
    // Keeps the arrows at the right of the box; the event passes on.
    void OnSize(wxSizeEvent& event) override;

    // Normalises the box (0 or no number: empty; with the sign style "+n"
    // for a positive n) and, with the annotation line, shows the annotation
    // expression's value truncated to an integer: "--" for 0, else signed.
    void UpdateAnnotation();

    // The whole box text goes to the sheet as an integer formula.
    void OnText(wxCommandEvent& event);
    // The number in the box plus or minus Step goes to the box and the sheet.
    void OnSpin(wxSpinEvent& event);

    wxTextCtrl* GetBox() const { return m_text; }
    wxSpinButton* GetSpin() const { return m_spin; }
    ttTitleButton* GetTitle() const { return m_title; }
    wxStaticText* GetAnnotationLine() const { return m_annotation; }

    int Step = 1;  // set by the sheet from the element's "step"

  private:
    void SetBoxText(const wxString& text);
    // The arrows at the right of the box for an item of that width.
    void PlaceSpin(int width);

    wxTextCtrl* m_text;
    ttTitleButton* m_title;
    wxSpinButton* m_spin;
    wxStaticText* m_annotation = nullptr;
    bool m_showSign;
    bool m_showAnnotation;
    int m_titleHeight;
    int m_boxHeight;
};
