// AppPanelCampaign: pictures imported as handouts and durodives, new and
// imported NPCs, and new chapters. Every file goes into the campaign folder
// under a name made from an id or the picture's own (never over another
// file); an item is added only when its files were written.
#include <wx/filename.h>
#include <wx/xml/xml.h>

#include "DurodIve/campaign/AppAssetStore.h"
#include "DurodIve/campaign/AppPanelCampaign.h"
#include "DurodIve/campaign/CampaignPaths.h"
#include "DurodIve/charsheet/WndCharSheetXml.h"
#include "DurodIve/durodive/DurodIveParameters.h"
#include "DurodIve/rules/CharParser.h"
#include "TtGameLib/TTIDGenerator.h"
#include "TtGameLib/XmlHelpers.h"
#include "TtGameLib/ttFolders.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"

namespace {

constexpr uint32_t kSavedFileCode = 0xFE08100E;
const char* const kImageFilter =
    "Image Files|*.bmp;*.gif;*.png;*.jpg;*.jpeg;*.pcx;*.pnm;*.tiff;*.tif;*.iff|All files "
    "(*.*)|*.*";

TTID NewId()
{
    TTID id;
    GenerateTTID(id);
    return id;
}

}  // namespace

// The last step of every import and creation here. The parent follows from the selection at the
// time of the call, and without a usable one nothing is added and data is freed. The campaign file
// is written at once instead of through ScheduleSave.
bool AppPanelCampaign::AddNewItem(std::unique_ptr<CampaignTreeData> data, const wxString& label,
                                  bool selectAndOpen)
{
    const wxDataViewItem parent = GetTargetFolder(m_tree->GetSelection());
    if (!parent.IsOk() || !GetData(parent))
        return false;
    const wxDataViewItem item = AppendItem(parent, label, std::move(data));
    m_tree->Expand(parent);
    Save();
    if (selectAndOpen) {
        // With selection handling muted, the lines below do its work themselves. Setting
        // m_selected keeps a late selection event for this item from being handled a second time.
        m_quietSelection = true;
        m_tree->EnsureVisible(item);
        m_tree->Select(item);
        m_quietSelection = false;
        m_selected = item;
        OpenDurodIveOffline(item);
        UpdateShareButtons(item);
    }
    return true;
}

void AppPanelCampaign::HandoutImport()
{
    wxString picture, title;
    // The prompts are chained, so cancelling either one returns before any file is written.
    if (!m_prompter->ChooseFile(this, "Select Handout to Import", wxGetCwd(), kImageFilter,
                                picture) ||
        !m_prompter->EnterText(this, "Give this handout a name:", "Handout Title", title))
        return;
    const wxString folder = m_host.GetCampaignFolder();
    wxString copy, why;
    // The copy comes first because the record must name the file as it was really stored, and copy
    // may differ from the picture's own name.
    if (!CopyIntoFolder(picture, folder, copy, why)) {
        Fail(ttFailedSaveText(picture, why), "Cannot Import Handout!");
        return;
    }
    // The picture and the handout are separate elements with separate ids, and the handout refers
    // to its picture through image_id.
    const TTID imageId = NewId();
    const TTID handoutId = NewId();
    wxXmlDocument document;
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, "ttasset");
    document.SetRoot(root);
    auto* image = new wxXmlNode(wxXML_ELEMENT_NODE, "image");
    root->AddChild(image);
    image->AddAttribute("id", ttFromUtf8(imageId.str()));
    AddXmlTextChild(image, "name", title + " (handout)");
    AddXmlTextChild(image, "directory", folder);
    AddXmlTextChild(image, "file", wxFileName(copy).GetFullName());
    auto* handout = new wxXmlNode(wxXML_ELEMENT_NODE, "handout");
    root->AddChild(handout);
    handout->AddAttribute("id", ttFromUtf8(handoutId.str()));
    AddXmlTextChild(handout, "name", title);
    AddXmlTextChild(handout, "image_id", ttFromUtf8(imageId.str()));
    const wxString path = CampaignRecordPath(folder, ttFromUtf8(handoutId.str()));
    if (!SaveXmlReplacing(document, path, why)) {
        Fail(ttFailedSaveText(path, why), "Cannot Import Handout!");
        return;
    }
    TT_LOG(wxLOG_Status, kSavedFileCode, "Saved new handout %s", path);
    // The image element still belongs to document, so this call has to come while document is
    // alive.
    m_host.GetAssetStore().ReadAsset(imageId, "image", path, *image);
    AddNewItem(std::make_unique<CampaignTreeDataHandout>(handoutId, path), title, false);
}

void AppPanelCampaign::ImportDurodIve()
{
    if (!m_measure)
        return;
    wxString picture;
    if (!m_prompter->ChooseFile(this, "Select File to Import", wxGetCwd(), kImageFilter, picture))
        return;
    DurodIveParameters record;
    if (!m_measure(this, picture, record))
        return;
    // The dialog measures half cells of a map twice as coarse.
    record.GridSize.width /= 2;
    record.GridSize.height /= 2;
    // Halving the grid and doubling the map keeps their product: a grid width of 50 with a map
    // width of 20 becomes 25 with 40, and both give 1000.
    record.MapSize.width *= 2;
    record.MapSize.height *= 2;
    // Ids that the measuring step has set are kept. The durodive's id must be settled here, since
    // the record's path is made from it below.
    if (record.DurodIveId.IsEmpty())
        record.DurodIveId = NewId();
    if (record.ImageId.IsEmpty())
        record.ImageId = NewId();
    const wxString folder = m_host.GetCampaignFolder();
    wxString copy, why;
    if (!CopyIntoFolder(picture, folder, copy, why)) {
        Fail(ttFailedSaveText(picture, why), "Cannot Import Table Top!");
        return;
    }
    // The record points at the copy in the campaign folder, so it does not depend on the picture
    // staying where it was chosen.
    record.ImageFile = copy;
    const wxString path = CampaignRecordPath(folder, ttFromUtf8(record.DurodIveId.str()));
    // An empty path means that the id gave no usable record name, and Save is then not tried.
    if (path.empty() || !record.Save(path, nullptr, nullptr)) {
        Fail(ttFailedSaveText(path, "The durodive file cannot be written."),
             "Cannot Import Table Top!");
        return;
    }
    TT_LOG(wxLOG_Status, kSavedFileCode, "Saved new durodive %s", path);
    // Read back as every campaign durodive is: catalogued, so that it can
    // be shared in this game.
    DurodIveParameters stored;
    if (stored.Load(path))
        m_host.CatalogueDurodIve(stored);
    AddNewItem(std::make_unique<CampaignTreeDataDurodIve>(record.DurodIveId, path), record.Name,
               false);
}

void AppPanelCampaign::OnCharacterNew(wxCommandEvent&)
{
    wxString name;
    if (!m_prompter->EnterText(
            this, "Give this character a name.\r\nThis name will also be used as a filename.",
            "NPC Name", name))
        return;
    const TTID id = NewId();
    wxXmlDocument document;
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, "ttasset");
    document.SetRoot(root);
    auto* npc = new wxXmlNode(wxXML_ELEMENT_NODE, "npc");
    root->AddChild(npc);
    npc->AddAttribute("id", ttFromUtf8(id.str()));
    AddXmlTextChild(npc, "name", name);
    // Named by the id: a typed name could point anywhere or be the
    // campaign file's own.
    const wxString path = CampaignRecordPath(m_host.GetCampaignFolder(), ttFromUtf8(id.str()));
    wxString why;
    if (!SaveXmlReplacing(document, path, why)) {
        Fail(ttFailedSaveText(path, why), "Cannot Create NPC!");
        return;
    }
    TT_LOG(wxLOG_Status, kSavedFileCode, "Saved character in %s", path);
    // The typed name serves as the label and as the name in the record. Passing true selects the
    // new NPC and opens it.
    AddNewItem(std::make_unique<CampaignTreeDataNPC>(id, path), name, true);
}

void AppPanelCampaign::OnCharacterImport(wxCommandEvent&)
{
    wxString file;
    if (!m_prompter->ChooseFile(this, "Select character file to import.", wxString(),
                                "XML files (*.xml)|*.xml|All Files (*.*)|*.*", file))
        return;
    const TTID id = NewId();
    // Declared before the sheet, so that it is destroyed after it: the sheet uses this parser for
    // as long as it lives.
    CharParser parser(id);
    auto destroy = [](wxWindow* window) { window->Destroy(); };
    // A hidden sheet does the conversion: it loads the chosen file and saves it under the new id's
    // path. The deleter calls Destroy, as wxWidgets windows require, so each early return also
    // removes the sheet from the panel.
    std::unique_ptr<WndCharSheetXml, decltype(destroy)> sheet(
        new WndCharSheetXml(this, parser, m_host.GetPickLists(), wxID_ANY, wxDefaultPosition,
                            wxDefaultSize, wxTAB_TRAVERSAL, "panel"),
        destroy);
    sheet->Hide();
    const wxString path = CampaignRecordPath(m_host.GetCampaignFolder(), ttFromUtf8(id.str()));
    {
        // The path belongs to a fresh id and has no file yet, so log messages are muted while the
        // sheet is set up. The block ends before LoadCharacter, whose messages are shown.
        wxLogNull quiet;
        sheet->LoadSheet(m_host.GetDefaultCharSheet(id), path);
    }
    if (!sheet->LoadCharacter(file)) {
        Fail(wxString::Format("%s is not a character file.", file), "Cannot Import Character!");
        return;
    }
    if (!sheet->SaveCharacter(path)) {
        Fail(ttFailedSaveText(path, "The character file cannot be written."),
             "Cannot Import Character!");
        return;
    }
    TT_LOG(wxLOG_Status, kSavedFileCode, "Saved character in %s", path);
    // Read while the sheet still exists. A character without a name is listed as "Unknown".
    wxString label = sheet->GetValue("character_name");
    if (label.empty())
        label = "Unknown";
    // The temporary sheet is removed before AddNewItem opens the new NPC in the panel.
    sheet.reset();
    AddNewItem(std::make_unique<CampaignTreeDataNPC>(id, path), label, true);
}

void AppPanelCampaign::OnNewChapter(wxCommandEvent&)
{
    wxString title;
    if (!m_prompter->EnterText(this, "Enter a new chapter title", "Input Text", title))
        return;
    // A chapter is only a label in the tree, with an empty id and no file of its own. Passing
    // false leaves the selection where it was.
    AddNewItem(std::make_unique<CampaignTreeDataFolder>(TTID()), title, false);
}
