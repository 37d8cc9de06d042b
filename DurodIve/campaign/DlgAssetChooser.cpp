// DlgAssetChooser: choosing an asset from a list.
#include "DurodIve/campaign/DlgAssetChooser.h"

DlgAssetChooser::DlgAssetChooser(wxWindow* parent, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "dialog")
{
}

void DlgAssetChooser::BindList(wxListCtrl* list)
{
    // The list must exist already, so a derived dialog calls this from its constructor once it has
    // made the list.
    list->Bind(wxEVT_LIST_ITEM_SELECTED, &DlgAssetChooser::OnItemSelected, this);
    list->Bind(wxEVT_LIST_ITEM_ACTIVATED, &DlgAssetChooser::OnItemActivated, this);
}

void DlgAssetChooser::OnItemSelected(wxListEvent& event)
{
    // An index without an asset gives null and leaves the earlier choice standing.
    if (const AppAssetPtr asset = m_items.At(event.GetIndex()))
        m_selected = asset;
    event.Skip();
}

void DlgAssetChooser::OnItemActivated(wxListEvent& event)
{
    if (const AppAssetPtr asset = m_items.At(event.GetIndex())) {
        // Set before the dialog ends, since the caller reads it after ShowModal returns. Without
        // an asset the dialog stays open.
        m_selected = asset;
        EndModal(wxID_OK);
    }
    event.Skip();
}
