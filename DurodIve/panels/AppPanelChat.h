// AppPanelChat: the docked panel of the game's chat: the list of the frame's
// chat entries (ChatListBox, id 6040) over the recipient choice (id 6039,
// "choice"), whose items the main frame fills, and the entry box (id 6038,
// "text"), whose lines go to the frame's chat commands. The damage menu's
// commands (6870 to 6873) come here from the list. GUI thread.
#pragma once

#include <cstddef>
#include <functional>

#include "DurodIve/app/AppPanel.h"

class ChatHost;
class ChatListBox;
class ttZipResource;
class wxChoice;
class wxTextCtrl;

class AppPanelChat : public AppPanel
{
  public:
    // Fills the recipient choice and the entry's hint (the main frame's
    // LoadChatRecipients).
    using RecipientFiller = std::function<void(wxChoice&, wxTextCtrl&)>;
    // The user chose a recipient in the choice (the main frame's
    // SelectPlayer).
    using RecipientChosen = std::function<void(const TTID&)>;

    static constexpr int kChatEntryId = 6038;
    static constexpr int kRecipientsId = 6039;
    static constexpr int kListId = 6040;

    // The toolkit panel's arguments, the main frame (host) and the image
    // archive of the dice and icons (null: the toolkit's missing-image
    // pictures), both outliving the panel.
    AppPanelChat(wxWindow* parent, ChatHost& host, ttZipResource* archive, wxWindowID id = wxID_ANY,
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                 long style = wxTAB_TRAVERSAL, const wxString& name = wxPanelNameStr);
    ~AppPanelChat() override;

    // The frame's chat entries changed: the list shows count entries, the
    // last one in view.
    void ShowEntries(size_t count);
    // The members changed: the recipient choice is filled again through the
    // filler (nothing is filled without one).
    void UpdateRecipients();
    // Selects the player's item of the recipient choice and sets the entry's
    // hint "(to %s)"; an id that no item carries changes nothing.
    void SelectRecipient(const TTID& playerId);
    void SetRecipientHandlers(RecipientFiller fill, RecipientChosen chosen);

    ChatListBox* GetList() const { return m_list; }
    wxChoice* GetRecipients() const { return m_recipients; }
    wxTextCtrl* GetChatEntry() const { return m_chatEntry; }
    size_t GetShownCount() const { return m_shown; }
    int GetRefreshCount() const { return m_refreshes; }
    int GetRecipientUpdates() const { return m_recipientUpdates; }

    // The focus goes to the entry box.
    void SetFocus() override;
    bool HasFocus() const override;
    bool AcceptsFocus() const override { return true; }

  private:
    // Where the pane is too low for the list and the entry line, only the
    // line is shown.
    void OnSize(wxSizeEvent& event) override;
    void OnRecipientChoice(wxCommandEvent& event);
    // Enter in the entry box: its text to the frame's chat commands, then
    // the box is emptied.
    void OnTextEnter(wxCommandEvent& event);
    void OnDamageMenu(wxCommandEvent& event);

    ChatHost& m_host;
    ChatListBox* m_list;  // child windows, destroyed with the panel
    wxChoice* m_recipients;
    wxTextCtrl* m_chatEntry;
    int m_listLeast = 0;  // the least height the list is shown at
    RecipientFiller m_fill;
    RecipientChosen m_chosen;
    size_t m_shown = 0;
    int m_refreshes = 0;
    int m_recipientUpdates = 0;
};
