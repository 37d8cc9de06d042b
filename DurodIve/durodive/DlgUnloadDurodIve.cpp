// DlgUnloadDurodIve: the unload question.
#include "DurodIve/durodive/DlgUnloadDurodIve.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>

DlgUnloadDurodIve::DlgUnloadDurodIve(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Unload (Unshare) DurodIve and Reclaim Space")
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_deleteOnServer = new wxCheckBox(this, ID_DELETE_ON_SERVER, "Also delete data on server?");
    m_saveCopy = new wxCheckBox(this, ID_SAVE_COPY, "Save a copy of this durodive?");
    column->Add(m_deleteOnServer, 0, wxALL, 8);
    column->Add(m_saveCopy, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    column->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(column);
}

bool DlgUnloadDurodIve::DeleteOnServer() const
{
    return m_deleteOnServer->GetValue();
}

bool DlgUnloadDurodIve::SaveCopy() const
{
    return m_saveCopy->GetValue();
}
