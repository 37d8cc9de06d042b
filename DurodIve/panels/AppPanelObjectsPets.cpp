// AppPanelObjectsPets: the pane of the token assets of one category.
#include "DurodIve/panels/AppPanelObjectsPets.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "DurodIve/app/AppFrameTypes.h"
#include "DurodIve/campaign/TokenAssetFile.h"
#include "DurodIve/durodive/TokenDragData.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "DurodIve/panels/TokenAssetHost.h"
#include "DurodIve/panels/TokenDragHost.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttPath.h"

namespace {

// Shows the token assets of one category as thumbnails and makes new tokens from picture files
// dropped on the pane. FillList rebuilds the rows from the asset store without pictures and starts
// a timer, whose ticks then load one thumbnail each. The row number, the index in m_items and the
// index in the image list are the same number, and the timer and the drag both rely on that. A
// drop saves each picture with its token and then fills the list afresh.
constexpr int kThumbnailMs = 25;
constexpr uint32_t kPictureNotSavedCode = 0xFE0C1000;

// A name for a copy of the picture file in directory that no file there
// has: its own name, else "<name>-2.<ext>", "<name>-3.<ext>" and so on.
wxString UnusedCopyPath(const wxString& directory, const wxFileName& picture)
{
    // The dot belongs to the extension, so a taken "orc" becomes "orc-2" without a trailing dot,
    // and "orc.png" becomes "orc-2.png".
    const wxString ext = picture.HasExt() ? "." + picture.GetExt() : wxString();
    wxString path = ttJoinPath(directory, picture.GetFullName());
    // A directory of that name blocks the file just as another file would, so both are tested.
    for (int n = 2; wxFileExists(path) || wxDirExists(path); ++n)
        path = ttJoinPath(directory, wxString::Format("%s-%d%s", picture.GetName(), n, ext));
    return path;
}

}  // namespace

AppPanelObjectsPets::AppPanelObjectsPets(wxWindow* parent, TokenDragHost& host,
                                         TokenAssetHost& assets, wxWindowID id,
                                         const wxString& category, const wxPoint& pos,
                                         const wxSize& size, long style, const wxString& name)
    : AppPanel(parent, APP_PANEL_OBJECTS, category.utf8_str().data(), id, pos, size, style, name),
      m_dragHost(host),
      m_assets(assets),
      m_category(category),
      m_timer(this)
{
    // Icon view shows no column header, and the toolkit's list takes no
    // column outside its report view.
    m_list = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, GetClientSize(),
                            wxLC_ICON | wxLC_SINGLE_SEL | wxLC_AUTOARRANGE, wxDefaultValidator,
                            "listCtrl");
    m_list->Bind(wxEVT_LIST_BEGIN_DRAG, &AppPanelObjectsPets::OnListBeginDrag, this);
    // The window takes ownership of the drop target and deletes it.
    SetDropTarget(new PetDrop(*this));
    SetInitialSize(wxSize(6 * kThumbnailEdge, -1));
    Bind(wxEVT_TIMER, &AppPanelObjectsPets::OnImageTimer, this, m_timer.GetId());
    // Comes last because it needs the list control to exist and starts the timer bound above.
    FillList();
}

// SetImageList leaves ownership with m_images, which is destroyed before the child list control.
// Detaching it keeps the list from holding a pointer to freed images.
AppPanelObjectsPets::~AppPanelObjectsPets()
{
    m_timer.Stop();
    m_list->SetImageList(nullptr, wxIMAGE_LIST_NORMAL);
}

void AppPanelObjectsPets::FillList()
{
    m_timer.Stop();
    // The old image list is detached before the next line frees it by assigning a new one.
    m_list->SetImageList(nullptr, wxIMAGE_LIST_NORMAL);
    // The final 1 is only room reserved in advance; the list starts empty, so the first picture
    // added gets index 0.
    m_images = std::make_unique<wxImageList>(kThumbnailEdge, kThumbnailEdge, true, 1);
    m_list->DeleteAllItems();
    m_items.Clear();
    m_loaded = 0;
    for (const auto& entry : m_assets.GetAssetStore().GetAssets()) {
        const AppAssetPtr& asset = entry.second;
        if (!asset || !asset->attributes.Has("image_id") || !AssetInCategory(*asset, m_category))
            continue;
        // The index in m_items serves as the row, which holds because both were emptied above and
        // grow together. Image -1 leaves the row without a picture until its tick comes.
        const long n = m_items.Add(asset);
        m_list->InsertItem(n, asset->attributes.GetString("name", "Unknown"), -1);
        m_list->SetItemData(n, n);
    }
    m_list->SetImageList(m_images.get(), wxIMAGE_LIST_NORMAL);
    m_timer.Start(kThumbnailMs);
}

// Loads one picture per tick, so that a large category does not hold up the GUI while it fills. At
// 25 ms a tick, 40 assets take at least a second.
void AppPanelObjectsPets::OnImageTimer(wxTimerEvent&)
{
    // With three items the fourth tick stops the timer; with none the first one does.
    if (m_loaded >= long(m_items.Count())) {
        m_timer.Stop();
        return;
    }
    const wxSize edge(kThumbnailEdge, kThumbnailEdge);
    const AppAssetPtr asset = m_items.At(m_loaded);
    wxImage picture = m_dragHost.GetDragPicture(asset->attributes.GetTTID("image_id"), edge);
    // A grey square takes the place of a picture that cannot be had. Adding nothing would shift
    // the later images against their rows.
    if (!picture.IsOk()) {
        picture = wxImage(edge);
        picture.SetRGB(wxRect(edge), 200, 200, 200);
    }
    m_images->Add(ListPicture(picture, edge));
    // One image has been added per tick, so the newest has index m_loaded: the third tick adds
    // image 2 and gives it to row 2.
    m_list->SetItemImage(m_loaded, m_loaded);
    ++m_loaded;
    // The list lays its items out again for the pictures they now have.
    m_list->SetImageList(m_images.get(), wxIMAGE_LIST_NORMAL);
    m_list->Refresh();
}

void AppPanelObjectsPets::OnListBeginDrag(wxListEvent& event)
{
    WndDurodIve* window = m_dragHost.GetCurrentDurodIve(false);
    if (!window)
        return;
    const AppAssetPtr asset = m_items.At(event.GetIndex());
    if (!asset)
        return;
    const wxImage picture = m_assets.GetAssetPicture(asset->id, DragPictureSize(this));
    auto payload = std::make_unique<TokenDragData>();
    payload->asset = *asset;
    payload->kind = TOKEN_DRAG_ASSET;
    payload->owner = m_dragHost.GetPlayerId();
    payload->name = asset->attributes.GetString("name");
    payload->imageId = asset->attributes.GetTTID("image_id");
    window->StartDrag(picture, std::move(payload));
}

// Returns how many tokens were made. A file that fails at some step is passed over and the rest
// still get their turn.
int AppPanelObjectsPets::AddPictureFiles(const wxArrayString& files)
{
    const wxString directory = m_assets.GetLocalAssetDirectory();
    int made = 0;
    for (const wxString& file : files) {
        wxImage picture;
        {
            // Silences the toolkit's own messages about unreadable pictures, for this block only;
            // dropped files that are no pictures are skipped without a word.
            wxLogNull quiet;
            if (!wxFileExists(file) || !picture.LoadFile(file, wxBITMAP_TYPE_ANY))
                continue;
        }
        const wxFileName source(file);
        // Chosen anew for each file, so a second "orc.png" in the same drop sees the first one's
        // copy and gets another name.
        const wxString copy = UnusedCopyPath(directory, source);
        const TTID tokenId = TTID::Generate();
        // The origin is the middle of the picture, rounded down: 101 by 60 gives (50, 30).
        const wxPoint origin(picture.GetWidth() / 2, picture.GetHeight() / 2);
        AppAssetPtr image;
        wxString why;
        const AssetFilesSaved saved = SavePictureThenDescription(
            picture, copy,
            [&] {
                // Reports success only with a non-null image, which the dereference after the
                // kBoth test relies on.
                image = m_assets.SaveTokenAsset(tokenId, copy, source.GetName(), m_category, 1.0f,
                                                origin, 0);
                return image != nullptr;
            },
            &why);
        if (saved == AssetFilesSaved::kNoPicture) {
            TT_LOG(wxLOG_Error, kPictureNotSavedCode,
                   "Could not save image file '%s' in asset directory!", file);
            continue;
        }
        if (saved != AssetFilesSaved::kBoth)
            continue;
        m_assets.LoadAssetResource(*image);
        ++made;
    }
    // Runs even when no token was made, and the thumbnails load again from the first.
    FillList();
    return made;
}

void AppPanelObjectsPets::SetFocus()
{
    m_list->SetFocus();
}

bool AppPanelObjectsPets::HasFocus() const
{
    return wxWindow::FindFocus() == m_list;
}

void AppPanelObjectsPets::OnSize(wxSizeEvent& event)
{
    m_list->SetSize(GetClientSize());
    event.Skip();
}

PetDrop::PetDrop(AppPanelObjectsPets& panel) : m_panel(panel)
{
    // Dropped files are copied, so the default action shown to the user is a copy and not a move.
    SetDefaultAction(wxDragCopy);
}

// The drop position and the number of tokens made are ignored; the drop counts as accepted even
// when no file was usable.
bool PetDrop::OnDropFiles(wxCoord, wxCoord, const wxArrayString& files)
{
    m_panel.AddPictureFiles(files);
    return true;
}
