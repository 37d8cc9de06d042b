// AppPanelDungeonLayout: the docked panel of the map layout areas of one
// durodive ("Map Layout"): a list of its areas (label, CR and experience,
// narration, private notes) above a toolbar that adds and deletes areas,
// lets the referee drag the selected area's rectangle on the map, reveals
// and hides its fog and reads its narration into the chat. It follows the
// DurodIveLayoutEvents that arrive on the main frame. GUI thread.
#pragma once

#include <string>
#include <vector>

#include <wx/vlbox.h>

#include "DurodIve/app/AppPanel.h"
#include "TtGameLib/DurodIveFile.h"

class DungeonLayoutHost;
class DurodIveLayoutEvent;
class DurodIveParameters;
class wxToolBar;

// The area list: one row of three lines per area of the shown durodive.
class DungeonLayoutListBox : public wxVListBox
{
  public:
    DungeonLayoutListBox(wxWindow* parent, DungeonLayoutHost& host, wxWindowID id);

    void SetDurodIve(const TTID& durodiveId) { m_durodiveId = durodiveId; }
    // The edge metric plus three times the height of "^;" in the list's font.
    int GetStandardRowHeight() const { return m_rowHeight; }

    // What a row shows: nothing for a row past the areas (the list can be
    // longer than the areas for a moment); "Bad Data." for an unknown
    // durodive.
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
    // 40 for an unknown durodive; the area's leading integer when it is
    // greater than 0, otherwise (and past the areas) the standard height.
    wxCoord OnMeasureItem(size_t n) const override;
    // Only the selected row: a dashed black outline filled (224, 224, 255).
    void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const override;

  private:
    const DurodIveArea* Area(size_t n, bool& known) const;

    DungeonLayoutHost& m_host;
    TTID m_durodiveId;
    int m_rowHeight = 0;
};

class AppPanelDungeonLayout : public AppPanel
{
  public:
    enum
    {
        ID_NEW_AREA = 6424,
        ID_DELETE_AREA = 6425,
        ID_SET_DIMENSIONS = 6426,
        ID_NARRATE = 6427,
        ID_REVEAL = 6428,
        ID_HIDE = 6429,
    };
    // The durodive tool mode of "Set Dimensions": drag the current area's
    // rectangle.
    static constexpr int kSetDimensionsMode = 9;

    // The toolkit panel's arguments and the main frame (host), which
    // outlives the panel.
    AppPanelDungeonLayout(wxWindow* parent, DungeonLayoutHost& host, wxWindowID id = wxID_ANY,
                          const wxPoint& pos = wxDefaultPosition,
                          const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                          const wxString& name = wxPanelNameStr);
    ~AppPanelDungeonLayout() override;

    // Shows the durodive's areas (none when the frame does not know it),
    // without a selected row; the empty id empties the panel.
    void SetDurodIve(const TTID& durodiveId);
    const TTID& GetDurodIve() const { return m_durodiveId; }
    // Enables the tools that act on an area exactly while a row is
    // selected; "New Area" always.
    void UpdateToolbar();
    void OnSize(wxSizeEvent& event) override;
    void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override;

    DungeonLayoutListBox* GetList() const { return m_list; }
    wxToolBar* GetToolBar() const { return m_toolBar; }

    // The label New Area gives among areas: the word and one more than the
    // highest number of the labels read as "%80s %d" (the first label with
    // the highest number gives the word); "Area" and the count of areas
    // plus one when no label has a number.
    static wxString NewAreaLabel(const std::vector<DurodIveArea>& areas);
    // "CR: <cr>", " / ", "Exp: <experience>", each part only when its
    // text is not empty.
    static wxString InfoText(const wxString& cr, const wxString& experience);
    // The chat line of a narration: the label in bold (only when it is not
    // empty), then the narration in italics and quotes.
    static wxString NarrationHtml(const wxString& label, const wxString& narration);

  private:
    DurodIveParameters* Shown() const;
    void Announce(wxEventType type, const TTID& areaId);
    void SelectArea(const DurodIveParameters& record, const TTID& areaId);

    void OnNewArea(wxCommandEvent& event);
    void OnDeleteArea(wxCommandEvent& event);
    void OnSetDimensions(wxCommandEvent& event);
    void OnReveal(wxCommandEvent& event);
    void OnNarrate(wxCommandEvent& event);
    void OnListSelect(wxCommandEvent& event);
    void OnListDoubleClick(wxCommandEvent& event);
    void OnLayoutEvent(DurodIveLayoutEvent& event);
    void OnAreaChanged(DurodIveLayoutEvent& event);

    DungeonLayoutHost& m_host;
    DungeonLayoutListBox* m_list = nullptr;
    // The least height the list is shown at: the toolkit cannot lay out
    // its scroll bar in less.
    int m_listLeast = 0;
    wxToolBar* m_toolBar = nullptr;
    TTID m_durodiveId;
};
