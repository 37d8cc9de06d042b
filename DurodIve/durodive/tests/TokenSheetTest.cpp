// The token sheet dialog: the bonus and attack texts, its token's conditions
// and attacks, the condition and attack requests it makes at once, the
// values it gives back, its columns, and the window's Shift+double click and
// the popup's edit button that open it.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/listctrl.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "DurodIve/campaign/AppConditionIcons.h"
#include "DurodIve/durodive/DlgToken.h"
#include "DurodIve/durodive/TokenSheetHost.h"
#include "DurodIve/rules/CharParser.h"
#include "DurodIveWindowFixture.h"
#include "TtGameLib/NetMsg.h"

namespace {

using namespace durodivetest;

// Ids spelled as readable words, each text exactly twenty characters long, which is why the words
// repeat and break off. The ids made up further down keep to the same length.
const TTID kOrc("OrcTokenOrcTokenOrcT");
const TTID kHero("HeroTokenHeroTokenHe");
const TTID kPaul("PaulPlayerPaulPlayer");
const TTID kBlinded("BlindedBlindedBlinde");
const TTID kDazed("DazedDazedDazedDazed");
const TTID kProne("ProneProneProneProne");

// Turns a wxString into UTF-8 bytes, so that gtest compares it with plain literals and prints it
// readably when a check fails.
std::string u8(const wxString& text)
{
    return text.utf8_string();
}

// Names come in the order the message holds its fields, so a comparison with a whole list checks
// the order and the absence of extra fields as well as their presence.
std::vector<std::string> FieldNames(const NetMsg& msg)
{
    std::vector<std::string> names;
    for (uint32_t i = 0; i < msg.getFieldCount(); ++i)
        names.emplace_back(msg.fieldAt(i).getName());
    return names;
}

// Each call generates a new AttackId, so two attacks with equal texts are still different records;
// a test that must recognise one later keeps its own copy. NoRollToHit is not set here, and the
// table test fills it in itself.
ttAttackListItem Attack(const char* name, const char* bonus, const char* damage,
                        const char* type = "")
{
    ttAttackListItem attack;
    attack.AttackId = TTID::Generate();
    attack.Name = name;
    attack.AttackBonus = bonus;
    attack.Damage = damage;
    attack.DamageType = type;
    attack.Valid = true;
    return attack;
}

// The game's side, recorded: tokens of one window, owners, attacks by owner,
// three conditions, and an attack editor that applies edit.
class FakeSheet : public TokenSheetHost
{
  public:
    FakeSheet()
    {
        // Added in the order Prone, Dazed*, Blinded, the reverse of the name order the dialog must
        // show. Dazed* alone has both flags set and names a condition it replaces, which the
        // toggle test reads back as STACK_LEFT_FLAG, ON_TOP_FLAG and REPLACES_LIST.
        icons.AddCondition(kProne, 6466, "Prone", "", false, false, "");
        icons.AddCondition(kDazed, 6465, "Dazed*", "", true, true, kProne.str());
        icons.AddCondition(kBlinded, 6464, "Blinded", "", false, false, "");
    }
    const ObjectToken* FindSheetToken(const TTID& tokenId) override
    {
        // The token is looked up anew on each call, so one removed from the window is gone for the
        // dialog at once. The type is tested before the cast because the window can hold other
        // kinds of object; the pointer stays the window's.
        const ttObject* object = window ? window->FindObject(tokenId) : nullptr;
        return object && object->Type == ttObject::TYPE_TOKEN
                   ? static_cast<const ObjectToken*>(object)
                   : nullptr;
    }
    bool GetTokenOwner(const TTID& tokenId, TTID& playerId) override
    {
        // Without an owner the result is false and playerId keeps what the caller put in it.
        const auto it = owners.find(tokenId);
        if (it == owners.end())
            return false;
        playerId = it->second;
        return true;
    }
    CharParser* GetCharParser(const TTID& playerId) override
    {
        // Lends the parser, which the fake goes on owning. Paul is the one player who has one, so
        // attacks kept under a token's own id are shown without an evaluator.
        return playerId == kPaul ? parser.get() : nullptr;
    }
    std::vector<ttAttackListItem> GetAttackList(const TTID& owner) override
    {
        // Gives back a copy, and an owner without an entry gets an empty list.
        return attacks[owner];
    }
    void AddAttack(const TTID& owner, const ttAttackListItem& attack) override
    {
        // Adding, replacing and removing are recorded and leave the attacks map as it was. Rows
        // that change in the dialog after such a call therefore come from the dialog's own list,
        // not from asking this host again.
        calls.push_back({"add", owner, attack});
    }
    void ReplaceAttack(const TTID& owner, const ttAttackListItem& attack) override
    {
        calls.push_back({"replace", owner, attack});
    }
    void RemoveAttack(const TTID& owner, const ttAttackListItem& attack) override
    {
        calls.push_back({"remove", owner, attack});
    }
    // With no edit function set this answers false, the same as Cancel; calling an empty
    // std::function would throw.
    bool EditAttack(wxWindow*, ttAttackListItem& attack) override { return edit && edit(attack); }
    std::vector<const ConditionIcon*> GetConditionCatalogue() override
    {
        return icons.InNameOrder();
    }
    void SendCondition(const NetMsg& message, bool add) override
    {
        // The flag is kept beside the message because a check and an uncheck carry the same
        // fields, so the message alone cannot tell them apart.
        conditions.push_back({message, add});
    }
    void ClearConditions(const NetMsg& message) override { cleared.push_back(message); }
    wxImage GetTokenPicture(const TTID&, const wxSize& size) override
    {
        wxImage picture(size.x, size.y);
        picture.SetRGB(wxRect(size), 200, 30, 30);
        return picture;
    }
    wxImage GetLoadingPicture() override { return wxImage(16, 16); }

    struct Call
    {
        std::string what;
        TTID owner;
        ttAttackListItem attack;
    };
    // Borrowed. It must point at the window whose tokens the dialog is to find, so a test that
    // opens a second window redirects it and sets it back.
    WndDurodIve* window = nullptr;
    std::map<TTID, TTID> owners;
    std::unique_ptr<CharParser> parser = std::make_unique<CharParser>(kPaul);
    std::map<TTID, std::vector<ttAttackListItem>> attacks;
    // The three kinds of attack call share one vector, so their order among each other can be
    // checked too.
    std::vector<Call> calls;
    AppConditionIcons icons;
    std::vector<std::pair<NetMsg, bool>> conditions;
    std::vector<NetMsg> cleared;
    std::function<bool(ttAttackListItem&)> edit;
};

// Puts one orc on the fixture's window and offers a dialog over it, with helpers that act as the
// user would. gtest builds the fixture anew for each test, so recorded calls never carry over.
class TokenSheet : public DurodIveWindow
{
  protected:
    void SetUp() override
    {
        // The base goes first, since the lines below already use its window and host.
        DurodIveWindow::SetUp();
        sheet.window = window;
        ObjectToken& orc = AddToken(kOrc.str().c_str(), host.player, {70, 70}, {70, 70}, 150, 150);
        orc.Label = "Orc";
        orc.ArmourClass = 12;
        orc.Move = 30;
        TokenCondition dazed;
        dazed.ConditionId = kDazed;
        TokenCondition unknown;
        unknown.ConditionId = TTID("NotInTheRulesetAtAll");
        // The condition missing from the catalogue stands first on purpose: it must neither get a
        // row nor keep the known one behind it from being checked.
        orc.Conditions = {unknown, dazed};
    }
    DlgPopupProperties::Values OrcValues()
    {
        // Reads the orc as it is now, so it must still be on the window: the result of FindObject
        // is used without a null test.
        return DlgPopupProperties::FromToken(static_cast<ObjectToken&>(*window->FindObject(kOrc)));
    }
    std::unique_ptr<DlgToken> Dialog()
    {
        // The dialog is not bound to a token yet; each test calls SetToken itself and checks its
        // result.
        return std::make_unique<DlgToken>(frame, sheet, OrcValues(), "Edit Token");
    }
    static void Toggle(DlgToken& dialog, unsigned int row, bool checked)
    {
        // Check changes the box without sending an event, so the event a user's click would cause
        // is built by hand. The box is set first, so a handler that reads it sees the new state.
        dialog.GetConditionList()->Check(row, checked);
        wxCommandEvent event(wxEVT_CHECKLISTBOX, DlgToken::ID_CONDITIONS);
        event.SetInt(int(row));
        event.SetEventObject(dialog.GetConditionList());
        dialog.GetConditionList()->GetEventHandler()->ProcessEvent(event);
    }
    static void Click(DlgToken& dialog, int id)
    {
        auto* button = static_cast<wxButton*>(dialog.FindWindow(id));
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_NE(button, nullptr);
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(button);
        // The event goes straight to the handler, which works on a disabled button as well. That
        // is why the tests check IsEnabled separately.
        button->GetEventHandler()->ProcessEvent(event);
    }
    static void Select(DlgToken& dialog, long row)
    {
        dialog.GetAttackList()->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        // Lets pending events run, so the dialog has taken note of the selection before the next
        // click relies on it.
        guitest::PumpFor(20);
    }

    FakeSheet sheet;
};

}  // namespace

TEST(TokenSheetTexts, BonusesAndTheAttackColumns)
{
    // A positive bonus gets a plus sign and zero gets none; an attack without a roll to hit shows
    // two dashes whatever its bonus.
    EXPECT_EQ(u8(FormatBonus(5, false)), "+5");
    EXPECT_EQ(u8(FormatBonus(-1, false)), "-1");
    EXPECT_EQ(u8(FormatBonus(0, false)), "0");
    EXPECT_EQ(u8(FormatBonus(0, true)), "--");

    CharParser paul(kPaul);
    // With dex_mod at 3 the bow's "dex_mod+2" comes to 5, shown as "+5", and the name inside its
    // damage becomes a number: "1d8+dex_mod" reads "1d8+3".
    paul.SetVariable("dex_mod", 3);
    struct Case
    {
        const char* what;
        ttAttackListItem attack;
        int noRoll;
        CharParser* owner;
        const char* attackText;
        const char* damageText;
    };
    // Without an owner the leading number of the bonus counts: "-2+x" gives -2 and "str_mod" gives
    // 0. Empty damage hides its type as well, while damage without a type keeps the space that
    // would separate them, hence "1d4 ".
    const Case cases[] = {
        {"plain", Attack("Sword", "4", "2d6", "slashing"), 0, nullptr, "+4", "2d6 slashing"},
        {"no roll to hit", Attack("Web", "7", "", "acid"), 1, nullptr, "--", ""},
        {"bonus without a number", Attack("Club", "str_mod", "1d4"), 0, nullptr, "0", "1d4 "},
        {"negative", Attack("Rock", "-2+x", "1", "bludgeoning"), 0, nullptr, "-2", "1 bludgeoning"},
        {"the owner's formula", Attack("Bow", "dex_mod+2", "1d8+dex_mod", "piercing"), 0, &paul,
         "+5", "1d8+3 piercing"},
        {"the owner's, without a roll", Attack("Fire", "dex_mod", "d6", "fire"), 1, &paul, "--",
         "d6 fire"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ttAttackListItem attack = c.attack;
        attack.NoRollToHit = c.noRoll;
        // The three texts are in column order: name, attack, damage.
        const std::array<wxString, 3> texts = AttackColumnTexts(attack, c.owner);
        EXPECT_EQ(u8(texts[0]), u8(attack.Name));
        EXPECT_EQ(u8(texts[1]), c.attackText);
        EXPECT_EQ(u8(texts[2]), c.damageText);
    }
}

TEST_F(TokenSheet, ItShowsTheTokensConditionsAndTheAttacksOfItsOwner)
{
    sheet.owners[kOrc] = kPaul;
    // Both the player and the orc have attacks, so a dialog that took the wrong list would show
    // the axe. With dex_mod at 1, the bow's "dex_mod+2" gives +3.
    sheet.attacks[kPaul] = {Attack("Bow", "dex_mod+2", "1d8", "piercing")};
    sheet.attacks[kOrc] = {Attack("Axe", "5", "1d12", "slashing")};
    sheet.parser->SetVariable("dex_mod", 1);
    auto dialog = Dialog();
    ASSERT_TRUE(dialog->SetToken(kOrc));
    EXPECT_EQ(dialog->GetAttackOwnerId(), kPaul);
    wxCheckListBox& list = *dialog->GetConditionList();
    ASSERT_EQ(list.GetCount(), 3u);
    const char* names[] = {"Blinded", "Dazed*", "Prone"};
    for (unsigned int n = 0; n < 3; ++n) {
        EXPECT_EQ(u8(list.GetString(n)), names[n]);
        // Row 1 is Dazed*, the orc's one condition that the catalogue knows.
        EXPECT_EQ(list.IsChecked(n), n == 1) << names[n];
    }
    wxListCtrl& attacks = *dialog->GetAttackList();
    ASSERT_EQ(attacks.GetItemCount(), 1);
    EXPECT_EQ(u8(attacks.GetItemText(0, 0)), "Bow");
    EXPECT_EQ(u8(attacks.GetItemText(0, 1)), "+3") << "the owner's evaluator";
    EXPECT_EQ(u8(attacks.GetItemText(0, 2)), "1d8 piercing");
    EXPECT_FALSE(dialog->FindWindow(wxID_REMOVE)->IsEnabled());
    EXPECT_FALSE(dialog->FindWindow(wxID_EDIT)->IsEnabled());

    // A token of nobody keeps its own attacks; a token no durodive holds
    // leaves both lists empty.
    sheet.owners.clear();
    auto own = Dialog();
    ASSERT_TRUE(own->SetToken(kOrc));
    EXPECT_EQ(own->GetAttackOwnerId(), kOrc);
    ASSERT_EQ(own->GetAttackList()->GetItemCount(), 1);
    EXPECT_EQ(u8(own->GetAttackList()->GetItemText(0, 1)), "+5");
    auto gone = Dialog();
    EXPECT_FALSE(gone->SetToken(TTID("NoSuchTokenNoSuchTok")));
    EXPECT_EQ(gone->GetConditionList()->GetCount(), 0u);
    EXPECT_EQ(gone->GetAttackList()->GetItemCount(), 0);
}

TEST_F(TokenSheet, ACheckAndAnUncheckSendTheSameFieldsAndClearAllQueuesTheRemovalOfAll)
{
    auto dialog = Dialog();
    ASSERT_TRUE(dialog->SetToken(kOrc));
    Toggle(*dialog, 1, false);  // Dazed off
    Toggle(*dialog, 1, true);   // and on again
    Toggle(*dialog, 0, true);   // Blinded, which replaces nothing
    ASSERT_EQ(sheet.conditions.size(), 3u);
    // The order matters, because FieldNames is compared as a whole. REPLACES_LIST stands last so
    // that the expectation for Blinded, which replaces nothing, is this list without its final
    // entry.
    const std::vector<std::string> full = {"OBJECT_ID",   "CONDITION_ID", "STACK_LEFT_FLAG",
                                           "ON_TOP_FLAG", "DURODIVE_ID",  "REPLACES_LIST"};
    EXPECT_FALSE(sheet.conditions[0].second) << "unchecked: a removal";
    EXPECT_TRUE(sheet.conditions[1].second);
    for (int i : {0, 1}) {
        const NetMsg& m = sheet.conditions[i].first;
        EXPECT_EQ(FieldNames(m), full);
        EXPECT_EQ(m.getValueText("OBJECT_ID", ""), kOrc.str());
        EXPECT_EQ(m.getValueText("CONDITION_ID", ""), kDazed.str());
        EXPECT_EQ(m.getValueText("DURODIVE_ID", ""), durodive.str());
        EXPECT_EQ(m.getValueText("REPLACES_LIST", ""), kProne.str());
        // Both start as false, so a read that leaves them alone cannot pass the check below.
        bool stack = false, top = false;
        EXPECT_EQ(m.getBool("STACK_LEFT_FLAG", stack), NETMSG_OK);
        EXPECT_EQ(m.getBool("ON_TOP_FLAG", top), NETMSG_OK);
        EXPECT_TRUE(stack && top);
    }
    EXPECT_EQ(FieldNames(sheet.conditions[2].first),
              std::vector<std::string>(full.begin(), full.end() - 1));

    Click(*dialog, wxID_CLEAR);
    ASSERT_EQ(sheet.cleared.size(), 1u);
    EXPECT_EQ(FieldNames(sheet.cleared[0]),
              (std::vector<std::string>{"OBJECT_ID", "DURODIVE_ID", "REMOVE_ALL_FLAG"}));
    // The boxes are cleared by the dialog itself: the fake has merely recorded the request and the
    // orc still has its conditions.
    for (unsigned int n = 0; n < dialog->GetConditionList()->GetCount(); ++n)
        EXPECT_FALSE(dialog->GetConditionList()->IsChecked(n));

    // The token leaves the map: a toggle and Clear All send nothing more.
    window->RemoveObject(kOrc);
    Toggle(*dialog, 2, true);
    Click(*dialog, wxID_CLEAR);
    EXPECT_EQ(sheet.conditions.size(), 3u);
    EXPECT_EQ(sheet.cleared.size(), 1u);
}

TEST_F(TokenSheet, AttacksAreAddedEditedAndRemovedAsTheirOwnRecords)
{
    // Kept aside because its generated id is what the replace and remove calls are checked
    // against.
    const ttAttackListItem axe = Attack("Axe", "5", "1d12", "slashing");
    sheet.attacks[kOrc] = {axe};
    int edits = 0;
    sheet.edit = [&](ttAttackListItem& attack) {
        ++edits;
        // The first call comes from Add and makes the spear, the second from Edit and renames the
        // axe. Cancel is tested later with another function.
        attack.Name = edits == 1 ? "Spear" : "Great Axe";
        attack.AttackBonus = "3";
        return true;
    };
    auto dialog = Dialog();
    ASSERT_TRUE(dialog->SetToken(kOrc));
    EXPECT_TRUE(dialog->FindWindow(wxID_ADD)->IsEnabled());

    Click(*dialog, wxID_ADD);
    ASSERT_EQ(sheet.calls.size(), 1u);
    EXPECT_EQ(sheet.calls[0].what, "add");
    EXPECT_EQ(sheet.calls[0].owner, kOrc);
    EXPECT_EQ(u8(sheet.calls[0].attack.Name), "Spear");
    EXPECT_FALSE(sheet.calls[0].attack.AttackId.IsEmpty()) << "a fresh id";
    // The new attack goes to the end, so row 0 is still the axe for the edit and the removal that
    // follow.
    ASSERT_EQ(dialog->GetAttackList()->GetItemCount(), 2);

    // The edit keeps the record's id, so that the element holding it is the
    // one replaced.
    Select(*dialog, 0);
    EXPECT_TRUE(dialog->FindWindow(wxID_EDIT)->IsEnabled());
    Click(*dialog, wxID_EDIT);
    ASSERT_EQ(sheet.calls.size(), 2u);
    EXPECT_EQ(sheet.calls[1].what, "replace");
    EXPECT_EQ(sheet.calls[1].attack.AttackId, axe.AttackId);
    EXPECT_EQ(u8(dialog->GetAttackList()->GetItemText(0, 0)), "Great Axe");
    EXPECT_EQ(u8(dialog->GetAttackList()->GetItemText(0, 1)), "+3");

    Select(*dialog, 0);
    Click(*dialog, wxID_REMOVE);
    ASSERT_EQ(sheet.calls.size(), 3u);
    EXPECT_EQ(sheet.calls[2].what, "remove");
    EXPECT_EQ(sheet.calls[2].attack.AttackId, axe.AttackId);
    const std::vector<ttAttackListItem> rows = dialog->GetAttackRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(u8(rows[0].Name), "Spear");

    // An editor ended with Cancel changes nothing and sends nothing.
    sheet.edit = [](ttAttackListItem&) { return false; };
    Click(*dialog, wxID_ADD);
    Select(*dialog, 0);
    Click(*dialog, wxID_EDIT);
    EXPECT_EQ(sheet.calls.size(), 3u);
    EXPECT_EQ(dialog->GetAttackRows().size(), 1u);
}

TEST_F(TokenSheet, ValuesOutsideTheFieldsRangeSurviveUntouchedAndTheColumnsKeepTheirShares)
{
    auto dialog = Dialog();
    ASSERT_TRUE(dialog->SetToken(kOrc));
    DlgPopupProperties::Values values = dialog->GetProperties();
    // The field cannot show 150, so reading the value back from it would turn the orc's hit points
    // into 100. An untouched field must give the value the dialog was opened with.
    EXPECT_EQ(values.HitPointsCurrent, 150) << "shown as 100, kept as it was";
    EXPECT_EQ(values.HitPointsMaximum, 150);
    EXPECT_EQ(values.ArmourClass, 12);
    EXPECT_EQ(values.Move, 30);
    EXPECT_EQ(values.Initiative, DlgPopupProperties::NO_INITIATIVE);
    EXPECT_EQ(u8(values.Label), "Orc");
    DlgPopupProperties::Values before = OrcValues();
    NetMsg update;
    // The update holds what differs between the two sets of values. With no difference the token's
    // id is left alone in it, so any further name here would mean that merely opening the dialog
    // alters the token.
    DlgPopupProperties::BuildUpdate(before, update, kOrc, values);
    EXPECT_EQ(FieldNames(update), std::vector<std::string>{"OBJECT_ID"}) << "nothing changed";

    // A field the user changed gives its own value.
    std::vector<wxSpinCtrl*> spins;
    // The fields are found by the order in which the dialog created them, so the indices used
    // below depend on it. A spin control added or moved in the dialog shifts them.
    for (wxWindow* child : dialog->GetChildren())
        if (auto* s = dynamic_cast<wxSpinCtrl*>(child))
            spins.push_back(s);
    ASSERT_EQ(spins.size(), 5u);  // AC, Move, HP, Spell DC, Max HP
    spins[2]->SetValue(40);
    spins[0]->SetValue(100);
    values = dialog->GetProperties();
    EXPECT_EQ(values.HitPointsCurrent, 40);
    // Max HP was not touched, so it keeps its 150 although the current hit points beside it
    // changed.
    EXPECT_EQ(values.HitPointsMaximum, 150);
    EXPECT_EQ(values.ArmourClass, 100);

    // Widened and shown so that the layout really runs; the column widths are read after the
    // events of the resize have been handled.
    dialog->SetSize(wxSize(dialog->GetSize().x + 200, dialog->GetSize().y));
    dialog->Show();
    guitest::PumpFor(100);
    wxListCtrl& list = *dialog->GetAttackList();
    // Eight pixels are held back and the rest is split 3 : 1 : 4. A client width of 411 gives x =
    // 50.375 and columns of 151, 50 and 201, each cut to whole pixels on its own.
    const double x = (list.GetClientSize().x - 8) / 8.0;
    EXPECT_EQ(list.GetColumnWidth(0), int(x * 3));
    EXPECT_EQ(list.GetColumnWidth(1), int(x));
    EXPECT_EQ(list.GetColumnWidth(2), int(x * 4));
    dialog->Hide();
}

TEST_F(TokenSheet, ShiftAndThePopupsEditButtonOpenTheSheetWhoseOkSendsTheChanges)
{
    // A window whose host offers the token sheet.
    DurodIveHost roles = host;
    // Set on a copy, so the fixture's own host stays without a token sheet. What this window sends
    // is still found in host.updates below.
    roles.tokenSheet = &sheet;
    auto* other = new wxFrame(nullptr, wxID_ANY, "Sheet");
    // A child of the new frame, which deletes it; the test must not delete it as well.
    auto* live = new WndDurodIve(other, roles, durodive);
    live->SetAnimated(false);
    live->Live = true;
    ShowFilled(other, live, wxSize(kClientW, kClientH));
    ASSERT_TRUE(guitest::WaitUntil([&] { return live->IsImageReady(); }, 5000));
    live->RevealRect(0, 0, kColumns * kCell, kRows * kCell, true);
    ObjectToken orc(kOrc, live, TTID("ImageImageImageImage"), {70, 70}, {70, 70}, TTID(), 0);
    orc.Owner = host.player;
    orc.Label = "Orc";
    orc.HitPointsCurrent = 150;
    live->AddObject(orc);
    // The fixture's window holds an orc with the same id, so without this line the dialog would be
    // bound to that one instead.
    sheet.window = live;

    const auto doubleClick = [&](bool shift) {
        // The middle of the orc: it starts at 70 and is 70 wide and high, so 70 + 35 = 105 both
        // ways.
        const wxPoint at = ScreenOf(105, 105);
        for (wxEventType type :
             {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DOWN, wxEVT_LEFT_DCLICK, wxEVT_LEFT_UP}) {
            wxMouseEvent event(type);
            event.SetPosition(at);
            event.m_leftDown = type != wxEVT_LEFT_UP;
            event.SetShiftDown(shift);
            event.SetEventObject(live);
            live->GetEventHandler()->ProcessEvent(event);
        }
        guitest::PumpFor(20);
    };
    std::vector<std::string> shown;
    {
        // Answers each dialog that opens while it is in scope, with the returned id as the button
        // pressed. Both returns are cast to int because a lambda needs a single return type, and
        // the checks inside are EXPECT since ASSERT works only in functions returning void.
        guitest::ScopedDialogAnswer answer([&](wxDialog* dialog) {
            auto* tokenSheet = dynamic_cast<DlgToken*>(dialog);
            shown.push_back(tokenSheet ? "sheet" : "popup");
            if (!tokenSheet)
                return int(DlgPopupProperties::ID_EDIT_TOKEN);
            EXPECT_EQ(u8(dialog->GetTitle()), "Edit Token");
            EXPECT_EQ(tokenSheet->GetConditionList()->GetCount(), 3u) << "bound to the token";
            static_cast<wxTextCtrl*>(tokenSheet->FindWindow("label"))->ChangeValue("Orc Chief");
            return int(wxID_OK);
        });
        doubleClick(true);
        doubleClick(false);
    }
    // The shifted double click opens the sheet directly. The plain one opens the popup, whose edit
    // button then opens the sheet: three dialogs, of which the two sheets end with OK and send an
    // update.
    EXPECT_EQ(shown, (std::vector<std::string>{"sheet", "popup", "sheet"}));
    ASSERT_EQ(host.updates.size(), 2u);
    for (const NetMsg& update : host.updates) {
        // The second update names LABEL again because the first did not change the token here: the
        // second sheet started from "Orc" once more.
        EXPECT_EQ(FieldNames(update), (std::vector<std::string>{"LABEL", "OBJECT_ID"}))
            << "the hit points above 100 are not touched";
        EXPECT_EQ(update.getValueText("LABEL", ""), "Orc Chief");
    }
    EXPECT_EQ(live->FindObject(kOrc)->Type, ttObject::TYPE_TOKEN);
    EXPECT_EQ(static_cast<ObjectToken*>(live->FindObject(kOrc))->Label, "Orc")
        << "the token changes when its row comes back";
    EXPECT_EQ(live->GetSelection(), nullptr);
    // Set back before the second window goes, so the fake is not left pointing at a deleted one.
    sheet.window = window;
    // Destroy only queues a frame for deletion. The events run after it let that happen while the
    // sheet and the host copy the window was given still exist.
    other->Destroy();
    guitest::PumpFor(50);
}
