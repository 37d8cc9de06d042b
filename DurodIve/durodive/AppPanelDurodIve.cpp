// AppPanelDurodIve: construction, focus, layout and the chat entry of a
// durodive page.
#include "DurodIve/durodive/AppPanelDurodIve.h"

#include <algorithm>

#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include "DurodIve/app/AppChatRecipients.h"
#include "DurodIve/durodive/DurodIveHost.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "DurodIve/durodive/WorkQueueLive.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/ttLogger.h"

namespace {

// A system metric, at least minimum: overlay scroll bars of some themes
// measure 0, and an unknown metric is -1.
int Metric(wxSystemMetric metric, int minimum)
{
    // An unknown metric of -1 with minimum 8 gives 8, and a real 17 stays 17.
    return std::max(wxSystemSettings::GetMetric(metric), minimum);
}

}  // namespace

AppPanelDurodIve::AppPanelDurodIve(wxWindow* parent, const DurodIveHost& host,
                                   const wxString& label, const TTID& durodiveId, int32_t kind)
    : AppPanel(parent, kind, label.utf8_str().data(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
               wxWANTS_CHARS | wxTAB_TRAVERSAL, "panel"),
      m_host(host),
      m_durodiveId(durodiveId)
{
    SetObjectId(durodiveId);
    m_window = new WndDurodIve(this, host, durodiveId);
    // The queue is built on a reference to the window, so the window has to exist first; the
    // window then gets a plain pointer back, while the page keeps ownership of the queue.
    m_queue = std::make_unique<WorkQueueLive>(durodiveId, *m_window);
    m_window->Live = true;
    m_window->Queue = m_queue.get();
    // The lambda captures the page, so it may run only while the page is whole; the destructor
    // clears it for that reason.
    m_window->Overlay = [this](wxDC& dc, const wxRect& rect) { DrawLabel(dc, rect); };

    m_chatEntry = new wxTextCtrl(this, ID_CHAT_ENTRY, wxString(), wxDefaultPosition, wxDefaultSize,
                                 wxTE_PROCESS_ENTER, wxDefaultValidator, "text");
    m_recipients = new wxChoice(this, ID_RECIPIENTS, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                0, wxDefaultValidator, "choice");
    m_chatEntry->Hide();
    m_recipients->Hide();

    Bind(wxEVT_CHAR_HOOK, &AppPanelDurodIve::OnCharHook, this);
    Bind(wxEVT_TEXT_ENTER, &AppPanelDurodIve::OnChatEnter, this, ID_CHAT_ENTRY);
    Bind(wxEVT_CHOICE, &AppPanelDurodIve::OnRecipientChoice, this, ID_RECIPIENTS);
}

AppPanelDurodIve::~AppPanelDurodIve()
{
    if (m_objects) {
        // Unbound first, so that no event still queued for the receiver
        // reaches the page once it is gone.
        Unbind(EVT_NET_LIST_ITEM, &AppPanelDurodIve::OnObjectUpdate, this, m_objects->GetEventId());
        Unbind(EVT_NET_LIST_BATCH, &AppPanelDurodIve::OnObjectListReady, this,
               m_objects->GetEventId());
        m_objects->Stop();
        TT_LOG(wxLOG_Trace, 0, "NetList Receiver %s stopped ", m_objects->GetName());
        m_objects.reset();
    }
    // The child window is still alive here and is destroyed later by the base class, after the
    // page's own members are gone. Clearing both links first keeps it from reaching the freed
    // queue or calling DrawLabel on a half-destroyed page.
    m_window->Queue = nullptr;
    m_window->Overlay = nullptr;
    m_queue.reset();
}

int AppPanelDurodIve::GetLabelWidth() const
{
    wxClientDC dc(const_cast<AppPanelDurodIve*>(this));
    dc.SetFont(GetFont());
    // The sample text stands for the widest name expected plus some padding, so the result follows
    // the font. The layout uses it as its unit of width.
    return dc.GetTextExtent("xxDungeon Masterxx").x + 2 * Metric(wxSYS_BORDER_X, 1);
}

void AppPanelDurodIve::SetFocus()
{
    if (m_window)
        m_window->SetFocus();
}

bool AppPanelDurodIve::HasFocus() const
{
    return m_window && wxWindow::FindFocus() == m_window;
}

void AppPanelDurodIve::OnSize(wxSizeEvent&)
{
    layout(GetClientSize());
}

void AppPanelDurodIve::layout(const wxSize& size)
{
    const int w = size.x;
    const int h = size.y;
    // The map window takes the new size even when it is empty; only the chat row is skipped then,
    // as its widths would come out negative.
    m_window->SetSize(m_window->GetPosition().x, m_window->GetPosition().y, w, h);
    if (w <= 0 || h <= 0)
        return;
    const int s = Metric(wxSYS_HSCROLL_Y, 8);
    const int v = Metric(wxSYS_VSCROLL_X, 8);
    const int label = GetLabelWidth();
    const int y = h - 2 * s;
    // With s = v = 16, label = 150 and a page of 1000 by 700, the row is at y = 668: the choice
    // starts at 16 and is 150 wide, the entry starts at 182 and gets min(600, 802) = 600. At a
    // width of 400 the entry shrinks to min(600, 202) = 202. At 300 or less the choice is dropped
    // and the entry takes w - 32.
    if (w > 2 * label) {
        // The choice follows the entry's shown state, so resizing a page with a closed chat row
        // does not open half of it.
        m_recipients->Show(m_chatEntry->IsShown());
        m_recipients->SetSize(v, y, label, wxDefaultCoord);
        // Read back after SetSize, so the entry is placed by the width the control really has.
        const int x = m_recipients->GetSize().x;
        const int width = std::min(4 * label, w - 3 * v - x);
        m_chatEntry->SetSize(2 * v + x, y, width, wxDefaultCoord);
    } else {
        m_recipients->Hide();
        m_chatEntry->SetSize(v, y, w - 2 * v, wxDefaultCoord);
    }
    // The controls sit over the map: raise them above the window.
    m_recipients->Raise();
    m_chatEntry->Raise();
    Refresh(true);
}

void AppPanelDurodIve::OnCharHook(wxKeyEvent& event)
{
    event.Skip();
    const int key = event.GetKeyCode();
    // Return inside the entry is left out here, because there it has to arrive as the text-enter
    // event that sends the line.
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && event.GetEventObject() != m_chatEntry) {
        m_host.chat.LoadChatRecipients(*m_recipients, *m_chatEntry);
        m_recipients->Show(GetClientSize().x > 2 * GetLabelWidth());
        m_chatEntry->Show();
        // Runs after the entry is shown, since the layout copies the entry's shown state to the
        // choice; the other way round the choice would be hidden again.
        layout(GetClientSize());
        // The key goes on as every key does: its key-down belongs to the
        // window that had the focus, not to the entry.
        m_chatEntry->SetFocus();
    } else if (key == WXK_TAB && event.GetEventObject() == this && m_host.initiative) {
        m_host.initiative->ChooseNextToken(!event.ShiftDown());
    }
}

void AppPanelDurodIve::OnChatEnter(wxCommandEvent&)
{
    m_recipients->Hide();
    m_chatEntry->Hide();
    // The text is read before Clear empties the entry; hiding the controls beforehand does not
    // affect their value.
    m_host.chat.ChatCommand(m_chatEntry->GetValue());
    m_chatEntry->Clear();
    SetFocus();
}

void AppPanelDurodIve::OnRecipientChoice(wxCommandEvent& event)
{
    // A selection that yields an empty id is ignored, so the host keeps its current recipient.
    const TTID recipient = ChatRecipientAt(*m_recipients, event.GetSelection());
    if (!recipient.IsEmpty())
        m_host.chat.SelectPlayer(recipient);
}

void AppPanelDurodIve::SelectRecipient(const TTID& playerId)
{
    SelectChatRecipient(*m_recipients, *m_chatEntry, playerId);
}

void AppPanelDurodIve::SendMask()
{
    WorkQueueLive::SendMask(*m_window);
}

void AppPanelDurodIve::SendObjectAdd(const ttObject& object)
{
    m_host.sends.SendObject(object, OBJECT_ADD);
}

void AppPanelDurodIve::SendObjectUpdate(const ttObject& object)
{
    m_host.sends.SendObject(object, OBJECT_UPDATE);
}

void AppPanelDurodIve::SendObjectDelete(const ttObject& object)
{
    m_host.sends.SendObject(object, OBJECT_DELETE);
}
