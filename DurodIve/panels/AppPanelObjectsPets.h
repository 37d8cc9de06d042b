// AppPanelObjectsPets: a pets panel, the floating pane of the own token
// assets of one category ("Pets" or "Spell Effects") that the main frame
// opens for its "Add Pet" and "Add Spell Effect" commands, as a grid of
// thumbnails made one per timer tick. Dragging a thumbnail onto the live
// durodive in front places that token; picture files dropped on the panel
// become token assets of its category. Panel kind 5, as the token browser.
// GUI thread.
#pragma once

#include <memory>
#include <vector>

#include <wx/dnd.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/timer.h>

#include "DurodIve/app/AppPanel.h"
#include "DurodIve/campaign/AssetListItems.h"

class TokenAssetHost;
class TokenDragHost;

class AppPanelObjectsPets : public AppPanel
{
  public:
    static constexpr int kThumbnailEdge = 64;

    // The toolkit panel's arguments with the hosts of its drags and assets
    // (the main frame, which outlives the panel) and the category it lists.
    AppPanelObjectsPets(wxWindow* parent, TokenDragHost& host, TokenAssetHost& assets,
                        wxWindowID id, const wxString& category,
                        const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                        long style = wxTAB_TRAVERSAL, const wxString& name = wxPanelNameStr);
    ~AppPanelObjectsPets() override;

    const wxString& GetCategory() const { return m_category; }
    wxListCtrl* GetList() const { return m_list; }
    // The asset of list item n; null out of range.
    AppAssetPtr GetItemAsset(long n) const { return m_items.At(n); }
    int GetLoadedCount() const { return m_loaded; }
    bool IsMakingThumbnails() const { return m_timer.IsRunning(); }

    // Lists the catalogue's token assets of the category (letter case
    // ignored) that have an "image_id", in id order, and starts making
    // their thumbnails from the first.
    void FillList();

    // Makes a token asset of the category for each file that loads as a
    // picture: the picture is copied into the local asset folder under a
    // name no other file there has, then its token file is written; a copy
    // whose token file fails goes again. Fills the list once at the end.
    // The number of tokens made.
    int AddPictureFiles(const wxArrayString& files);

    void SetFocus() override;
    bool HasFocus() const override;
    bool AcceptsFocus() const override { return true; }
    void OnSize(wxSizeEvent& event) override;

    void OnListBeginDrag(wxListEvent& event);
    void OnImageTimer(wxTimerEvent& event);

  private:
    TokenDragHost& m_dragHost;
    TokenAssetHost& m_assets;
    wxListCtrl* m_list = nullptr;  // a child window
    std::unique_ptr<wxImageList> m_images;
    wxString m_category;
    AssetListItems m_items;
    int m_loaded = 0;
    wxTimer m_timer;
};

// The pets panel's drop target: dropped files become its tokens.
class PetDrop : public wxFileDropTarget
{
  public:
    explicit PetDrop(AppPanelObjectsPets& panel);
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files) override;

  private:
    AppPanelObjectsPets& m_panel;
};
