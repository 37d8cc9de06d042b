// Spares a window the painting of areas that one of its child windows covers
// whole: its own paint handlers (the pane manager's decorations of the main
// frame among them) are not called for an area the child paints over. GUI
// thread.
#pragma once

#include <wx/event.h>

class wxPaintEvent;
class wxWindow;

class CoveredPaintFilter : public wxEvtHandler
{
  public:
    // Goes first in the window's chain of handlers, before those pushed so
    // far, until destroyed; the window outlives it.
    explicit CoveredPaintFilter(wxWindow& window);
    ~CoveredPaintFilter() override;
    CoveredPaintFilter(const CoveredPaintFilter&) = delete;
    CoveredPaintFilter& operator=(const CoveredPaintFilter&) = delete;

  private:
    void OnPaint(wxPaintEvent& event);

    wxWindow& m_window;
};
