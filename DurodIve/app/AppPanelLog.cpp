// AppPanelLog and PanelLogger: the on-screen log.
#include "DurodIve/app/AppPanelLog.h"

#include <algorithm>
#include <cstdio>

#include <wx/app.h>
#include <wx/listbox.h>

#include "TtGameLib/ttLogger.h"

namespace {

// Shows log records in a list box. The panel chains a logger behind the active log target; each
// record is formatted, appended and scrolled into view. Logger and panel both hold the list box
// pointer, so logging must stop before the box is destroyed, on closing as well as in the
// destructor.
constexpr int kListId = 1000;
constexpr int kVisibleLines = 16;

}  // namespace

wxString PanelLogLine(wxLogLevel level, const wxString& text, const wxLogRecordInfo& info,
                      time_t now)
{
    unsigned number = 0;
    // Also fills in the number used in the prefix below.
    const char letter = ttLogger::RecordLetter(level, info, number);
    char stamp[64];
    struct tm local;
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &local);
    char prefix[32];
    // Both forms are seven characters wide for numbers up to FFFF, so the texts line up: letter E
    // with number 26 gives "E-001A ".
    if (letter == 'T')
        std::snprintf(prefix, sizeof prefix, "%c----- ", letter);
    else
        std::snprintf(prefix, sizeof prefix, "%c-%04X ", letter, number);
    wxString line = wxString::FromUTF8(stamp) + wxString::FromUTF8(prefix) + text;
    if (text == "ERROR:  integer out of range")
        line += "*****";
    return line;
}

void PanelLogger::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info)
{
    if (!m_list || msg.Contains("AlphaBlend"))
        return;
    m_list->Append(PanelLogLine(level, msg, info, std::time(nullptr)));
    // Trimmed before the index is taken, since each deletion shifts the remaining lines up by one.
    while (m_list->GetCount() > kMaxPanelLogLines)
        m_list->Delete(0);
    const int index = int(m_list->GetCount()) - 1;
    m_list->SetFirstItem(std::max(0, index - (kVisibleLines - 1)));
}

AppPanelLog::AppPanelLog(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                         long style, const wxString& name)
    : AppPanel(parent, APP_PANEL_LOG, nullptr, id, pos, size, style, name)
{
    m_list = new wxListBox(this, kListId, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                           wxDefaultValidator, "listBox");
    m_list->Bind(wxEVT_CLOSE_WINDOW, &AppPanelLog::OnStop, this, kListId);
    m_chain = new wxLogChain(new PanelLogger(m_list));
}

AppPanelLog::~AppPanelLog()
{
    ReleaseLogChain();
}

void AppPanelLog::StopLogging()
{
    // Replacing the chain's logger with null deletes the PanelLogger; a repeated call changes
    // nothing.
    if (m_chain)
        m_chain->SetLog(nullptr);
}

// Can be called again, as the destructor does after an earlier release: the cleared chain pointer
// makes the second call do nothing.
void AppPanelLog::ReleaseLogChain()
{
    StopLogging();
    if (m_chain && wxLog::GetActiveTarget() == m_chain) {
        delete m_chain;  // makes the previous target active again
    }
    // A chain with another target on top of it stays, passing records on.
    m_chain = nullptr;
}

void AppPanelLog::SetFocus()
{
    if (m_list)
        m_list->SetFocus();
}

bool AppPanelLog::HasFocus() const
{
    return m_list && wxWindow::FindFocus() == m_list;
}

void AppPanelLog::OnSize(wxSizeEvent& event)
{
    // The list fills the whole panel; the event is not skipped here, unlike in the base class.
    if (m_list)
        m_list->SetSize(event.GetSize());
}

void AppPanelLog::SetFirstVisibleLine(int n)
{
    if (m_list)
        m_list->SetFirstItem(n);
}

void AppPanelLog::OnStop(wxCloseEvent& event)
{
    if (m_list) {
        // Deleted once its own event is done.
        wxTheApp->ScheduleForDestruction(m_list);
        // Clearing this pointer turns the focus, size and scroll methods into no-ops, but the
        // logger has its own copy, so logging stops below, before idle time destroys the box.
        m_list = nullptr;
    }
    StopLogging();
    event.Skip();
}
