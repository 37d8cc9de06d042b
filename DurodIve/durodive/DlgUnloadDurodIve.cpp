// DlgUnloadDurodIve: the unload question.
#include "DurodIve/durodive/DlgUnloadDurodIve.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>

// The boxes are children of the dialog and the sizer is handed to it by SetSizerAndFit, so
// wxWidgets frees them all with the dialog; the members only point at them.
DlgUnloadDurodIve::DlgUnloadDurodIve(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Unload (Unshare) DurodIve and Reclaim Space")
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_deleteOnServer =
        new wxCheckBox(this, ID_DELETE_ON_SERVER, "Also delete data on server?", wxDefaultPosition,
                       wxDefaultSize, 0, wxDefaultValidator, "check");
    m_saveCopy = new wxCheckBox(this, ID_SAVE_COPY, "Save a copy of this durodive?",
                                wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "check");
    column->AddSpacer(20);
    column->Add(m_deleteOnServer, 0, wxEXPAND | wxLEFT | wxRIGHT, 20);
    column->AddSpacer(12);
    column->Add(m_saveCopy, 0, wxEXPAND | wxLEFT | wxRIGHT, 20);
    column->AddSpacer(20);
    column->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALIGN_CENTER_HORIZONTAL | wxALL,
                10);
    // The -1 leaves the height to the contents. This has to come before SetSizerAndFit, which
    // takes the dialog's size from the sizer's minimum.
    column->SetMinSize(wxSize(360, -1));
    SetSizerAndFit(column);
    Centre(wxBOTH);
}

// Reads the live check box, so ask before the dialog is destroyed; the answer does not tell OK
// from Cancel.
bool DlgUnloadDurodIve::DeleteOnServer() const
{
    return m_deleteOnServer->GetValue();
}

bool DlgUnloadDurodIve::SaveCopy() const
{
    return m_saveCopy->GetValue();
}

wxString UnloadCopyFileName(const wxString& durodiveName, const wxDateTime& when, int n)
{
    wxString name;
    for (const wxUniChar c : durodiveName) {
        // Compares with ASCII ranges, so accented letters, dots and path separators are replaced
        // too: "Cave/2.b" becomes "Cave_2_b".
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '_';
        name += plain ? wxString(c) : wxString("_");
    }
    name.Trim(true).Trim(false);
    if (name.empty())
        name = "durodive";
    name += " " + when.Format("%Y%m%d-%H%M%S");
    if (n > 1)
        name += wxString::Format("-%d", n);
    return name + ".xml";
}
