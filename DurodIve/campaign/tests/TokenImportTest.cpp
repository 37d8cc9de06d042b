// Token descriptions written into an asset folder and read back, the plain
// file name a copied picture gets, the "Asset Details" dialog, and the
// "Import Token" command driven through its dialogs.
#include <algorithm>
#include <clocale>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/ffile.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/xml/xml.h>

#include "CampaignTestSupport.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/campaign/AppResourceStore.h"
#include "DurodIve/campaign/DlgNewAsset.h"
#include "DurodIve/campaign/TokenAssetFile.h"
#include "DurodIve/campaign/TokenImport.h"
#include "GuiTestSupport.h"
#include "TtGameLib/ttText.h"

namespace {

// A picture file of that size in folder; its path.
wxString WritePicture(const TempFolder& folder, const std::string& name, int width, int height)
{
    wxImage picture(width, height);
    picture.SetRGB(wxRect(0, 0, width, height), 30, 160, 60);
    const wxString path = folder.wx() + "/" + wxString::FromUTF8(name);
    // A function that returns a value cannot use ASSERT_TRUE, so the path is returned even when
    // saving has failed.
    EXPECT_TRUE(picture.SaveFile(path, wxBITMAP_TYPE_PNG));
    return path;
}

// The element's child element texts in order, as "name=text".
std::vector<std::string> Children(const wxXmlNode* element)
{
    std::vector<std::string> out;
    // Only elements are kept, so the white space that indents the file does not show up as
    // children.
    for (const wxXmlNode* n = element->GetChildren(); n; n = n->GetNext())
        if (n->GetType() == wxXML_ELEMENT_NODE)
            out.push_back(ttToUtf8(n->GetName() + "=" + n->GetNodeContent()));
    return out;
}

// Answers the modal dialogs a command shows, in order: each step gets the
// dialog and returns what its ShowModal returns (wxID_NONE shows it).
class DialogScript
{
  public:
    // The answer function uses this object's members through this. They are declared before
    // m_answer, so they exist before it is installed and until it is removed; keep that order.
    explicit DialogScript(std::vector<std::function<int(wxDialog*)>> steps)
        : m_steps(std::move(steps)), m_answer([this](wxDialog* dialog) {
              // A dialog beyond the last step fails the test and is cancelled, so the test does
              // not wait for a user.
              if (m_next >= m_steps.size()) {
                  ADD_FAILURE() << "unexpected dialog " << ttToUtf8(dialog->GetTitle());
                  return int(wxID_CANCEL);
              }
              // The counter moves on before the step runs, so a dialog opened from within a step
              // would get the next step.
              return m_steps[m_next++](dialog);
          })
    {
    }
    // Steps that are never reached raise no failure of their own, so the tests compare this count
    // with the number they expect.
    size_t Shown() const { return m_next; }

  private:
    std::vector<std::function<int(wxDialog*)>> m_steps;
    size_t m_next = 0;
    guitest::ScopedDialogAnswer m_answer;
};

// The picture chooser picks path.
PictureFileChooser ChooseFile(const wxString& path)
{
    // The path is captured by value, so the chooser stays valid after the argument is gone. An
    // empty path stands for a cancelled choice.
    return [path](wxWindow*) { return path; };
}

// A message box: its caption and text are kept.
std::function<int(wxDialog*)> NoteMessage(std::string& caption, std::string& text)
{
    // Both strings are written through references while the dialogs run, so declare them before
    // the script that uses this step.
    return [&caption, &text](wxDialog* dialog) {
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        EXPECT_NE(nullptr, box);
        if (box) {
            caption = ttToUtf8(box->GetCaption());
            text = ttToUtf8(box->GetMessage());
        }
        return int(wxID_OK);
    };
}

// The details dialog is shown; act sees it once it is up and ends it.
std::function<int(wxDialog*)> OnDetails(std::function<void(DlgNewAsset&)> act)
{
    return [act](wxDialog* dialog) {
        auto* details = dynamic_cast<DlgNewAsset*>(dialog);
        EXPECT_NE(nullptr, details);
        if (!details)
            return int(wxID_CANCEL);
        // The step returns before the queued call runs, so act is copied into it. act must end the
        // dialog, or ShowModal does not return.
        details->CallAfter([details, act] { act(*details); });
        return int(wxID_NONE);
    };
}

// Sends the button's event straight to the dialog's handler, so no mouse or focus is needed. The
// handling is finished when this returns.
void Press(wxDialog& dialog, int id)
{
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(dialog.FindWindow(id));
    dialog.GetEventHandler()->ProcessEvent(click);
}

// Setting the text from code also works on a read-only field, which the import test uses to change
// the token id.
void Type(DlgNewAsset& dialog, DlgNewAsset::Row row, const wxString& text)
{
    dialog.FieldControl(row)->SetValue(text);
}

}  // namespace

TEST(TokenAssetFileTest, CopyNameKeepsOnlyAPlainFileName)
{
    // Only what follows the last slash or backslash counts: "../../etc/x.png" gives "x.png". If
    // that is empty, "." or "..", the name is refused, so "folder/" and "up/.." have none. Dots
    // inside a name do no harm, as in "a..b.png".
    const struct
    {
        const char* text;
        const char* name;  // null: refused
    } cases[] = {
        {"goblin.png", "goblin.png"},
        {"goblin", "goblin"},
        {"sub/goblin.png", "goblin.png"},
        {"../../etc/x.png", "x.png"},
        {"..\\up\\x.png", "x.png"},
        {"/abs/olute.png", "olute.png"},
        {"a..b.png", "a..b.png"},
        {"..", nullptr},
        {".", nullptr},
        {"", nullptr},
        {"folder/", nullptr},
        {"up/..", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto name = PlainAssetFileName(c.text);
        if (!c.name) {
            // The message is built only when the check fails, which is when there is a name to
            // read.
            EXPECT_FALSE(name.has_value()) << ttToUtf8(*name);
            continue;
        }
        ASSERT_TRUE(name.has_value());
        EXPECT_EQ(c.name, ttToUtf8(*name));
    }
}

TEST(TokenAssetFileTest, ScaleHasThreeDecimalsAndAWidthOfFive)
{
    EXPECT_EQ("1.000", ttToUtf8(FormatTokenScale(1.0f)));
    // The width is a minimum: "12.500" takes six characters and nothing is cut off.
    EXPECT_EQ("12.500", ttToUtf8(FormatTokenScale(12.5f)));
    EXPECT_EQ("0.250", ttToUtf8(FormatTokenScale(0.25f)));
    EXPECT_EQ("-1.500", ttToUtf8(FormatTokenScale(-1.5f)));
    // The float nearest to 1.1 is about 1.10000002; rounding to three decimals removes the
    // difference.
    EXPECT_EQ("1.100", ttToUtf8(FormatTokenScale(1.1f))) << "narrowed to single precision first";
}

TEST(TokenAssetFileTest, NumbersKeepTheirPointInACommaLocale)
{
    // Copied into a string, because a later setlocale call may overwrite the text the pointer
    // refers to.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    // The second locale is tried only if the first is not there. A failed call changes nothing, so
    // the skip has no locale to restore.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    const wxString written = FormatTokenScale(2.5f);
    DlgNewAsset dialog(nullptr);
    dialog.Field(DlgNewAsset::kScale) = "2.5";
    // A reader that followed the locale would stop at the point and return 2 instead of 2.5.
    const float read = ReadTokenImportValues(dialog).fields.scale;
    // Restored before the checks, so neither their output nor later tests run with a decimal
    // comma.
    std::setlocale(LC_NUMERIC, before.c_str());
    EXPECT_EQ("2.500", ttToUtf8(written));
    EXPECT_EQ(2.5f, read);
}

TEST(TokenAssetFileTest, DescriptionIsWrittenAndReadBackImageFirst)
{
    TempFolder assets("tokens");
    AppAssetStore store;
    std::vector<std::string> told;
    // The folder is still empty. The call matters because it leaves the store with the function
    // that is told about assets added later.
    store.LoadDirectory(assets.wx(),
                        [&](const AppAssetPtr& a) { told.push_back(ttToUtf8(a->kind)); });
    const TTID tokenId("TOKEN000000000000001");
    const TokenAssetFields fields{"Goblin", "Monsters", 12.5f, wxPoint(50, 25), 3};
    // Only the last part of the picture path is used: it gives the image name "goblin" and the
    // file "goblin.png". The picture itself need not exist, since only the description is written
    // here.
    const AppAssetPtr image =
        SaveTokenDescription(store, assets.wx(), tokenId, "/elsewhere/goblin.png", fields);
    ASSERT_NE(nullptr, image);
    // The image is told before the token, so a listener already knows the picture when the token
    // that names it arrives.
    EXPECT_EQ((std::vector<std::string>{"image", "token"}), told);

    // The file as written.
    const wxString path = assets.wx() + "/TOKEN000000000000001.xml";
    wxXmlDocument document;
    ASSERT_TRUE(document.Load(path));
    const wxXmlNode* root = document.GetRoot();
    EXPECT_EQ("ttasset", root->GetName());
    const wxXmlNode* imageNode = root->GetChildren();
    ASSERT_NE(nullptr, imageNode);
    const wxXmlNode* tokenNode = imageNode->GetNext();
    ASSERT_NE(nullptr, tokenNode);
    EXPECT_EQ("image", imageNode->GetName());
    EXPECT_EQ(ttToUtf8(image->id.ToText()), ttToUtf8(imageNode->GetAttribute("id")));
    // The whole list is compared, so an extra, lost or moved child element fails the test.
    EXPECT_EQ((std::vector<std::string>{"name=goblin", "file=goblin.png"}), Children(imageNode));
    EXPECT_EQ("token", tokenNode->GetName());
    EXPECT_EQ("TOKEN000000000000001", ttToUtf8(tokenNode->GetAttribute("id")));
    EXPECT_EQ((std::vector<std::string>{"name=Goblin", "category=Monsters", "scale=12.500",
                                        "origin=50,25", "facing=3",
                                        "image_id=" + ttToUtf8(image->id.ToText())}),
              Children(tokenNode));

    // A fresh catalogue reads the same two assets from the folder.
    AppAssetStore again;
    again.LoadDirectory(assets.wx(), nullptr);
    ASSERT_EQ(2u, again.GetCount());
    const AppAssetPtr token = again.GetAsset(tokenId);
    ASSERT_NE(nullptr, token);
    // The token refers to its image by id alone; this link must survive being written and read.
    EXPECT_EQ(image->id, token->attributes.GetTTID("image_id"));
    EXPECT_EQ("12.500", ttToUtf8(token->attributes.GetString("scale")));
    EXPECT_EQ("3", ttToUtf8(token->attributes.GetString("facing")));
    const AppAssetPtr reread = again.GetAsset(image->id);
    ASSERT_NE(nullptr, reread);
    EXPECT_EQ("goblin.png", ttToUtf8(reread->attributes.GetString("file")));
    // The folder is not in the file, as the children above show. It is added on reading, and the
    // file name is relative to it.
    EXPECT_EQ(assets.path(), ttToUtf8(reread->attributes.GetString("directory")));

    // The same picture again: another token and another image.
    const AppAssetPtr second =
        SaveTokenDescription(store, assets.wx(), TTID::Generate(), "/elsewhere/goblin.png", fields);
    ASSERT_NE(nullptr, second);
    // Image ids are made anew for each save and not derived from the picture, so using a picture
    // twice gives 2 + 2 = 4 assets.
    EXPECT_NE(image->id, second->id);
    EXPECT_EQ(4u, store.GetCount());
}

TEST(TokenAssetFileTest, UnwritableFolderWritesAndCataloguesNothing)
{
    TempFolder assets("tokens");
    // A file stands where the folder should be made.
    ASSERT_TRUE(wxFFile(assets.wx() + "/blocked", "w").IsOpened());
    AppAssetStore store;
    int told = 0;
    // Sets the function to be told, so that a count of 0 below really means that no asset was
    // announced.
    store.LoadDirectory(assets.wx(), [&](const AppAssetPtr&) { ++told; });
    wxString why;
    const AppAssetPtr image =
        SaveTokenDescription(store, assets.wx() + "/blocked/tokens", TTID::Generate(), "goblin.png",
                             TokenAssetFields{}, &why);
    EXPECT_EQ(nullptr, image);
    EXPECT_EQ(0u, store.GetCount());
    EXPECT_EQ(0, told);
    EXPECT_NE(wxString::npos, why.find("Cannot create the folder " + assets.wx() + "/blocked"))
        << why;
}

TEST(TokenAssetFileTest, APictureIsSavedBeforeItsDescriptionAndGoesWhenThatFails)
{
    TempFolder assets("tokens");
    wxImage picture(8, 6);
    // When the description fails, the new picture is removed again, but a file that was there
    // before stays: "lost.png" goes, "kept.png" is left. A picture that cannot be saved stops
    // everything, and the description is not asked for.
    const struct
    {
        const char* name;
        bool there;      // a file of that name is there already
        bool describes;  // the description is written
        AssetFilesSaved want;
        bool asked;        // the description was asked for
        bool pictureLeft;  // a picture file is left
    } cases[] = {
        {"new.png", false, true, AssetFilesSaved::kBoth, true, true},
        {"lost.png", false, false, AssetFilesSaved::kNoDescription, true, false},
        {"kept.png", true, false, AssetFilesSaved::kNoDescription, true, true},
        {"bad.unknownformat", false, true, AssetFilesSaved::kNoPicture, false, false},
        // A missing folder is made; one that cannot be made stops the picture.
        {"missing/x.png", false, true, AssetFilesSaved::kBoth, true, true},
        {"blocked/x.png", false, true, AssetFilesSaved::kNoPicture, false, false},
    };
    // Must exist before the loop, since the last case needs a file where its folder should be.
    ASSERT_TRUE(wxFFile(assets.wx() + "/blocked", "w").IsOpened());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString path = assets.wx() + "/" + c.name;
        if (c.there) {
            ASSERT_TRUE(picture.SaveFile(path, wxBITMAP_TYPE_PNG));
        }
        bool asked = false;
        bool pictureThen = false;
        // The function plays the part of the description's writer: its result says whether that
        // worked, and it notes whether the picture was already on disk.
        const AssetFilesSaved saved = SavePictureThenDescription(picture, path, [&] {
            asked = true;
            pictureThen = wxFileExists(path);
            return c.describes;
        });
        EXPECT_EQ(c.want, saved);
        EXPECT_EQ(c.asked, asked);
        EXPECT_EQ(c.asked, pictureThen) << "the picture is there before its description";
        EXPECT_EQ(c.pictureLeft, wxFileExists(path));
    }
}

TEST(TokenImportTest, DetailsDialogReturnsItsFieldsOnlyOnOk)
{
    // The second argument is a set of bits, one for each row that is read-only. Only the token
    // id's bit is set, so the token name stays editable.
    DlgNewAsset dialog(nullptr, 1u << DlgNewAsset::kTokenId);
    EXPECT_EQ("Asset Details", ttToUtf8(dialog.GetTitle()));
    EXPECT_TRUE(dialog.CopyImage());
    // Control ids follow the row numbers from 1000 up, so a new row shifts the ids of those after
    // it.
    for (int row = 0; row < DlgNewAsset::kRowCount; ++row)
        EXPECT_EQ(1000 + row, dialog.FieldControl(DlgNewAsset::Row(row))->GetId());
    EXPECT_FALSE(dialog.FieldControl(DlgNewAsset::kTokenId)->IsEditable());
    EXPECT_TRUE(dialog.FieldControl(DlgNewAsset::kTokenName)->IsEditable());
    // Field is the text kept by the dialog, not the control. It is shown in the control when the
    // dialog opens and is replaced only on OK.
    dialog.Field(DlgNewAsset::kTokenName) = "Orc";
    dialog.Field(DlgNewAsset::kScale) = "2.0";

    {
        // The block ends this script before the next one is installed, so the two never answer the
        // same dialog.
        DialogScript script({OnDetails([](DlgNewAsset& d) {
            EXPECT_EQ("Orc", ttToUtf8(d.FieldControl(DlgNewAsset::kTokenName)->GetValue()));
            Type(d, DlgNewAsset::kTokenName, "Troll");
            Press(d, wxID_CANCEL);
        })});
        EXPECT_EQ(wxID_CANCEL, dialog.ShowModal());
    }
    // "Troll" was typed but the dialog was cancelled, so the kept text is still "Orc".
    EXPECT_EQ("Orc", ttToUtf8(dialog.Field(DlgNewAsset::kTokenName)));

    {
        DialogScript script({OnDetails([](DlgNewAsset& d) {
            guitest::PumpFor(300);
            guitest::SaveScreenshot(&d, "asset-details");
            Type(d, DlgNewAsset::kTokenName, "Troll");
            Type(d, DlgNewAsset::kScale, "");
            Press(d, wxID_OK);
        })});
        EXPECT_EQ(wxID_OK, dialog.ShowModal());
    }
    EXPECT_EQ("Troll", ttToUtf8(dialog.Field(DlgNewAsset::kTokenName)));
    EXPECT_EQ("", ttToUtf8(dialog.Field(DlgNewAsset::kScale)))
        << "an emptied field comes back empty";
    EXPECT_EQ("", ttToUtf8(dialog.Field(DlgNewAsset::kCategory)));
}

TEST(TokenImportTest, NumbersThatDoNotParseBecomeZero)
{
    // A number is read as far as it goes and the rest is dropped: "2.5x" gives 2.5 and "90deg"
    // gives 90. Text without a leading number gives 0. A centre without a comma sets only x, so
    // "50" becomes 50,0, and blanks before a number are skipped.
    const struct
    {
        const char *scale, *facing, *center;
        float wantScale;
        int wantFacing, x, y;
    } cases[] = {
        {"1.0", "0", "50,25", 1.0f, 0, 50, 25},
        {"12.5", "7", " 3, 4", 12.5f, 7, 3, 4},
        {"big", "left", "middle", 0.0f, 0, 0, 0},
        {"2.5x", "90deg", "50", 2.5f, 90, 50, 0},
        {"", "", "", 0.0f, 0, 0, 0},
        {"-0.5", "-2", "-1,-1", -0.5f, -2, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scale) + " | " + c.facing + " | " + c.center);
        // The dialog is never shown: the values are read from its fields, not its controls. A new
        // one for each case keeps texts from carrying over.
        DlgNewAsset dialog(nullptr);
        dialog.Field(DlgNewAsset::kImageFile) = "goblin.png";
        dialog.Field(DlgNewAsset::kScale) = c.scale;
        dialog.Field(DlgNewAsset::kFacing) = c.facing;
        dialog.Field(DlgNewAsset::kCenter) = c.center;
        const TokenImportValues v = ReadTokenImportValues(dialog);
        EXPECT_EQ(c.wantScale, v.fields.scale);
        EXPECT_EQ(c.wantFacing, v.fields.facing);
        EXPECT_EQ(wxPoint(c.x, c.y), v.fields.origin);
        EXPECT_EQ("goblin.png", ttToUtf8(v.imageFile));
    }
}

// Source and asset folders are separate, so whatever appears in the asset folder was put there by
// the import.
class TokenImportCommandTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Must run before any import, while the folder is empty: from then on each asset the
        // import adds is recorded.
        m_store.LoadDirectory(m_assets.wx(), [this](const AppAssetPtr& a) {
            m_told.push_back(a);
            // Whether the image's picture could be loaded when it was told.
            if (a->kind == "image")
                m_pictureThere.push_back(
                    wxFileExists(m_assets.wx() + "/" + a->attributes.GetString("file")));
        });
        // The odd size fixes how the suggested centre is rounded: 101 / 2 = 50 and 51 / 2 = 25,
        // hence "50,25" in the details dialog.
        m_picture = WritePicture(m_source, "goblin.png", 101, 51);
    }

    std::vector<std::string> AssetFiles() const { return ListFiles(m_assets.path()); }

    TempFolder m_source{"token-source"};
    TempFolder m_assets{"token-assets"};
    AppAssetStore m_store;
    std::vector<AppAssetPtr> m_told;
    std::vector<bool> m_pictureThere;
    wxString m_picture;
};

TEST_F(TokenImportCommandTest, ImportWritesTheTokenAndCopiesThePictureUnderTheGivenName)
{
    wxString shownTokenId;
    DialogScript script({OnDetails([&](DlgNewAsset& d) {
        // The image name is the file name without its extension, while the token name is left
        // empty for the user.
        EXPECT_EQ("goblin", ttToUtf8(d.Field(DlgNewAsset::kImageName)));
        EXPECT_EQ("goblin.png", ttToUtf8(d.Field(DlgNewAsset::kImageFile)));
        EXPECT_EQ("", ttToUtf8(d.Field(DlgNewAsset::kTokenName)));
        EXPECT_EQ("Monsters", ttToUtf8(d.Field(DlgNewAsset::kCategory)));
        EXPECT_EQ("1.0", ttToUtf8(d.Field(DlgNewAsset::kScale)));
        EXPECT_EQ("0", ttToUtf8(d.Field(DlgNewAsset::kFacing)));
        EXPECT_EQ("50,25", ttToUtf8(d.Field(DlgNewAsset::kCenter)));
        EXPECT_FALSE(d.FieldControl(DlgNewAsset::kImageId)->IsEditable());
        EXPECT_FALSE(d.FieldControl(DlgNewAsset::kTokenId)->IsEditable());
        // Taken before the control is changed below, to compare with the id that is finally saved.
        shownTokenId = d.Field(DlgNewAsset::kTokenId);
        EXPECT_NE(d.Field(DlgNewAsset::kImageId), shownTokenId);
        Type(d, DlgNewAsset::kTokenId, "EDITEDEDITEDEDITEDED");
        // The folders are dropped by the plain name rule, so the picture is saved as "chief.png"
        // inside the asset folder.
        Type(d, DlgNewAsset::kImageFile, "../outside/chief.png");
        Type(d, DlgNewAsset::kTokenName, "Goblin Chief");
        Press(d, wxID_OK);
    })});
    const AppAssetPtr image = ImportToken(nullptr, m_store, m_assets.wx(), ChooseFile(m_picture));
    ASSERT_EQ(1u, script.Shown());
    ASSERT_NE(nullptr, image);

    const std::string tokenFile = ttToUtf8(shownTokenId) + ".xml";
    std::vector<std::string> files = AssetFiles();
    std::sort(files.begin(), files.end());
    std::vector<std::string> want{tokenFile, "chief.png"};
    // The token id is generated, so its place next to "chief.png" is not known beforehand; both
    // lists are sorted.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(want, files) << "the picture stays in the asset folder under its plain name";

    ASSERT_EQ(2u, m_told.size());
    // The import returns the image, not the token, so the token has to be taken from the second
    // telling.
    EXPECT_EQ(image, m_told[0]);
    EXPECT_EQ(std::vector<bool>{true}, m_pictureThere) << "the picture is saved before it is told";
    const AppAssetPtr token = m_told[1];
    EXPECT_EQ(TTID(shownTokenId), token->id) << "the id first shown, not the edited one";
    EXPECT_EQ("Goblin Chief", ttToUtf8(token->attributes.GetString("name")));
    EXPECT_EQ("50,25", ttToUtf8(token->attributes.GetString("origin")));
    // The suggested "1.0" is parsed and written again with three decimals.
    EXPECT_EQ("1.000", ttToUtf8(token->attributes.GetString("scale")));
    EXPECT_EQ("chief.png", ttToUtf8(image->attributes.GetString("file")));

    // The description leads to the copied picture.
    AppResourceStore resources;
    ASSERT_TRUE(resources.LoadFromAssets(*image));
    const AppResourcePtr loaded = resources.GetResource(image->id);
    ASSERT_NE(nullptr, loaded);
    EXPECT_GT(loaded->size(), 0u);
}

// A fresh install has no asset folder yet: the import makes it, and the
// folders above it, before it writes.
TEST_F(TokenImportCommandTest, ImportIntoAFolderNotYetMadeMakesIt)
{
    const std::string folder = m_assets.path() + "/fresh/assets";
    DialogScript script({OnDetails([](DlgNewAsset& d) { Press(d, wxID_OK); })});
    const AppAssetPtr image =
        ImportToken(nullptr, m_store, wxString::FromUTF8(folder), ChooseFile(m_picture));
    EXPECT_EQ(1u, script.Shown()) << "no message box";
    ASSERT_NE(nullptr, image);
    const std::vector<std::string> files = ListFiles(folder);
    // The description is named after a generated id, so only the number of files and the picture's
    // name can be checked.
    EXPECT_EQ(2u, files.size());
    EXPECT_NE(files.end(), std::find(files.begin(), files.end(), "goblin.png"));
    // The store tells both assets even though this folder is not the one it was loaded from.
    EXPECT_EQ(2u, m_told.size());
}

TEST_F(TokenImportCommandTest, StoppedOrRefusedImportsWriteNothing)
{
    {
        SCOPED_TRACE("file chooser cancelled");
        // No script is set here, since an empty path must end the import before any dialog.
        EXPECT_EQ(nullptr, ImportToken(nullptr, m_store, m_assets.wx(), ChooseFile("")));
    }
    {
        SCOPED_TRACE("not a picture");
        // The name ends in ".png" but the content is text, so the import has to go by the content.
        const wxString text = wxString::FromUTF8(m_source.Write("notes.png", "plain text"));
        // No details and no message: any dialog would fail the test.
        EXPECT_EQ(nullptr, ImportToken(nullptr, m_store, m_assets.wx(), ChooseFile(text)));
    }
    {
        SCOPED_TRACE("details cancelled");
        DialogScript script({OnDetails([](DlgNewAsset& d) { Press(d, wxID_CANCEL); })});
        EXPECT_EQ(nullptr, ImportToken(nullptr, m_store, m_assets.wx(), ChooseFile(m_picture)));
    }
    {
        SCOPED_TRACE("no plain file name");
        std::string caption, text;
        DialogScript script({OnDetails([](DlgNewAsset& d) {
                                 // The last part is "..", which is refused as a name. The message
                                 // then quotes the text as it was typed.
                                 Type(d, DlgNewAsset::kImageFile, "pictures/..");
                                 Press(d, wxID_OK);
                             }),
                             NoteMessage(caption, text)});
        EXPECT_EQ(nullptr, ImportToken(nullptr, m_store, m_assets.wx(), ChooseFile(m_picture)));
        EXPECT_EQ(2u, script.Shown());
        EXPECT_EQ("Could not save image file in asset directory!", caption);
        EXPECT_NE(std::string::npos, text.find("pictures/..")) << text;
    }
    // Checked once for all the cases above: if any of them had written or told something, it would
    // still show here.
    EXPECT_TRUE(AssetFiles().empty());
    EXPECT_TRUE(m_told.empty());
}

TEST_F(TokenImportCommandTest, FailedSavesAreToldAndLeaveNoHalfToken)
{
    {
        SCOPED_TRACE("picture cannot be saved under its name");
        std::string caption, text;
        DialogScript script({OnDetails([](DlgNewAsset& d) {
                                 // This is a valid plain name, so the failure comes only when the
                                 // picture is saved, as no image format goes with the extension.
                                 Type(d, DlgNewAsset::kImageFile, "goblin.unknownformat");
                                 Press(d, wxID_OK);
                             }),
                             NoteMessage(caption, text)});
        EXPECT_EQ(nullptr, ImportToken(nullptr, m_store, m_assets.wx(), ChooseFile(m_picture)));
        EXPECT_EQ(2u, script.Shown());
        EXPECT_EQ("Could not save image file in asset directory!", caption);
        // Which file, and on the next line why.
        const std::string path = m_assets.path() + "/goblin.unknownformat";
        // Searching backwards from position 0 can match only at the start, so the message must
        // begin with the path and a line break.
        EXPECT_EQ(0u, text.rfind(path + "\n", 0)) << text;
        // Longer than the path and its line break, so the reason on the second line is not empty.
        EXPECT_GT(text.size(), path.size() + 1) << text;
        EXPECT_TRUE(AssetFiles().empty()) << "no description without its picture";
    }
    {
        SCOPED_TRACE("asset folder cannot be made");
        // A file stands where a folder of the asset folder's path should be.
        const std::string blocked = m_assets.path() + "/blocked";
        ASSERT_TRUE(wxFFile(wxString::FromUTF8(blocked), "w").IsOpened());
        std::string caption, text;
        DialogScript script(
            {OnDetails([](DlgNewAsset& d) { Press(d, wxID_OK); }), NoteMessage(caption, text)});
        EXPECT_EQ(nullptr, ImportToken(nullptr, m_store, wxString::FromUTF8(blocked + "/tokens"),
                                       ChooseFile(m_picture)));
        EXPECT_EQ(2u, script.Shown());
        EXPECT_EQ("Could not save image file in asset directory!", caption);
        EXPECT_EQ(0u, text.rfind(blocked + "/tokens/goblin.png\n", 0)) << text;
        EXPECT_NE(std::string::npos, text.find("Cannot create the folder " + blocked)) << text;
        // Removed so that the next case starts with an empty folder and its count of one holds.
        wxRemoveFile(wxString::FromUTF8(blocked));
    }
    {
        SCOPED_TRACE("description cannot be written");
        std::string caption, text;
        // A folder already holds the description's name.
        DialogScript script({OnDetails([this](DlgNewAsset& d) {
                                 // The id is known only once the dialog is up, so the folder is
                                 // made from inside the step. No file can then be written under
                                 // that name.
                                 wxMkdir(m_assets.wx() + "/" + d.Field(DlgNewAsset::kTokenId) +
                                         ".xml");
                                 Press(d, wxID_OK);
                             }),
                             NoteMessage(caption, text)});
        EXPECT_EQ(nullptr, ImportToken(nullptr, m_store, m_assets.wx(), ChooseFile(m_picture)));
        EXPECT_EQ(2u, script.Shown());
        EXPECT_EQ("Could not save token file in asset directory!", caption);
        EXPECT_NE(std::string::npos, text.find(".xml\n")) << "the file, then why: " << text;
        const std::vector<std::string> files = AssetFiles();
        EXPECT_EQ(1u, files.size()) << "only the folder in the way; the saved picture went again";
        EXPECT_EQ(files.end(), std::find(files.begin(), files.end(), "goblin.png"));
    }
    // Holds for all three failures: an asset is told and catalogued only after its files are
    // written.
    EXPECT_TRUE(m_told.empty());
    EXPECT_EQ(0u, m_store.GetCount());
}

TEST(TokenImportFrameTest, ImportTokenCommandAsksForAnyFile)
{
    auto* frame = new AppFrame(nullptr, wxID_ANY, "Tavrinel Virtual Table Top", wxDefaultPosition,
                               wxSize(1024, 768), wxDEFAULT_FRAME_STYLE | wxSUNKEN_BORDER);
    wxString message, wildcard;
    long style = 0;
    {
        // The step only notes how the file dialog was set up and then cancels, so nothing is
        // imported.
        DialogScript script({[&](wxDialog* dialog) {
            auto* files = dynamic_cast<wxFileDialog*>(dialog);
            EXPECT_NE(nullptr, files);
            if (files) {
                message = files->GetMessage();
                wildcard = files->GetWildcard();
                style = files->GetWindowStyle();
            }
            return int(wxID_CANCEL);
        }});
        wxCommandEvent command(wxEVT_MENU, ID_IMPORT_TOKEN);
        // The command is handled before this returns, so the dialog has been answered and the
        // noted values can be checked.
        frame->GetEventHandler()->ProcessEvent(command);
        EXPECT_EQ(1u, script.Shown());
    }
    EXPECT_EQ("Select Token Image", ttToUtf8(message));
    // The default wildcard limits nothing to picture types; the import itself turns down files
    // that are not pictures.
    EXPECT_EQ(ttToUtf8(wxFileSelectorDefaultWildcardStr), ttToUtf8(wildcard));
    EXPECT_TRUE(style & wxFD_OPEN);
    EXPECT_EQ(0u, frame->GetAssetStore().GetCount());
    // A frame is created with new and ended with Destroy, which lets wxWidgets delete it once its
    // pending events are done.
    frame->Destroy();
}
