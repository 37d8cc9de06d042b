// The attack and equipment details dialogs: what a record shows, what each
// field stores back, the level and area rules of attacks, and the search
// over a ruleset list.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/spinctrl.h>
#include <wx/srchctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xml/xml.h>

#include "DurodIve/app/DlgTextEntry.h"
#include "DurodIve/charsheet/DlgAttackItem.h"
#include "DurodIve/charsheet/DlgEquipItem.h"
#include "DurodIve/rules/RuleSet.h"
#include "GuiTestSupport.h"

namespace {

// Each test gets a shown frame as parent and builds its dialogs as locals on the stack, so they
// are gone before TearDown destroys the frame. No dialog is run modally: a test calls
// TransferDataToWindow to fill the controls from the record, changes controls through the helpers
// below, and calls TransferDataFromWindow in place of pressing OK, whose result tells whether the
// input was accepted.
class SheetDialogs : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Dialogs", wxPoint(0, 0), wxSize(400, 300));
        frame->Show();
    }
    void TearDown() override
    {
        // Destroy on a top-level window only queues the deletion, so events are pumped to let it
        // happen before the next test creates its own frame.
        frame->Destroy();
        guitest::PumpFor(10);
    }
    template <class T>
    static T* Get(wxWindow* dialog, int id)
    {
        // FindWindow searches nested children too. A missing id or a wrong type is recorded with
        // EXPECT, since ASSERT cannot be used in a function that returns a value; the callers use
        // the pointer unchecked, so the id must belong to a T.
        auto* window = dynamic_cast<T*>(dialog->FindWindow(id));
        EXPECT_NE(window, nullptr) << id;
        return window;
    }
    static wxString Text(wxWindow* dialog, int id)
    {
        return Get<wxTextCtrl>(dialog, id)->GetValue();
    }
    static void Type(wxWindow* dialog, int id, const wxString& text)
    {
        // ChangeValue sets the text without raising a text event, unlike SetValue, so what is
        // stored later has to come from the field itself.
        Get<wxTextCtrl>(dialog, id)->ChangeValue(text);
    }
    static wxString Caption(wxWindow* dialog, int id)
    {
        // A field's caption is a separate static text whose id is the field's id plus a fixed
        // offset.
        return Get<wxStaticText>(dialog, id + ID_ATTACK_LABEL_OFFSET)->GetLabel();
    }
    // Picks the area choice's entry as the user would.
    static void ChooseArea(wxWindow* dialog, int shape)
    {
        wxChoice* area = Get<wxChoice>(dialog, ID_ATTACK_AREA);
        area->SetSelection(shape);
        // SetSelection raises no event, so one is built by hand. ProcessEvent handles it before
        // returning, which lets callers check the captions at once.
        wxCommandEvent event(wxEVT_CHOICE, ID_ATTACK_AREA);
        event.SetInt(shape);
        event.SetEventObject(area);
        area->GetEventHandler()->ProcessEvent(event);
    }

    wxFrame* frame = nullptr;
};

TEST_F(SheetDialogs, AttackDefaultRecordAndAreaCaptions)
{
    ttAttackListItem attack;
    DlgAttackItem dialog(frame, &attack, false);
    EXPECT_EQ(dialog.GetTitle(), "Weapon, Spell, or Item Details");
    ASSERT_TRUE(dialog.TransferDataToWindow());
    EXPECT_EQ(Text(&dialog, ID_ATTACK_LEVEL), "");
    EXPECT_EQ(Get<wxChoice>(&dialog, ID_ATTACK_CRITICAL_RANGE)->GetStringSelection(),
              "Normal (20)");
    EXPECT_EQ(Get<wxChoice>(&dialog, ID_ATTACK_AREA)->GetSelection(), 0);
    EXPECT_EQ(Get<wxComboBox>(&dialog, ID_ATTACK_DAMAGE_TYPE)->GetCount(), 13u);
    EXPECT_EQ(Caption(&dialog, ID_ATTACK_NAME), "Name");

    // Captions by shape index; an empty caption also means that the field is disabled. Shape 1
    // gives "Width" and a disabled second field, while shape 3 enables both as "Radius" and
    // "Height".
    struct Case
    {
        int shape;
        const char* first;
        const char* second;
    } cases[] = {{0, "", ""},       {3, "Radius", "Height"},
                 {1, "Width", ""},  {4, "Length", "Width"},
                 {5, "Radius", ""}, {2, "Length", ""}};
    // Typed once, before the loop, so the same text has to survive each switch of shape, including
    // those that disable the field.
    Type(&dialog, ID_ATTACK_AREA_SECOND, "15");
    for (const Case& c : cases) {
        ChooseArea(&dialog, c.shape);
        EXPECT_EQ(Caption(&dialog, ID_ATTACK_AREA_FIRST), c.first) << c.shape;
        EXPECT_EQ(Caption(&dialog, ID_ATTACK_AREA_SECOND), c.second) << c.shape;
        EXPECT_EQ(Get<wxTextCtrl>(&dialog, ID_ATTACK_AREA_FIRST)->IsEnabled(), *c.first != 0);
        EXPECT_EQ(Get<wxTextCtrl>(&dialog, ID_ATTACK_AREA_SECOND)->IsEnabled(), *c.second != 0);
        // A disabled field keeps its text.
        EXPECT_EQ(Text(&dialog, ID_ATTACK_AREA_SECOND), "15");
    }
}

TEST_F(SheetDialogs, AttackFieldsAreStoredOnlyOnAnAcceptedOk)
{
    // One row per rule; the stored columns of refused rows are not looked at. " 3 " is trimmed to
    // 3, an empty level is stored as -1 when optional but refused when required, and "x" or "abc"
    // count as 0. Level 9 passes, 10 and -2 do not, while a size of -5 is kept. Shape 0 stores
    // both sizes as 0 despite the typed 20 and 15; shape 5 stores 15 although its second field is
    // disabled.
    struct Case
    {
        const char* level;
        bool required;
        int area;
        const char* first;
        bool accepted;
        int storedLevel;
        int storedShape;
        int storedFirst;
        int storedSecond;
    } cases[] = {
        {" 3 ", false, 5, "20", true, 3, 5, 20, 15}, {"", false, 0, "20", true, -1, 0, 0, 0},
        {"x", false, 3, "abc", true, 0, 3, 0, 15},   {"9", true, 4, "-5", true, 9, 4, -5, 15},
        {"10", false, 5, "20", false, 0, 0, 0, 0},   {"", true, 5, "20", false, 0, 0, 0, 0},
        {"-2", true, 5, "20", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        ttAttackListItem attack;
        attack.Name = "Old";
        attack.Notes = "kept";
        attack.AttackId = TTID("AttackAttackAttack01");
        // Copied before the dialog exists, as the reference for refused rows and for the id that
        // no field edits.
        const ttAttackListItem before = attack;
        DlgAttackItem dialog(frame, &attack, c.required);
        dialog.TransferDataToWindow();
        Type(&dialog, ID_ATTACK_NAME, "Fireball|Big");
        Type(&dialog, ID_ATTACK_BONUS, "--");
        Type(&dialog, ID_ATTACK_DAMAGE, "8d6");
        Get<wxComboBox>(&dialog, ID_ATTACK_DAMAGE_TYPE)->SetValue("Sonic");
        Type(&dialog, ID_ATTACK_LEVEL, c.level);
        ChooseArea(&dialog, c.area);
        Type(&dialog, ID_ATTACK_AREA_FIRST, c.first);
        Type(&dialog, ID_ATTACK_AREA_SECOND, "15");
        Get<wxCheckBox>(&dialog, ID_ATTACK_NO_ROLL)->SetValue(true);
        Get<wxChoice>(&dialog, ID_ATTACK_CRITICAL_RANGE)->SetSelection(3);
        EXPECT_EQ(dialog.TransferDataFromWindow(), c.accepted);
        if (!c.accepted) {
            // A refused OK leaves the record as it was, so Cancel cancels.
            EXPECT_EQ(attack.ToText(), before.ToText());
            EXPECT_EQ(attack.Name, "Old");
            continue;
        }
        EXPECT_EQ(attack.Name, "Fireball|Big");
        EXPECT_EQ(attack.AttackBonus, "--");
        EXPECT_EQ(attack.Damage, "8d6");
        EXPECT_EQ(attack.DamageType, "Sonic");
        EXPECT_EQ(attack.Level, c.storedLevel);
        EXPECT_EQ(attack.AreaOfEffect, c.storedShape);
        EXPECT_EQ(attack.AoeP1, c.storedFirst);
        EXPECT_EQ(attack.AoeP2, c.storedSecond);
        EXPECT_EQ(attack.NoRollToHit, 1);
        // The index of the choice is itself the stored value: entry 3 gives 3.
        EXPECT_EQ(attack.CriticalRange, 3);
        EXPECT_EQ(attack.AttackId, before.AttackId);
        EXPECT_EQ(attack.Notes, "kept");
    }
}

// Showing a record and accepting it untouched must give the same text form. The second size was
// never set, so it shows as empty rather than as a number.
TEST_F(SheetDialogs, AttackRecordShownAndStoredBackUnchanged)
{
    ttAttackListItem attack;
    attack.Name = "Cone of Cold";
    attack.Level = 5;
    attack.AreaOfEffect = 1;
    attack.AoeP1 = 60;
    attack.UsesAdvantage = 1;
    attack.CriticalRange = 0;
    const wxString before = attack.ToText();
    {
        DlgAttackItem dialog(frame, &attack, true);
        dialog.TransferDataToWindow();
        EXPECT_EQ(Text(&dialog, ID_ATTACK_LEVEL), "5");
        EXPECT_EQ(Text(&dialog, ID_ATTACK_AREA_FIRST), "60");
        EXPECT_EQ(Text(&dialog, ID_ATTACK_AREA_SECOND), "");
        EXPECT_EQ(Caption(&dialog, ID_ATTACK_AREA_FIRST), "Width");
        EXPECT_TRUE(Get<wxCheckBox>(&dialog, ID_ATTACK_USES_ADVANTAGE)->GetValue());
        EXPECT_TRUE(dialog.TransferDataFromWindow());
    }
    EXPECT_EQ(attack.ToText(), before);
    // A shape outside the table shows the empty entry and changes nothing.
    attack.AreaOfEffect = 77;
    DlgAttackItem dialog(frame, &attack, false);
    dialog.TransferDataToWindow();
    EXPECT_EQ(Get<wxChoice>(&dialog, ID_ATTACK_AREA)->GetSelection(), 0);
    // Called directly, because the choice control cannot produce 77. An index beyond either end of
    // the table has to be ignored, leaving the empty caption of entry 0 in place; -1 is what a
    // wxChoice reports when nothing is selected.
    dialog.OnAreaOfEffect(77);
    dialog.OnAreaOfEffect(-1);
    EXPECT_EQ(Caption(&dialog, ID_ATTACK_AREA_FIRST), "");
}

TEST_F(SheetDialogs, EquipmentShownAndStoredBack)
{
    ttEquipListItem empty;
    {
        // No rule set is passed here, and the search popup stays hidden.
        DlgEquipItem dialog(frame, &empty, "mundane_item");
        EXPECT_EQ(dialog.GetTitle(), "Equipment Details");
        dialog.TransferDataToWindow();
        EXPECT_FALSE(Get<wxCheckBox>(&dialog, ID_EQUIP_EQUIPPED)->GetValue());
        EXPECT_EQ(Text(&dialog, ID_EQUIP_NAME), "");
        EXPECT_EQ(Get<wxSpinCtrl>(&dialog, ID_EQUIP_QUANTITY)->GetValue(), 0);
        EXPECT_EQ(Get<wxSpinCtrlDouble>(&dialog, ID_EQUIP_WEIGHT)->GetTextValue(), "0.00");
        EXPECT_FALSE(dialog.GetSearchPopup()->IsShown());
    }

    ttEquipListItem item;
    item.ItemId = TTID("ItemItemItemItemItem");
    item.SourceId = TTID("GearRopeRopeRopeRope");
    item.Name = "Rope";
    item.Quantity = 20000;  // beyond what the control shows
    item.Weight = 2.5f;
    item.Notes = "coiled";
    item.EquipAction = "on";
    const wxString before = item.ToText();
    {
        DlgEquipItem dialog(frame, &item, "mundane_item");
        dialog.TransferDataToWindow();
        EXPECT_EQ(Get<wxSpinCtrlDouble>(&dialog, ID_EQUIP_WEIGHT)->GetTextValue(), "2.50");
        EXPECT_TRUE(dialog.TransferDataFromWindow());
    }
    // The quantity control cannot hold 20000, yet accepting without an edit keeps it, so the
    // control's limited number must not overwrite an untouched quantity.
    EXPECT_EQ(item.ToText(), before);
    EXPECT_EQ(item.Quantity, 20000);
    EXPECT_EQ(item.Notes, "coiled");
    {
        DlgEquipItem dialog(frame, &item, "mundane_item");
        dialog.TransferDataToWindow();
        Get<wxSpinCtrl>(&dialog, ID_EQUIP_QUANTITY)->SetValue(3);
        Get<wxSpinCtrlDouble>(&dialog, ID_EQUIP_WEIGHT)->SetValue(2.6);
        Get<wxCheckBox>(&dialog, ID_EQUIP_EQUIPPED)->SetValue(true);
        Type(&dialog, ID_EQUIP_UNEQUIP_ACTION, "off");
        EXPECT_TRUE(dialog.TransferDataFromWindow());
    }
    EXPECT_EQ(item.Quantity, 3);
    // 2.6 has no exact binary form and goes from the control's double to a float, hence the
    // tolerant comparison; 2.5 above is exact.
    EXPECT_FLOAT_EQ(item.Weight, 2.6f);
    EXPECT_TRUE(item.Equipped);
    EXPECT_EQ(item.UnequipAction, "off");
    EXPECT_EQ(item.ItemId, TTID("ItemItemItemItemItem"));
    EXPECT_EQ(item.SourceId, TTID("GearRopeRopeRopeRope"));
}

TEST_F(SheetDialogs, EquipmentSearchListsMatchingNames)
{
    // Declared before the dialog, which is given its address, so that it is destroyed after it.
    // The list has to exist before entries are added under its name.
    RuleSet rules;
    ASSERT_NE(rules.AddList("mundane_item", "Equipment", wxString()), nullptr);
    // Added out of alphabetical order, so the sorted results below cannot come from insertion
    // order.
    for (const char* name : {"Rope", "Lamp", "Rope ladder"}) {
        wxXmlNode element(wxXML_ELEMENT_NODE, "mundane_item");
        element.AddAttribute("name", name);
        ASSERT_NE(rules.AddEntry(&element, "mundane_item"), nullptr);
    }
    ttEquipListItem item;
    DlgEquipItem dialog(frame, &item, "mundane_item", &rules);
    dialog.Show();
    auto* search = Get<wxSearchCtrl>(&dialog, ID_EQUIP_SEARCH);
    wxListBox* names = dialog.GetSearchPopup()->GetListBox();
    // Reads the list box afresh at each call, as every search refills it.
    const auto items = [&] {
        std::vector<wxString> found;
        for (unsigned i = 0; i < names->GetCount(); ++i)
            found.push_back(names->GetString(i));
        return found;
    };
    search->SetValue("rope");
    // The popup may appear only after further events, so the first search waits up to two seconds.
    // The later ones are read straight after SetValue and so rely on the list being refilled
    // within that call. Matching ignores case, and an empty search lists all three names.
    ASSERT_TRUE(guitest::WaitUntil([&] { return dialog.GetSearchPopup()->IsShown(); }, 2000));
    EXPECT_EQ(items(), (std::vector<wxString>{"Rope", "Rope ladder"}));
    search->SetValue("");
    EXPECT_EQ(items(), (std::vector<wxString>{"Lamp", "Rope", "Rope ladder"}));
    search->SetValue("sword");
    EXPECT_TRUE(items().empty());
    dialog.Hide();
}

}  // namespace
