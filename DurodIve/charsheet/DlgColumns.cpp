// The columns of the record dialogs.
#include "DurodIve/charsheet/DlgColumns.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

// Builds the caption, control and example columns and the button row that the record dialogs
// share; the new windows belong to the parent, and the caller must place the returned sizers.
void SetDialogColumnWidth(wxWindow* window, int width)
{
    window->SetMinSize(wxSize(std::max(width, window->GetBestSize().x), wxDefaultCoord));
}

wxSizer* MakeDialogColumn(wxWindow* parent, int captionId, const wxString& caption,
                          wxWindow* control, int width, std::initializer_list<const char*> examples)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* label = new wxStaticText(parent, captionId, caption);
    // The best size is measured now, so the control should already hold its choices: width 50 with
    // a best width of 80 gives 80. The cast gives both list elements one type.
    for (wxWindow* window : {static_cast<wxWindow*>(label), control}) {
        SetDialogColumnWidth(window, width);
        column->Add(window, 0, wxEXPAND);
    }
    for (const char* example : examples) {
        auto* line = new wxStaticText(parent, wxID_ANY, wxString::FromUTF8(example));
        line->SetForegroundColour(wxColour(160, 160, 160));
        SetDialogColumnWidth(line, width);
        column->Add(line, 0, wxEXPAND);
    }
    return column;
}

wxSizer* MakeDialogButtons(wxWindow* parent)
{
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(parent, wxID_OK), 0, wxALL, kDialogColumnBorder);
    buttons->Add(new wxButton(parent, wxID_CANCEL), 0, wxALL, kDialogColumnBorder);
    return buttons;
}
