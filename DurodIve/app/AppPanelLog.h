// AppPanelLog: the "Log" page, a list box that shows the program's log lines
// while the program runs, fed by PanelLogger, a second log target chained
// behind the file logger. GUI thread.
#pragma once

#include <ctime>

#include <wx/log.h>

#include "DurodIve/app/AppPanel.h"

class wxListBox;

// The panel's line of a record: the local time of now ("%F %T "), then
// "%c----- " for letter T or "%c-%04X " with the record's letter and number
// (as the file logger finds them), then the text unchanged (no logger name, no
// escaping). The "integer out of range" error text gets "*****" appended.
wxString PanelLogLine(wxLogLevel level, const wxString& text, const wxLogRecordInfo& info,
                      time_t now);

// Appends every record's line to a list box and scrolls so that the newest is
// the last of 16 visible lines. Records containing "AlphaBlend" are dropped.
// The box keeps the newest kMaxPanelLogLines lines (the log files keep all):
// each line costs the list box time in the lines it holds, so a burst of
// records (a list of many rows) stays linear.
inline constexpr unsigned kMaxPanelLogLines = 1000;
class PanelLogger : public wxLog
{
  public:
    // The list box is not owned and must outlive the logger.
    explicit PanelLogger(wxListBox* list) : m_list(list) {}

  protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

  private:
    wxListBox* m_list;
};

class AppPanelLog : public AppPanel
{
  public:
    // Creates the list box (id 1000, "listBox") and chains a PanelLogger behind
    // the active log target: the chain becomes the active target and hands
    // every record first to the previous target, then to the panel.
    AppPanelLog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                const wxString& name = wxPanelNameStr);
    // Stops the panel's logging first, so no record reaches the destroyed list;
    // while the chain is still the active target it is removed too, which makes
    // the previous target active again.
    ~AppPanelLog() override;

    // The panel shows no further lines; the chain stays and keeps passing
    // records to the previous target.
    void StopLogging();
    // Stops logging and removes the chain when it is the active target (the
    // previous target becomes active again). Called before that target goes.
    void ReleaseLogChain();

    void SetFocus() override;
    bool HasFocus() const override;
    bool AcceptsFocus() const override { return true; }
    void OnSize(wxSizeEvent& event) override;
    // Makes line n the first visible one.
    virtual void SetFirstVisibleLine(int n);

    // Null once the list box was closed.
    wxListBox* GetListBox() const { return m_list; }

  private:
    // Close of the list box: it goes (at the next idle time), logging stops.
    void OnStop(wxCloseEvent& event);

    wxListBox* m_list = nullptr;
    wxLogChain* m_chain = nullptr;
};
