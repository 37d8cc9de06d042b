// ScrollBarLeastHeight and ShowWhereRoom.
#include "DurodIve/panels/ScrolledRoom.h"

#include <wx/scrolbar.h>

int ScrollBarLeastHeight(wxWindow* parent)
{
    auto* probe =
        new wxScrollBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);
    // Hidden at once, since the probe is a real child of parent; it exists just for the
    // measurement and Destroy takes it away again.
    probe->Hide();
    const int height = probe->GetBestSize().y;
    probe->Destroy();
    return height;
}

bool ShowWhereRoom(wxWindow& list, int height, int least)
{
    const bool room = height >= least;
    // Unchanged visibility makes no call, so repeated layouts cause no extra show or hide.
    if (list.IsShown() != room)
        list.Show(room);
    return room;
}
