// DlgNewDurodIve: the modal dialog in which the referee sets up a durodive
// from its map picture: name, fog of war, the grid printed on the picture
// (measured with the mouse in an image preview), its offset, the map size in
// cells and the view origin. It edits a copy of the parameters and hands it
// back; it knows no campaign. ScaleImageToFit fits a picture into a box.
// GUI thread.
#pragma once

#include <wx/dialog.h>
#include <wx/image.h>

#include "DurodIve/durodive/DurodIveParameters.h"

class AppAssetStore;
class ImagePreview;
class ImagePreviewEvent;
class ttZipResource;
class wxCheckBox;
class wxSpinCtrl;
class wxSpinEvent;
class wxStatusBar;

// The image scaled into box keeping its aspect ratio from the box's own
// extent on the longer side; offset is set to where it lies centred in box.
wxImage ScaleImageToFit(const wxImage& image, const wxSize& box, wxPoint& offset,
                        wxImageResizeQuality quality = wxIMAGE_QUALITY_NORMAL);

class DlgNewDurodIve : public wxDialog
{
  public:
    enum
    {
        ID_TARGET = 1000,
        ID_MEASURE = 1001,
        ID_STATUS = 1002,
        ID_LOAD_NOW = 1003,
        ID_PREVIEW = 1004,
        ID_FOG_ENABLE = 1005,
        ID_SAVE = 5003,
        ID_SIZE_X = 800,
        ID_SIZE_Y = 801,
        ID_GRID_X = 802,
        ID_GRID_Y = 803,
        ID_ORIGIN_X = 804,
        ID_ORIGIN_Y = 805,
        ID_OFFSET_X = 806,
        ID_OFFSET_Y = 807,
    };

    // An existing durodive's parameters (copied); the map size follows from
    // the picture and the grid. archive gives the tool buttons' pictures
    // and the target icon (may be null).
    DlgNewDurodIve(wxWindow* parent, const DurodIveParameters& parameters, const wxString& title,
                   ttZipResource* archive);
    // A new durodive from the picture file: "Instant Table Top", grid 50 by
    // 50, no fog. With sizeEditable the map size is typed, else derived.
    DlgNewDurodIve(wxWindow* parent, const wxString& imageFile, bool sizeEditable,
                   const wxString& title, ttZipResource* archive);
    ~DlgNewDurodIve() override;

    // A copy of the edited parameters (valid once the dialog ended with
    // ID_SAVE).
    DurodIveParameters GetParameters() const { return m_parameters; }

    // Saves the map part of the picture (grid offset, map size times grid)
    // as "<new id>.png" in assetDirectory (made when missing) and catalogues
    // it as an image asset named after the durodive. False, nothing
    // catalogued, when the directory cannot be made or the part not saved.
    bool SaveResource(const wxString& assetDirectory, AppAssetStore& store, TTID& newImageId);

    ImagePreview* GetPreview() const { return m_preview; }
    wxStatusBar* GetStatusBar() const { return m_status; }

  private:
    void BuildContent(ttZipResource* archive);
    void DeriveMapSize();
    void UpdatePreview();
    void Finish(int code);

    void OnFogEnable(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnLoadNow(wxCommandEvent& event);
    void OnSpin(wxSpinEvent& event);
    void OnSpinText(wxCommandEvent& event);
    void OnPickOrigin(wxCommandEvent& event);
    void OnMeasureGrid(wxCommandEvent& event);
    void OnPreviewZoom(ImagePreviewEvent& event);
    void OnPreviewTarget(ImagePreviewEvent& event);
    void OnPreviewMeasuring(ImagePreviewEvent& event);
    void OnPreviewMeasured(ImagePreviewEvent& event);
    void OnPreviewHover(ImagePreviewEvent& event);

    ImagePreview* m_preview = nullptr;
    wxStatusBar* m_status = nullptr;
    wxCheckBox* m_startFogged = nullptr;
    DurodIveParameters m_parameters;
    bool m_sizeEditable = false;
};
