// DlgInstantDurodIve: choosing a ready-made durodive.
#include "DurodIve/durodive/DlgInstantDurodIve.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "DurodIve/durodive/DlgNewDurodIve.h"
#include "DurodIve/durodive/InstantDurodIveFiles.h"

namespace {

// Fills an icon list with the durodive files of up to two folders and hands back the record the
// user picks. LoadList reads the files into m_records and gives each listed one a blank picture in
// both image lists, so one number serves as record index, picture index and item data. The timer
// then calls MakeNextPreview, which replaces the blanks in that order, one per tick. Selecting or
// activating an item goes through Choose, which points m_chosen into m_records, and the handlers
// copy the fog box into that record.
constexpr int kSmallSide = DlgInstantDurodIve::kPreviewSide / 2;
constexpr int kTimerMs = 100;
const char* const kFolderName = "instant-durodives";

// An empty folder gives an empty result, not a path at the root. wxFileName takes the text as a
// directory and GetPath drops a closing separator, so "/data/rules" and "/data/rules/" both give
// "/data/rules/instant-durodives".
wxString Subfolder(const wxString& folder)
{
    return folder.empty() ? wxString()
                          : wxFileName(folder, wxString()).GetPath() + "/" + kFolderName;
}

// An empty path, a missing file and a file that does not decode all give an invalid image; the
// callers test IsOk and go on to their next choice.
wxImage LoadPicture(const wxString& path)
{
    if (path.empty() || !wxFileExists(path))
        return wxImage();
    // Silences the log while the picture loads; otherwise a damaged file could raise a message box
    // in the middle of a timer tick.
    wxLogNull quiet;
    wxImage picture;
    picture.LoadFile(path, wxBITMAP_TYPE_ANY);
    return picture;
}

}  // namespace

// The controls come first, because LoadList at the end reads the "Large Images" box and fills the
// list control.
DlgInstantDurodIve::DlgInstantDurodIve(wxWindow* parent, const wxString& title,
                                       const wxString& folder, const Folders& folders)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxRESIZE_BORDER, "dialog"),
      m_folders(folders),
      m_timer(this)
{
    m_list = new wxListCtrl(this, ID_LIST, wxDefaultPosition, wxDefaultSize,
                            wxLC_ICON | wxLC_AUTOARRANGE | wxLC_SINGLE_SEL, wxDefaultValidator,
                            "listCtrl");
    m_list->SetMinSize(wxSize(kPreviewSide + 120, kPreviewSide));

    wxFont bold = GetFont();
    bold.MakeBold();
    const long fixed = wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE;
    m_title =
        new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, fixed);
    m_title->SetFont(bold);
    // The label is still empty when the sizer measures it, so one line's height plus 4 pixels is
    // reserved here; -1 leaves the width to the sizer.
    m_title->SetMinSize(wxSize(-1, m_title->GetTextExtent("Mg").y + 4));
    m_attribution =
        new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, fixed);
    m_attribution->SetMinSize(wxSize(-1, GetTextExtent("Mg").y + 4));
    m_description = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                     wxSize(-1, 45), wxBORDER_STATIC | wxST_NO_AUTORESIZE);
    m_description->SetMinSize(wxSize(-1, 45));
    // A sample with four digits for each number sets the width of the size boxes, which do not
    // grow with their text.
    const wxSize sizeText = GetTextExtent("Grid Size (9999,9999),^");
    const wxSize edge(wxSystemSettings::GetMetric(wxSYS_EDGE_X, this),
                      wxSystemSettings::GetMetric(wxSYS_EDGE_Y, this));
    // The border is counted on both sides, at least 2 pixels each, since GetMetric gives -1 for a
    // metric the platform does not know.
    const wxSize boxSize(sizeText.x + 2 * std::max(edge.x, 2),
                         sizeText.y + 2 * std::max(edge.y, 2));
    m_mapSize = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, boxSize,
                                 wxBORDER_STATIC | fixed);
    m_mapSize->SetMinSize(boxSize);
    m_gridSize = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, boxSize,
                                  wxBORDER_STATIC | fixed);
    m_gridSize->SetMinSize(boxSize);
    m_tags = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, boxSize,
                              wxBORDER_STATIC | wxST_NO_AUTORESIZE);
    m_tags->SetMinSize(boxSize);
    m_largeImages = new wxCheckBox(this, wxID_ANY, "Large Images", wxDefaultPosition, wxDefaultSize,
                                   0, wxDefaultValidator, "check");
    m_fogged = new wxCheckBox(this, wxID_ANY, "Start Fogged", wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, "check");

    auto* details = new wxBoxSizer(wxVERTICAL);
    details->Add(m_title, 0, wxEXPAND | wxALL, 4);
    details->Add(m_attribution, 0, wxEXPAND | wxALL, 4);
    details->Add(m_description, 1, wxEXPAND | wxALL, 4);
    auto* sizes = new wxBoxSizer(wxHORIZONTAL);
    sizes->Add(m_mapSize, 0, wxALL, 4);
    sizes->Add(m_gridSize, 0, wxALL, 4);
    sizes->Add(m_tags, 1, wxEXPAND | wxALL, 4);
    details->Add(sizes, 0, wxEXPAND);

    auto* side = new wxBoxSizer(wxVERTICAL);
    side->AddSpacer(10);
    side->Add(m_largeImages, 0, wxALL, 4);
    side->Add(m_fogged, 0, wxALL, 4);
    side->Add(new wxButton(this, wxID_OK), 0, wxEXPAND | wxALL, 4);
    side->Add(new wxButton(this, wxID_CANCEL), 0, wxEXPAND | wxALL, 4);

    auto* lower = new wxBoxSizer(wxHORIZONTAL);
    lower->Add(details, 1, wxEXPAND);
    lower->AddSpacer(25);
    lower->Add(side, 0);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(m_list, 1, wxEXPAND | wxALL, 4);
    outer->Add(lower, 0, wxEXPAND | wxALL, 4);
    SetSizerAndFit(outer);

    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, &DlgInstantDurodIve::OnItemSelected, this);
    m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, &DlgInstantDurodIve::OnItemActivated, this);
    m_largeImages->Bind(wxEVT_CHECKBOX, &DlgInstantDurodIve::OnLargeImages, this);
    Bind(wxEVT_BUTTON, &DlgInstantDurodIve::OnOk, this, wxID_OK);
    Bind(wxEVT_TIMER, &DlgInstantDurodIve::OnTimer, this);

    LoadList(folder);
    Centre(wxBOTH);
    // LoadList starts the timer only for a dialog on screen, and this one is not shown yet, so the
    // first start is made here.
    m_timer.Start(kTimerMs);
}

// SetImageList leaves ownership with m_large and m_small. Both are members and are destroyed
// before the base class deletes the child windows, so the control outlives them and has to let go
// here.
DlgInstantDurodIve::~DlgInstantDurodIve()
{
    m_timer.Stop();
    // The picture lists go before the control: it must not hold them then.
    m_list->SetImageList(nullptr, wxIMAGE_LIST_NORMAL);
}

// folder replaces only the ruleset's folder; the campaign's files are added behind in either case.
// Paths are not compared, so a file found in both searches is listed twice. A later call starts
// over and makes pointers from GetChosen invalid.
void DlgInstantDurodIve::LoadList(const wxString& folder)
{
    std::vector<wxString> files =
        FindInstantDurodIveFiles(folder.empty() ? Subfolder(m_folders.ruleset) : folder);
    for (const wxString& file : FindInstantDurodIveFiles(Subfolder(m_folders.campaign)))
        files.push_back(file);

    m_list->DeleteAllItems();
    m_records.clear();
    // The record it pointed to was freed by the clear above.
    m_chosen = nullptr;
    m_nextPreview = 0;
    // Made on the first call only; later calls empty and refill the same lists.
    if (!m_large) {
        m_large = std::make_unique<wxImageList>(kPreviewSide, kPreviewSide, false);
        m_small = std::make_unique<wxImageList>(kSmallSide, kSmallSide, false);
    }
    // Pictures left from an earlier load would shift the numbering, and picture k would no longer
    // belong to item k.
    m_large->RemoveAll();
    m_small->RemoveAll();
    m_list->SetImageList(m_largeImages->GetValue() ? m_large.get() : m_small.get(),
                         wxIMAGE_LIST_NORMAL);
    for (const wxString& file : files) {
        // Each record has its own allocation, so m_chosen stays valid while the vector grows and
        // moves its pointers.
        auto record = std::make_unique<DurodIveFile>();
        // A file that does not read is listed with empty texts; one that
        // names a picture outside its folder is not listed at all.
        if (LoadInstantDurodIve(file, *record) == InstantLoad::Refused)
            continue;
        // Counted from the records kept, not from the files read: when the second of three files
        // is refused, the third gets index 1 and no gap arises.
        const long index = long(m_records.size());
        // Picture k belongs to item k: a blank one until it is made.
        m_large->Add(wxBitmap(wxImage(kPreviewSide, kPreviewSide, true)));
        m_small->Add(wxBitmap(wxImage(kSmallSide, kSmallSide, true)));
        const long item = m_list->InsertItem(index, record->Name, int(index));
        // Choose finds the record by this number and not by the item's position in the control.
        m_list->SetItemData(item, index);
        m_records.push_back(std::move(record));
    }
    // On a reload the timer may have stopped after the last preview, and the new blanks need it
    // again. A running timer simply goes on from item 0.
    if (!m_timer.IsRunning() && IsShown())
        m_timer.Start(kTimerMs);
}

// Needs a valid picture. Size pastes it at the given point on black: 300 by 200 in a square of 400
// lands at (50,100). A width of 500 gives x = -50, which cuts 50 pixels from each side.
wxImage DlgInstantDurodIve::Centred(const wxImage& picture, int side)
{
    const int w = picture.GetWidth();
    const int h = picture.GetHeight();
    if (w == side && h == side)
        return picture;
    return picture.Size(wxSize(side, side), wxPoint((side - w) / 2, (side - h) / 2), 0, 0, 0);
}

// The choices are tried in order of cost to the eye: a thumbnail made for the purpose, the map
// picture, the fallback, and last a black square. The result is kPreviewSide on both sides in each
// case, as the image list needs.
wxImage DlgInstantDurodIve::PreviewPicture(const DurodIveFile& record, const wxImage& fallback)
{
    const wxImage thumbnail = LoadPicture(record.ThumbnailFile);
    if (thumbnail.IsOk())
        return Centred(thumbnail, kPreviewSide);
    wxImage picture = LoadPicture(record.ImageFile);
    if (!picture.IsOk())
        picture = fallback;
    wxPoint offset;
    // A map of 1000 by 500 becomes 400 by 200 with offset (0,100).
    const wxImage scaled =
        picture.IsOk() ? ScaleImageToFit(picture, wxSize(kPreviewSide, kPreviewSide), offset)
                       : wxImage();
    // Also reached with a valid but very narrow picture: 1000 by 2 would scale to a height of 0.8,
    // cut to 0, and ScaleImageToFit gives no image.
    if (!scaled.IsOk()) {
        wxImage blank(kPreviewSide, kPreviewSide, true);
        return blank;
    }
    return scaled.Size(wxSize(kPreviewSide, kPreviewSide), offset, 0, 0, 0);
}

// One picture per call lets the window answer events between ticks. With three records the first
// three calls return true and the fourth false, which is when OnTimer stops the timer.
bool DlgInstantDurodIve::MakeNextPreview()
{
    const size_t k = m_nextPreview;
    if (k >= m_records.size())
        return false;
    const wxImage large = PreviewPicture(*m_records[k], m_folders.fallback);
    m_large->Replace(int(k), wxBitmap(large));
    wxPoint offset;
    // Made from the finished large square, so the file is read once and both sizes show the same
    // borders; a square in a square has offset (0,0).
    const wxImage small = ScaleImageToFit(large, wxSize(kSmallSide, kSmallSide), offset)
                              .Size(wxSize(kSmallSide, kSmallSide), offset, 0, 0, 0);
    m_small->Replace(int(k), wxBitmap(small));
    m_list->RefreshItem(long(k));
    ++m_nextPreview;
    return true;
}

void DlgInstantDurodIve::OnTimer(wxTimerEvent&)
{
    if (!MakeNextPreview())
        m_timer.Stop();
}

// An item whose data is no valid record index leaves the earlier choice as it is.
void DlgInstantDurodIve::Choose(long item)
{
    const long index = long(m_list->GetItemData(item));
    if (index < 0 || size_t(index) >= m_records.size())
        return;
    // Only borrowed: m_records keeps the record, until the next LoadList or the end of the dialog.
    m_chosen = m_records[size_t(index)].get();
}

void DlgInstantDurodIve::ShowDetails(const DurodIveFile& record)
{
    m_title->SetLabel(record.Name);
    m_attribution->SetLabel(record.Attribution);
    m_description->SetLabel(record.Description);
    m_tags->SetLabel(record.Tags);
    m_mapSize->SetLabel(
        wxString::Format("Map Size (%d,%d)", record.MapSize.width, record.MapSize.height));
    m_gridSize->SetLabel(
        wxString::Format("Grid Size (%d,%d)", record.GridSize.width, record.GridSize.height));
}

void DlgInstantDurodIve::OnItemSelected(wxListEvent& event)
{
    event.Skip();
    if (event.GetIndex() == -1)
        return;
    Choose(event.GetIndex());
    if (m_chosen) {
        m_chosen->StartFogged = m_fogged->GetValue();
        ShowDetails(*m_chosen);
    }
}

// A double click or Enter ends the dialog without passing through OnOk, so the fog box has to be
// read here too.
void DlgInstantDurodIve::OnItemActivated(wxListEvent& event)
{
    if (event.GetIndex() == -1)
        return;
    Choose(event.GetIndex());
    if (m_chosen)
        m_chosen->StartFogged = m_fogged->GetValue();
    EndModal(wxID_OK);
}

void DlgInstantDurodIve::OnOk(wxCommandEvent& event)
{
    // The box counts as it stands now, also when it was changed after the
    // item was selected.
    if (m_chosen)
        m_chosen->StartFogged = m_fogged->GetValue();
    // The standard dialog handling of wxID_OK closes the dialog, and Skip lets it run. It also
    // does so with nothing selected, so the caller has to test GetChosen for null.
    event.Skip();
}

// MakeNextPreview fills both lists at the same index, so changing the size only means showing the
// other list; no picture is made again.
void DlgInstantDurodIve::OnLargeImages(wxCommandEvent&)
{
    m_list->SetImageList(m_largeImages->GetValue() ? m_large.get() : m_small.get(),
                         wxIMAGE_LIST_NORMAL);
    m_list->Refresh();
}
