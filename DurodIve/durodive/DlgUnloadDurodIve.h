// DlgUnloadDurodIve: the modal question before a durodive leaves the game:
// whether the service also drops its data and whether a copy of it is saved
// first. GUI thread.
#pragma once

#include <wx/datetime.h>
#include <wx/dialog.h>

class wxCheckBox;

class DlgUnloadDurodIve : public wxDialog
{
  public:
    enum
    {
        ID_DELETE_ON_SERVER = 1,
        ID_SAVE_COPY = 2,
    };

    // Titled "Unload (Unshare) DurodIve and Reclaim Space", with the check
    // boxes "Also delete data on server?" and "Save a copy of this
    // durodive?" (both clear) and OK and Cancel.
    explicit DlgUnloadDurodIve(wxWindow* parent);

    // The answers, as the boxes show them.
    bool DeleteOnServer() const;
    bool SaveCopy() const;

  private:
    wxCheckBox* m_deleteOnServer;
    wxCheckBox* m_saveCopy;
};

// The file name of an unload's copy of the durodive of that name, saved at
// when: the name's letters, digits, blanks, "-" and "_" (others become "_"),
// then the time "YYYYMMDD-HHMMSS", then "-n" when n > 1, and ".xml".
wxString UnloadCopyFileName(const wxString& durodiveName, const wxDateTime& when, int n);
