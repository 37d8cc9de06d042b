// ModalPageGuard: keeps a dialog shown modally over a page safe against the
// page going while the dialog's loop runs (a list event handled during the
// loop may delete the page). When the page is destroyed, the dialog leaves
// it first when the page is its parent, so that the page does not take the
// dialog down with itself while ShowModal still runs, and its modal loop
// ends with wxID_CANCEL. After ShowModal the opener asks PageGone() before
// it touches the page or anything the page held. Lives on the opener's
// stack, beside the dialog. GUI thread.
#pragma once

#include <type_traits>  // wx/weakref.h needs it, without including it

#include <wx/weakref.h>
#include <wx/window.h>

class wxDialog;

class ModalPageGuard
{
  public:
    ModalPageGuard(wxDialog& dialog, wxWindow& page);
    ~ModalPageGuard();
    ModalPageGuard(const ModalPageGuard&) = delete;
    ModalPageGuard& operator=(const ModalPageGuard&) = delete;

    // The page has been destroyed, or is being destroyed, since the guard
    // was made.
    bool PageGone() const { return m_gone || !m_page; }

  private:
    void OnPageDestroy(wxWindowDestroyEvent& event);

    wxDialog& m_dialog;
    wxWeakRef<wxWindow> m_page;
    bool m_gone = false;
};
