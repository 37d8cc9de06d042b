// ResizeTextInput: a captionless frame holding one multi-line text control.
#include "DurodIve/durodive/ResizeTextInput.h"

#include <wx/textctrl.h>

ResizeTextInput::ResizeTextInput(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                 const wxSize& size)
    : wxFrame(parent, id, wxString(), pos, size, wxRESIZE_BORDER)
{
    m_text = new wxTextCtrl(this, ID_TEXT, wxString(), wxPoint(0, 0), size,
                            wxTE_MULTILINE | wxTE_NO_VSCROLL, wxDefaultValidator, "text");
}
