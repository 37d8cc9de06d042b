// ttSheetItem: the common base of the controls a character sheet is built
// from. It holds what the sheet definition gives an item (label, variable and
// expression, annotation, action, the advantage flag, the affected-by names),
// writes edited values through the sheet's data interface, and raises the
// item's action as a queued CharSheetActionEvent. Values are never kept here:
// they live in the sheet's store and the concrete item's controls show them.
// Items are child windows of their sheet. GUI thread.
#pragma once

#include <vector>

#include <wx/arrstr.h>
#include <wx/control.h>
#include <wx/settings.h>

#include "DurodIve/rules/TreatAs.h"
#include "TtGameLib/TTID.h"

class CharParser;
class WndCharSheet;

class ttSheetItem : public wxControl
{
  public:
    // Creates the control as a child of the sheet with the toolkit's default
    // validator; binds its own size, pointer-leave and pointer-enter events
    // to OnSize, OnMouseLeave and OnMouseEnter (called virtually).
    // REQUIRES: sheet is not null and outlives the item (it is the parent).
    ttSheetItem(WndCharSheet* sheet, wxWindowID id, const wxPoint& pos, const wxSize& size,
                long style, const wxString& variable, const wxString& expression);
    ~ttSheetItem() override;

    // Toolkit events of the item itself; the base lets each pass on.
    virtual void OnSize(wxSizeEvent& event);
    virtual void OnMouseLeave(wxMouseEvent& event);
    virtual void OnMouseEnter(wxMouseEvent& event);

    // Sets the text variables "label" and "action_label" of the sheet's
    // evaluator to the item's label and action label, then queues on the item
    // a CharSheetActionEvent (window id 0) carrying the action text (also an
    // empty one) and the sheet's character id. Its type is
    // EVT_CHARSHEET_ACTION, or, when the item uses advantage, the
    // ..._ADVANTAGE type when the numeric variable "advantage" (0 when absent)
    // is above 0.5 and the ..._DISADVANTAGE type when it is below -0.5.
    virtual void RaiseAction();

    // Setters the sheet calls while it builds the item; they only store.
    virtual void SetAction(const wxString& action, const wxString& actionLabel);
    virtual void SetUsesAdvantage(bool usesAdvantage);
    virtual void SetAnnotation(const wxString& variable, const wxString& expression);
    virtual void SetVariable(const wxString& variable, const wxString& expression);
    // The item's caption (the toolkit's label of the control is not used).
    void SetLabel(const wxString& label) override;
    wxString GetLabel() const override { return m_label; }

    // Reloads the item's controls from the sheet's values; called by the
    // sheet when something the item depends on changed.
    virtual void RefreshFromData() = 0;

    // Appends one affected-by name; duplicates and empty names are kept.
    void AppendAffectedBy(const wxString& name);

    // What the sheet gave the item.
    const wxString& GetVariableName() const { return m_variable; }
    const wxString& GetExpression() const { return m_expression; }
    const wxString& GetAnnotationVariable() const { return m_annotationVariable; }
    const wxString& GetAnnotationExpression() const { return m_annotationExpression; }
    const wxString& GetAction() const { return m_action; }
    const wxString& GetActionLabel() const { return m_actionLabel; }
    bool UsesAdvantage() const { return m_usesAdvantage; }
    // A copy of the affected-by names, in their order.
    wxArrayString GetAffectedBy() const;

    WndCharSheet* GetSheet() const { return m_sheet; }
    // The sheet's formula evaluator.
    CharParser& GetParser() const;
    // The id of the sheet's character: the owner id of its evaluator.
    TTID GetCharacterId() const;

  protected:
    // Write-through operations: each passes the item itself to the sheet's
    // data interface, so that the sheet skips it when it refreshes dependents.
    void SetSheetVariable(const wxString& name, const wxString& value, TreatAs kind);
    void SetSheetListItem(const wxString& name, const wxString& key, const wxString& value);
    void AppendSheetListItem(const wxString& name, const wxString& value);
    void RemoveSheetListItem(const wxString& name, const wxString& key);
    void RemoveSheetArrayItem(const wxString& name, int index);
    void SetSheetRecordField(const wxString& name, const wxString& field, const wxString& value);
    void SetSheetArrayItem(const wxString& name, int index, const wxString& value);

    // A handler for a caption button's click that raises the action.
    void OnActionClick(wxCommandEvent& event);

    wxString m_label;

  private:
    WndCharSheet* m_sheet;  // the parent; not owned
    wxString m_variable;
    wxString m_expression;
    wxString m_annotationVariable;
    wxString m_annotationExpression;
    wxString m_action;
    wxString m_actionLabel;
    bool m_usesAdvantage = false;
    std::vector<wxString> m_affectedBy;
};

// The value truncated toward zero, held within the int range (not a number:
// 0); how items show a formula's result as a whole number.
int ttTruncateToInt(double value);

// A system metric of the window's display; fallback where the platform has
// none (a bare X server answers -1 for the border and edge sizes).
int ttSystemMetric(wxSystemMetric metric, const wxWindow* window, int fallback);
