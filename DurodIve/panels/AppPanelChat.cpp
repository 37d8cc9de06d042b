// AppPanelChat: the docked panel of the game's chat.
#include "DurodIve/panels/AppPanelChat.h"

#include <algorithm>
#include <utility>

#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "DurodIve/app/AppChatRecipients.h"
#include "DurodIve/panels/ChatHost.h"
#include "DurodIve/panels/ChatListBox.h"
#include "DurodIve/panels/ChatRowHtml.h"
#include "DurodIve/panels/ScrolledRoom.h"

// Joins the chat list, the recipient choice and the entry box in one pane and carries their events
// to the main frame. Typed lines and damage commands take fixed routes, to the host and to the
// list, while the choice works through the two handlers of SetRecipientHandlers. Until those are
// set, UpdateRecipients only counts its call and a choice has no effect.
AppPanelChat::AppPanelChat(wxWindow* parent, ChatHost& host, ttZipResource* archive, wxWindowID id,
                           const wxPoint& pos, const wxSize& size, long style, const wxString& name)
    : AppPanel(parent, APP_PANEL_CHAT, nullptr, id, pos, size, style, name),
      m_host(host),
      m_list(new ChatListBox(this, kListId, host, archive)),
      m_recipients(new wxChoice(this, kRecipientsId, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                0, wxDefaultValidator, "choice")),
      m_chatEntry(new wxTextCtrl(this, kChatEntryId, wxString(), wxDefaultPosition, wxDefaultSize,
                                 wxTE_PROCESS_ENTER, wxDefaultValidator, "text"))
{
    SetBackgroundColour(*wxBLACK);
    m_listLeast = ScrollBarLeastHeight(this);
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    line->Add(m_recipients, 0, wxALIGN_CENTER_VERTICAL);
    line->Add(m_chatEntry, 1, wxALIGN_CENTER_VERTICAL);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_list, 1, wxEXPAND);
    column->Add(line, 0, wxEXPAND);
    SetSizer(column);
    Bind(wxEVT_CHOICE, &AppPanelChat::OnRecipientChoice, this, kRecipientsId);
    m_chatEntry->Bind(wxEVT_TEXT_ENTER, &AppPanelChat::OnTextEnter, this);
    // The range includes both end ids, so one handler takes the whole damage menu and passes the
    // id on for the list to tell the commands apart.
    Bind(wxEVT_MENU, &AppPanelChat::OnDamageMenu, this, kDamageFullId, kDamageDoubleId);
}

void AppPanelChat::OnSize(wxSizeEvent& event)
{
    // The taller control sets the line's height: best heights of 23 and 25 in a client 200 high
    // leave 175 for the list.
    const int line = std::max(m_recipients->GetBestSize().y, m_chatEntry->GetBestSize().y);
    ShowWhereRoom(*m_list, GetClientSize().y - line, m_listLeast);
    event.Skip();  // the sizer lays out what is shown
}

AppPanelChat::~AppPanelChat()
{
    // The base window destroys the children later, so the entry box still exists here, and Enter
    // can no longer reach a panel whose members are gone.
    m_chatEntry->Unbind(wxEVT_TEXT_ENTER, &AppPanelChat::OnTextEnter, this);
}

void AppPanelChat::ShowEntries(size_t count)
{
    m_shown = count;
    ++m_refreshes;
    m_list->ShowEntries(count);
}

void AppPanelChat::UpdateRecipients()
{
    ++m_recipientUpdates;
    if (m_fill)
        m_fill(*m_recipients, *m_chatEntry);
}

void AppPanelChat::SelectRecipient(const TTID& playerId)
{
    SelectChatRecipient(*m_recipients, *m_chatEntry, playerId);
}

void AppPanelChat::SetRecipientHandlers(RecipientFiller fill, RecipientChosen chosen)
{
    m_fill = std::move(fill);
    m_chosen = std::move(chosen);
}

void AppPanelChat::SetFocus()
{
    m_chatEntry->SetFocus();
}

bool AppPanelChat::HasFocus() const
{
    return m_chatEntry->HasFocus();
}

void AppPanelChat::OnRecipientChoice(wxCommandEvent& event)
{
    // A line typed here goes to the frame's recipient, so the choice must
    // change it.
    const TTID recipient = ChatRecipientAt(*m_recipients, event.GetSelection());
    // Calling an empty std::function throws, so a choice made before the handlers are set must
    // stop here.
    if (!recipient.IsEmpty() && m_chosen)
        m_chosen(recipient);
}

void AppPanelChat::OnTextEnter(wxCommandEvent&)
{
    // The box is emptied before the command runs, so text that the command puts there stays.
    const wxString text = m_chatEntry->GetValue();
    m_chatEntry->Clear();
    if (!text.empty())
        m_host.ChatCommand(text);
}

void AppPanelChat::OnDamageMenu(wxCommandEvent& event)
{
    m_list->ApplyDamage(event.GetId());
}
