// The text entry dialog, the search popup, the chat popup and the token image
// cache entry.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include "DurodIve/app/AppFrameTypes.h"
#include "DurodIve/app/DlgTextEntry.h"
#include "GuiTestSupport.h"

namespace {

wxFont NoteFont(int points)
{
    return wxFont(wxFontInfo(points).Family(wxFONTFAMILY_SWISS));
}

// Shows the dialog modally while act (run once it is up) does what the user
// would; the result of ShowModal.
int RunModal(DlgTextEntry& dialog, std::function<void(DlgTextEntry&)> act)
{
    // The modal-dialog hook runs before the dialog is up, so act is only queued here with
    // CallAfter, and the dialog's own modal loop runs it. act has to end the dialog, otherwise
    // ShowModal does not return. Both lambdas capture by reference, which holds because dialog and
    // act outlive the blocking ShowModal call.
    guitest::ScopedDialogAnswer answer([&](wxDialog* shown) {
        EXPECT_EQ(&dialog, shown);
        shown->CallAfter([&] { act(dialog); });
        return wxID_NONE;  // really show it
    });
    return dialog.ShowModal();
}

// The constructor takes only the event type, so the key code is set on the event afterwards.
wxKeyEvent CharHook(int key)
{
    wxKeyEvent event(wxEVT_CHAR_HOOK);
    event.m_keyCode = key;
    return event;
}

}  // namespace

TEST(DlgTextEntryTest, FieldIsAsWideAsTheSampleTextAndTheDialogFitsIt)
{
    auto* parent = new wxFrame(nullptr, wxID_ANY, "parent");
    const wxFont small = NoteFont(9), large = NoteFont(20);
    // Both dialogs share parent, style and position, so the size differences checked below come
    // from the font and not from the placement.
    DlgTextEntry a(parent, "", small, wxRESIZE_BORDER, wxPoint(30, 40));
    DlgTextEntry b(parent, "start", large, wxRESIZE_BORDER, wxPoint(30, 40));
    int width = 0, height = 0;
    // Measured with the small font passed explicitly, so the result doesn't depend on the font the
    // dialog itself uses.
    a.GetTextExtent("Hello, World. Embrace Change.", &width, &height, nullptr, nullptr, &small);
    EXPECT_EQ(width, a.GetTextCtrl()->GetSize().x);
    EXPECT_EQ("text", a.GetTextCtrl()->GetName());
    EXPECT_TRUE(a.GetTextCtrl()->HasFlag(wxTE_PROCESS_ENTER));
    EXPECT_EQ("dialog", a.GetName());
    EXPECT_EQ("", a.GetTitle());
    EXPECT_EQ(wxPoint(30, 40), a.GetPosition());
    EXPECT_EQ("start", b.GetValue());
    EXPECT_GT(b.GetSize().x, a.GetSize().x) << "a larger font gives a wider entry";
    EXPECT_GT(b.GetSize().y, a.GetSize().y) << "and a taller one";

    // The field as created for a font no larger than the default one (the
    // dialog later lets its one child fill it).
    auto* probe = new wxTextCtrl(parent, wxID_ANY, "", wxDefaultPosition, wxSize(width, -1),
                                 wxTE_PROCESS_ENTER);
    // GetMetric returns -1 for a metric the platform doesn't know; it counts as 0 here, as
    // SizeForField is expected to treat it.
    const int fx = std::max(0, wxSystemSettings::GetMetric(wxSYS_FRAMESIZE_X, &a));
    const int fy = std::max(0, wxSystemSettings::GetMetric(wxSYS_FRAMESIZE_Y, &a));
    EXPECT_EQ(wxSize(width + fx, static_cast<int>(fy + 1.5 * probe->GetSize().y)), a.GetSize());
    int largeWidth = 0, largeHeight = 0;
    b.GetTextExtent("Hello, World. Embrace Change.", &largeWidth, &largeHeight, nullptr, nullptr,
                    &large);
    // For the large font the width is exact but the height is only a lower bound, because the
    // probe field has the default font and says nothing about a taller one.
    EXPECT_EQ(largeWidth + fx, b.GetSize().x);
    EXPECT_GE(b.GetSize().y, 1.5 * largeHeight) << "the large text fits";
    // Destroy only schedules the frame for deletion, so the dialogs on the stack, which are its
    // children, go first at the end of the scope.
    parent->Destroy();
}

TEST(DlgTextEntryTest, SizeTreatsUnknownFrameMetricsAsZero)
{
    // The field's height times 1.5 plus the vertical metric, with the fraction dropped: 25 gives
    // 37.5 and so 37, a metric of 5 makes that 42.5 and so 42, and 27 gives 40.5 and so 40. The
    // width only gains the horizontal metric.
    EXPECT_EQ(wxSize(200, 37), DlgTextEntry::SizeForField(wxSize(200, 25), -1, -1));
    EXPECT_EQ(wxSize(204, 42), DlgTextEntry::SizeForField(wxSize(200, 25), 4, 5));
    EXPECT_EQ(wxSize(200, 40), DlgTextEntry::SizeForField(wxSize(200, 27), 0, 0))
        << "1.5 times the height is truncated";
}

TEST(DlgTextEntryTest, EnterAcceptsEvenAnEmptyField)
{
    DlgTextEntry dialog(nullptr, "", NoteFont(10), wxRESIZE_BORDER, wxPoint(10, 10));
    const int result = RunModal(dialog, [](DlgTextEntry& d) {
        // A command event sent to the field travels up to its parents, so the dialog can receive
        // it just as it would a real Enter key press.
        wxCommandEvent enter(wxEVT_TEXT_ENTER, d.GetTextCtrl()->GetId());
        enter.SetEventObject(d.GetTextCtrl());
        d.GetTextCtrl()->ProcessWindowEvent(enter);
    });
    EXPECT_EQ(wxID_OK, result);
    EXPECT_EQ("", dialog.GetValue());
}

TEST(DlgTextEntryTest, EscapeCancelsAndOtherKeysGoToTheField)
{
    DlgTextEntry dialog(nullptr, "note", NoteFont(10), wxRESIZE_BORDER, wxPoint(10, 10));
    bool arrowPassedOn = false, stillModal = false;
    const int result = RunModal(dialog, [&](DlgTextEntry& d) {
        wxKeyEvent arrow = CharHook(WXK_LEFT);
        d.ProcessWindowEvent(arrow);
        // The arrow's results are read before Escape is sent, since Escape ends the modal state. A
        // skipped event is one that the dialog's handler left for the field.
        arrowPassedOn = arrow.GetSkipped();
        stillModal = d.IsModal();
        wxKeyEvent escape = CharHook(WXK_ESCAPE);
        d.ProcessWindowEvent(escape);
    });
    EXPECT_TRUE(arrowPassedOn);
    EXPECT_TRUE(stillModal);
    EXPECT_EQ(wxID_CANCEL, result);
}

TEST(SearchPopupTest, ListFollowsItemsAndSize)
{
    auto* parent = new wxFrame(nullptr, wxID_ANY, "equipment");
    auto* popup = new SearchPopup(parent, 1001, wxPoint(0, 0), wxSize(180, 250), 0, "frame");
    EXPECT_EQ(1001, popup->GetId());
    EXPECT_EQ("frame", popup->GetName());
    EXPECT_TRUE(popup->HasFlag(wxFRAME_FLOAT_ON_PARENT));
    EXPECT_TRUE(popup->HasFlag(wxFRAME_NO_TASKBAR));
    EXPECT_FALSE(popup->HasFlag(wxCAPTION));
    wxListBox* list = popup->GetListBox();
    EXPECT_EQ("listBox", list->GetName());
    EXPECT_EQ(1, list->GetId());
    EXPECT_EQ(wxColour(224, 224, 255), list->GetBackgroundColour());
    EXPECT_EQ(*wxBLACK, list->GetForegroundColour());

    wxArrayString items;
    items.Add("Longsword");
    items.Add("Longbow");
    popup->SetItems(items);
    ASSERT_EQ(2u, list->GetCount());
    EXPECT_EQ("Longbow", list->GetString(1));
    // An empty array has to clear the earlier entries, so SetItems replaces the list and doesn't
    // append to it.
    popup->SetItems(wxArrayString());
    EXPECT_EQ(0u, list->GetCount());

    popup->Show();
    guitest::PumpFor(50);
    popup->SetSize(wxSize(150, 90));
    // The list follows through the event loop, so the new size is polled for up to a second. The
    // wait's result is dropped because the check after it reports the actual size.
    guitest::WaitUntil([&] { return list->GetSize() == wxSize(150, 90); }, 1000);
    EXPECT_EQ(wxSize(150, 90), list->GetSize());
    EXPECT_EQ(wxPoint(0, 0), list->GetPosition());
    parent->Destroy();
}

TEST(PopupChatCtrlTest, PopupCoversTheParentAndTakesTheFocus)
{
    auto* parent = new wxFrame(nullptr, wxID_ANY, "board", wxPoint(100, 80), wxSize(500, 300));
    auto* other = new wxTextCtrl(parent, wxID_ANY, "");
    parent->Show();
    parent->Raise();
    guitest::PumpFor(100);
    other->SetFocus();

    // Whatever holds the focus is recorded instead of assuming it is the text field, as the window
    // manager may not have activated the frame. It is read before the popup exists, so creating
    // the popup can't change it.
    wxWindow* focusBefore = wxWindow::FindFocus();
    auto* popup = new PopupChatCtrl(parent);
    EXPECT_EQ("frame", popup->GetName());
    EXPECT_EQ(1, popup->GetTextCtrl()->GetId());
    EXPECT_TRUE(popup->GetTextCtrl()->HasFlag(wxTE_PROCESS_ENTER));
    popup->Popup();
    // The popup starts at the parent's client origin in screen coordinates but takes the parent's
    // whole size.
    EXPECT_EQ(parent->ClientToScreen(wxPoint(0, 0)), popup->GetPosition());
    EXPECT_EQ(parent->GetSize(), popup->GetSize());
    EXPECT_EQ(popup->GetSize(), popup->GetTextCtrl()->GetSize());
    EXPECT_TRUE(popup->IsShown());
    EXPECT_EQ(focusBefore, popup->GetPreviousFocus());

    wxCommandEvent enter(wxEVT_TEXT_ENTER, 1);
    popup->GetEventHandler()->ProcessEvent(enter);
    EXPECT_TRUE(enter.GetSkipped());
    parent->Destroy();
    guitest::PumpFor(10);
}

TEST(TokenImageEntryTest, HoldsEightTurnsOfTheImage)
{
    wxImage source(40, 20);
    source.SetRGB(wxRect(0, 0, 40, 20), 255, 255, 255);
    // White has green 255 and this red pixel has green 0, so a zero in the green channel finds the
    // marker after each turn.
    source.SetRGB(39, 0, 255, 0, 0);  // top right corner
    const TokenImageEntry entry(TTID("Ab3dEfGh1jKlMn0pQrSt"), source);
    EXPECT_EQ(TTID("Ab3dEfGh1jKlMn0pQrSt"), entry.imageId);
    for (int k = 0; k < 8; ++k)
        ASSERT_TRUE(entry.images[k].IsOk()) << k;
    EXPECT_EQ(wxSize(40, 20), entry.images[0].GetSize());
    EXPECT_EQ(255, entry.images[0].GetRed(39, 0));
    EXPECT_EQ(0, entry.images[0].GetGreen(39, 0));
    // A quarter turn counter-clockwise takes the top right corner to the top left.
    EXPECT_EQ(wxSize(20, 40), entry.images[2].GetSize());
    EXPECT_EQ(0, entry.images[2].GetGreen(0, 0));
    EXPECT_EQ(wxSize(40, 20), entry.images[4].GetSize());
    // In a 40 by 20 image, half a turn takes (39, 0) to (0, 19), and three quarter turns
    // counter-clockwise take it to (19, 39) of the 20 by 40 result.
    EXPECT_EQ(0, entry.images[4].GetGreen(0, 19));
    EXPECT_EQ(wxSize(20, 40), entry.images[6].GetSize());
    EXPECT_EQ(0, entry.images[6].GetGreen(19, 39));
    // An image turned by an odd multiple of 45 degrees needs a bounding box about (40 + 20) /
    // 1.414, or 42 pixels, wide.
    for (int k : {1, 3, 5, 7})
        EXPECT_GT(entry.images[k].GetWidth(), 30) << "turned by " << k * 45 << " degrees";

    const TokenImageEntry broken{TTID(), wxImage()};
    for (int k = 0; k < 8; ++k)
        EXPECT_FALSE(broken.images[k].IsOk());
}

TEST(GameSettingEventTest, CarriesItsTwoTexts)
{
    GameSettingEvent event(EVT_GAME_SETTING, 3, "gm_token_pc_hp_mode", "2");
    // wxWidgets clones an event to queue it, so Clone must keep the derived type and both texts; a
    // copy cut down to a base class would fail the cast.
    std::unique_ptr<wxEvent> copy(event.Clone());
    auto* setting = dynamic_cast<GameSettingEvent*>(copy.get());
    ASSERT_NE(nullptr, setting);
    EXPECT_EQ("gm_token_pc_hp_mode", setting->GetName());
    EXPECT_EQ("2", setting->GetValue());
    EXPECT_EQ(3, setting->GetId());

    ChatEntry chat;
    chat.message = "hello";
    chat.damage = 7;
    const ChatEntry copied = chat;
    EXPECT_EQ("hello", copied.message);
    EXPECT_EQ(7, copied.damage);
}

TEST(ModalHookTest, MessageBoxesAreAnsweredThroughTheHook)
{
    wxString title;
    guitest::ScopedDialogAnswer answer([&](wxDialog* dialog) {
        title = dialog->GetTitle();
        return wxID_NO;
    });
    // The hook's wxID_NO stands in for the user's click, and wxMessageBox turns that button id
    // into its own wxNO result.
    EXPECT_EQ(wxNO, wxMessageBox("There is an update available.", "UPDATE AVAILABLE!",
                                 wxYES_NO | wxCANCEL));
    EXPECT_EQ("UPDATE AVAILABLE!", title);
}
