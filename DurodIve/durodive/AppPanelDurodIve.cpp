// AppPanelDurodIve: construction, focus and layout of a durodive page.
#include "DurodIve/durodive/AppPanelDurodIve.h"

#include <algorithm>

#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include "DurodIve/durodive/DurodIveHost.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "DurodIve/durodive/WorkQueueLive.h"

namespace {

// A system metric, at least minimum: overlay scroll bars of some themes
// measure 0, and an unknown metric is -1.
int Metric(wxSystemMetric metric, int minimum)
{
    return std::max(wxSystemSettings::GetMetric(metric), minimum);
}

}  // namespace

AppPanelDurodIve::AppPanelDurodIve(wxWindow* parent, DurodIveHost& host, const wxString& label,
                                   const TTID& durodiveId, int32_t kind)
    : AppPanel(parent, kind, label.utf8_str().data(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
               wxWANTS_CHARS | wxTAB_TRAVERSAL, "panel"),
      m_host(host),
      m_durodiveId(durodiveId)
{
    SetObjectId(durodiveId);
    m_window = new WndDurodIve(this, host, durodiveId);
    m_queue = std::make_unique<WorkQueueLive>(durodiveId, *m_window);
    m_window->Live = true;
    m_window->Queue = m_queue.get();

    m_chatEntry = new wxTextCtrl(this, ID_CHAT_ENTRY, wxString(), wxDefaultPosition, wxDefaultSize,
                                 wxTE_PROCESS_ENTER, wxDefaultValidator, "text");
    m_recipients = new wxChoice(this, ID_RECIPIENTS, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                0, wxDefaultValidator, "choice");
    m_chatEntry->Hide();
    m_recipients->Hide();
}

AppPanelDurodIve::~AppPanelDurodIve()
{
    m_window->Queue = nullptr;
    m_window->Overlay = nullptr;
    m_queue.reset();
}

int AppPanelDurodIve::GetLabelWidth() const
{
    wxClientDC dc(const_cast<AppPanelDurodIve*>(this));
    dc.SetFont(GetFont());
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
    m_window->SetSize(m_window->GetPosition().x, m_window->GetPosition().y, w, h);
    if (w <= 0 || h <= 0)
        return;
    const int s = Metric(wxSYS_HSCROLL_Y, 8);
    const int v = Metric(wxSYS_VSCROLL_X, 8);
    const int label = GetLabelWidth();
    const int y = h - 2 * s;
    if (w > 2 * label) {
        m_recipients->Show(m_chatEntry->IsShown());
        m_recipients->SetSize(v, y, label, wxDefaultCoord);
        const int x = m_recipients->GetSize().x;
        const int width = std::min(4 * label, w - 3 * v - x);
        m_chatEntry->SetSize(2 * v + x, y, width, wxDefaultCoord);
    } else {
        m_recipients->Hide();
        m_chatEntry->SetSize(v, y, w - 2 * v, wxDefaultCoord);
    }
    Refresh(true);
}
