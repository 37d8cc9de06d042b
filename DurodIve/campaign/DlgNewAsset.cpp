// DlgNewAsset: the "Asset Details" dialog.
#include "DurodIve/campaign/DlgNewAsset.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

namespace {

// Indexed by Row, so the order here must follow the enum; a row added there needs its label at the
// same place.
const char* const kLabels[DlgNewAsset::kRowCount] = {
    "Image Id", "Image Name", "Image File", "Token Id", "Token Name",
    "Category", "Scale",      "Facing",     "Center",
};

}  // namespace

DlgNewAsset::DlgNewAsset(wxWindow* parent, unsigned readOnlyMask)
    : wxDialog(parent, wxID_ANY, "Asset Details", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "dialog")
{
    auto* main = new wxBoxSizer(wxVERTICAL);
    auto* rows = new wxBoxSizer(wxVERTICAL);
    for (int n = 0; n < kRowCount; ++n) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        // The fields are as high as their font needs; the labels stand
        // level with them.
        row->Add(new wxStaticText(this, wxID_ANY, kLabels[n], wxDefaultPosition, wxSize(100, -1),
                                  wxALIGN_RIGHT, "staticText"),
                 0, wxALIGN_CENTRE_VERTICAL);
        long style = wxBORDER_SUNKEN;
        // Bit n locks row n: a mask of 9 (bits 0 and 3) makes the image id and the token id
        // read-only.
        if (readOnlyMask & (1u << n))
            style |= wxTE_READONLY;
        // The validator keeps a pointer to the member, not a copy. The toolkit fills the control
        // from it when the dialog is initialised and writes the text back when OK is accepted, so
        // values set through Field must be in place before ShowModal.
        row->Add(new wxTextCtrl(this, kFirstFieldId + n, wxString(), wxDefaultPosition,
                                wxSize(300, -1), style,
                                wxTextValidator(wxFILTER_NONE, &m_fields[n]), "text"));
        rows->Add(row, 0, wxEXPAND | wxALL, 10);
        // The wider gap parts the image rows from the token rows.
        if (n == kImageFile)
            rows->AddSpacer(44);
    }
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, "button"),
                 0, wxALL, 10);
    buttons->Add(new wxButton(this, wxID_CANCEL, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, "button"),
                 0, wxALL, 10);
    main->Add(rows, 1, wxEXPAND);
    main->Add(buttons, 0, wxALIGN_CENTRE_HORIZONTAL);
    // Fitting comes before centring, because the position depends on the final size.
    SetSizerAndFit(main);
    Centre(wxBOTH);
}

wxTextCtrl* DlgNewAsset::FieldControl(Row row) const
{
    // Looks the control up by the id the constructor gave it: kScale is row 6, so id 1006. A value
    // that is no row, such as kRowCount, finds no control and gives null.
    return dynamic_cast<wxTextCtrl*>(FindWindow(kFirstFieldId + row));
}
