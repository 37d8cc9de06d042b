// DlgLayoutArea: the map layout area editor.
#include "DurodIve/durodive/DlgLayoutArea.h"

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "DurodIve/durodive/DurodIveEvents.h"
#include "DurodIve/durodive/DurodIveParameters.h"

// Shows the five texts of a durodive's current area and writes edits back to its record. The
// dialog keeps only the durodive's id and fetches the record through the finder for each
// operation; which area is current is stored in the record itself. LoadArea sets both and fills
// the fields, CheckSave compares the fields with that area and stores them or asks, and Navigate
// saves before it steps on. The parent learns of stored edits and moves through queued events.
DlgLayoutArea::DlgLayoutArea(wxWindow* parent, const wxString& title, Finder finder)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxCLOSE_BOX | wxRESIZE_BORDER | wxSTAY_ON_TOP, "dialog"),
      m_finder(std::move(finder))
{
    // Room for five digits and 16 pixels of margin, but not below 50 pixels.
    const int shortWidth = std::max(50, GetTextExtent("88888").x + 16);
    m_name = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, "text");
    m_cr = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(shortWidth, -1));
    m_experience =
        new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(shortWidth, -1));
    // Tab order follows creation, so this button is reached before the previous one although the
    // sizer places it after.
    auto* next = new wxBitmapButton(this, ID_NEXT,
                                    wxArtProvider::GetBitmap(wxART_GO_FORWARD, wxART_TOOLBAR));
    auto* previous = new wxBitmapButton(this, ID_PREVIOUS,
                                        wxArtProvider::GetBitmap(wxART_GO_BACK, wxART_TOOLBAR));

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(previous, 0, wxALL, 2);
    top->Add(next, 0, wxALL, 2);
    auto label = [&](const char* text) {
        top->Add(new wxStaticText(this, wxID_ANY, text), 0,
                 wxALIGN_CENTER_VERTICAL | wxLEFT | wxTOP | wxBOTTOM, 10);
    };
    label("Area Name:");
    top->Add(m_name, 1, wxALIGN_CENTER_VERTICAL | wxALL, 10);
    label("CR:");
    top->Add(m_cr, 0, wxALIGN_CENTER_VERTICAL | wxALL, 10);
    label("Experience:");
    top->Add(m_experience, 0, wxALIGN_CENTER_VERTICAL | wxALL, 10);

    auto* texts = new wxBoxSizer(wxHORIZONTAL);
    // control is a reference to the member pointer, so the call fills m_narrate or m_gmNotes. The
    // text's parent is the static box, as controls inside a static box sizer should have.
    auto box = [&](const char* caption, wxTextCtrl*& control) {
        auto* b = new wxStaticBoxSizer(wxVERTICAL, this, caption);
        control = new wxTextCtrl(b->GetStaticBox(), wxID_ANY, wxEmptyString, wxDefaultPosition,
                                 wxSize(260, 160), wxTE_MULTILINE);
        b->Add(control, 1, wxEXPAND | wxALL, 5);
        texts->Add(b, 1, wxEXPAND | wxALL, 5);
    };
    box("Description for Players", m_narrate);
    box("GM Notes", m_gmNotes);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK), 0, wxALL, 10);
    buttons->Add(new wxButton(this, wxID_CANCEL), 0, wxALL, 10);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(top, 0, wxEXPAND);
    outer->Add(texts, 1, wxEXPAND);
    outer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
    SetSizerAndFit(outer);

    Bind(wxEVT_BUTTON, &DlgLayoutArea::OnOk, this, wxID_OK);
    Bind(wxEVT_BUTTON, &DlgLayoutArea::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_BUTTON, &DlgLayoutArea::OnNext, this, ID_NEXT);
    Bind(wxEVT_BUTTON, &DlgLayoutArea::OnPrevious, this, ID_PREVIOUS);
    Bind(wxEVT_CLOSE_WINDOW, &DlgLayoutArea::OnCloseWindow, this);
}

// Null without a finder, before the first successful LoadArea, and when the finder no longer knows
// the id. The pointer is fetched anew for each use and not kept, so a record removed meanwhile is
// noticed.
DurodIveParameters* DlgLayoutArea::Parameters() const
{
    return m_finder && !m_durodiveId.IsEmpty() ? m_finder(m_durodiveId) : nullptr;
}

int DlgLayoutArea::StepIndex(int index, int step, int count)
{
    const int to = index + step;
    if (to >= 0 && to < count)
        return to;
    // The % of C++ keeps the sign of the left side, so count is added a second time. With count 5,
    // index 0 and step -1 give 4; index 1 and step -8 give -7, then -2, then 3.
    if (to < 0)
        return ((count + to) % count + count) % count;
    return to % count;
}

// Reads CurrentArea, so callers set that first. When the area is not found the fields keep their
// old texts.
void DlgLayoutArea::ShowTexts(const DurodIveParameters& parameters)
{
    const DurodIveArea* area = parameters.FindArea(parameters.CurrentArea);
    if (!area)
        return;
    // ChangeValue, unlike SetValue, sends no text event, so filling the fields does not look like
    // typing.
    m_name->ChangeValue(area->Label);
    m_narrate->ChangeValue(area->Narrate);
    m_gmNotes->ChangeValue(area->GmNotes);
    m_cr->ChangeValue(area->Cr);
    m_experience->ChangeValue(area->Experience);
}

// The fields are overwritten without a look at unsaved edits; a caller that wants them kept calls
// CheckSave first.
bool DlgLayoutArea::LoadArea(const TTID& durodiveId, const TTID& areaId)
{
    DurodIveParameters* parameters = m_finder ? m_finder(durodiveId) : nullptr;
    // Both lookups are checked before anything is changed, which is why a false result leaves the
    // dialog and the record untouched.
    if (!parameters || parameters->AreaIdToIndex(areaId) == -1)
        return false;
    m_durodiveId = durodiveId;
    parameters->CurrentArea = areaId;
    ShowTexts(*parameters);
    return true;
}

// The event is queued, so the parent handles it after the current method has finished. QueueEvent
// takes ownership of the event object. Without a parent nothing is sent.
void DlgLayoutArea::Announce(wxEventType type, const TTID& areaId)
{
    if (wxWindow* target = GetParent())
        target->GetEventHandler()->QueueEvent(
            new DurodIveLayoutEvent(type, m_durodiveId, this, areaId));
}

// True means the caller may go on; false comes only from a user who declines to quit. The asking
// form does not write to the record, whatever the answer.
bool DlgLayoutArea::CheckSave(bool ask)
{
    DurodIveParameters* parameters = Parameters();
    if (!parameters)
        return true;
    DurodIveArea* area = parameters->FindArea(parameters->CurrentArea);
    if (!area)
        return true;
    // Unchanged texts end here, so paging through areas neither marks the record modified nor
    // sends change events.
    if (m_name->GetValue() == area->Label && m_narrate->GetValue() == area->Narrate &&
        m_gmNotes->GetValue() == area->GmNotes && m_cr->GetValue() == area->Cr &&
        m_experience->GetValue() == area->Experience)
        return true;
    if (ask)
        return wxMessageBox(
                   "Contents have changed and have not been saved.\n\nAre you sure you "
                   "wish to quit?",
                   "Quit Without Saving?", wxYES_NO, this) == wxYES;
    area->Label = m_name->GetValue();
    area->Narrate = m_narrate->GetValue();
    area->GmNotes = m_gmNotes->GetValue();
    area->Cr = m_cr->GetValue();
    area->Experience = m_experience->GetValue();
    parameters->Modified = true;
    Announce(EVT_DURODIVE_AREA_CHANGED, area->AreaId);
    return true;
}

TTID DlgLayoutArea::Navigate(int step)
{
    // Must come before CurrentArea moves: CheckSave writes into the current area, and the texts
    // would otherwise land in the next one.
    CheckSave(false);
    DurodIveParameters* parameters = Parameters();
    if (!parameters)
        return TTID();
    const int count = int(parameters->MapLayout.size());
    const int index = parameters->AreaIdToIndex(parameters->CurrentArea);
    // Also guards StepIndex, which divides by count.
    if (count == 0 || index < 0)
        return TTID();
    const TTID areaId = parameters->IndexToAreaId(StepIndex(index, step, count));
    parameters->CurrentArea = areaId;
    ShowTexts(*parameters);
    // Sent also when the step leads back to the same area, as it does with a single one.
    Announce(EVT_DURODIVE_AREA_SELECTED, areaId);
    return areaId;
}

// The event is not skipped, so the standard OK handling does not run and the dialog is only
// hidden, ready for the next LoadArea.
void DlgLayoutArea::OnOk(wxCommandEvent&)
{
    CheckSave(false);
    Hide();
}

void DlgLayoutArea::OnCancel(wxCommandEvent&)
{
    // A "No" to the question keeps the dialog open with the edits still in the fields.
    if (CheckSave(true))
        Hide();
}

void DlgLayoutArea::OnNext(wxCommandEvent&)
{
    Navigate(+1);
}

void DlgLayoutArea::OnPrevious(wxCommandEvent&)
{
    Navigate(-1);
}

void DlgLayoutArea::OnCloseWindow(wxCloseEvent& event)
{
    // The frame keeps the dialog: closing only hides it.
    if (event.CanVeto()) {
        event.Veto();
        Hide();
        return;
    }
    // A close that cannot be vetoed goes on to the default handling, which destroys the window.
    event.Skip();
}
