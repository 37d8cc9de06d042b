// AppPanelChat: the docked panel of the game's chat. It shows the frame's
// chat entries and offers the members as recipients in its recipient choice
// (id 6039, "choice"), whose items the main frame fills, beside the chat
// entry (id 6038, "text"); what it draws comes with the panel's own work.
// GUI thread.
#pragma once

#include <cstddef>
#include <functional>

#include "DurodIve/app/AppPanel.h"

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

    // The toolkit panel's arguments; the main frame passes itself.
    AppPanelChat(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                 const wxString& name = wxPanelNameStr);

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

    wxChoice* GetRecipients() const { return m_recipients; }
    wxTextCtrl* GetChatEntry() const { return m_chatEntry; }
    size_t GetShownCount() const { return m_shown; }
    int GetRefreshCount() const { return m_refreshes; }
    int GetRecipientUpdates() const { return m_recipientUpdates; }

  private:
    void OnRecipientChoice(wxCommandEvent& event);

    wxChoice* m_recipients;  // child windows, destroyed with the panel
    wxTextCtrl* m_chatEntry;
    RecipientFiller m_fill;
    RecipientChosen m_chosen;
    size_t m_shown = 0;
    int m_refreshes = 0;
    int m_recipientUpdates = 0;
};
