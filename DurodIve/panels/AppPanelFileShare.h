// AppPanelFileShare: the docked panel of the game's shared resources: one row
// per resource that the resource traffic has touched since the panel was made,
// with a bar of cells that shows block by block how far its transfer has come
// (for the own uploads the blocks the service holds, for any other resource
// the blocks received here), and a context menu that shows a resource's
// details or starts its transfer again. GUI thread.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <wx/colour.h>
#include <wx/menu.h>
#include <wx/vlbox.h>

#include "DurodIve/app/AppPanel.h"
#include "TtGameLib/TTID.h"

class FileShareEvent;
struct FileShareItem;

// What the file-share panel needs of the main frame.
class FileShareHost
{
  public:
    virtual ~FileShareHost() = default;
    // The transfer record of a listed resource, or null.
    virtual const FileShareItem* GetShareRecord(const TTID& resourceId) = 0;
    virtual const TTID& GetPlayerId() const = 0;
    // The name of the member's players-panel row; none without one.
    virtual std::optional<wxString> MemberName(const TTID& playerId) = 0;
    // Whether the local resource store holds the resource's bytes.
    virtual bool HasResource(const TTID& resourceId) = 0;
    // Announces the own resource again and queues its upload.
    virtual void RefreshUpload(const TTID& resourceId) = 0;
    // Puts the resource back into the download queue.
    virtual void RequeueDownload(const TTID& resourceId) = 0;
};

// How a row draws a record: the percentage the service holds, the cells'
// width and which are present, and the colours.
struct FileShareBar
{
    float percent = 0;        // 0 to 100
    std::vector<bool> cells;  // present, by block
    bool own = false;         // the own player's upload
};
FileShareBar MakeFileShareBar(const FileShareItem& item, const TTID& ownId);
// The fill and outline of a cell of an own or foreign resource, present or
// missing.
wxColour FileShareFill(bool own, bool present);
wxColour FileShareOutline(bool own, bool present);
// The row's text "%s:%s=%s %3.0f%%" (label, resource id, uploader, percent).
wxString FileShareText(const FileShareItem& item, float percent);
// The text of the information box.
wxString FileShareInformation(const FileShareItem& item, const TTID& ownId,
                              const std::optional<wxString>& uploaderName);

class FileShareList : public wxVListBox
{
  public:
    static constexpr int kShowInformationId = 6452;
    static constexpr int kDeleteId = 6453;
    static constexpr int kReloadId = 6454;
    // Shows the information box (modal, "Resource Information"); the
    // toolkit's message box by default.
    using InformationBox = std::function<void(wxWindow& list, const wxString& text)>;

    FileShareList(wxWindow* parent, FileShareHost& host);

    void SetInformationBox(InformationBox box) { m_box = std::move(box); }
    // Adds the id at the end, or refreshes its row when listed.
    void Notify(const TTID& resourceId);
    const std::vector<TTID>& GetIds() const { return m_ids; }

    // The menu's commands on the selected row; nothing without one.
    void ShowInformation();
    void ReloadItem();

  protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
    wxCoord OnMeasureItem(size_t n) const override;
    void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const override;

  private:
    void OnRightClick(wxMouseEvent& event);
    void OnMenu(wxCommandEvent& event);

    FileShareHost& m_host;
    std::vector<TTID> m_ids;
    int m_rowHeight = 0;
    wxMenu m_menu;
    InformationBox m_box;
};

class AppPanelFileShare : public AppPanel
{
  public:
    // The toolkit panel's arguments, the main frame (host) and the event
    // source of the file-share notifications (the application object), both
    // outliving the panel.
    AppPanelFileShare(wxWindow* parent, FileShareHost& host, wxEvtHandler& notifications,
                      wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                      const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                      const wxString& name = wxPanelNameStr);
    ~AppPanelFileShare() override;

    FileShareList* GetList() const { return m_list; }
    void OnFileShareEvent(FileShareEvent& event);

    void OnSize(wxSizeEvent& event) override;
    bool AcceptsFocus() const override { return true; }

  private:
    wxEvtHandler& m_notifications;
    FileShareList* m_list;  // a child window, destroyed with the panel
};
