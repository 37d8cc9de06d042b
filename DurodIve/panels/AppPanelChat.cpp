// AppPanelChat: the docked panel of the game's chat.
#include "DurodIve/panels/AppPanelChat.h"

AppPanelChat::AppPanelChat(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                           long style, const wxString& name)
    : AppPanel(parent, APP_PANEL_CHAT, nullptr, id, pos, size, style, name)
{
}

void AppPanelChat::ShowEntries(size_t count)
{
    m_shown = count;
    ++m_refreshes;
}

void AppPanelChat::UpdateRecipients()
{
    ++m_recipientUpdates;
}
