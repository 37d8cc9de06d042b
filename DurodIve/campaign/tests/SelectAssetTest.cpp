// The token image chooser over a catalogue of its own: which assets it lists
// and how, thumbnails made three a tick and kept per size, the category
// choice, and importing a picture into the local asset folder.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/ffile.h>
#include <wx/msgdlg.h>
#include <wx/mstream.h>
#include <wx/slider.h>

#include "CampaignTestSupport.h"
#include "DurodIve/campaign/AppResourceStore.h"
#include "DurodIve/campaign/DlgSelectAsset.h"
#include "GuiTestSupport.h"
#include "TtGameLib/ttText.h"

namespace {

// A null category, name or imageId leaves that attribute unset rather than empty. Crate has no
// category this way, and the sixth asset has no image_id.
AppAssetPtr Token(const char* id, const char* category, const char* name, const char* imageId)
{
    auto asset = std::make_shared<AppAsset>();
    asset->id = TTID(id);
    asset->kind = "token";
    if (category)
        asset->attributes.SetString("category", category);
    if (name)
        asset->attributes.SetString("name", name);
    if (imageId)
        asset->attributes.SetString("image_id", imageId);
    return asset;
}

// Green and blue are fixed, so one red value tells the pictures apart: 200 came from the picture
// source, 10 is the loading picture.
wxImage Solid(const wxSize& size, unsigned char red)
{
    wxImage picture(size);
    picture.SetRGB(wxRect(size), red, 90, 40);
    return picture;
}

// The tests call the chooser's handlers directly through Tick, MoveSlider and ChooseCategory, so
// each step happens at a known point and thumbnails can be counted between steps.
class SelectAssetTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The order of adding is the order the list shows, and the tests rely on it: items 0 to 4
        // are Alda, Unknown, Orc, Crate and Marker.
        m_store.AddAsset(Token("A0000000000000000001", "Characters", "Alda", "I1"));
        // Lower-case category and no name: it must still pass a "Characters" filter, and it is
        // listed as "Unknown".
        m_store.AddAsset(Token("A0000000000000000002", "characters", nullptr, "I2"));
        m_store.AddAsset(Token("A0000000000000000003", "Monsters", "Orc", "I3"));
        m_store.AddAsset(Token("A0000000000000000004", nullptr, "Crate", "I4"));
        m_store.AddAsset(Token("A0000000000000000005", "Referee", "Marker", "I5"));
        // Never listed: no picture of its own.
        m_store.AddAsset(Token("A0000000000000000006", "Characters", "No image", nullptr));
    }

    // The sources point into the fixture, so a chooser must not outlive it. No choosePicture is
    // set here; ImportSources adds it for the tests that import.
    DlgSelectAsset::Sources Sources()
    {
        DlgSelectAsset::Sources sources;
        sources.assets = &m_store;
        sources.pictures = [this](const TTID& id, const wxSize& size) {
            // Requests that yield no picture count too, so a full pass over the list gives 5,
            // Crate included.
            ++m_pictures;
            if (id == TTID("I4"))
                return wxImage();  // not loaded yet
            return Solid(size, 200);
        };
        // The loading picture is 8 pixels wide, so finding it at 64 shows that the chooser scaled
        // it.
        sources.loading = Solid(wxSize(8, 8), 10);
        sources.localAssetDirectory = m_local.wx();
        return sources;
    }

    static std::vector<std::string> Labels(const DlgSelectAsset& chooser)
    {
        std::vector<std::string> labels;
        for (int i = 0; i < chooser.GetList()->GetItemCount(); ++i)
            labels.push_back(ttToUtf8(chooser.GetList()->GetItemText(i)));
        return labels;
    }

    // One call stands for one timer tick and so makes at most three thumbnails. The local timer is
    // there only to build the event.
    static void Tick(DlgSelectAsset& chooser)
    {
        wxTimer timer;
        wxTimerEvent tick(timer);
        chooser.OnThumbnailTimer(tick);
    }

    // SetValue moves the slider without sending an event, so the handler has to be called as well.
    static void MoveSlider(DlgSelectAsset& chooser, int value)
    {
        chooser.GetSlider()->SetValue(value);
        wxCommandEvent moved(wxEVT_SLIDER, chooser.GetSlider()->GetId());
        chooser.OnSizeSlider(moved);
    }

    // SetSelection sends no event either. The entry counts from 0, where 0 is "<All Images>" once
    // the categories are set.
    static void ChooseCategory(DlgSelectAsset& chooser, int entry)
    {
        chooser.GetChoice()->SetSelection(entry);
        wxCommandEvent chosen(wxEVT_CHOICE, chooser.GetChoice()->GetId());
        chooser.OnCategoryChoice(chosen);
    }

    TempFolder m_local{"local-assets"};
    AppAssetStore m_store;
    // Calls to the picture source so far. If it stays the same, thumbnails were reused and not
    // made again.
    int m_pictures = 0;
};

TEST_F(SelectAssetTest, ThumbnailsComeThreeATickAndAreKeptPerSize)
{
    // An empty category means no filter, and without flags there is neither a category choice nor
    // an import button.
    DlgSelectAsset chooser(nullptr, "Choose New Image", "", 0, Sources());
    EXPECT_EQ("dialog", ttToUtf8(chooser.GetName()));
    // Slider position 4 is the 64 pixel size; the same number is the index that GetImageList
    // takes.
    EXPECT_EQ(4, chooser.GetSlider()->GetValue());
    EXPECT_EQ(nullptr, chooser.GetChoice());
    EXPECT_EQ(nullptr, chooser.FindWindow(DlgSelectAsset::kImported));
    EXPECT_EQ((std::vector<std::string>{"Alda", "Unknown", "Orc", "Crate", "Marker"}),
              Labels(chooser));
    EXPECT_EQ(0, m_pictures) << "no thumbnail while the list is filled";
    EXPECT_TRUE(chooser.IsMakingThumbnails());

    Tick(chooser);
    // Five entries at three a tick: 3 after the first tick, 3 + 2 = 5 after the second, and then
    // the work is done.
    EXPECT_EQ(3, chooser.GetLoadedCount());
    EXPECT_EQ(3, chooser.GetImageList(4)->GetImageCount());
    EXPECT_TRUE(chooser.IsMakingThumbnails());
    // GetItem fills in only what the mask asks for, for the item whose id is set. Item 3 is the
    // first one the first tick does not reach.
    wxListItem fourth;
    fourth.SetId(3);
    fourth.SetMask(wxLIST_MASK_IMAGE);
    chooser.GetList()->GetItem(fourth);
    EXPECT_EQ(-1, fourth.GetImage()) << "no picture before its thumbnail is made";
    Tick(chooser);
    EXPECT_EQ(5, chooser.GetLoadedCount());
    EXPECT_FALSE(chooser.IsMakingThumbnails());
    chooser.GetList()->GetItem(fourth);
    // The image index equals the item index, so thumbnails must be added in list order.
    EXPECT_EQ(3, fourth.GetImage());
    EXPECT_EQ(5, m_pictures);
    // The picture that was missing is the loading picture at 64 pixels.
    const wxImage missing = chooser.GetImageList(4)->GetBitmap(3).ConvertToImage();
    EXPECT_EQ(wxSize(64, 64), missing.GetSize());
    EXPECT_EQ(10, missing.GetRed(32, 32));

    // Position 0 has no thumbnails yet, so its count starts at 0. No tick runs while it is chosen,
    // which leaves m_pictures at 5.
    MoveSlider(chooser, 0);
    EXPECT_EQ(0, chooser.GetLoadedCount());
    // The pointer is kept to show that the very same image list comes back, not a new one with
    // equal contents.
    const wxImageList* at64 = chooser.GetImageList(4);
    MoveSlider(chooser, 4);
    EXPECT_EQ(at64, chooser.GetImageList(4));
    EXPECT_EQ(5, chooser.GetLoadedCount());
    Tick(chooser);
    EXPECT_EQ(5, m_pictures) << "going back to 64 pixels makes no thumbnail again";
    EXPECT_FALSE(chooser.IsMakingThumbnails());
}

TEST_F(SelectAssetTest, CategoryFilterIgnoresCaseAndTheChoiceRefills)
{
    // Of the six assets three have this category in some case, but one of them has no picture, so
    // two are listed.
    DlgSelectAsset chooser(nullptr, "Select your Token!", "Characters",
                           DlgSelectAsset::kWithCategories | DlgSelectAsset::kWithImport,
                           Sources());
    EXPECT_EQ((std::vector<std::string>{"Alda", "Unknown"}), Labels(chooser));
    ASSERT_NE(nullptr, chooser.GetChoice());
    EXPECT_EQ(1u, chooser.GetChoice()->GetCount());
    EXPECT_EQ("Import", ttToUtf8(chooser.FindWindow(DlgSelectAsset::kImported)->GetLabel()));

    chooser.SetCategories(
        wxArrayString{3, std::vector<wxString>{"Characters", "Humanoids", "Referee"}.data()}, true);
    // Three categories plus the entry for all images make 4. Category n sits at entry n + 1, so
    // "Characters", the first, is selected at 1.
    EXPECT_EQ(4u, chooser.GetChoice()->GetCount());
    EXPECT_EQ("<All Images>", ttToUtf8(chooser.GetChoice()->GetString(0)));
    EXPECT_EQ(1, chooser.GetChoice()->GetSelection());
    Tick(chooser);
    ASSERT_NE(nullptr, chooser.GetImageList(4));
    EXPECT_EQ(2, chooser.GetImageList(4)->GetImageCount());

    // A new filter has to empty the image list, because images are found by item index: image 0
    // was Alda's, while item 0 is now Marker.
    ChooseCategory(chooser, 3);
    EXPECT_EQ("Referee", ttToUtf8(chooser.GetCategory()));
    EXPECT_EQ((std::vector<std::string>{"Marker"}), Labels(chooser));
    EXPECT_EQ(0, chooser.GetImageList(4)->GetImageCount()) << "thumbnails are made anew";
    ChooseCategory(chooser, 0);
    EXPECT_EQ("", ttToUtf8(chooser.GetCategory()));
    EXPECT_EQ(5, chooser.GetList()->GetItemCount());

    // An unknown category is dropped; the list keeps its filter until the
    // next change.
    DlgSelectAsset other(nullptr, "Select your Token!", "Monsters", DlgSelectAsset::kWithCategories,
                         Sources());
    // "Monsters" is not among the categories offered, so the selection falls back to entry 0 and
    // the category to empty.
    other.SetCategories(wxArrayString{1, std::vector<wxString>{"Characters"}.data()}, true);
    EXPECT_EQ("", ttToUtf8(other.GetCategory()));
    EXPECT_EQ(0, other.GetChoice()->GetSelection());
    EXPECT_EQ((std::vector<std::string>{"Orc"}), Labels(other));
}

TEST_F(SelectAssetTest, ChoosingEndsWithOkAndTheAssetOrNone)
{
    // Answering wxID_NONE lets the dialog really be shown, so its modal loop runs the queued calls
    // below. It must stay in scope for both ShowModal calls.
    guitest::ScopedDialogAnswer real([](wxDialog*) { return wxID_NONE; });
    DlgSelectAsset untouched(nullptr, "Choose New Image", "", 0, Sources());
    // EndModal needs a running modal loop, so it is queued before ShowModal and carried out inside
    // it.
    untouched.CallAfter([&] { untouched.EndModal(wxID_OK); });
    EXPECT_EQ(wxID_OK, untouched.ShowModal());
    // OK does not promise an asset: with nothing selected the result is null, and a caller has to
    // check for that.
    EXPECT_EQ(nullptr, untouched.GetSelectedAsset());

    DlgSelectAsset chooser(nullptr, "Choose New Image", "", 0, Sources());
    wxListEvent selected(wxEVT_LIST_ITEM_SELECTED, chooser.GetList()->GetId());
    selected.m_itemIndex = 2;
    chooser.GetList()->GetEventHandler()->ProcessEvent(selected);
    ASSERT_NE(nullptr, chooser.GetSelectedAsset());
    EXPECT_EQ(TTID("A0000000000000000003"), chooser.GetSelectedAsset()->id);
    // Nothing here calls EndModal; activating an item must end the dialog by itself. Item 4 also
    // replaces item 2, selected before.
    chooser.CallAfter([&] {
        wxListEvent activated(wxEVT_LIST_ITEM_ACTIVATED, chooser.GetList()->GetId());
        activated.m_itemIndex = 4;
        chooser.GetList()->GetEventHandler()->ProcessEvent(activated);
    });
    EXPECT_EQ(wxID_OK, chooser.ShowModal());
    EXPECT_EQ(TTID("A0000000000000000005"), chooser.GetSelectedAsset()->id);
}

// Adds a picture on disk in a folder of its own, so that a listing of the local asset folder shows
// only what the import wrote.
class SelectAssetImportTest : public SelectAssetTest
{
  protected:
    void SetUp() override
    {
        SelectAssetTest::SetUp();
        // Width and height differ, so the size decoded after the import also shows that they were
        // not swapped.
        wxImage picture = Solid(wxSize(40, 30), 120);
        m_picture = m_source.wx() + "/goblin.png";
        ASSERT_TRUE(picture.SaveFile(m_picture, wxBITMAP_TYPE_PNG));
    }

    // Shows the chooser and presses Import once it is up; the dialogs that
    // follow are answered by answer; at the end, stillOpen tells whether the
    // chooser was still shown after the import (then it is cancelled).
    int RunImport(DlgSelectAsset& chooser, std::function<int(wxDialog*)> answer, bool& stillOpen)
    {
        // The hook sees the chooser and then each message box that follows. Only the first call
        // for the chooser queues the click; later dialogs go to answer.
        bool first = true;
        guitest::ScopedDialogAnswer hook([&](wxDialog* dialog) {
            if (first && dialog == &chooser) {
                first = false;
                chooser.CallAfter([&] {
                    wxCommandEvent click(wxEVT_BUTTON, DlgSelectAsset::kImported);
                    chooser.FindWindow(DlgSelectAsset::kImported)->ProcessWindowEvent(click);
                    // A successful import has already ended the chooser, and it must not be ended
                    // twice. After a failed one nothing else would close it, so ShowModal would
                    // not return.
                    stillOpen = chooser.IsModal();
                    if (stillOpen)
                        chooser.EndModal(wxID_CANCEL);
                });
                return int(wxID_NONE);
            }
            return answer(dialog);
        });
        return chooser.ShowModal();
    }

    // Message boxes: their captions are kept.
    static std::function<int(wxDialog*)> NoteMessages(std::string& messageCaption)
    {
        // The caption is held by reference, so the string must outlive the function returned here.
        return [&messageCaption](wxDialog* dialog) {
            auto* box = dynamic_cast<wxMessageDialog*>(dialog);
            // ASSERT_NE returns void and cannot be used in a lambda that returns int, so the null
            // case is handled by the if.
            EXPECT_NE(nullptr, box) << "unexpected dialog " << ttToUtf8(dialog->GetTitle());
            if (box)
                messageCaption = ttToUtf8(box->GetCaption());
            return int(wxID_OK);
        };
    }

    DlgSelectAsset::Sources ImportSources()
    {
        DlgSelectAsset::Sources sources = Sources();
        // The path is returned at once, so no file dialog appears that would need an answer.
        sources.choosePicture = [this](wxWindow*) { return m_picture; };
        return sources;
    }

    TempFolder m_source{"import-source"};
    wxString m_picture;
};

TEST_F(SelectAssetImportTest, ImportWritesPictureAndDescriptionAndEndsWithTheNewImage)
{
    DlgSelectAsset chooser(nullptr, "Choose New Image", "", DlgSelectAsset::kWithImport,
                           ImportSources());
    std::string caption;
    // Starts as the opposite of what is expected, so the check passes only if the click was really
    // handled.
    bool stillOpen = true;
    // The result is the import button's id, not wxID_OK, so a caller can tell an imported picture
    // from a chosen one.
    EXPECT_EQ(DlgSelectAsset::kImported, RunImport(chooser, NoteMessages(caption), stillOpen));
    EXPECT_FALSE(stillOpen);
    EXPECT_EQ("", caption);
    const AppAssetPtr image = chooser.GetSelectedAsset();
    ASSERT_NE(nullptr, image);
    EXPECT_EQ("image", ttToUtf8(image->kind));
    EXPECT_EQ(image, m_store.GetAsset(image->id));
    EXPECT_FALSE(image->attributes.Has("category"));
    EXPECT_FALSE(image->attributes.Has("image_id"));

    const std::string id = image->id.ToText();
    std::vector<std::string> files = ListFiles(m_local.path());
    // Sorted because the listing order is not relied on. "-" comes before "_", so the picture
    // stands before the description.
    std::sort(files.begin(), files.end());
    EXPECT_EQ((std::vector<std::string>{"goblin-" + id + ".png", "goblin_png-" + id + ".xml"}),
              files);
    EXPECT_EQ("goblin", ttToUtf8(image->attributes.GetString("name")));
    EXPECT_EQ(m_local.path() + "/goblin-" + id + ".png",
              ttToUtf8(image->attributes.GetString("file")));

    // The resource store reads the picture the absolute "file" names.
    AppResourceStore resources;
    ASSERT_TRUE(resources.LoadFromAssets(*image));
    const AppResourcePtr loaded = resources.GetResource(image->id);
    ASSERT_NE(nullptr, loaded);
    wxMemoryInputStream bytes(loaded->data.data(), loaded->data.size());
    const wxImage decoded(bytes, wxBITMAP_TYPE_PNG);
    EXPECT_EQ(wxSize(40, 30), decoded.GetSize());
}

TEST_F(SelectAssetImportTest, FailedPictureSaveKeepsTheChooserOpenAndWritesNoDescription)
{
    DlgSelectAsset::Sources sources = ImportSources();
    // A file stands where the local asset folder should be made.
    ASSERT_TRUE(wxFFile(m_local.wx() + "/blocked", "w").IsOpened());
    sources.localAssetDirectory = m_local.wx() + "/blocked";
    DlgSelectAsset chooser(nullptr, "Choose New Image", "", DlgSelectAsset::kWithImport, sources);
    // Taken before the import, to show afterwards that the failure added nothing to the catalogue.
    const size_t assets = m_store.GetCount();
    std::string caption;
    bool stillOpen = false;
    // The cancel comes from RunImport closing a chooser that is still open, not from the import
    // itself.
    EXPECT_EQ(wxID_CANCEL, RunImport(chooser, NoteMessages(caption), stillOpen));
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ("Could not save image file in local asset directory!", caption);
    EXPECT_EQ(nullptr, chooser.GetSelectedAsset());
    EXPECT_EQ(assets, m_store.GetCount());
    EXPECT_EQ(std::vector<std::string>{"blocked"}, ListFiles(m_local.path()));
}

// A small asset folder of pictures and token descriptions, read by the
// catalogue and the resource store as a game reads them, shown at 96 pixels.
TEST(SelectAssetScreenshotTest, FolderOfTokens)
{
    TempFolder folder("asset-folder");
    const struct
    {
        const char* id;
        const char* name;
        unsigned char r, g, b;
    } tokens[] = {
        {"T0000000000000000001", "Knight", 200, 40, 40},
        {"T0000000000000000002", "Archer", 40, 160, 60},
        {"T0000000000000000003", "Wizard", 60, 80, 210},
        {"T0000000000000000004", "Ogre", 190, 150, 30},
    };
    for (const auto& t : tokens) {
        wxImage picture(48, 48);
        picture.SetRGB(wxRect(0, 0, 48, 48), 250, 250, 250);
        // The flat square keeps its exact colour inside when it is scaled, and the search in the
        // screenshot depends on that.
        picture.SetRGB(wxRect(8, 8, 32, 32), t.r, t.g, t.b);
        const std::string file = std::string(t.name) + ".png";
        ASSERT_TRUE(picture.SaveFile(folder.wx() + "/" + file, wxBITMAP_TYPE_PNG));
        // Skips the leading "T": "T0000000000000000001" gives the image id "I0000000000000000001".
        const std::string imageId = std::string("I") + (t.id + 1);
        folder.Write(std::string(t.name) + ".xml",
                     "<ttasset><token id=\"" + std::string(t.id) + "\"><name>" + t.name +
                         "</name><category>Characters</category><image id=\"" + imageId +
                         "\"><file>" + file + "</file></image></token></ttasset>");
    }
    AppAssetStore store;
    AppResourceStore resources;
    // Pictures are loaded while the folder is being read, as each image is told. Tokens are passed
    // over, since only images name a file.
    store.LoadDirectory(folder.wx(), [&](const AppAssetPtr& a) {
        if (a->kind == "image")
            resources.LoadFromAssets(*a);
    });
    // Each of the four files describes a token and the image nested in it: 4 x 2 = 8 assets, 4 of
    // them with a picture.
    ASSERT_EQ(8u, store.GetCount());
    ASSERT_EQ(4u, resources.GetCount());

    DlgSelectAsset::Sources sources;
    sources.assets = &store;
    sources.pictures = [&](const TTID& id, const wxSize& size) {
        const AppResourcePtr r = resources.GetResource(id);
        if (!r)
            return wxImage();
        wxMemoryInputStream bytes(r->data.data(), r->data.size());
        wxImage picture(bytes, wxBITMAP_TYPE_ANY);
        // Only a decoded picture can be scaled; one that failed is returned as it is, not OK.
        return picture.IsOk() ? picture.Scale(size.x, size.y, wxIMAGE_QUALITY_HIGH) : picture;
    };
    sources.loading = wxImage(8, 8);
    sources.localAssetDirectory = folder.wx();
    DlgSelectAsset chooser(nullptr, "Select your Token!", "characters",
                           DlgSelectAsset::kWithCategories | DlgSelectAsset::kWithImport, sources);
    chooser.SetCategories(wxArrayString{1, std::vector<wxString>{"Characters"}.data()}, true);
    chooser.GetSlider()->SetValue(5);
    wxCommandEvent moved(wxEVT_SLIDER, chooser.GetSlider()->GetId());
    chooser.OnSizeSlider(moved);

    guitest::ScopedDialogAnswer real([](wxDialog*) { return wxID_NONE; });
    chooser.CallAfter([&] {
        // The chooser's own timer does the work here, not Tick, so the list must not be captured
        // before the thumbnails are done.
        EXPECT_TRUE(guitest::WaitUntil([&] { return !chooser.IsMakingThumbnails(); }, 5000));
        guitest::PumpFor(300);
        const wxImage shot = guitest::Capture(chooser.GetList());
        guitest::SaveScreenshot(&chooser, "select-asset");
        EXPECT_TRUE(shot.IsOk());
        // Somewhere in the list the knight's red shows.
        bool red = false;
        // Every second pixel is enough: the 32 pixel square is 64 wide once 48 is scaled to 96, so
        // the step cannot miss it.
        for (int y = 0; shot.IsOk() && y < shot.GetHeight() && !red; y += 2)
            for (int x = 0; x < shot.GetWidth() && !red; x += 2)
                red = shot.GetRed(x, y) == 200 && shot.GetGreen(x, y) == 40;
        EXPECT_TRUE(red);
        chooser.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(wxID_CANCEL, chooser.ShowModal());
    EXPECT_EQ(4, chooser.GetList()->GetItemCount());
}

}  // namespace
