// LobbyPageProgress: the progress page of a game being created.
#include "DurodIve/lobby/DlgLobbyProgress.h"

#include <algorithm>
#include <cstdint>

#include <wx/dcbuffer.h>
#include <wx/listbox.h>
#include <wx/settings.h>

#include "DurodIve/lobby/DlgLobby.h"
#include "DurodIve/lobby/DurodIveBkgd.h"
#include "TtGameLib/NetEvents.h"
#include "TtGameLib/NetListener.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/NetServer.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"

namespace {

// Draws a progress bar, decodes progress messages and runs the page that follows a game's
// creation. ListenForProgress resets the page, opens a listener on the given queue and binds
// OnNetGameProgress to its id. Each accepted message is first turned into a LobbyProgressReport,
// whose fields then drive the gauge, the list and the button. A final report relabels the button
// and ends the listening, so m_listener and m_listenerId are set and cleared as a pair.
constexpr int kGaugeRange = 100;

}  // namespace

// A range below 1 is raised to 1, because OnPaint divides by it.
LobbyGauge::LobbyGauge(wxWindow* parent, wxWindowID id, int range, const wxPoint& pos,
                       const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE, wxDefaultValidator, "gauge"),
      m_range(std::max(range, 1))
{
    // wxAutoBufferedPaintDC requires this style; the background is then left wholly to OnPaint.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &LobbyGauge::OnPaint, this);
}

void LobbyGauge::SetValue(int value)
{
    // Out-of-range percents are tolerated here: with range 100, 130 is stored as 100 and -5 as 0.
    m_value = std::clamp(value, 0, m_range);
    Refresh();
    // Paints at once instead of waiting for the event loop to get round to it.
    Update();
}

wxSize LobbyGauge::DoGetBestSize() const
{
    return wxSize(100, GetCharHeight());
}

void LobbyGauge::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxRect all(GetClientSize());
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
    dc.DrawRectangle(all);
    wxRect inside = all;
    inside.Deflate(2);
    // The product is taken in 64 bits so that a large range cannot overflow it, and the division
    // rounds down. A control 300 wide leaves 296 inside the border; value 50 of 100 fills 148.
    const int filled = int(int64_t(inside.width) * m_value / m_range);
    if (filled > 0 && inside.height > 0) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
        dc.DrawRectangle(inside.x, inside.y, filled, inside.height);
    }
}

// Each field is read on its own, and one that is absent or unreadable keeps its default, so a
// message may carry only a percent or only a line.
LobbyProgressReport LobbyProgressReport::From(const NetMsg& message)
{
    LobbyProgressReport report;
    bool flag = false;
    if (message.getBool("FAILURE", flag) == NETMSG_OK)
        report.failure = flag;
    if (message.getBool("COMPLETE", flag) == NETMSG_OK)
        report.complete = flag;
    int32_t percent = 0;
    if (message.getI32("PERCENT", percent) == NETMSG_OK) {
        report.hasPercent = true;
        report.percent = percent;
    }
    const char* text = nullptr;
    if (message.getString("UPDATE_MESSAGE", text) == NETMSG_OK && text) {
        report.hasLine = true;
        // Copies the text into the report's own string, so the report doesn't depend on the
        // message's buffer.
        report.line = text;
    }
    return report;
}

LobbyPageProgress::LobbyPageProgress(wxWindow* parent, const wxImage* picture, DlgLobby* dialog,
                                     const wxPoint& pos, const wxSize& size, long style,
                                     const wxString& name)
    : LobbyPage(parent, picture, dialog, pos, size, style, name)
{
    const int H = GetStandardSize().y;
    m_title =
        new StaticTextBkgd(this, wxID_ANY, "Creating Game Space!", picture, dialog, wxPoint(0, 0),
                           wxSize(size.x, H), wxALIGN_CENTRE_HORIZONTAL | wxALIGN_CENTRE_VERTICAL);
    m_title->SetFont(GetTitleFont());
    // GetBottom is the last row inside the title, so +1 steps past it and 9 rows stay blank: a
    // title 30 high ends at row 29 and the gauge starts at 39.
    m_gauge = new LobbyGauge(this, wxID_ANY, kGaugeRange,
                             wxPoint(0, m_title->GetRect().GetBottom() + 1 + 9), wxSize(size.x, H));
    m_messages = new wxListBox(this, wxID_ANY, wxPoint(0, m_gauge->GetRect().GetBottom() + 1 + 9),
                               wxDefaultSize, 0, nullptr, wxBORDER_SIMPLE);
    m_messages->SetFont(GetMediumFont());
    m_button = new ButtonBkgd(this, ID_LOBBY_PROGRESS_DONE, "CANCEL", picture, dialog,
                              wxPoint(0, 0), GetLargeButtonSize());
    m_button->SetFont(GetTitleFont());
    for (wxWindow* control : GetChildren())
        GrowToBestSize(control);
    Bind(wxEVT_BUTTON, &LobbyPageProgress::OnMenuDone, this, ID_LOBBY_PROGRESS_DONE);
}

LobbyPageProgress::~LobbyPageProgress()
{
    if (m_listenerId)
        Unbind(EVT_NET_LISTENER_MESSAGE, &LobbyPageProgress::OnNetGameProgress, this, m_listenerId);
}

// Can be called when nothing is listening, since both members are tested and then cleared. The
// handler is unbound while the id is still known, before the listener is deleted.
void LobbyPageProgress::StopListening()
{
    if (m_listenerId)
        Unbind(EVT_NET_LISTENER_MESSAGE, &LobbyPageProgress::OnNetGameProgress, this, m_listenerId);
    m_listenerId = 0;
    if (m_listener)
        GetDialog()->GetHost().GetLobbyServer().DeleteListenerEvt(m_listener);
    m_listener = nullptr;
}

void LobbyPageProgress::ListenForProgress(const wxString& destination)
{
    StopListening();
    // Each creation starts from nothing: no gauge, lines or final label of
    // an earlier one.
    m_gauge->SetValue(0);
    m_messages->Clear();
    m_button->SetLabel("CANCEL");
    m_button->Enable(true);
    m_button->Refresh();
    NetServer& server = GetDialog()->GetHost().GetLobbyServer();
    m_listener = server.CreateListenerEvt(this, ttToUtf8(destination), false);
    // Without a listener the page stays in its reset state and IsListening is false.
    if (!m_listener)
        return;
    m_listenerId = m_listener->GetId();
    // Bound before StartListening, so that the first message already finds its handler.
    Bind(EVT_NET_LISTENER_MESSAGE, &LobbyPageProgress::OnNetGameProgress, this, m_listenerId);
    m_listener->StartListening();
}

void LobbyPageProgress::OnNetGameProgress(NetServerListenerEvent& event)
{
    const NetMsg* message = event.GetMsg();
    // Drops messages that don't come from the current listener, such as one left over from an
    // earlier creation.
    if (!message || event.GetSource() != m_listener)
        return;
    const LobbyProgressReport report = LobbyProgressReport::From(*message);
    if (report.hasPercent)
        m_gauge->SetValue(report.percent);
    if (report.hasLine) {
        m_messages->Append(ttFromUtf8(report.line));
        m_messages->Update();
    }
    TT_LOG(wxLOG_Info, 0xFE061011, "Creation Progress: %d %d %d %s",
           report.hasPercent ? report.percent : 0, report.failure ? 1 : 0, report.complete ? 1 : 0,
           ttFromUtf8(report.line));
    if (!report.IsFinal())
        return;
    m_button->SetLabel(report.FinalLabel());
    m_button->Enable(true);
    m_button->Refresh();
    // Comes last because it deletes the listener that sent this event; nothing after it touches
    // the event or its source.
    StopListening();
}

void LobbyPageProgress::OnMenuDone(wxCommandEvent&)
{
    GetDialog()->ShowPage(LobbyPageId::JoinGame);
}

void LobbyPageProgress::OnSize(wxSizeEvent& event)
{
    const int W = event.GetSize().x;
    const int H = event.GetSize().y;
    const wxPoint at = m_messages->GetPosition();
    // The 100 rows kept free hold the button. With a page 500 high and the list at y 100, the list
    // gets 300 rows, ends at 399, and the button goes to 409. On a very low page the height stays
    // at 1 rather than turning negative, where wxWidgets would read -1 as a default size.
    m_messages->SetSize(at.x, at.y, W, std::max(H - at.y - 100, 1));
    m_button->Move(W / 2 - m_button->GetSize().x / 2, m_messages->GetRect().GetBottom() + 1 + 9);
    m_button->Refresh();
}
