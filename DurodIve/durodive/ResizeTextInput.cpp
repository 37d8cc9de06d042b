// ResizeTextInput: a captionless frame holding one multi-line text control.
#include "DurodIve/durodive/ResizeTextInput.h"

#include <wx/textctrl.h>

#include "DurodIve/app/AppScreenArea.h"

ResizeTextInput::ResizeTextInput(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                 const wxSize& size)
    : wxFrame(parent, id, wxString(), pos, size, wxRESIZE_BORDER)
{
    // The frame owns the control as its child window and destroys it, so m_text is never deleted
    // here.
    m_text = new wxTextCtrl(this, ID_TEXT, wxString(), wxPoint(0, 0), size,
                            wxTE_MULTILINE | wxTE_NO_VSCROLL, wxDefaultValidator, "text");
}

bool ResizeTextInput::Show(bool show)
{
    // This has to happen before the base class makes the frame visible; hiding needs no such
    // preparation.
    if (show)
        ShowAtItsSize(*this);
    return wxFrame::Show(show);
}
