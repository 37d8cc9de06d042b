// The token assets of the token tree and the pets panels: a token as the
// editor's template and back in its file (names typed by the user, the
// file's other descriptions, a failed save), the token editor's fields
// (the default scale, values it cannot show, the attack rows, the new
// picture) and a pets panel's list and dropped pictures, in a frame that
// stands in for the main frame.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/xml/xml.h>

#include "DurodIve/app/AppFrameTypes.h"
#include "DurodIve/campaign/DlgSelectAsset.h"
#include "DurodIve/durodive/DlgTokenEdit.h"
#include "DurodIve/panels/AppPanelObjects.h"
#include "DurodIve/panels/AppPanelObjectsPets.h"
#include "DurodIve/panels/TokenTemplateFile.h"
#include "GuiTestSupport.h"
#include "TokenDragTestFrame.h"
#include "TtGameLib/tests/support/FileTestSupport.h"
#include "TtGameLib/ttText.h"

namespace {

using tokendragtest::DragHostFrame;

// A fresh temporary directory that lives as long as the object. The destructor removes it with its
// contents, so a test that leaves early through a failed ASSERT still cleans up behind itself.
class Folder
{
  public:
    Folder() : m_path(MakeTempDir("token-assets")) {}
    ~Folder() { RemoveTree(m_path); }
    const std::string& path() const { return m_path; }
    wxString wx() const { return ttFromUtf8(m_path); }

  private:
    std::string m_path;
};

// The checks compare UTF-8 std::string rather than wxString, so both sides of a comparison are
// plain bytes that the test framework can print.
std::string Utf8(const wxString& text)
{
    return ttToUtf8(text);
}

// The bonus is text, not a number, because it may be a formula such as "STR+2". Fields not given
// here keep the defaults of ttAttackListItem.
ttAttackListItem Attack(const char* name, const char* bonus, const char* damage,
                        const char* type = "")
{
    ttAttackListItem attack;
    attack.Name = name;
    attack.AttackBonus = bonus;
    attack.Damage = damage;
    attack.DamageType = type;
    return attack;
}

// The common starting token. Its numbers differ from the values that stand for unset, so a field
// lost on the way shows up as a difference. It has no attacks and no sourceFile, and a test that
// needs either sets it on its own copy.
TokenTemplate Goblin()
{
    TokenTemplate t;
    t.assetId = TTID("GoblinGoblinGoblin01");
    t.imageId = TTID("PicturePicturePict01");
    t.name = "Goblin";
    t.category = "Monsters";
    t.hitPoints = "2d6";
    t.move = 30;
    t.armourClass = 12;
    t.origin = ttPoint(16, 20);
    t.scale = 1.0f;
    t.facing = 2;
    t.challengeRating = 0.25f;
    t.experience = 50;
    t.spellDc = 13;
    return t;
}

// The element names of node's children, in order.
std::vector<std::string> ChildNames(const wxXmlNode* node)
{
    std::vector<std::string> names;
    // Text and comment nodes are passed over, so the layout of the file does not affect the list.
    for (const wxXmlNode* child = node->GetChildren(); child; child = child->GetNext())
        if (child->GetType() == wxXML_ELEMENT_NODE)
            names.push_back(Utf8(child->GetName()));
    return names;
}

// The file name is the asset id, a hyphen and the cleaned name. The id in front is what turns
// "..", "CON" or an empty name into an ordinary file name: ".." gives the id followed by
// "-...xml", which is no step up to the parent folder.
TEST(TokenTemplateFile, ATypedNameNeverLeavesTheAssetFolderNorNamesAFolderOrDevice)
{
    const Folder folder;
    const std::string id = "GoblinGoblinGoblin01";
    const struct
    {
        std::string name;
        // Separators, reserved characters and control characters each become one underscore, while
        // dots and the bytes of a UTF-8 letter stay. "../../outside" therefore ends as
        // ".._.._outside", and a name of 100 letters is cut to 64.
        std::string file;
    } cases[] = {
        {"Goblin Boss", id + "-Goblin Boss.xml"},
        {"../../outside", id + "-.._.._outside.xml"},
        {"..\\..\\outside", id + "-.._.._outside.xml"},
        {"/etc/passwd", id + "-_etc_passwd.xml"},
        {"..", id + "-...xml"},
        {".", id + "-..xml"},
        {"", id + "-.xml"},
        {"CON", id + "-CON.xml"},
        {"a:b*c?d\"e<f>g|h", id + "-a_b_c_d_e_f_g_h.xml"},
        {"tab\tline\nend", id + "-tab_line_end.xml"},
        {"Kobold\xc3\xa9", id + "-Kobold\xc3\xa9.xml"},
        {std::string(100, 'x'), id + "-" + std::string(64, 'x') + ".xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a sourceFile the save has to make up a file name in the given folder, which is
        // the path under test here.
        TokenTemplate t = Goblin();
        t.name = ttFromUtf8(c.name);
        AppAssetStore store;
        wxString path;
        wxString why;
        const AppAssetPtr saved = SaveTokenTemplate(store, t, folder.wx(), path, why);
        ASSERT_NE(nullptr, saved) << Utf8(why);
        EXPECT_EQ(folder.path() + "/" + c.file, Utf8(path));
        // The directory part must be the folder itself, so a separator that survived in the name
        // would show here as a further level.
        EXPECT_EQ(folder.wx(), wxFileName(path).GetPath());
        EXPECT_TRUE(Exists(Utf8(path)));
        // Cleaning and cutting touch the file name alone. The asset keeps the name as typed, with
        // its slashes, its control characters and its full 100 letters.
        EXPECT_EQ(c.name, Utf8(saved->attributes.GetString("name")));
        // With the reported file removed after each case, whatever the last check still finds in
        // the folder was written somewhere other than the reported path.
        wxRemoveFile(path);
    }
    EXPECT_TRUE(ListFiles(folder.path()).empty());
}

// The round trip is checked at two levels: the order of elements in the XML, then the template
// that a second store gives back after reading the file.
TEST(TokenTemplateFile, ATokenComesBackFromItsFileWithEveryWrittenField)
{
    const Folder folder;
    TokenTemplate t = Goblin();
    ttAttackListItem scimitar = Attack("Scimitar", "4", "1d6+2", "slashing");
    scimitar.SaveVersus = "DEX";
    scimitar.SaveEffect = "half";
    scimitar.Range = "5 ft";
    scimitar.CriticalRange = 2;
    scimitar.CriticalDamage = "2d6";
    scimitar.UsesAdvantage = 1;
    // Set to values other than zero so that their loss on the way through the file can be seen at
    // the end.
    scimitar.AreaOfEffect = 3;
    scimitar.AoeP1 = 10;
    ttAttackListItem spell = Attack("Fire Bolt", "5", "1d10", "fire");
    // The flag is inverted in the file: NoRollToHit 1 is written as "roll-to-hit" with the value
    // "false".
    spell.NoRollToHit = 1;
    spell.Level = 0;
    t.attacks = {scimitar, spell};
    AppAssetStore store;
    wxString path;
    wxString why;
    ASSERT_NE(nullptr, SaveTokenTemplate(store, t, folder.wx(), path, why)) << Utf8(why);

    // The element: the attacks first, the name last.
    wxXmlDocument document;
    ASSERT_TRUE(document.Load(path));
    // A new file holds the token as the first child of the root.
    const wxXmlNode* token = document.GetRoot()->GetChildren();
    ASSERT_EQ("token", Utf8(token->GetName()));
    EXPECT_EQ((std::vector<std::string>{"array", "image_id", "category", "scale", "facing",
                                        "origin", "ac", "move", "cr", "hp", "experience",
                                        "spell-dc", "_attack-count", "name"}),
              ChildNames(token));
    // Three steps down: the token's first child is the array, the array's first child is the
    // scimitar's element, and its children are the fields listed here. No element for the area of
    // effect is among them.
    EXPECT_EQ((std::vector<std::string>{"attack-bonus", "damage", "damage-type", "save-versus",
                                        "save-effect", "range", "roll-to-hit", "uses-advantage",
                                        "critical-range", "critical-damage", "level", "name"}),
              ChildNames(token->GetChildren()->GetChildren()));

    // Read by a fresh catalogue, as at the next game.
    AppAssetStore next;
    // LoadFile returns the number of assets it read, here the one token.
    ASSERT_EQ(1, next.LoadFile(path));
    const AppAssetPtr asset = next.GetAsset(t.assetId);
    ASSERT_NE(nullptr, asset);
    // Attack keys are numbered from 000, so the spell, second in the list, is attack001.
    EXPECT_EQ("false", Utf8(asset->attributes.GetString("attack001.roll-to-hit")));
    const TokenTemplate back = TokenTemplateFromAsset(*asset);
    EXPECT_EQ(t.imageId, back.imageId);
    EXPECT_EQ(t.name, back.name);
    EXPECT_EQ(t.category, back.category);
    EXPECT_EQ(t.hitPoints, back.hitPoints);
    EXPECT_EQ(t.move, back.move);
    EXPECT_EQ(t.armourClass, back.armourClass);
    EXPECT_EQ(t.origin, back.origin);
    EXPECT_EQ(t.scale, back.scale);
    EXPECT_EQ(t.facing, back.facing);
    EXPECT_EQ(t.challengeRating, back.challengeRating);
    EXPECT_EQ(t.experience, back.experience);
    EXPECT_EQ(t.spellDc, back.spellDc);
    // The template remembers the file it was read from, and a later save goes back there instead
    // of making up a new name.
    EXPECT_EQ(path, back.sourceFile);
    ASSERT_EQ(2u, back.attacks.size());
    // The area of effect is not written and comes back as none.
    scimitar.AreaOfEffect = 0;
    scimitar.AoeP1 = 0;
    for (size_t i = 0; i < 2; ++i) {
        const ttAttackListItem& a = i == 0 ? scimitar : spell;
        const ttAttackListItem& b = back.attacks[i];
        SCOPED_TRACE(Utf8(a.Name));
        EXPECT_EQ(a.ToText(), b.ToText());
        EXPECT_EQ(a.NoRollToHit, b.NoRollToHit);
        EXPECT_EQ(a.AreaOfEffect, b.AreaOfEffect);
    }
}

// Unset has no single value: it is 0 for the scale and the spell DC, -1 for facing, armour class,
// move and experience, and a far-off point for the origin. Code that reads a template has to test
// each field against its own value.
TEST(TokenTemplateFile, WhatATokenLacksComesIntoTheTemplateAsUnset)
{
    AppAsset bare;
    bare.id = TTID("BareBareBareBareBare");
    // The attacks are read by "_attack-count", not by looking for keys. Without the count this
    // "Bite" is ignored, and with a count of 1 the same attribute gives one attack further down.
    bare.attributes.SetString("attack000.name", "Bite");  // without a count
    const TokenTemplate t = TokenTemplateFromAsset(bare);
    EXPECT_EQ(0.0f, t.scale);
    EXPECT_EQ(-1, t.facing);
    EXPECT_EQ(ttPoint(-32767, 32768), t.origin);
    EXPECT_EQ(-1, t.armourClass);
    EXPECT_EQ(-1, t.move);
    EXPECT_EQ(-1, t.experience);
    EXPECT_EQ(0, t.spellDc);
    EXPECT_TRUE(t.attacks.empty());
    EXPECT_TRUE(t.sourceFile.empty());

    // An attack without "roll-to-hit" has none.
    AppAsset one = bare;
    one.attributes.SetString("_attack-count", "1");
    const TokenTemplate withAttack = TokenTemplateFromAsset(one);
    ASSERT_EQ(1u, withAttack.attacks.size());
    // A missing "roll-to-hit" counts as false, which the inverted flag holds as 1. The critical
    // range and the level have -1 for missing, since 0 is a level that an attack can have.
    EXPECT_EQ(1, withAttack.attacks[0].NoRollToHit);
    EXPECT_EQ(-1, withAttack.attacks[0].CriticalRange);
    EXPECT_EQ(-1, withAttack.attacks[0].Level);
}

// A save to an existing file looks for the element with the token's id and puts the new one in its
// place.
TEST(TokenTemplateFile, AnEditedTokenReplacesOnlyItsOwnElementOfItsFile)
{
    const Folder folder;
    const std::string file = folder.path() + "/pack.xml";
    ASSERT_TRUE(WriteTextFile(file,
                              "<ttasset><image id=\"PicturePicturePict01\"><file>g.png</file>"
                              "</image><token id=\"GoblinGoblinGoblin01\"><name>Old</name>"
                              "</token><token id=\"OrcOrcOrcOrcOrcOrc01\"><name>Orc</name>"
                              "</token></ttasset>"));
    TokenTemplate t = Goblin();
    // This sends the save to pack.xml. The folder passed to SaveTokenTemplate is then not used to
    // make up a name, as the path check below shows.
    t.sourceFile = ttFromUtf8(file);
    AppAssetStore store;
    wxString path;
    wxString why;
    ASSERT_NE(nullptr, SaveTokenTemplate(store, t, folder.wx(), path, why)) << Utf8(why);
    EXPECT_EQ(file, Utf8(path));
    AppAssetStore next;
    // Three assets means replaced in place: an appended token would leave a second element with
    // the same id, and a file written anew would hold the goblin alone.
    EXPECT_EQ(3, next.LoadFile(path));
    EXPECT_TRUE(next.HasAsset(TTID("PicturePicturePict01")));
    EXPECT_EQ("Orc",
              Utf8(next.GetAsset(TTID("OrcOrcOrcOrcOrcOrc01"))->attributes.GetString("name")));
    EXPECT_EQ("Goblin", Utf8(next.GetAsset(t.assetId)->attributes.GetString("name")));
}

// The token editor on a template, not shown.
class TokenEditorTest : public ::testing::Test
{
  protected:
    // The services are optional. A test that gives none gets an editor without a picture source, a
    // chooser or an attack editor.
    std::unique_ptr<DlgTokenEdit> Editor(const TokenTemplate& t,
                                         TokenEditServices services = TokenEditServices())
    {
        return std::make_unique<DlgTokenEdit>(nullptr, t, "Token Editor", std::move(services));
    }
    // The event goes straight to the dialog's handlers, so no event loop has to run. It would also
    // reach the handler of a disabled button, which is why tests check IsEnabled separately.
    static void Click(DlgTokenEdit& editor, int id)
    {
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(editor.FindWindow(id));
        editor.ProcessWindowEvent(click);
    }
    // SetSelection called from code sends no event. The list event is therefore made by hand, so
    // that the editor learns of the selection and can enable its buttons.
    static void SelectRow(DlgTokenEdit& editor, int row)
    {
        editor.GetAttackList()->SetSelection(row);
        wxCommandEvent selected(wxEVT_LISTBOX, DlgTokenEdit::kAttackListId);
        selected.SetInt(row);
        editor.GetAttackList()->ProcessWindowEvent(selected);
    }
};

// A scale of 1.5 matches no size: the choice shows nothing and 1.5 comes back. If the user then
// picks row 4, the result is 3.0, that row's scale. The same holds for 0, the unset scale, which
// must not turn into a real size just because the editor was opened.
TEST_F(TokenEditorTest, TheDefaultScaleShowsOneOfTheSixSizesAndKeepsAnyOtherScaleUntouched)
{
    const struct
    {
        float scale;
        int shown;  // wxNOT_FOUND: no size
        // The row the user picks after opening, or wxNOT_FOUND to leave the choice alone.
        int picked;
        float returned;
    } cases[] = {
        {0.25f, 0, wxNOT_FOUND, 0.25f},
        {0.5f, 1, wxNOT_FOUND, 0.5f},
        {1.0f, 2, wxNOT_FOUND, 1.0f},
        {2.0f, 3, wxNOT_FOUND, 2.0f},
        {3.0f, 4, wxNOT_FOUND, 3.0f},
        {4.0f, 5, wxNOT_FOUND, 4.0f},
        {1.5f, wxNOT_FOUND, wxNOT_FOUND, 1.5f},
        {0.0f, wxNOT_FOUND, wxNOT_FOUND, 0.0f},
        {12.0f, wxNOT_FOUND, wxNOT_FOUND, 12.0f},
        {1.5f, wxNOT_FOUND, 4, 3.0f},
        {2.0f, 3, 0, 0.25f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << " picked " << c.picked);
        TokenTemplate t = Goblin();
        t.scale = c.scale;
        const auto editor = Editor(t);
        EXPECT_EQ(c.shown, editor->GetScale()->GetSelection());
        if (c.shown != wxNOT_FOUND) {
            EXPECT_EQ(CreatureSizeNames[c.shown], Utf8(editor->GetScale()->GetStringSelection()));
        }
        if (c.picked != wxNOT_FOUND)
            editor->GetScale()->SetSelection(c.picked);
        // SetSelection sends no event, so the picked row has to be read from the control when the
        // template is asked for.
        EXPECT_EQ(c.returned, editor->GetTokenTemplate().scale);
    }
}

// A field that the user did not change must hand back the template's value, not the number its
// control happens to hold. Otherwise opening a token and pressing OK would silently alter it.
TEST_F(TokenEditorTest, UntouchedFieldsReturnTheirValuesEvenWhereTheFieldCannotShowThem)
{
    TokenTemplate t = Goblin();
    t.armourClass = -1;  // a token without "ac"
    t.move = 150;
    t.spellDc = 101;
    t.experience = 250000;
    t.challengeRating = 0.333f;
    // A template member without a control to edit it here still has to be carried through.
    t.unused = -999;
    const auto untouched = Editor(t);
    EXPECT_EQ("0.333", Utf8(untouched->GetChallengeRating()->GetTextValue()));
    const TokenTemplate back = untouched->GetTokenTemplate();
    EXPECT_EQ(-1, back.armourClass);
    EXPECT_EQ(150, back.move);
    EXPECT_EQ(101, back.spellDc);
    EXPECT_EQ(250000, back.experience);
    EXPECT_EQ(0.333f, back.challengeRating);
    EXPECT_EQ(t.assetId, back.assetId);
    EXPECT_EQ(t.imageId, back.imageId);
    EXPECT_EQ(t.origin, back.origin);
    EXPECT_EQ(t.facing, back.facing);
    EXPECT_EQ(t.unused, back.unused);
    EXPECT_EQ(t.name, back.name);
    EXPECT_EQ(t.hitPoints, back.hitPoints);

    // A CR of a quarter shows with three decimals and comes back as it was.
    TokenTemplate quarter = Goblin();
    const auto cr = Editor(quarter);
    EXPECT_EQ("0.250", Utf8(cr->GetChallengeRating()->GetTextValue()));
    EXPECT_EQ(0.25f, cr->GetTokenTemplate().challengeRating);

    // What the user sets is what comes back.
    const auto touched = Editor(t);
    // A spin control sends no event when its value is set from code, so the editor has to take the
    // change from the control's value.
    touched->GetArmourClass()->SetValue(17);
    touched->GetMove()->SetValue(35);
    touched->GetSpellDc()->SetValue(14);
    touched->GetExperience()->SetValue(200);
    touched->GetChallengeRating()->SetValue(2.0);
    touched->GetHitPoints()->SetValue("4d8");
    touched->GetNameField()->SetValue("Goblin Boss");
    const TokenTemplate set = touched->GetTokenTemplate();
    EXPECT_EQ(17, set.armourClass);
    EXPECT_EQ(35, set.move);
    EXPECT_EQ(14, set.spellDc);
    EXPECT_EQ(200, set.experience);
    EXPECT_EQ(2.0f, set.challengeRating);
    EXPECT_EQ("4d8", Utf8(set.hitPoints));
    EXPECT_EQ("Goblin Boss", Utf8(set.name));
}

// The bonus shows the number at its start and nothing more: "3+STR" gives +3, and "STR+2", which
// starts with no number, gives 0. A positive number gets a plus sign and zero gets none. Without
// damage the space before the type is left out too, hence "(+3  )".
TEST_F(TokenEditorTest, AnAttackRowShowsItsBonusAndDamageWithoutEvaluatingFormulas)
{
    // The bonus of 4 is there on purpose: the flag wins over it and the row shows "--".
    ttAttackListItem noRoll = Attack("Web", "4", "");
    noRoll.NoRollToHit = 1;
    const struct
    {
        ttAttackListItem attack;
        const char* text;
    } cases[] = {
        {Attack("Bite", "4", "1d6", "piercing"), "Bite \t  (+4  1d6 piercing)"},
        {Attack("Slam", "-1", "2d4", "bludgeoning"), "Slam \t  (-1  2d4 bludgeoning)"},
        {Attack("Claw", "0", "1d4"), "Claw \t  (0  1d4 )"},
        {Attack("Spear", "STR+2", "1d8"), "Spear \t  (0  1d8 )"},
        {Attack("Kick", "3+STR", ""), "Kick \t  (+3  )"},
        {noRoll, "Web \t  (--  )"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, Utf8(DlgTokenEdit::AttackText(c.attack)));
}

TEST_F(TokenEditorTest, AttacksAreListedByTheirTextAndEditedAddedAndRemovedInPlace)
{
    TokenTemplate t = Goblin();
    t.attacks = {Attack("Claw", "4", "1d4"), Attack("Bite", "4", "1d6")};
    std::vector<std::string> edited;
    TokenEditServices services;
    // Stands in for the attack dialog. It records the name it was handed, then changes the attack
    // in place, and true means OK. An attack being added arrives with an empty name and leaves as
    // "Tail", an edited one gains an exclamation mark.
    services.editAttack = [&](wxWindow*, ttAttackListItem& attack) {
        edited.push_back(Utf8(attack.Name));
        attack.Name = attack.Name.empty() ? "Tail" : attack.Name + "!";
        return true;
    };
    const auto editor = Editor(t, services);
    wxListBox& list = *editor->GetAttackList();
    // The template has Claw first, but the list is ordered by row text, so row 0 is Bite. Rows and
    // template positions must not be mixed up.
    EXPECT_EQ("Bite \t  (+4  1d6 )", Utf8(list.GetString(0)));
    EXPECT_FALSE(editor->FindWindow(wxID_EDIT)->IsEnabled());
    EXPECT_FALSE(editor->FindWindow(wxID_REMOVE)->IsEnabled());

    SelectRow(*editor, 1);
    EXPECT_TRUE(editor->FindWindow(wxID_EDIT)->IsEnabled());
    Click(*editor, wxID_EDIT);
    EXPECT_EQ("Claw! \t  (+4  1d4 )", Utf8(list.GetString(1)));
    Click(*editor, wxID_ADD);
    // Edit worked on row 1 of the sorted list, which is Claw, and Add began from an empty attack.
    EXPECT_EQ((std::vector<std::string>{"Claw", ""}), edited);
    std::vector<std::string> names;
    for (const ttAttackListItem& attack : editor->GetTokenTemplate().attacks)
        names.push_back(Utf8(attack.Name));
    // The attacks come back in the order of the list, not in that of the template the editor was
    // given.
    EXPECT_EQ((std::vector<std::string>{"Bite", "Claw!", "Tail"}), names);
    EXPECT_FALSE(editor->GetTokenTemplate().attacks[2].AttackId.IsEmpty());

    SelectRow(*editor, 0);
    Click(*editor, wxID_REMOVE);
    ASSERT_EQ(2u, editor->GetTokenTemplate().attacks.size());
    EXPECT_EQ("Claw!", Utf8(editor->GetTokenTemplate().attacks[0].Name));

    // An editor ended with Cancel changes nothing.
    services.editAttack = [](wxWindow*, ttAttackListItem&) { return false; };
    // The first editor got its own copy of the services, so this one is needed to use the new
    // callback. The template t still has its two original attacks, as edits stay inside an editor
    // until its result is fetched.
    const auto cancelled = Editor(t, services);
    EXPECT_TRUE(cancelled->FindWindow(wxID_ADD)->IsEnabled());
    Click(*cancelled, wxID_ADD);
    SelectRow(*cancelled, 0);
    Click(*cancelled, wxID_EDIT);
    ASSERT_EQ(2u, cancelled->GetTokenTemplate().attacks.size());
    EXPECT_EQ("Bite", Utf8(cancelled->GetTokenTemplate().attacks[0].Name));
}

// An imported image is itself the picture, so its own id and file are taken. A chosen token only
// points to its picture, so its "image_id" is taken and the file stays empty.
TEST_F(TokenEditorTest, ANewPictureComesFromTheChooserOrItsImportAndACancelKeepsIt)
{
    auto imported = std::make_shared<AppAsset>();
    imported->id = TTID("ImportedImportedImp1");
    imported->kind = "image";
    imported->attributes.SetString("file", "/assets/wolf-x.png");
    auto orc = std::make_shared<AppAsset>();
    orc->id = TTID("OrcOrcOrcOrcOrcOrc01");
    orc->kind = "token";
    orc->attributes.SetString("image_id", "OrcPictureOrcPictur1");
    std::vector<TokenImageChoice> answers;
    std::vector<std::string> categories;
    std::vector<TTID> pictures;
    TokenEditServices services;
    // Records each picture the editor asks for. The list at the end thus shows when a preview was
    // loaded: on opening and after the two accepted choices, but not after a cancel.
    services.pictures = [&](const TTID& id, const wxSize& size) {
        pictures.push_back(id);
        EXPECT_EQ(wxSize(100, 100), size);
        return wxImage(size);
    };
    services.chooseImage = [&](wxWindow*, const wxString& category) {
        categories.push_back(Utf8(category));
        // Answers are used up from the front, so one must be waiting for each click on the picture
        // button.
        const TokenImageChoice answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    };
    const auto editor = Editor(Goblin(), services);
    EXPECT_EQ(std::vector<TTID>{Goblin().imageId}, pictures);
    EXPECT_FALSE(editor->HasNewImage());

    // One answer per click, in order. The second cancel carries an asset all the same, which shows
    // that the returned code decides and not the pointer.
    answers = {{DlgSelectAsset::kImported, imported},
               {wxID_CANCEL, nullptr},
               {wxID_CANCEL, orc},
               {wxID_OK, orc}};
    Click(*editor, DlgTokenEdit::kImageButtonId);
    TTID id;
    wxString file;
    ASSERT_TRUE(editor->GetNewImage(id, file));
    EXPECT_EQ(imported->id, id);
    EXPECT_EQ("/assets/wolf-x.png", Utf8(file));
    Click(*editor, DlgTokenEdit::kImageButtonId);
    Click(*editor, DlgTokenEdit::kImageButtonId);
    EXPECT_EQ(imported->id, editor->GetTokenTemplate().imageId);

    Click(*editor, DlgTokenEdit::kImageButtonId);
    ASSERT_TRUE(editor->GetNewImage(id, file));
    EXPECT_EQ(TTID("OrcPictureOrcPictur1"), id);
    EXPECT_TRUE(file.empty());
    EXPECT_EQ(id, editor->GetTokenTemplate().imageId);
    EXPECT_EQ((std::vector<std::string>(4, "Monsters")), categories);
    EXPECT_EQ((std::vector<TTID>{Goblin().imageId, imported->id, id}), pictures);
}

// The token tree and a pets panel in a frame standing in for the main one.
class TokenPanelsTest : public ::testing::Test
{
  protected:
    // localAssets is the user's folder, where new tokens and pictures are saved. Pointing it at a
    // temporary directory keeps the tests out of real data.
    void SetUp() override
    {
        frame = new DragHostFrame;
        frame->localAssets = assets.wx();
        frame->SetClientSize(wxSize(600, 400));
    }
    void TearDown() override
    {
        // Destroy only marks a top-level window for deletion, and the event loop deletes it later.
        // Pumping here lets that happen while the two folders still exist, since they go with the
        // fixture after TearDown.
        frame->Destroy();
        guitest::PumpFor(30);
    }
    // Puts a token straight into the frame's store, without a file. The picture id is newly made
    // and no image asset is added under it.
    AppAssetPtr Catalogue(const char* name, const char* category, bool picture)
    {
        auto asset = std::make_shared<AppAsset>();
        asset->id = TTID::Generate();
        asset->kind = "token";
        asset->attributes.SetString("name", name);
        asset->attributes.SetString("category", category);
        if (picture)
            asset->attributes.SetTTID("image_id", TTID::Generate());
        frame->store.AddAsset(asset);
        return asset;
    }
    // Labels in row order. Tests that do not care about the order sort them before comparing.
    static std::vector<std::string> Labels(const AppPanelObjectsPets& pets)
    {
        std::vector<std::string> labels;
        for (long n = 0; n < pets.GetList()->GetItemCount(); ++n)
            labels.push_back(Utf8(pets.GetList()->GetItemText(n)));
        return labels;
    }
    // Writes a real PNG into the drop folder, apart from the user's folder, so that a copy made by
    // the panel can be told from its source.
    std::string Picture(const char* name, const wxSize& size)
    {
        const std::string path = drops.path() + "/" + name;
        wxImage picture(size);
        EXPECT_TRUE(picture.SaveFile(ttFromUtf8(path), wxBITMAP_TYPE_PNG));
        return path;
    }

    Folder assets;
    Folder drops;
    // Not a smart pointer, because wxWidgets deletes its own windows: the frame through Destroy,
    // and the panels as its children.
    DragHostFrame* frame = nullptr;
};

TEST_F(TokenPanelsTest, APetsPanelListsItsCategoryInAnyCaseWithPicturesOnly)
{
    // Hawk and Wolf match "Pets" in another case. Ghost is in the category but has no picture, and
    // Orc has one in another category.
    const AppAssetPtr wolf = Catalogue("Wolf", "pets", true);
    Catalogue("Hawk", "PETS", true);
    Catalogue("Ghost", "Pets", false);
    Catalogue("Orc", "Monsters", true);
    auto* pets = new AppPanelObjectsPets(frame, *frame, *frame, wxID_ANY, "Pets");
    EXPECT_EQ(6 * AppPanelObjectsPets::kThumbnailEdge, pets->GetBestSize().x);
    std::vector<std::string> labels = Labels(*pets);
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ((std::vector<std::string>{"Hawk", "Wolf"}), labels);
    // Thumbnails are made while the event loop runs, so the test has to wait for them.
    ASSERT_TRUE(guitest::WaitUntil([&] { return !pets->IsMakingThumbnails(); }, 5000));
    EXPECT_EQ(2, pets->GetLoadedCount());

    // A refill while thumbnails are made starts them again from the first.
    pets->FillList();
    // No events have run since FillList, so this sees the state it leaves behind: the count back
    // at zero and the work still to do.
    EXPECT_EQ(0, pets->GetLoadedCount());
    EXPECT_TRUE(pets->IsMakingThumbnails());
    ASSERT_TRUE(guitest::WaitUntil([&] { return !pets->IsMakingThumbnails(); }, 5000));
    EXPECT_EQ(2, pets->GetLoadedCount());
}

TEST_F(TokenPanelsTest, DroppedPicturesBecomeTokensOfThePanelsCategoryInTheUsersFolder)
{
    auto* pets = new AppPanelObjectsPets(frame, *frame, *frame, wxID_ANY, "Spell Effects");
    // Takes the name that the dropped fire.png would get. The panel must pick a free one,
    // fire-2.png, and leave this file as it is.
    ASSERT_TRUE(WriteTextFile(assets.path() + "/fire.png", "another file"));
    ASSERT_TRUE(WriteTextFile(drops.path() + "/notes.txt", "not a picture"));
    wxArrayString files;
    for (const std::string& path :
         {Picture("fire.png", wxSize(101, 51)), Picture("ice.png", wxSize(8, 8)),
          drops.path() + "/notes.txt", Picture("fog.png", wxSize(4, 6)),
          drops.path() + "/missing.png"})
        files.Add(ttFromUtf8(path));
    // Five paths go in and three tokens come out. The text file and the missing file are skipped
    // without stopping the fog.png between them.
    EXPECT_EQ(3, pets->AddPictureFiles(files));

    std::vector<std::string> labels = Labels(*pets);
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ((std::vector<std::string>{"fire", "fog", "ice"}), labels);
    EXPECT_EQ(3u, frame->resources.size());
    EXPECT_EQ("another file", ReadTextFile(assets.path() + "/fire.png"));
    for (long n = 0; n < pets->GetList()->GetItemCount(); ++n) {
        const AppAssetPtr token = pets->GetItemAsset(n);
        const AppAssetPtr image = frame->store.GetAsset(token->attributes.GetTTID("image_id"));
        ASSERT_NE(nullptr, image);
        const wxString picture =
            image->attributes.GetString("directory") + "/" + image->attributes.GetString("file");
        EXPECT_TRUE(wxFileExists(picture)) << Utf8(picture);
        EXPECT_EQ(assets.wx(), wxFileName(picture).GetPath());
        if (token->attributes.GetString("name") == "fire") {
            EXPECT_EQ("fire-2.png", Utf8(image->attributes.GetString("file")));
            // The origin is the middle of the picture in whole pixels: 101 by 51 halves to 50 and
            // 25.
            EXPECT_EQ("50,25", Utf8(token->attributes.GetString("origin")));
        }
        EXPECT_EQ("Spell Effects", Utf8(token->attributes.GetString("category")));
    }

    // A folder that cannot be written makes nothing.
    frame->localAssets = assets.wx() + "/fire.png/inside";
    guitest::ScopedExpectLogErrors expected;
    EXPECT_EQ(0, pets->AddPictureFiles(files));
    EXPECT_EQ(3, pets->GetList()->GetItemCount());
}

TEST_F(TokenPanelsTest, AFailedSaveOfAnEditedTokenKeepsItsItemAndTellsTheUser)
{
    auto* tree = new AppPanelObjects(frame, *frame, *frame);
    frame->Show();
    const AppAssetPtr goblin = Catalogue("Goblin", "Monsters", true);
    wxTreeCtrl& t = tree->GetTree();
    const wxTreeItemId category = t.AppendItem(t.GetRootItem(), "Monsters");
    // The tree control owns the TokenData and deletes it with the item. It is what links the item
    // to its asset, and the category above has none.
    const wxTreeItemId item = t.AppendItem(category, "Goblin", -1, -1, new TokenData(goblin));
    // The token has no source file, so its save goes to this path. A plain file stands there,
    // which makes the save fail.
    frame->localAssets = assets.wx() + "/blocked";
    ASSERT_TRUE(WriteTextFile(assets.path() + "/blocked", "a file, not a folder"));

    std::vector<std::string> shown;
    // Answers OK to each dialog and notes its title. For a message box it also notes the start of
    // the message, cut to the length of the folder's path, so the comparison below holds if the
    // message begins with that path.
    guitest::ScopedDialogAnswer answer([&](wxDialog* dialog) {
        shown.push_back(Utf8(dialog->GetTitle()));
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog))
            shown.push_back(Utf8(box->GetMessage()).substr(0, assets.path().size()));
        return int(wxID_OK);
    });
    // A category opens or closes and shows no editor.
    wxTreeEvent open(wxEVT_TREE_ITEM_ACTIVATED, &t, category);
    t.GetEventHandler()->ProcessEvent(open);
    EXPECT_TRUE(shown.empty());

    wxTreeEvent activate(wxEVT_TREE_ITEM_ACTIVATED, &t, item);
    t.GetEventHandler()->ProcessEvent(activate);
    // The order matters: the editor is accepted first, and the failed save is then reported with
    // the path it could not write.
    EXPECT_EQ((std::vector<std::string>{"Token Editor", "Cannot Save Token!", assets.path()}),
              shown);
    EXPECT_EQ(1u, t.GetChildrenCount(category, false));
    // The same pointer as before: the failed save did not put an edited asset in the store.
    EXPECT_EQ(goblin, frame->store.GetAsset(goblin->id));
    EXPECT_EQ("a file, not a folder", ReadTextFile(assets.path() + "/blocked"));
}

}  // namespace
