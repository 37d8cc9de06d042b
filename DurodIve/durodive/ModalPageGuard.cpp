// ModalPageGuard: a modal dialog over a page that may go during its loop.
#include "DurodIve/durodive/ModalPageGuard.h"

#include <wx/dialog.h>

ModalPageGuard::ModalPageGuard(wxDialog& dialog, wxWindow& page) : m_dialog(dialog), m_page(&page)
{
    page.Bind(wxEVT_DESTROY, &ModalPageGuard::OnPageDestroy, this);
}

ModalPageGuard::~ModalPageGuard()
{
    if (m_page && !m_gone)
        m_page->Unbind(wxEVT_DESTROY, &ModalPageGuard::OnPageDestroy, this);
}

void ModalPageGuard::OnPageDestroy(wxWindowDestroyEvent& event)
{
    event.Skip();
    // The destruction of a child window travels up to the page as well.
    if (event.GetEventObject() != m_page.get() || m_gone)
        return;
    m_gone = true;
    // The page destroys its children right after this event; the dialog is
    // its opener's, so it leaves them first.
    if (wxWindow* parent = m_dialog.GetParent(); parent == m_page.get())
        parent->RemoveChild(&m_dialog);
    if (m_dialog.IsModal())
        m_dialog.EndModal(wxID_CANCEL);
}
