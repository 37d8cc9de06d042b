// DlgLayoutArea: the editor dialog of a durodive's map layout areas. The main
// frame keeps one, hidden, for the map layout panel. GUI thread.
#pragma once

#include <wx/dialog.h>

class DlgLayoutArea : public wxDialog
{
  public:
    DlgLayoutArea(wxWindow* parent, const wxString& title);
};
