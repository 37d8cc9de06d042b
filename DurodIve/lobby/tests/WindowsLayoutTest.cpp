// Every lobby page and every dialog the program builds, shown on the test
// display at the fonts it really has: no two shown sibling controls overlap,
// no control lies outside its parent or is smaller than its best size, and
// every top-level window lies wholly on the screen. With TT_SCREENSHOT_DIR
// set, the screen is saved as NAME.png for each window.
#include <cxxabi.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/gauge.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/DlgSetup.h"
#include "DurodIve/app/DlgTextEntry.h"
#include "DurodIve/campaign/AppAssetStore.h"
#include "DurodIve/campaign/AppPanelCampaign.h"
#include "DurodIve/campaign/DlgNewAsset.h"
#include "DurodIve/campaign/DlgSelectAsset.h"
#include "DurodIve/campaign/DlgSelectImage.h"
#include "DurodIve/charsheet/DlgAttackItem.h"
#include "DurodIve/charsheet/DlgEquipItem.h"
#include "DurodIve/charsheet/DlgGenericListAdd.h"
#include "DurodIve/durodive/DlgInstantDurodIve.h"
#include "DurodIve/durodive/DlgLayoutArea.h"
#include "DurodIve/durodive/DlgNewDurodIve.h"
#include "DurodIve/durodive/DlgPopupProperties.h"
#include "DurodIve/durodive/DlgToken.h"
#include "DurodIve/durodive/DlgTokenEdit.h"
#include "DurodIve/durodive/DlgUnloadDurodIve.h"
#include "DurodIve/lobby/DlgLobbyJoinGame.h"
#include "DurodIve/lobby/DlgLobbyProgress.h"
#include "DurodIve/lobby/DurodIveBkgd.h"
#include "DurodIve/lobby/LobbyPageMain.h"
#include "DurodIve/rules/RuleSet.h"
#include "LobbyDialogFixture.h"

namespace {

std::string Describe(wxWindow* window)
{
    std::string label = window->GetLabel().utf8_string();
    for (char& c : label)
        if (c == '\r' || c == '\n')
            c = ' ';
    if (label.size() > 40)
        label = label.substr(0, 40) + "...";
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(*window).name(), nullptr, nullptr, &status);
    const std::string kind = status == 0 && demangled ? demangled : typeid(*window).name();
    std::free(demangled);
    return kind + " \"" + label + "\"";
}

std::string Rect(const wxRect& r)
{
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ") " + std::to_string(r.width) +
           "x" + std::to_string(r.height);
}

// Which of the best size's dimensions a control must reach: both for the
// controls that show a label, the height alone for entry fields; none for
// lists, panels and pictures, whose best size is their content's.
enum class Fit
{
    None,
    Height,
    Both
};

Fit FitOf(wxWindow* window)
{
    if (dynamic_cast<StaticTokenImageBkgd*>(window))
        return Fit::None;
    if (dynamic_cast<DurodIveBkgd*>(window) || dynamic_cast<wxButton*>(window) ||
        dynamic_cast<wxStaticText*>(window) || dynamic_cast<wxCheckBox*>(window) ||
        dynamic_cast<wxRadioButton*>(window) || dynamic_cast<wxChoice*>(window))
        return Fit::Both;
    if (auto* text = dynamic_cast<wxTextCtrl*>(window))
        return text->IsMultiLine() ? Fit::None : Fit::Height;
    if (dynamic_cast<wxSpinCtrl*>(window) || dynamic_cast<wxComboBox*>(window))
        return Fit::Height;
    return Fit::None;
}

void CollectFaults(wxWindow* parent, std::vector<std::string>& faults)
{
    std::vector<wxWindow*> shown;
    for (wxWindow* child : parent->GetChildren())
        if (child->IsShown() && !child->IsTopLevel())
            shown.push_back(child);
    const wxRect inside(parent->GetClientSize());
    const bool scrolled = dynamic_cast<wxScrollHelper*>(parent) != nullptr;
    for (size_t i = 0; i < shown.size(); ++i) {
        wxWindow* a = shown[i];
        const wxRect ra = a->GetRect();
        // A frame's status bar lies below its client area.
        const bool bar = dynamic_cast<wxStatusBar*>(a) != nullptr;
        if (!scrolled && !bar && !inside.Contains(ra))
            faults.push_back(Describe(a) + " at " + Rect(ra) + " lies outside its parent " +
                             Rect(inside));
        const Fit fit = FitOf(a);
        const wxSize best = a->GetBestSize();
        if ((fit == Fit::Both && (ra.width < best.x || ra.height < best.y)) ||
            (fit == Fit::Height && ra.height < best.y))
            faults.push_back(Describe(a) + " is " + Rect(ra) + ", smaller than its best size " +
                             std::to_string(best.x) + "x" + std::to_string(best.y));
        // A static box frames the controls beside it.
        if (dynamic_cast<wxStaticBox*>(a))
            continue;
        for (size_t j = i + 1; j < shown.size(); ++j) {
            wxWindow* b = shown[j];
            if (!dynamic_cast<wxStaticBox*>(b) && ra.Intersects(b->GetRect()))
                faults.push_back(Describe(a) + " at " + Rect(ra) + " overlaps " + Describe(b) +
                                 " at " + Rect(b->GetRect()));
        }
        CollectFaults(a, faults);
    }
}

// Where the top-level window lies on the screen with the window manager's
// frame: the toolkit reports the position of its contents with the size of
// the whole.
wxRect FramedRect(wxWindow* top)
{
    GdkWindow* window = top->GetHandle() ? gtk_widget_get_window(top->GetHandle()) : nullptr;
    if (!window)
        return top->GetScreenRect();
    GdkRectangle frame;
    gdk_window_get_frame_extents(window, &frame);
    return wxRect(frame.x, frame.y, frame.width, frame.height);
}

// What is wrong with the top-level window's layout; empty when nothing is.
std::vector<std::string> LayoutFaults(wxWindow* top)
{
    std::vector<std::string> faults;
    const int index = wxDisplay::GetFromWindow(top);
    const wxRect screen = wxDisplay(index == wxNOT_FOUND ? 0u : unsigned(index)).GetGeometry();
    const wxRect framed = FramedRect(top);
    if (!screen.Contains(framed))
        faults.push_back("the window at " + Rect(framed) + " is not wholly on the screen " +
                         Rect(screen));
    // A window held smaller than its sizer's least size has its contents cut.
    if (wxSizer* sizer = top->GetSizer()) {
        const wxSize least = sizer->GetMinSize();
        const wxSize client = top->GetClientSize();
        if (client.x < least.x || client.y < least.y)
            faults.push_back("the window's client area " + Rect(wxRect(client)) +
                             " is smaller than its contents need, " + std::to_string(least.x) +
                             "x" + std::to_string(least.y));
    }
    CollectFaults(top, faults);
    return faults;
}

void SaveScreen(const std::string& name)
{
    const char* dir = std::getenv("TT_SCREENSHOT_DIR");
    if (!dir)
        return;
    // Only for the picture: the server draws what was just shown a little later.
    guitest::PumpFor(300);
    const wxImage shot = guitest::CaptureScreen(wxDisplay(0u).GetGeometry());
    shot.SaveFile(wxString::FromUTF8(dir) + "/" + wxString::FromUTF8(name) + ".png",
                  wxBITMAP_TYPE_PNG);
}

wxImage Solid(const wxSize& size)
{
    wxImage image(size);
    image.SetRGB(wxRect(size), 180, 120, 60);
    return image;
}

class WindowsLayoutTest : public LobbyDialogTest
{
  protected:
    void SetUp() override
    {
        LobbyDialogTest::SetUp();
        m_assets.AddAsset(ImageAsset("ICON0000000000000001", "RulesetIcon", "Sample Rules"));
        m_assets.AddAsset(ImageAsset("TOKEN000000000000001", "Characters", "Alda"));
    }

    void TearDown() override
    {
        if (m_frame)
            m_frame->Destroy();
        guitest::PumpFor(20);
        LobbyDialogTest::TearDown();
    }

    AppFrame& Frame()
    {
        if (!m_frame)
            // As the program makes it.
            m_frame =
                new AppFrame(nullptr, wxID_ANY, "Tavrinel Virtual Table Top", wxDefaultPosition,
                             wxSize(1024, 768), wxDEFAULT_FRAME_STYLE | wxSUNKEN_BORDER);
        return *m_frame;
    }

    // Shows the lobby on page, as the application opens it.
    wxWindow* Lobby(LobbyPageId page, bool loggedOn)
    {
        if (!m_dialog) {
            m_dialog = std::make_unique<DlgLobby>(
                *m_host, nullptr, wxID_ANY, wxDefaultPosition, wxSize(800, 600),
                wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
            ShowAndWait();
        }
        if (loggedOn)
            LoggedOn();
        m_dialog->ShowPage(page);
        return m_dialog.get();
    }

    DlgSelectAsset::Sources Sources()
    {
        DlgSelectAsset::Sources sources;
        sources.assets = &m_assets;
        sources.pictures = [](const TTID&, const wxSize& size) { return Solid(size); };
        sources.loading = Solid(wxSize(8, 8));
        sources.localAssetDirectory = guitest::ScratchDir();
        return sources;
    }

    AppFrame* m_frame = nullptr;
    AppAssetStore m_assets;
    ttAttackListItem m_attack;
    ttEquipListItem m_equipment;
};

TEST_F(WindowsLayoutTest, EveryPageAndDialogFitsItsTextsAndTheScreen)
{
    // Each opener shows its window and returns it; dialogs are destroyed
    // after their check, the lobby lives through its pages.
    struct Window
    {
        const char* name;
        std::function<wxWindow*()> open;
        bool owned;  // a dialog of its own, destroyed after its check
    };
    const Window windows[] = {
        {"lobby-login", [&] { return Lobby(LobbyPageId::Login, false); }, false},
        {"lobby-new-account", [&] { return Lobby(LobbyPageId::NewPlayer, false); }, false},
        {"lobby-confirm", [&] { return Lobby(LobbyPageId::NewPlayerConfirm, false); }, false},
        {"lobby-join", [&] { return Lobby(LobbyPageId::JoinGame, true); }, false},
        {"lobby-create", [&] { return Lobby(LobbyPageId::CreateGame, true); }, false},
        {"lobby-edit", [&] { return Lobby(LobbyPageId::EditGame, true); }, false},
        {"lobby-progress",
         [&] {
             wxWindow* lobby = Lobby(LobbyPageId::Progress, true);
             Pages().GetProgressPage()->GetGauge()->SetValue(60);
             return lobby;
         },
         false},
        {"lobby-friends",
         [&] {
             wxWindow* lobby = Lobby(LobbyPageId::JoinGame, true);
             m_dialog->ShowFriends(true);
             return lobby;
         },
         false},
        {"invite-code",
         [&] {
             Lobby(LobbyPageId::JoinGame, true);
             return MakeInviteCodeEntry(Pages().GetJoinGamePage()).release();
         },
         true},
        // The frame's own panes are not this walk's: the campaign page alone.
        {"campaign-page",
         [&]() -> wxWindow* {
             // The lobby closes before the frame and its dialogs are used.
             if (m_dialog)
                 m_dialog->Hide();
             Frame().ShowMainWindow();
             Frame().DisplayCampaignPanel();
             return Frame().GetCampaignPanel();
         },
         false},
        {"settings", [&] { return new DlgSetup(&Frame(), "Game Settings", Frame()); }, true},
        {"text-entry",
         [&] {
             return new DlgTextEntry(&Frame(), "note", Frame().GetFont(), wxRESIZE_BORDER,
                                     wxPoint(30, 40));
         },
         true},
        {"unload-durodive", [&] { return new DlgUnloadDurodIve(&Frame()); }, true},
        {"layout-area", [&] { return new DlgLayoutArea(&Frame(), "Map Encounters Editor"); }, true},
        {"new-durodive",
         [&] {
             return new DlgNewDurodIve(&Frame(), wxString(), false, "Import Table Top", nullptr);
         },
         true},
        {"instant-durodives",
         [&] {
             DlgInstantDurodIve::Folders folders;
             folders.ruleset = guitest::RuntimeDir() + "/Rules/Sample";
             return new DlgInstantDurodIve(&Frame(), "Choose Battle Map", wxString(), folders);
         },
         true},
        {"new-asset", [&] { return new DlgNewAsset(&Frame()); }, true},
        {"select-asset",
         [&] {
             return new DlgSelectAsset(
                 &Frame(), "Select your Token!", "Characters",
                 DlgSelectAsset::kWithCategories | DlgSelectAsset::kWithImport, Sources());
         },
         true},
        {"select-image",
         [&] {
             return new DlgSelectImage(&Frame(), "Select Image", m_assets,
                                       [](const TTID&, const wxSize& size) { return Solid(size); });
         },
         true},
        {"token-editor",
         [&] {
             TokenTemplate goblin;
             goblin.name = "Goblin";
             goblin.category = "Monsters";
             goblin.hitPoints = "2d6";
             goblin.sourceFile = guitest::ScratchDir() + "/goblin.xml";
             ttAttackListItem scimitar;
             scimitar.Name = "Scimitar";
             scimitar.AttackBonus = "4";
             scimitar.Damage = "1d6+2";
             scimitar.DamageType = "slashing";
             goblin.attacks.push_back(scimitar);
             TokenEditServices services;
             services.pictures = [](const TTID&, const wxSize& size) { return Solid(size); };
             return new DlgTokenEdit(&Frame(), goblin, "Token Editor", services);
         },
         true},
        {"attack-details",
         [&] {
             m_attack.AreaOfEffect = 3;
             return new DlgAttackItem(&Frame(), &m_attack, false);
         },
         true},
        {"equipment-details",
         [&] { return new DlgEquipItem(&Frame(), &m_equipment, "mundane_item"); }, true},
        {"list-entry",
         [&] {
             // A list whose columns give no width: each field still gets a usable width.
             static RuleSetList list("Talents", "talent_choice");
             if (list.Headers.empty()) {
                 ListColumn name;
                 name.Title = "Talent";
                 name.Node = "name";
                 name.WidthGuide = "Steady Hands of Old";
                 ListColumn note;
                 note.Title = "A long column title for the note";
                 note.Node = "note";
                 list.Headers = {name, note};
             }
             ttListItem row;
             row.Add("Keen Nose");
             row.Add("Smells smoke a mile off");
             return new DlgGenericListAdd(&Frame(), list, row, "Add/Edit Entry");
         },
         true},
        {"token-popup",
         [&] {
             // As the durodive window opens it: four times "M0000" wide.
             wxClientDC dc(&Frame());
             dc.SetFont(Frame().GetFont());
             const int side = 4 * dc.GetTextExtent("M0000").x;
             return new DlgPopupProperties(&Frame(), Frame().DurodIveRoles(), wxID_ANY,
                                           wxSize(side, side));
         },
         true},
        {"token-sheet",
         [&] {
             DlgPopupProperties::Values values;
             values.Label = "Goblin Chieftain";
             values.HitPointsCurrent = 150;
             return new DlgToken(&Frame(), Frame(), values, "Edit Token");
         },
         true},
        {"frame",
         [&] {
             Frame().ShowMainWindow();
             return &Frame();
         },
         false},
    };

    for (const Window& entry : windows) {
        wxWindow* window = entry.open();
        window->Show();
        window->Raise();
        guitest::WaitUntil([window] { return window->IsShownOnScreen(); }, 2000);
        // Entry fields learn their full height only once GTK has drawn them,
        // and the pages fit again then: wait for the layout to settle.
        guitest::WaitUntil([window] { return LayoutFaults(window).empty(); }, 3000);
        SaveScreen(entry.name);
        const std::vector<std::string> faults = LayoutFaults(window);
        std::cout << "window " << entry.name << ": " << Describe(window) << " at "
                  << Rect(FramedRect(window)) << ", "
                  << (faults.empty() ? "fits" : std::to_string(faults.size()) + " faults") << "\n";
        for (const std::string& fault : faults)
            ADD_FAILURE() << entry.name << ": " << fault;
        if (entry.owned)
            window->Destroy();
        guitest::PumpFor(20);
    }
}

}  // namespace
