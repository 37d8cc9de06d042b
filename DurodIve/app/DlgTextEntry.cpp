// DlgTextEntry, SearchPopup and PopupChatCtrl.
#include "DurodIve/app/DlgTextEntry.h"

#include <algorithm>

#include <wx/listbox.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include "DurodIve/app/AppScreenArea.h"

namespace {

constexpr int kPopupTextId = 1;
constexpr int kSearchListId = 1;

}  // namespace

DlgTextEntry::DlgTextEntry(wxWindow* parent, const wxString& text, const wxFont& font, long style,
                           const wxPoint& pos)
    : wxDialog(parent, wxID_ANY, wxString(), pos, wxDefaultSize, style, "dialog")
{
    SetFont(font);
    int width = 0, height = 0;
    GetTextExtent("Hello, World. Embrace Change.", &width, &height, nullptr, nullptr, &font);
    m_text = new wxTextCtrl(this, wxID_ANY, text, GetClientAreaOrigin(), wxSize(width, -1),
                            wxTE_PROCESS_ENTER, wxDefaultValidator, "text");
    // The field takes the note's font. Where the toolkit's default height does
    // not follow the font (GTK), the font's extra height is added to it, so a
    // larger note font gets a taller field.
    const int padding = std::max(0, m_text->GetSize().y - m_text->GetCharHeight());
    m_text->SetFont(font);
    m_text->SetSize(wxSize(width, std::max(m_text->GetSize().y, height + padding)));
    const wxSize field = m_text->GetSize();
    SetSize(SizeForField(field, wxSystemSettings::GetMetric(wxSYS_FRAMESIZE_X, this),
                         wxSystemSettings::GetMetric(wxSYS_FRAMESIZE_Y, this)));
    // The toolkit gives an entry field its full height only once it has
    // styled it: the dialog grows to that when it is shown.
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        event.Skip();
        if (event.IsShown())
            CallAfter([this] {
                // The field fills the client area, which is half again as
                // high as the field needs.
                const wxSize client = GetClientSize();
                const wxSize best = m_text->GetBestSize();
                if (best.x <= client.x && best.y <= client.y)
                    return;
                SetClientSize(std::max(client.x, best.x),
                              static_cast<int>(1.5 * std::max(client.y, best.y)));
            });
    });
    m_text->Bind(wxEVT_TEXT_ENTER, &DlgTextEntry::OnEnter, this);
    Bind(wxEVT_CHAR_HOOK, &DlgTextEntry::OnKeyDown, this);
    Bind(wxEVT_SIZE, &DlgTextEntry::OnSize, this);
}

bool DlgTextEntry::Show(bool show)
{
    if (show)
        ShowAtItsSize(*this);
    return wxDialog::Show(show);
}

void DlgTextEntry::OnSize(wxSizeEvent&)
{
    // The field fills the client area, but never below the height and width
    // the toolkit needs to draw it: a window manager may size a window it is
    // still framing to a pixel or two before its real size arrives.
    const wxSize client = GetClientSize();
    const wxSize best = m_text->GetBestSize();
    m_text->SetSize(wxSize(std::max(client.x, best.x), std::max(client.y, best.y)));
}

wxSize DlgTextEntry::SizeForField(const wxSize& field, int frameX, int frameY)
{
    frameX = std::max(0, frameX);
    frameY = std::max(0, frameY);
    return wxSize(field.x + frameX, static_cast<int>(frameY + 1.5 * field.y));
}

wxString DlgTextEntry::GetValue() const
{
    return m_text->GetValue();
}

void DlgTextEntry::OnEnter(wxCommandEvent&)
{
    EndModal(wxID_OK);
}

void DlgTextEntry::OnKeyDown(wxKeyEvent& event)
{
    event.Skip();
    if (event.GetKeyCode() == WXK_ESCAPE && IsModal())
        EndModal(wxID_CANCEL);
}

SearchPopup::SearchPopup(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                         long, const wxString& name)
    : wxFrame(parent, id, wxString(), pos, size,
              wxFRAME_FLOAT_ON_PARENT | wxFRAME_NO_TASKBAR | wxBORDER_NONE, name)
{
    // Without decorations: a window manager would otherwise frame the list,
    // and its size would no longer be the popup's.
    m_list = new wxListBox(this, kSearchListId, wxPoint(0, 0), size, 0, nullptr, 0,
                           wxDefaultValidator, "listBox");
    m_list->SetBackgroundColour(wxColour(224, 224, 255));
    m_list->SetForegroundColour(*wxBLACK);
    Bind(wxEVT_SIZE, &SearchPopup::OnSize, this);
}

void SearchPopup::SetItems(const wxArrayString& items)
{
    m_list->Clear();
    if (!items.empty())
        m_list->Append(items);
}

bool SearchPopup::Show(bool show)
{
    if (show)
        ShowAtItsSize(*this);
    return wxFrame::Show(show);
}

void SearchPopup::OnSize(wxSizeEvent& event)
{
    m_list->SetSize(event.GetSize());
    event.Skip();
}

wxBEGIN_EVENT_TABLE(PopupChatCtrl, wxFrame) EVT_TEXT_ENTER(kPopupTextId, PopupChatCtrl::OnTextEnter)
    EVT_KILL_FOCUS(PopupChatCtrl::OnKillFocus) wxEND_EVENT_TABLE()

        PopupChatCtrl::PopupChatCtrl(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
              wxBORDER_THEME | wxTRANSPARENT_WINDOW | wxFRAME_FLOAT_ON_PARENT | wxFRAME_NO_TASKBAR,
              "frame")
{
    m_text = new wxTextCtrl(this, kPopupTextId, wxString(), wxPoint(0, 0), GetSize(),
                            wxTE_PROCESS_ENTER, wxDefaultValidator, "text");
}

void PopupChatCtrl::Popup()
{
    m_previousFocus = wxWindow::FindFocus();
    wxWindow* parent = GetParent();
    if (parent) {
        Move(parent->ClientToScreen(wxPoint(0, 0)));
        SetSize(parent->GetSize());
    }
    m_text->SetSize(GetSize());
    ShowAtItsSize(*this);
    Show();
    m_text->SetFocus();
}

void PopupChatCtrl::OnTextEnter(wxCommandEvent& event)
{
    event.Skip();
}

void PopupChatCtrl::OnKillFocus(wxFocusEvent& event)
{
    event.Skip();
}
