// AppPanelDurodIve: the chat overlay painted over the map: a translucent
// black box and the newest chat lines in it.
#include <algorithm>
#include <memory>

#include <wx/dc.h>
#include <wx/graphics.h>

#include "DurodIve/durodive/AppPanelDurodIve.h"
#include "DurodIve/durodive/DurodIveHost.h"
#include "DurodIve/durodive/HtmlText.h"
#include "DurodIve/durodive/WndDurodIve.h"

namespace {

constexpr int kBoxWidth = 640;
constexpr unsigned char kBoxAlpha = 96;

// Black at constant alpha over what the DC holds (source over).
void BlendBlackBox(wxDC& dc, const wxRect& box)
{
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::CreateFromUnknownDC(dc));
    if (!gc)
        return;
    gc->SetPen(*wxTRANSPARENT_PEN);
    gc->SetBrush(wxBrush(wxColour(0, 0, 0, kBoxAlpha)));
    gc->DrawRectangle(box.x, box.y, box.width, box.height);
}

}  // namespace

void AppPanelDurodIve::DrawLabel(wxDC& dc, const wxRect& rect)
{
    const wxFont font = dc.GetFont();
    const int h = dc.GetTextExtent("Hy").y;
    const int lines = std::max(0, m_window->Display().chatOverBoardLines);
    const size_t count = m_host.chat.GetChatEntryCount();
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    BlendBlackBox(dc, wxRect(2 * h - h / 2, rect.height - (lines + 2) * h - h / 2, kBoxWidth,
                             (lines + 1) * h));
    // The newest entry lowest; every entry is drawn, the oldest included.
    for (int i = 1; i <= lines && size_t(i) <= count; ++i) {
        const wxString text = m_host.chat.FormatChatMessage(count - size_t(i), true);
        DrawHtmlText(dc, wxRect(2 * h, rect.height - (2 + i) * h, rect.width, h),
                     "<font color=\"white\">" + text + "</font>");
    }
    dc.SetFont(font);
}
