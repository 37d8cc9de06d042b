// DlgNewDurodIve: a durodive's parameters from its map picture.
#include "DurodIve/durodive/DlgNewDurodIve.h"

#include <memory>

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/valgen.h>

#include "DurodIve/app/AppScreenArea.h"
#include "DurodIve/app/ttZipResource.h"
#include "DurodIve/campaign/AppAssetStore.h"
#include "DurodIve/durodive/ImagePreview.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"

namespace {

// Edits a durodive's parameters next to a preview of its picture and can store the map part as an
// asset. Validators tie the controls to fields of m_parameters, and the Transfer calls move values
// between them in bulk; a handler that changes a field therefore reads the window first and writes
// it back after. Preview events deliver measured grids and picked origins the same way. Finish
// checks the values and ends the dialog, and SaveResource cuts the map area out of the preview's
// picture, writes it as PNG and registers it.
constexpr uint32_t kAssetDirCode = 0xFE0C1000;

// The spin ranges hold every value a measurement or a file can give, so a
// value is shown and stored as it is, never clamped by the control.
struct SpinRange
{
    int low, high;
};
constexpr SpinRange kSizeRange{0, 100000};
constexpr SpinRange kGridRange{0, 100000};
constexpr SpinRange kOriginRange{-32768, 1000000};
constexpr SpinRange kOffsetRange{-100000, 100000};

// The stock art stands in when there is no archive, the name is not in it, or its picture does not
// decode.
wxBitmap ToolPicture(ttZipResource* archive, const char* name, const wxArtID& fallback)
{
    if (archive && archive->Contains(name)) {
        const wxBitmap picture = archive->GetBitmap(name, wxBITMAP_TYPE_PNG);
        if (picture.IsOk())
            return picture;
    }
    return wxArtProvider::GetBitmap(fallback, wxART_TOOLBAR);
}

}  // namespace

// The longer side fills the box and the shorter one follows: 800 by 600 in a box of 400 by 400
// gives 400 by 300 and offset (0,50). The shorter side is computed from the box's own side in that
// direction, so proportions are kept when the box is square.
wxImage ScaleImageToFit(const wxImage& image, const wxSize& box, wxPoint& offset,
                        wxImageResizeQuality quality)
{
    int w = box.x;
    int h = box.y;
    const int iw = image.GetWidth();
    const int ih = image.GetHeight();
    if (iw > ih)
        h = int(float(ih) / float(iw) * float(box.y));
    else if (ih > iw)
        w = int(float(iw) / float(ih) * float(box.x));
    // Set before the check below, so the caller gets an offset even when no image is returned.
    offset = wxPoint((box.x - w) / 2, (box.y - h) / 2);
    // A very long picture can lose a side to rounding down: 1000 by 1 in a box of 400 gives a
    // height of 0.4, cut to 0.
    if (!image.IsOk() || w < 1 || h < 1)
        return wxImage();
    return image.Scale(w, h, quality);
}

// Works on its own copy, so the caller's parameters do not change. They must be in place before
// BuildContent, which reads the picture's file name and hands out the addresses of the fields.
DlgNewDurodIve::DlgNewDurodIve(wxWindow* parent, const DurodIveParameters& parameters,
                               const wxString& title, ttZipResource* archive)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER, "dialog"),
      m_parameters(parameters)
{
    BuildContent(archive);
}

// Starts from default values for a new picture. Without sizeEditable the map size set here is
// replaced in BuildContent by one derived from the picture.
DlgNewDurodIve::DlgNewDurodIve(wxWindow* parent, const wxString& imageFile, bool sizeEditable,
                               const wxString& title, ttZipResource* archive)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxMAXIMIZE_BOX,
               "dialog"),
      m_sizeEditable(sizeEditable)
{
    m_parameters.Name = "Instant Table Top";
    m_parameters.ImageFile = imageFile;
    // GetName drops the directory and the extension: "/maps/cave.png" gives "cave".
    m_parameters.ImageName = wxFileName(imageFile).GetName();
    m_parameters.HasMask = m_parameters.IsHexagonal = m_parameters.StartFogged = false;
    m_parameters.GridOffset = {0, 0};
    m_parameters.GridSize = {50, 50};
    m_parameters.ImageOrigin = {0, 0};
    m_parameters.MapSize = {20, 20};
    BuildContent(archive);
}

DlgNewDurodIve::~DlgNewDurodIve() = default;

// The order matters at the end: the preview must exist before the map size can be derived from its
// picture, and the parameters must be complete before they are transferred to the controls.
void DlgNewDurodIve::BuildContent(ttZipResource* archive)
{
    const int spinWidth = GetTextExtent("8888888888").x;
    // value is only what the control holds until TransferDataToWindow replaces it with the field.
    // The validator keeps the pointer, so field has to live as long as the control; the calls
    // below pass members of m_parameters.
    auto spin = [&](int id, SpinRange range, int value, int* field) {
        auto* control = new wxSpinCtrl(this, id, wxEmptyString, wxDefaultPosition,
                                       wxSize(spinWidth, -1), 0, range.low, range.high, value);
        control->SetValidator(wxGenericValidator(field));
        // The control's best width fits its widest value; it shows less.
        control->SetMinSize(wxSize(std::max(spinWidth, control->GetBestSize().x), -1));
        return control;
    };

    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(new wxStaticText(this, wxID_ANY, "Name or Title"), 0, wxLEFT | wxRIGHT | wxTOP, 8);
    auto* name = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                wxGenericValidator(&m_parameters.Name), "text");
    left->Add(name, 0, wxEXPAND | wxALL, 8);

    auto* fogBox = new wxStaticBoxSizer(wxVERTICAL, this, "Fog of War");
    auto* enable =
        new wxCheckBox(fogBox->GetStaticBox(), ID_FOG_ENABLE, "Enable", wxDefaultPosition,
                       wxDefaultSize, 0, wxGenericValidator(&m_parameters.HasMask));
    m_startFogged =
        new wxCheckBox(fogBox->GetStaticBox(), wxID_ANY, "Start Map Fogged", wxDefaultPosition,
                       wxDefaultSize, 0, wxGenericValidator(&m_parameters.StartFogged));
    m_startFogged->Disable();
    fogBox->Add(enable, 0, wxALL, 4);
    fogBox->Add(m_startFogged, 0, wxALL, 4);
    left->Add(fogBox, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    left->Add(new wxCheckBox(this, wxID_ANY, "Use Hexagonal Grid", wxDefaultPosition, wxDefaultSize,
                             0, wxGenericValidator(&m_parameters.IsHexagonal)),
              0, wxALL, 8);

    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    // Stacks a caption, the x and y controls and an optional button; null leaves the button out.
    auto column = [&](const char* label, wxWindow* x, wxWindow* y, wxWindow* button) {
        auto* c = new wxBoxSizer(wxVERTICAL);
        c->Add(new wxStaticText(this, wxID_ANY, label), 0, wxBOTTOM, 4);
        c->Add(x, 0, wxBOTTOM, 4);
        c->Add(y, 0, wxBOTTOM, 4);
        if (button)
            c->Add(button, 0, wxALIGN_CENTER_HORIZONTAL);
        columns->Add(c, 0, wxALL, 4);
    };
    wxSpinCtrl* sizeX = spin(ID_SIZE_X, kSizeRange, 1024, &m_parameters.MapSize.width);
    wxSpinCtrl* sizeY = spin(ID_SIZE_Y, kSizeRange, 1024, &m_parameters.MapSize.height);
    // With a fixed size these two only display what DeriveMapSize computes.
    sizeX->Enable(m_sizeEditable);
    sizeY->Enable(m_sizeEditable);
    column("Size", sizeX, sizeY, nullptr);
    column("Grid Size", spin(ID_GRID_X, kGridRange, 48, &m_parameters.GridSize.width),
           spin(ID_GRID_Y, kGridRange, 48, &m_parameters.GridSize.height),
           new wxBitmapButton(this, ID_MEASURE,
                              ToolPicture(archive, "resize_grid.png", wxART_FULL_SCREEN)));
    column(
        "View Origin", spin(ID_ORIGIN_X, kOriginRange, 0, &m_parameters.ImageOrigin.x),
        spin(ID_ORIGIN_Y, kOriginRange, 0, &m_parameters.ImageOrigin.y),
        new wxBitmapButton(this, ID_TARGET, ToolPicture(archive, "target-32.png", wxART_GO_HOME)));
    column("Grid Offset", spin(ID_OFFSET_X, kOffsetRange, 0, &m_parameters.GridOffset.x),
           spin(ID_OFFSET_Y, kOffsetRange, 0, &m_parameters.GridOffset.y), nullptr);
    left->Add(columns, 0, wxALL, 4);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* loadNow = new wxButton(this, ID_LOAD_NOW, "Load Now!");
    loadNow->Disable();
    buttons->Add(loadNow, 0, wxALL, 4);
    buttons->Add(new wxButton(this, ID_SAVE, "Save"), 0, wxALL, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL), 0, wxALL, 4);
    left->AddStretchSpacer();
    left->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 8);

    auto* right = new wxBoxSizer(wxVERTICAL);
    auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
    // An imported picture has its path shown read-only, as the map size depends on that file.
    if (m_sizeEditable) {
        fileRow->Add(new wxStaticText(this, wxID_ANY, "Background"), 0,
                     wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
        fileRow->Add(new wxChoice(this, wxID_ANY), 1, wxEXPAND);
    } else {
        fileRow->Add(new wxStaticText(this, wxID_ANY, "File to Import"), 0,
                     wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
        fileRow->Add(new wxTextCtrl(this, wxID_ANY, m_parameters.ImageFile, wxDefaultPosition,
                                    wxDefaultSize, wxTE_READONLY),
                     1, wxEXPAND);
    }
    right->Add(fileRow, 0, wxEXPAND | wxALL, 8);
    right->Add(new wxStaticText(this, wxID_ANY, "Preview"), 0, wxLEFT | wxRIGHT, 8);
    m_preview = new ImagePreview(this, ID_PREVIEW, m_parameters.ImageFile, wxDefaultPosition,
                                 wxSize(512, 512), wxSIMPLE_BORDER, "panel");
    m_preview->SetMinSize(wxSize(512, 512));
    right->Add(m_preview, 1, wxEXPAND | wxALL, 8);

    auto* body = new wxBoxSizer(wxHORIZONTAL);
    body->Add(left, 0, wxEXPAND);
    body->Add(right, 1, wxEXPAND);
    m_status = new wxStatusBar(this, ID_STATUS, 0);
    // Field 0 shows the zoom, 1 the pixel under the pointer, 2 the measured grid size or a
    // message, and 3 the measured offset.
    m_status->SetFieldsCount(4);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(body, 1, wxEXPAND);
    outer->Add(m_status, 0, wxEXPAND);
    SetSizer(outer);

    Bind(wxEVT_CHECKBOX, &DlgNewDurodIve::OnFogEnable, this, ID_FOG_ENABLE);
    Bind(wxEVT_BUTTON, &DlgNewDurodIve::OnSave, this, ID_SAVE);
    Bind(wxEVT_BUTTON, &DlgNewDurodIve::OnLoadNow, this, ID_LOAD_NOW);
    // One handler serves the whole id range, so a new spin control reaches OnSpin only with an id
    // from 800 to 900.
    Bind(wxEVT_SPINCTRL, &DlgNewDurodIve::OnSpin, this, 800, 900);
    Bind(wxEVT_BUTTON, &DlgNewDurodIve::OnPickOrigin, this, ID_TARGET);
    Bind(wxEVT_BUTTON, &DlgNewDurodIve::OnMeasureGrid, this, ID_MEASURE);
    Bind(EVT_IMAGE_PREVIEW_ZOOM, &DlgNewDurodIve::OnPreviewZoom, this);
    Bind(EVT_IMAGE_PREVIEW_TARGET, &DlgNewDurodIve::OnPreviewTarget, this);
    Bind(EVT_IMAGE_PREVIEW_MEASURING, &DlgNewDurodIve::OnPreviewMeasuring, this);
    Bind(EVT_IMAGE_PREVIEW_MEASURED, &DlgNewDurodIve::OnPreviewMeasured, this);
    Bind(EVT_IMAGE_PREVIEW_HOVER, &DlgNewDurodIve::OnPreviewHover, this);

    m_preview->SetArchive(archive);
    // Needs the preview's picture and has to run before TransferDataToWindow, or the size controls
    // would show the defaults.
    if (!m_sizeEditable)
        DeriveMapSize();
    m_preview->SetZoom(0.25f);
    UpdatePreview();
    // The zoom is read back from the preview, so the text shows what it really uses; 0.25 reads as
    // 25%.
    m_status->SetStatusText(wxString::Format("Zoom  %5.0f%%", double(m_preview->GetZoom()) * 100),
                            0);
    // Replaces the starting values given to the spin controls, such as 1024 and 48, with those of
    // m_parameters.
    TransferDataToWindow();
    Fit();
    // On a small screen the preview gives up room, down to half its size.
    const RoomYield yield = YieldFrom({m_preview}, wxSize(256, 256));
    FitContentsOnScreen(*this, yield);
    KeepOnScreenWhenFramed(*this, yield);
    Centre(wxBOTH);
}

// Changes only the field; the size controls show the new value after the next
// TransferDataToWindow.
void DlgNewDurodIve::DeriveMapSize()
{
    m_parameters.MapSize = preview::MapCells(m_preview->GetImageSize(), m_parameters.GridSize);
}

// Hands over the three values the preview works with; the map size is not among them. Handlers
// that need the new grid on screen at once call Render afterwards.
void DlgNewDurodIve::UpdatePreview()
{
    m_preview->SetCellSize(m_parameters.GridSize);
    m_preview->SetTarget(m_parameters.ImageOrigin);
    m_preview->SetGridOffset(m_parameters.GridOffset);
}

// The second box follows the first both ways: enabling fog also ticks it, and disabling clears it,
// so no start fog is left set without fog. SetValue sends no event, and the fields change at the
// next transfer from the window.
void DlgNewDurodIve::OnFogEnable(wxCommandEvent& event)
{
    m_startFogged->Enable(event.IsChecked());
    m_startFogged->SetValue(event.IsChecked());
}

void DlgNewDurodIve::OnSpin(wxSpinEvent& event)
{
    TransferDataFromWindow();
    // The derived size depends on the grid size just read, so it is computed between the two
    // transfers. Writing the spin controls from code sends no spin event, so this does not call
    // itself again.
    if (!m_sizeEditable) {
        DeriveMapSize();
        TransferDataToWindow();
    }
    UpdatePreview();
    m_preview->Render();
    event.Skip();
}

// Only switches the preview's mode; the parameters change later, when the result arrives in
// OnPreviewMeasured.
void DlgNewDurodIve::OnMeasureGrid(wxCommandEvent&)
{
    m_preview->SetMeasureMode(false);
}

// Likewise only a change of mode; the picked point arrives in OnPreviewTarget.
void DlgNewDurodIve::OnPickOrigin(wxCommandEvent&)
{
    m_preview->SetTargetMode();
}

void DlgNewDurodIve::OnPreviewMeasured(ImagePreviewEvent& event)
{
    // A drag that measured no cell (a side below one pixel) changes nothing.
    if (event.GetCellSize().width < 1 || event.GetCellSize().height < 1) {
        m_status->SetStatusText("No grid measured", 2);
        return;
    }
    // Takes in what was typed so far, such as the name. Without this the transfer back to the
    // window would overwrite it with older values.
    TransferDataFromWindow();
    m_parameters.GridSize = event.GetCellSize();
    m_parameters.GridOffset = event.GetGridOffset();
    // The map size comes with the measurement and is not derived again here.
    m_parameters.MapSize = event.GetMapSize();
    TransferDataToWindow();
    UpdatePreview();
    m_preview->Render();
}

void DlgNewDurodIve::OnPreviewTarget(ImagePreviewEvent& event)
{
    // Reads the other controls first, for the same reason as after a measurement; only the origin
    // is then replaced.
    TransferDataFromWindow();
    m_parameters.ImageOrigin = event.GetTarget();
    TransferDataToWindow();
}

void DlgNewDurodIve::OnPreviewZoom(ImagePreviewEvent& event)
{
    m_status->SetStatusText(wxString::Format("Zoom  %5.0f%%", double(event.GetZoom()) * 100), 0);
}

void DlgNewDurodIve::OnPreviewHover(ImagePreviewEvent& event)
{
    const ttPoint& p = event.GetPoint();
    const ttSize& grid = m_parameters.GridSize;
    // Below 4 pixels a cell number is left out, which also keeps a grid size of 0, allowed by the
    // controls, out of the division. With cells of 50, pixel (130,75) shows as grid (2,1), counted
    // from pixel 0 without the grid offset.
    if (grid.width < 4 || grid.height < 4)
        m_status->SetStatusText(wxString::Format("At Pixel (%d, %d)", p.x, p.y), 1);
    else
        m_status->SetStatusText(wxString::Format("Pixel (%d, %d)    Grid (%d, %d)", p.x, p.y,
                                                 p.x / grid.width, p.y / grid.height),
                                1);
}

void DlgNewDurodIve::OnPreviewMeasuring(ImagePreviewEvent& event)
{
    // Shares field 2 with the messages about a missing or too small grid, so each replaces the one
    // before.
    m_status->SetStatusText(wxString::Format("Grid Size is (%d, %d)", event.GetCellSize().width,
                                             event.GetCellSize().height),
                            2);
    m_status->SetStatusText(
        wxString::Format("Offset is (%d, %d)", event.GetGridOffset().x, event.GetGridOffset().y),
        3);
}

// Both closing buttons end here, and the code tells the caller which was pressed. When a check
// fails the dialog stays open.
void DlgNewDurodIve::Finish(int code)
{
    // EndModal itself does not run the validators, so the last typed values are fetched here.
    if (!Validate() || !TransferDataFromWindow())
        return;
    // The spin range begins at 0, so this check, not the control, keeps a cell without width or
    // height from leaving the dialog.
    if (m_parameters.GridSize.width < 1 || m_parameters.GridSize.height < 1) {
        m_status->SetStatusText("The grid size must be at least one pixel each way", 2);
        return;
    }
    EndModal(code);
}

void DlgNewDurodIve::OnSave(wxCommandEvent&)
{
    Finish(ID_SAVE);
}

void DlgNewDurodIve::OnLoadNow(wxCommandEvent&)
{
    Finish(wxID_OK);
}

// Needs the preview, so it has to be called while the dialog still exists. On false nothing was
// added to the store, but newImageId already holds a new id; only the return value tells success.
bool DlgNewDurodIve::SaveResource(const wxString& assetDirectory, AppAssetStore& store,
                                  TTID& newImageId)
{
    const ttSize& grid = m_parameters.GridSize;
    // The map area in picture pixels: 20 by 15 cells of 50 pixels with offset (10,5) give a part
    // at (10,5) of 1000 by 750.
    const wxRect part(m_parameters.GridOffset.x, m_parameters.GridOffset.y,
                      m_parameters.MapSize.width * grid.width,
                      m_parameters.MapSize.height * grid.height);
    const wxImage picture = m_preview->GetSubImage(part);
    newImageId = TTID::Generate();
    // Named after the fresh id and not the title, so two maps with the same title do not share a
    // file.
    const wxString fileName = ttFromUtf8(newImageId.ToText()) + ".png";
    if (!assetDirectory.empty() && !wxDirExists(assetDirectory))
        wxFileName::Mkdir(assetDirectory, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // Tests for the directory itself instead of the result of Mkdir, so one that appeared in the
    // meantime counts too. An empty assetDirectory skips both steps, and the file name is then
    // relative to the working directory.
    if (!assetDirectory.empty() && !wxDirExists(assetDirectory)) {
        TT_LOG(wxLOG_Error, kAssetDirCode,
               "!!! Unable to create asset directory <%s>.  Permissions?", assetDirectory);
        return false;
    }
    const wxString path = wxFileName(assetDirectory, fileName).GetFullPath();
    bool saved = false;
    // A part that gives no valid picture skips the writing and is reported below like a failed
    // one. The log is silenced only within this block, so the message after it still gets through.
    if (picture.IsOk()) {
        wxLogNull quiet;
        saved = picture.SaveFile(path, wxBITMAP_TYPE_PNG);
    }
    if (!saved) {
        TT_LOG(wxLOG_Trace, 0, "!!! Unable to create durodive resource");
        return false;
    }
    // Reached only once the file is written, so the store gets no asset whose picture could not be
    // saved.
    auto asset = std::make_shared<AppAsset>();
    asset->id = newImageId;
    asset->kind = "image";
    // Only the file name is stored, without the directory, so a reader has to supply the asset
    // directory.
    asset->attributes.SetString("file", fileName);
    asset->attributes.SetString("name", m_parameters.Name);
    store.AddAsset(asset);
    return true;
}
