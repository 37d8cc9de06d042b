// DlgNewAsset: the modal "Asset Details" dialog in which the user reviews
// the values of a new token made from a picture: three rows about the image
// and six about the token, each a text field bound to a member. The caller
// fills the members, shows the dialog and reads them back after OK; the
// dialog neither checks nor converts anything. GUI thread.
#pragma once

#include <wx/dialog.h>

class wxTextCtrl;

class DlgNewAsset : public wxDialog
{
  public:
    // The rows in order; row n's text control has id kFirstFieldId + n.
    enum Row
    {
        kImageId,
        kImageName,
        kImageFile,
        kTokenId,
        kTokenName,
        kCategory,
        kScale,
        kFacing,
        kCenter,
        kRowCount
    };
    static constexpr int kFirstFieldId = 1000;

    // Builds the dialog; every field empty, the copy flag set. The rows in
    // readOnlyMask (bit n for row n) are shown but cannot be edited.
    explicit DlgNewAsset(wxWindow* parent, unsigned readOnlyMask = 0);

    // What a row shows when the dialog opens, and after OK what it held
    // when the dialog closed; other results leave it as the caller set it.
    wxString& Field(Row row) { return m_fields[row]; }
    const wxString& Field(Row row) const { return m_fields[row]; }
    wxTextCtrl* FieldControl(Row row) const;

    // Set when made, never changed: the picture is to be copied.
    bool CopyImage() const { return m_copyImage; }

  private:
    wxString m_fields[kRowCount];
    bool m_copyImage = true;
};
