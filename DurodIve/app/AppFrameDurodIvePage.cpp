// AppFrame: what the durodive pages' token popup asks of the frame.
#include "DurodIve/app/AppDurodIve.h"
#include "DurodIve/app/AppFrame.h"

wxImage AppFrame::GetArchiveImage(const wxString& name)
{
    return wxGetApp().LoadArchiveImage(name, wxBITMAP_TYPE_PNG);
}
