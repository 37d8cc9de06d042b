// Small top-level windows that other parts borrow: DlgTextEntry, the
// caption-less one-line entry of a note's text; SearchPopup, the floating list
// of suggestions under a text field; PopupChatCtrl, a floating chat entry laid
// over its parent. GUI thread.
#pragma once

#include <wx/dialog.h>
#include <wx/frame.h>

class wxListBox;
class wxTextCtrl;

class DlgTextEntry : public wxDialog
{
  public:
    // The field is as wide as "Hello, World. Embrace Change." in font; the
    // dialog fits the field. Enter ends a modal run with wxID_OK, Escape with
    // wxID_CANCEL; every other key reaches the field.
    DlgTextEntry(wxWindow* parent, const wxString& text, const wxFont& font, long style,
                 const wxPoint& pos);

    wxString GetValue() const;
    wxTextCtrl* GetTextCtrl() const { return m_text; }

    void OnEnter(wxCommandEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    // The field fills the client area, never smaller than its best size.
    void OnSize(wxSizeEvent& event);

    // The first show comes at the dialog's size at once (ShowAtItsSize).
    bool Show(bool show = true) override;

    // The dialog's size for a field of that size, given the platform's frame
    // sizes (a negative one, as a bare X server reports, counts as 0).
    static wxSize SizeForField(const wxSize& field, int frameX, int frameY);

  private:
    wxTextCtrl* m_text;
};

class SearchPopup : public wxFrame
{
  public:
    // A borderless popup floating on its parent, without a task-bar button
    // (style is not used), holding a list box of the given size.
    SearchPopup(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                const wxString& name);

    // Replaces the list's entries by items, in order.
    void SetItems(const wxArrayString& items);
    wxListBox* GetListBox() const { return m_list; }

    // The first show comes at the popup's size at once (ShowAtItsSize).
    bool Show(bool show = true) override;

    void OnSize(wxSizeEvent& event);

  private:
    wxListBox* m_list;
};

class PopupChatCtrl : public wxFrame
{
  public:
    explicit PopupChatCtrl(wxWindow* parent);

    // Shows the popup over the parent's client area, as large as the parent,
    // with the focus in its text field; remembers the window that had the focus.
    void Popup();

    wxTextCtrl* GetTextCtrl() const { return m_text; }
    wxWindow* GetPreviousFocus() const { return m_previousFocus; }

    void OnTextEnter(wxCommandEvent& event);
    void OnKillFocus(wxFocusEvent& event);

  private:
    wxTextCtrl* m_text;
    wxWindow* m_previousFocus = nullptr;  // not owned

    wxDECLARE_EVENT_TABLE();
};
