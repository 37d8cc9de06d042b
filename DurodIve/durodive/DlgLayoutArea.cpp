// DlgLayoutArea: the map layout area editor.
#include "DurodIve/durodive/DlgLayoutArea.h"

DlgLayoutArea::DlgLayoutArea(wxWindow* parent, const wxString& title)
    : wxDialog(parent, wxID_ANY, title)
{
}
