// The sheet item base: setters, write-through operations and the action.
#include "DurodIve/charsheet/ttSheetItem.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <wx/validate.h>

#include "DurodIve/charsheet/CharSheetActionEvent.h"
#include "DurodIve/charsheet/WndCharSheet.h"
#include "DurodIve/rules/CharParser.h"

ttSheetItem::ttSheetItem(WndCharSheet* sheet, wxWindowID id, const wxPoint& pos, const wxSize& size,
                         long style, const wxString& variable, const wxString& expression)
    : wxControl(sheet, id, pos, size, style, wxDefaultValidator),
      m_sheet(sheet),
      m_variable(variable),
      m_expression(expression)
{
    // Binding through pointers to virtual methods means that an override in a concrete item
    // receives these events without binding anything itself.
    Bind(wxEVT_SIZE, &ttSheetItem::OnSize, this);
    Bind(wxEVT_LEAVE_WINDOW, &ttSheetItem::OnMouseLeave, this);
    Bind(wxEVT_ENTER_WINDOW, &ttSheetItem::OnMouseEnter, this);
}

ttSheetItem::~ttSheetItem()
{
    // Unbind finds its entry by event type, method and handler, so these three calls must mirror
    // those of the constructor.
    Unbind(wxEVT_SIZE, &ttSheetItem::OnSize, this);
    Unbind(wxEVT_LEAVE_WINDOW, &ttSheetItem::OnMouseLeave, this);
    Unbind(wxEVT_ENTER_WINDOW, &ttSheetItem::OnMouseEnter, this);
}

void ttSheetItem::OnSize(wxSizeEvent& event)
{
    // Skip lets the search for handlers go on, so the toolkit's own size handling still runs. An
    // override that leaves it out ends the event there.
    event.Skip();
}

void ttSheetItem::OnMouseLeave(wxMouseEvent& event)
{
    event.Skip();
}

void ttSheetItem::OnMouseEnter(wxMouseEvent& event)
{
    event.Skip();
}

void ttSheetItem::RaiseAction()
{
    CharParser& parser = GetParser();
    // The evaluator belongs to the sheet, so both variables hold the labels of the latest action
    // raised by whichever item. They are set even when empty, which keeps an earlier item's labels
    // from lingering.
    parser.SetTextVariable("label", m_label);
    parser.SetTextVariable("action_label", m_actionLabel);

    wxEventType type = EVT_CHARSHEET_ACTION;
    if (m_usesAdvantage) {
        // The half-way limits turn a number into three cases: 1 gives advantage, -1 disadvantage,
        // and 0 or exactly 0.5 the plain action.
        if (parser.GetVariable("advantage", 0) > 0.5)
            type = EVT_CHARSHEET_ACTION_ADVANTAGE;
        else if (parser.GetVariable("advantage", 0) < -0.5)
            type = EVT_CHARSHEET_ACTION_DISADVANTAGE;
    }
    // This event also serves attacks; a plain sheet action passes a default attack and default ids
    // and is told by its Action text. Action and PlayerId must be filled in before queueing, since
    // the pointer must not be used afterwards.
    auto* event = new CharSheetActionEvent(ttAttackListItem(), TTID(), TTID(), type);
    event->Action = m_action;
    event->PlayerId = GetCharacterId();
    wxQueueEvent(this, event);  // the event loop owns it now
}

void ttSheetItem::SetAction(const wxString& action, const wxString& actionLabel)
{
    m_action = action;
    m_actionLabel = actionLabel;
}

void ttSheetItem::SetUsesAdvantage(bool usesAdvantage)
{
    m_usesAdvantage = usesAdvantage;
}

void ttSheetItem::SetAnnotation(const wxString& variable, const wxString& expression)
{
    m_annotationVariable = variable;
    m_annotationExpression = expression;
}

void ttSheetItem::SetVariable(const wxString& variable, const wxString& expression)
{
    m_variable = variable;
    m_expression = expression;
}

void ttSheetItem::SetLabel(const wxString& label)
{
    m_label = label;
}

void ttSheetItem::AppendAffectedBy(const wxString& name)
{
    m_affectedBy.push_back(name);
}

wxArrayString ttSheetItem::GetAffectedBy() const
{
    wxArrayString names;
    for (const wxString& name : m_affectedBy)
        names.Add(name);
    return names;
}

CharParser& ttSheetItem::GetParser() const
{
    return m_sheet->GetParser();
}

TTID ttSheetItem::GetCharacterId() const
{
    // Asked from the evaluator on each call and not stored in the item, so a changed owner id
    // takes effect at once.
    return GetParser().GetOwnerId();
}

void ttSheetItem::SetSheetVariable(const wxString& name, const wxString& value, TreatAs kind)
{
    m_sheet->SetVariable(this, name, value, kind);
}

void ttSheetItem::SetSheetListItem(const wxString& name, const wxString& key, const wxString& value)
{
    m_sheet->SetListItem(this, name, key, value);
}

void ttSheetItem::AppendSheetListItem(const wxString& name, const wxString& value)
{
    m_sheet->AppendListItem(this, name, value);
}

void ttSheetItem::RemoveSheetListItem(const wxString& name, const wxString& key)
{
    m_sheet->RemoveListItem(this, name, key);
}

void ttSheetItem::RemoveSheetArrayItem(const wxString& name, int index)
{
    // Addresses the element by its position, whereas RemoveSheetListItem takes its key; a position
    // is good only until the list changes.
    m_sheet->RemoveArrayItem(this, name, index);
}

void ttSheetItem::SetSheetRecordField(const wxString& name, const wxString& field,
                                      const wxString& value)
{
    m_sheet->SetRecordField(this, name, field, value);
}

void ttSheetItem::SetSheetArrayItem(const wxString& name, int index, const wxString& value)
{
    m_sheet->SetArrayItem(this, name, index, value);
}

void ttSheetItem::OnActionClick(wxCommandEvent&)
{
    // The click is not skipped, so the button's command event ends here and does not climb to the
    // sheet.
    RaiseAction();
}

int ttTruncateToInt(double value)
{
    // Tested first because a NaN fails every comparison in the clamp below, and converting one to
    // int is undefined.
    if (std::isnan(value))
        return 0;
    // Clamping comes before the cast because converting an out-of-range double is undefined. The
    // range is symmetric, so the lowest result is -2147483647: 7.9 gives 7, -7.9 gives -7 and 1e12
    // gives 2147483647.
    const double limit = static_cast<double>(std::numeric_limits<int>::max());
    return static_cast<int>(std::trunc(std::max(-limit, std::min(limit, value))));
}

int ttSystemMetric(wxSystemMetric metric, const wxWindow* window, int fallback)
{
    const int value = wxSystemSettings::GetMetric(metric, window);
    // Zero is a valid metric and is kept; only a negative answer is replaced, so -1 with a
    // fallback of 16 gives 16.
    return value < 0 ? fallback : value;
}
