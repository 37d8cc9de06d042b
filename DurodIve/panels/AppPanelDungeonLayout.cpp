// AppPanelDungeonLayout: the docked panel of the map layout areas of one durodive.
#include "DurodIve/panels/AppPanelDungeonLayout.h"

#include <algorithm>
#include <cstdio>

#include <wx/artprov.h>
#include <wx/dc.h>
#include <wx/settings.h>
#include <wx/toolbar.h>

#include "DurodIve/durodive/DlgLayoutArea.h"
#include "DurodIve/durodive/DurodIveEvents.h"
#include "DurodIve/durodive/DurodIveParameters.h"
#include "DurodIve/durodive/WorkQueue.h"
#include "DurodIve/panels/DungeonLayoutHost.h"
#include "DurodIve/panels/ScrolledRoom.h"
#include "TtGameLib/ttLogger.h"

namespace {

// Lists the layout areas of one record above a tool bar that adds, deletes, reveals and narrates
// them. The panel and its list look the record up by id through the host each time they need it,
// so each use must allow for a record that is not found. Adding and deleting change the record
// first, then rebuild the rows with SetDurodIve, and last queue an event on the host's event
// target. The panel listens on that same target, so its own events come back to it along with
// those of other senders.
constexpr int kUnknownRowHeight = 40;
constexpr int kToolSide = 32;
const wxColour kSelectedFill(224, 224, 255);

wxBitmap ToolPicture(DungeonLayoutHost& host, const char* name)
{
    wxImage image = host.GetArchiveImage(name);
    // A picture that cannot be loaded is replaced by a stock one of the same size, so the tool
    // keeps its place in the bar.
    if (!image.IsOk())
        return wxArtProvider::GetBitmap(wxART_MISSING_IMAGE, wxART_TOOLBAR,
                                        wxSize(kToolSide, kToolSide));
    return wxBitmap(image.Scale(kToolSide, kToolSide, wxIMAGE_QUALITY_HIGH));
}

}  // namespace

DungeonLayoutListBox::DungeonLayoutListBox(wxWindow* parent, DungeonLayoutHost& host, wxWindowID id)
    : wxVListBox(parent, id, wxDefaultPosition, wxDefaultSize, 0, "wxVListBox"), m_host(host)
{
    // Room for the three text lines that OnDrawItem draws; both measure the same sample string, so
    // a change to one belongs in the other.
    m_rowHeight = wxSystemSettings::GetMetric(wxSYS_EDGE_Y, this) + 3 * GetTextExtent("^;").y;
}

// Null has two meanings, told apart by known: false when there is no record, true when the record
// has no area n. OnDrawItem shows "Bad Data." for the first and leaves the row blank for the
// second.
const DurodIveArea* DungeonLayoutListBox::Area(size_t n, bool& known) const
{
    const DurodIveParameters* record =
        m_durodiveId.IsEmpty() ? nullptr : m_host.FindDurodIveParameters(m_durodiveId);
    known = record != nullptr;
    if (!record || n >= record->MapLayout.size())
        return nullptr;
    return &record->MapLayout[n];
}

void DungeonLayoutListBox::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const
{
    bool known = false;
    const DurodIveArea* area = Area(n, known);
    if (!known) {
        dc.DrawText("Bad Data.", rect.GetTopLeft());
        return;
    }
    if (!area)
        return;
    const wxFont normal = GetFont();
    // Measured once, before the font turns bold or italic, so the three lines are spaced evenly.
    const int line = dc.GetTextExtent("^;").y;
    const wxRect first(rect.x + 1, rect.y + 1, rect.width - 2, line);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(*wxBLACK);
    dc.SetFont(normal.Bold());
    dc.DrawLabel(wxString::Format("%d. %s", int(n + 1), area->Label), first,
                 wxALIGN_LEFT | wxALIGN_TOP);
    // Shares the first line with the title, set against the right edge.
    const wxString info = AppPanelDungeonLayout::InfoText(area->Cr, area->Experience);
    if (!info.empty()) {
        dc.SetFont(normal);
        dc.SetTextForeground(*wxRED);
        dc.DrawLabel(info, first, wxALIGN_RIGHT | wxALIGN_TOP);
        dc.SetTextForeground(*wxBLACK);
    }
    dc.SetFont(normal.Italic());
    dc.DrawLabel(area->Narrate, wxRect(rect.x + 1, rect.y + 1 + line, rect.width - 2, line),
                 wxALIGN_LEFT | wxALIGN_TOP);
    dc.SetFont(normal);
    dc.DrawLabel(area->GmNotes, wxRect(rect.x + 1, rect.y + 1 + 2 * line, rect.width - 2, line),
                 wxALIGN_LEFT | wxALIGN_TOP);
}

wxCoord DungeonLayoutListBox::OnMeasureItem(size_t n) const
{
    // The area's Index serves as its row height in pixels: 60 gives a row 60 high, while 0, a
    // negative value or a missing area falls back to m_rowHeight.
    bool known = false;
    const DurodIveArea* area = Area(n, known);
    if (!known)
        return kUnknownRowHeight;
    // A row of no height would never be drawn nor clicked.
    return area && area->Index > 0 ? area->Index : m_rowHeight;
}

void DungeonLayoutListBox::OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const
{
    if (!IsSelected(n))
        return;
    dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_SHORT_DASH));
    dc.SetBrush(wxBrush(kSelectedFill));
    dc.DrawRectangle(rect);
}

AppPanelDungeonLayout::AppPanelDungeonLayout(wxWindow* parent, DungeonLayoutHost& host,
                                             wxWindowID id, const wxPoint& pos, const wxSize& size,
                                             long style, const wxString& name)
    : AppPanel(parent, APP_PANEL_DUNGEON_LAYOUT, "Map Layout", id, pos, size, style, name),
      m_host(host)
{
    // The list must exist before UpdateToolbar runs below, since that call reads its selection.
    m_list = new DungeonLayoutListBox(this, host, wxID_ANY);
    m_listLeast = ScrollBarLeastHeight(this);
    m_toolBar = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTB_HORIZONTAL | wxTB_FLAT, "toolbar");
    m_toolBar->SetToolBitmapSize(wxSize(kToolSide, kToolSide));
    const wxSize stock(kToolSide, kToolSide);
    m_toolBar->AddTool(ID_NEW_AREA, "New Area",
                       wxArtProvider::GetBitmap(wxART_PLUS, wxART_TOOLBAR, stock));
    m_toolBar->AddTool(ID_DELETE_AREA, "Delete Area",
                       wxArtProvider::GetBitmap(wxART_MINUS, wxART_TOOLBAR, stock));
    m_toolBar->AddTool(ID_SET_DIMENSIONS, "Set Dimensions", ToolPicture(host, "rectselect64.png"));
    m_toolBar->AddTool(ID_REVEAL, "Reveal", ToolPicture(host, "reveal.png"));
    m_toolBar->AddTool(ID_HIDE, "Hide", ToolPicture(host, "fog.png"));
    m_toolBar->AddTool(ID_NARRATE, "Narrate", ToolPicture(host, "chat64.png"));
    // Tools added to the bar take effect only once it is realized.
    m_toolBar->Realize();
    UpdateToolbar();

    Bind(wxEVT_TOOL, &AppPanelDungeonLayout::OnNewArea, this, ID_NEW_AREA);
    Bind(wxEVT_TOOL, &AppPanelDungeonLayout::OnDeleteArea, this, ID_DELETE_AREA);
    Bind(wxEVT_TOOL, &AppPanelDungeonLayout::OnSetDimensions, this, ID_SET_DIMENSIONS);
    Bind(wxEVT_TOOL, &AppPanelDungeonLayout::OnReveal, this, ID_REVEAL);
    // Hide shares the handler of Reveal, which tells the two apart by the event's id.
    Bind(wxEVT_TOOL, &AppPanelDungeonLayout::OnReveal, this, ID_HIDE);
    Bind(wxEVT_TOOL, &AppPanelDungeonLayout::OnNarrate, this, ID_NARRATE);
    m_list->Bind(wxEVT_LISTBOX, &AppPanelDungeonLayout::OnListSelect, this);
    m_list->Bind(wxEVT_LISTBOX_DCLICK, &AppPanelDungeonLayout::OnListDoubleClick, this);
    // These events arrive at the host's target rather than at this window, so the panel has to
    // bind itself there.
    if (wxEvtHandler* frame = m_host.GetEventTarget()) {
        frame->Bind(EVT_DURODIVE_AREA_SELECTED, &AppPanelDungeonLayout::OnLayoutEvent, this);
        frame->Bind(EVT_DURODIVE_AREA_CHANGED, &AppPanelDungeonLayout::OnAreaChanged, this);
    }
}

AppPanelDungeonLayout::~AppPanelDungeonLayout()
{
    // The target is not a child of this panel, so the bindings are taken off by hand; each Unbind
    // must name the same event, method and object as its Bind.
    if (wxEvtHandler* frame = m_host.GetEventTarget()) {
        frame->Unbind(EVT_DURODIVE_AREA_SELECTED, &AppPanelDungeonLayout::OnLayoutEvent, this);
        frame->Unbind(EVT_DURODIVE_AREA_CHANGED, &AppPanelDungeonLayout::OnAreaChanged, this);
    }
}

// Continues the numbering of labels made of one word and a number. The highest number supplies the
// word too: "Room 3" and "Cave 7" give "Cave 8", and on a tie the earlier area's word stays.
// "Great Hall 2" does not count, because its second word is no number.
wxString AppPanelDungeonLayout::NewAreaLabel(const std::vector<DurodIveArea>& areas)
{
    std::string base = "Area";
    int highest = -1;
    for (const DurodIveArea& area : areas) {
        char word[81] = {};
        int number = 0;
        const std::string label = area.Label.utf8_string();
        // The width of 80 leaves the last of the 81 bytes for the terminating zero.
        if (std::sscanf(label.c_str(), "%80s %d", word, &number) == 2 && number > highest) {
            highest = number;
            base = word;
        }
    }
    // No label had a number, so the count of areas stands in: three areas give "Area 4", and an
    // empty layout gives "Area 1".
    if (highest == -1)
        highest = int(areas.size());
    return wxString::FromUTF8(base) + wxString::Format(" %d", highest + 1);
}

// "5" and "300" give "CR: 5 / Exp: 300". The slash needs both parts, and with neither the result
// is empty, which OnDrawItem takes as nothing to draw.
wxString AppPanelDungeonLayout::InfoText(const wxString& cr, const wxString& experience)
{
    wxString info;
    if (!cr.empty())
        info << "CR: " << cr;
    if (!cr.empty() && !experience.empty())
        info << " / ";
    if (!experience.empty())
        info << "Exp: " << experience;
    return info;
}

wxString AppPanelDungeonLayout::NarrationHtml(const wxString& label, const wxString& narration)
{
    wxString html;
    // Without a label the colon is left out too, and only the quoted text remains.
    if (!label.empty())
        html << "<b>" << label << ":&nbsp;</b>";
    html << "\"<i>" << narration << "</i>\"";
    return html;
}

DurodIveParameters* AppPanelDungeonLayout::Shown() const
{
    return m_durodiveId.IsEmpty() ? nullptr : m_host.FindDurodIveParameters(m_durodiveId);
}

void AppPanelDungeonLayout::SetDurodIve(const TTID& durodiveId)
{
    // The rows go before the id changes, so no old row is measured or drawn against the new
    // record. A count of 0 also drops the selection, so a caller that wants a row selected must
    // call SelectArea afterwards.
    m_list->SetItemCount(0);
    m_list->Refresh();
    m_durodiveId = durodiveId;
    m_list->SetDurodIve(durodiveId);
    // If the host has no such record the list simply stays empty.
    if (const DurodIveParameters* record = Shown()) {
        m_list->SetItemCount(record->MapLayout.size());
        m_list->Refresh();
    }
    UpdateToolbar();
}

void AppPanelDungeonLayout::UpdateToolbar()
{
    const bool selected = m_list->GetSelection() != wxNOT_FOUND;
    m_toolBar->EnableTool(ID_NEW_AREA, true);
    // These tools wait for a selected row; New Area needs none, so an empty layout can be started.
    for (const int tool : {ID_DELETE_AREA, ID_SET_DIMENSIONS, ID_REVEAL, ID_HIDE, ID_NARRATE})
        m_toolBar->EnableTool(tool, selected);
    m_toolBar->Realize();
}

void AppPanelDungeonLayout::OnSize(wxSizeEvent& event)
{
    const wxSize client = GetClientSize();
    // The tool bar keeps the height its tools need.
    const int toolHeight = std::max(m_toolBar->GetSize().y, m_toolBar->GetBestSize().y);
    // The bar sits at the bottom: with a client 100 high and a bar of 40 it starts at 60, which is
    // also the height left for the list.
    m_toolBar->SetSize(0, client.y - toolHeight, client.x, toolHeight);
    // Where the pane is too low for the list, only the tools are shown.
    const int listHeight = client.y - toolHeight;
    if (ShowWhereRoom(*m_list, listHeight, m_listLeast))
        m_list->SetSize(0, 0, client.x, listHeight);
    event.Skip();
}

void AppPanelDungeonLayout::Refresh(bool eraseBackground, const wxRect* rect)
{
    AppPanel::Refresh(eraseBackground, rect);
    // The list paints itself, so it needs its own call. The rectangle is in the panel's
    // coordinates and is not passed on; the list is redrawn whole.
    if (m_list)
        m_list->Refresh(eraseBackground);
}

void AppPanelDungeonLayout::Announce(wxEventType type, const TTID& areaId)
{
    // QueueEvent takes ownership of the event and delivers it after the current handler has
    // returned. The panel goes along as the sender, by which OnLayoutEvent knows its own events.
    if (wxEvtHandler* frame = m_host.GetEventTarget())
        frame->QueueEvent(new DurodIveLayoutEvent(type, m_durodiveId, this, areaId));
}

void AppPanelDungeonLayout::SelectArea(const DurodIveParameters& record, const TTID& areaId)
{
    const int row = areaId == TTID_NONE ? -1 : record.AreaIdToIndex(areaId);
    // The list may hold fewer rows than the record has areas, and SetSelection accepts only an
    // existing row, so both bounds are tested.
    if (row >= 0 && size_t(row) < m_list->GetItemCount())
        m_list->SetSelection(row);
    else
        m_list->SetSelection(wxNOT_FOUND);
    // SetSelection sends no list event, so OnListSelect does not run: the tools must be updated
    // here, and nothing is announced back to the frame.
    UpdateToolbar();
}

void AppPanelDungeonLayout::OnNewArea(wxCommandEvent&)
{
    DurodIveParameters* record = Shown();
    if (!record)
        return;
    DurodIveArea area(TTID::Generate(), NewAreaLabel(record->MapLayout),
                      "Put player information here.", "Put private notes here.");
    // The id is copied out first, because push_back moves the area away.
    const TTID areaId = area.AreaId;
    record->MapLayout.push_back(std::move(area));
    record->CurrentArea = areaId;
    record->Modified = true;
    // The rows follow the areas at once; the others follow the event.
    SetDurodIve(m_durodiveId);
    SelectArea(*record, areaId);
    Announce(EVT_DURODIVE_AREA_CHANGED, areaId);
}

void AppPanelDungeonLayout::OnDeleteArea(wxCommandEvent&)
{
    DurodIveParameters* record = Shown();
    const int row = m_list->GetSelection();
    // The record can change between the listing and the click, so the row is checked against the
    // areas it holds now.
    if (!record || row == wxNOT_FOUND || size_t(row) >= record->MapLayout.size())
        return;
    // The label is read before the erase, after which this index would name the following area or
    // none.
    TT_LOG(wxLOG_Trace, 0, "Deleting %s (%d)", record->MapLayout[size_t(row)].Label, row);
    record->MapLayout.erase(record->MapLayout.begin() + row);
    // No area is current after a deletion; the event below carries the same empty choice, so
    // listeners select nothing.
    record->CurrentArea = TTID_NONE;
    record->Modified = true;
    // No row may stand for an area that is gone.
    SetDurodIve(m_durodiveId);
    Announce(EVT_DURODIVE_AREA_CHANGED, TTID_NONE);
}

void AppPanelDungeonLayout::OnSetDimensions(wxCommandEvent&)
{
    if (!Shown())
        return;
    if (wxEvtHandler* frame = m_host.GetEventTarget()) {
        // Only the switch of mode is requested here, with the mode in the event's integer; the
        // queue owns the event from then on.
        auto* mode = new wxCommandEvent(EVT_TOOL_MODE, ID_SET_DIMENSIONS);
        mode->SetInt(kSetDimensionsMode);
        frame->QueueEvent(mode);
    }
}

void AppPanelDungeonLayout::OnReveal(wxCommandEvent& event)
{
    const DurodIveParameters* record = Shown();
    const int row = m_list->GetSelection();
    if (!record || row == wxNOT_FOUND || size_t(row) >= record->MapLayout.size())
        return;
    // The area goes to the queue by its row, which is its index in MapLayout, with true for Reveal
    // and false for Hide. Without a current layout queue nothing happens.
    if (WorkQueue* queue = m_host.GetCurrentLayoutQueue())
        queue->Add(queue->NewRevealArea(row, event.GetId() == ID_REVEAL));
}

void AppPanelDungeonLayout::OnNarrate(wxCommandEvent&)
{
    const DurodIveParameters* record = Shown();
    // The area narrated is the record's CurrentArea, not the selected row; a click in the list
    // sets both through OnListSelect.
    const DurodIveArea* area = record && record->CurrentArea != TTID_NONE
                                   ? record->FindArea(record->CurrentArea)
                                   : nullptr;
    if (!area)
        return;
    // An empty text would post a bare pair of quotation marks, so the user gets a status line
    // instead.
    if (area->Narrate.empty()) {
        m_host.ShowStatus("Nothing to narrate!");
        return;
    }
    m_host.SendNarration(NarrationHtml(area->Label, area->Narrate));
}

void AppPanelDungeonLayout::OnListSelect(wxCommandEvent&)
{
    DurodIveParameters* record = Shown();
    const int row = m_list->GetSelection();
    if (record && row != wxNOT_FOUND && size_t(row) < record->MapLayout.size()) {
        const TTID areaId = record->MapLayout[size_t(row)].AreaId;
        // Modified is left as it is: choosing an area does not count as a change to the record,
        // unlike adding or deleting one.
        record->CurrentArea = areaId;
        Announce(EVT_DURODIVE_AREA_SELECTED, areaId);
    }
    // Runs even when the row matched no area, so the tools still follow the list's selection.
    UpdateToolbar();
}

void AppPanelDungeonLayout::OnListDoubleClick(wxCommandEvent& event)
{
    const DurodIveParameters* record = Shown();
    // The event carries the row that was clicked; a negative one names no area.
    const int row = event.GetInt();
    if (!record || row < 0 || size_t(row) >= record->MapLayout.size())
        return;
    m_host.ShowLayoutArea(m_durodiveId, record->MapLayout[size_t(row)].AreaId);
}

void AppPanelDungeonLayout::OnLayoutEvent(DurodIveLayoutEvent& event)
{
    // Skipping lets the target's other handlers for this event run as well.
    event.Skip();
    // The panel's own click has already set the selection. A panel without a record stays empty
    // and does not take up the event's record.
    if (event.GetSender() == this || !Shown())
        return;
    if (event.GetDurodIveId() != m_durodiveId)
        SetDurodIve(event.GetDurodIveId());
    // Looked up again, because the id may have just changed and the new record may not be found.
    if (const DurodIveParameters* record = Shown())
        SelectArea(*record, event.GetAreaId());
    else
        UpdateToolbar();
}

void AppPanelDungeonLayout::OnAreaChanged(DurodIveLayoutEvent& event)
{
    event.Skip();
    if (!Shown())
        return;
    // The dialog's own edit is shown there already, and it may have moved
    // on to another area since.
    if (!dynamic_cast<DlgLayoutArea*>(event.GetSender()))
        m_host.LoadLayoutArea(event.GetDurodIveId(), event.GetAreaId());
    // Done even for the same id, because the number of areas or their texts may have changed.
    // There is no test for the panel's own events, so after New Area or Delete Area the rows are
    // built a second time.
    SetDurodIve(event.GetDurodIveId());
    // Restores the selection that SetDurodIve dropped; after a deletion the event's id is
    // TTID_NONE and no row is selected.
    if (const DurodIveParameters* record = Shown())
        SelectArea(*record, event.GetAreaId());
}
