// The settings dialog on the test display: its pages, every change written at
// once, the referee's game variables, the sound devices of the voice chat and
// the two mute boxes.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/ffile.h>
#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/notebook.h>
#include <wx/spinctrl.h>

#include "AppFrameTestAccess.h"
#include "DurodIve/app/AppDurodIve.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/AppVoice.h"
#include "DurodIve/app/DlgSetup.h"
#include "DurodIve/app/tests/support/FrameFixture.h"
#include "GuiTestSupport.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/ttText.h"

namespace {

using Access = AppFrameTestAccess;

const TTID kGame("GGGGGGGGGGGGGGGGGGG9");
const TTID kPlayer("ppppppppppppppppppp1");
const TTID kReferee("rrrrrrrrrrrrrrrrrrr2");

// The sound system's default device becomes a null device (it plays into
// nothing and records silence) for the voice chats started afterwards in this
// process, whose home is the test's scratch folder; without it the machine
// has no device that can play or record.
void UseNullSoundDevice()
{
    // The file is closed, and so written out, when rc goes out of scope at the return. A failed
    // assertion leaves only this helper: the calling test goes on.
    wxFFile rc(guitest::ScratchDir() + "/.asoundrc", "w");
    ASSERT_TRUE(rc.IsOpened());
    rc.Write("pcm.!default { type null }\n");
}

// A replica of the game's data-dictionary list, filled by the test.
class Replica : public NetList
{
  public:
    // KEY names the field that identifies a row, so the rows put into the list carry it as well.
    Replica() : NetList("KEY") {}
    std::string GetName() const override { return "GGGGGGGGGGGGGGGGGGG9.LIST.DATA_DICTIONARY"; }
};

// Collects log records while it lives.
class LogLines : public wxLog
{
  public:
    // SetActiveTarget returns the target it replaces, which the destructor puts back. The lines
    // member is declared before m_previous and so already exists when records can begin to arrive.
    LogLines() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~LogLines() override { wxLog::SetActiveTarget(m_previous); }
    std::vector<std::pair<wxLogLevel, wxString>> lines;

  protected:
    // The text arrives here already formatted, possibly with a time stamp in front, so the tests
    // look for a part of it and do not compare the whole.
    void DoLogTextAtLevel(wxLogLevel level, const wxString& text) override
    {
        lines.emplace_back(level, text);
    }

  private:
    wxLog* m_previous;
};

// Gives null both when no window has the id and when the window is of another type, so a caller
// that goes on to use the result relies on the control being there.
template <typename T>
T* Control(wxWindow* dialog, int id)
{
    return dynamic_cast<T*>(dialog->FindWindow(id));
}

// A user's change: the control takes the value, then sends its event.
void Toggle(wxCheckBox* box, bool value)
{
    // SetValue sends no event of its own, so the dialog learns of the change only from the event
    // built below. The value is set first so that a handler sees it in the control as well as in
    // the event.
    box->SetValue(value);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(value);
    box->GetEventHandler()->ProcessEvent(event);
}

// As with the check box, SetSelection is silent and the event has to be sent by hand. The position
// counts from 0 in the order of the entries.
void Choose(wxChoice* choice, int position)
{
    choice->SetSelection(position);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(position);
    choice->GetEventHandler()->ProcessEvent(event);
}

void Spin(wxSpinCtrl* spin, int value)
{
    spin->SetValue(value);
    wxSpinEvent event(wxEVT_SPINCTRL, spin->GetId());
    event.SetEventObject(spin);
    // The position is read back from the control, so the event carries the value the control
    // really holds, even if it limited the one it was given.
    event.SetPosition(spin->GetValue());
    spin->GetEventHandler()->ProcessEvent(event);
}

void Press(wxWindow* dialog, int id)
{
    wxWindow* button = dialog->FindWindow(id);
    ASSERT_NE(nullptr, button);
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    // ProcessEvent runs the handler before it returns, so the tests can check the effect straight
    // after the press.
    button->GetEventHandler()->ProcessEvent(event);
}

std::vector<wxString> Entries(const wxChoice* choice)
{
    std::vector<wxString> entries;
    for (unsigned i = 0; i < choice->GetCount(); ++i)
        entries.push_back(choice->GetString(i));
    return entries;
}

// Each test begins with default options on disk and a frame of its own, and holds at most one
// dialog at a time. Open replaces that dialog, StartVoice is called first by tests that need an
// engine, and Stored looks at the result on disk.
class SetupDialogTest : public guitest::FrameFixture<>
{
  protected:
    // Points PulseAudio clients at a socket that is not there, so that they cannot reach a sound
    // server of the machine. The variable holds for the whole process and is set before the first
    // test of the suite.
    static void SetUpTestSuite() { setenv("PULSE_SERVER", "unix:/nonexistent", 1); }

    void SetUp() override
    {
        // The configuration belongs to the application and outlives a test, so the changes of an
        // earlier test are wiped here. Saving also puts the default values into the file, where
        // EveryChangeIsWrittenAtOnce reads them as its starting point.
        Config().Options() = AppOptions();
        ASSERT_TRUE(Config().Save());
        frame_ = MakeFrame();
    }
    void TearDown() override
    {
        // The dialog was made with a reference to the frame, so it is dismissed while the frame
        // still exists.
        if (dialog_)
            dialog_->Destroy();
        frame_->SetVoice(nullptr);
        // The links may point to a replica that was a local of the test body and is gone by now.
        // They are emptied before the base class takes the frame down.
        frame_->SetGameLinks(AppGameLinks());
        FrameFixture::TearDown();
    }

    static AppConfig& Config() { return wxGetApp().GetConfig(); }

    // Shows a fresh dialog in place of the previous one. Pointers to the old dialog and its
    // controls must not be used after this call, so the tests fetch their controls again from the
    // returned one.
    DlgSetup* Open(bool referee)
    {
        if (dialog_)
            dialog_->Destroy();
        // The player is the referee when both ids are equal. The identity has to be set before the
        // dialog is constructed, since the pages are expected to follow from it.
        frame_->SetGameIdentity(kGame, kPlayer, referee ? kPlayer : kReferee);
        dialog_ = new DlgSetup(frame_, "Game Settings", *frame_);
        dialog_->Show();
        // Destroying a top-level window is put off until the event loop is idle, so this also
        // gives the previous dialog time to go.
        guitest::PumpFor(50);
        return dialog_;
    }

    // The frame takes ownership of the voice chat. The returned engine is therefore valid only
    // until SetVoice is called again, which TearDown does. The engine is bound to the loopback
    // address, so it is not reachable from other machines.
    voice::Engine& StartVoice()
    {
        voice::EngineConfig config;
        config.bindAddress = "127.0.0.1";
        frame_->SetVoice(std::make_unique<AppVoice>(*frame_, config));
        return *frame_->GetVoiceEngine();
    }

    // What the settings file on disk holds now.
    std::unique_ptr<wxFileConfig> Stored()
    {
        // Every call parses the file anew, so a value seen here has really been written and is not
        // just held in the application's memory. Only the local file is named, so no system-wide
        // settings mix in.
        return std::make_unique<wxFileConfig>(wxString(), wxString(), Config().GetLocalFile(),
                                              wxString(), wxCONFIG_USE_LOCAL_FILE);
    }

    AppFrame* frame_ = nullptr;
    DlgSetup* dialog_ = nullptr;
};

TEST_F(SetupDialogTest, RefereeAloneSeesTheGameMasterPage)
{
    struct Case
    {
        bool referee;
        std::vector<wxString> pages;
    } cases[] = {
        {false, {"Main", "Media"}},
        {true, {"Main", "Media", "Game Master"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.referee ? "referee" : "player");
        DlgSetup* dialog = Open(c.referee);
        EXPECT_EQ("Game Settings", dialog->GetTitle());
        std::vector<wxString> pages;
        for (size_t i = 0; i < dialog->GetNotebook()->GetPageCount(); ++i)
            pages.push_back(dialog->GetNotebook()->GetPageText(i));
        EXPECT_EQ(c.pages, pages);
        // These controls belong to the referee's page, so for a player they must not exist at all,
        // rather than be hidden or disabled.
        for (int id : {ID_SETUP_GM_ATTACK_DICE, ID_SETUP_GM_DAMAGE_DICE, ID_SETUP_NPC_HP_MODE,
                       ID_SETUP_PC_HP_MODE})
            EXPECT_EQ(c.referee, dialog->FindWindow(id) != nullptr) << id;
    }
}

TEST_F(SetupDialogTest, SetupCommandShowsTheDialogModally)
{
    wxString title;
    size_t pages = 0;
    // A modal dialog would hold up the test inside ProcessEvent, so the answer is installed before
    // the command is sent. It looks at the dialog and then ends it with Cancel.
    guitest::ScopedDialogAnswer answer([&](wxDialog* dialog) {
        title = dialog->GetTitle();
        // The count stays 0 if some other dialog comes up, so the check for 3 pages also proves
        // the type.
        if (auto* setup = dynamic_cast<DlgSetup*>(dialog))
            pages = setup->GetNotebook()->GetPageCount();
        return wxID_CANCEL;
    });
    frame_->SetGameIdentity(kGame, kPlayer, kPlayer);
    wxCommandEvent command(wxEVT_MENU, ID_SETUP);
    frame_->GetEventHandler()->ProcessEvent(command);
    EXPECT_EQ("Game Settings", title);
    EXPECT_EQ(3u, pages);
}

TEST_F(SetupDialogTest, EveryChangeIsWrittenAtOnce)
{
    // Opened as the referee because the last two cases use controls of the Game Master page.
    DlgSetup* dialog = Open(true);
    struct Case
    {
        const char* key;
        std::function<void()> change;
        long stored;
    } cases[] = {
        {"chat-over-game-board",
         [&] { Toggle(Control<wxCheckBox>(dialog, ID_SETUP_CHAT_OVERLAY), false); }, 0},
        {"chat-over-game-board-lines",
         [&] { Spin(Control<wxSpinCtrl>(dialog, ID_SETUP_CHAT_LINES), 7); }, 7},
        {"make-dice-sounds",
         [&] { Toggle(Control<wxCheckBox>(dialog, ID_SETUP_DICE_SOUNDS), false); }, 0},
        {"token-hide-hps", [&] { Toggle(Control<wxCheckBox>(dialog, ID_SETUP_HIDE_HPS), true); },
         1},
        {"my-token-display-hps",
         [&] { Choose(Control<wxChoice>(dialog, ID_SETUP_MY_TOKEN_HPS), 1); }, 1},
        {"token-hide-name", [&] { Toggle(Control<wxCheckBox>(dialog, ID_SETUP_HIDE_NAME), true); },
         1},
        {"token-hide-conditions",
         [&] { Toggle(Control<wxCheckBox>(dialog, ID_SETUP_HIDE_CONDITIONS), true); }, 1},
        {"gm-attack-dice-visibility",
         [&] { Choose(Control<wxChoice>(dialog, ID_SETUP_GM_ATTACK_DICE), 0); }, 0},
        {"gm-damage-dice-visibility",
         [&] { Choose(Control<wxChoice>(dialog, ID_SETUP_GM_DAMAGE_DICE), 2); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // No case stores -1, so a key that is missing from the file cannot pass for a stored
        // value.
        long before = -1;
        ASSERT_TRUE(Stored()->Read(c.key, &before));
        // If the default already equalled the new value, the check after the change would pass
        // without anything being written.
        ASSERT_NE(c.stored, before) << "the default differs from the new value";
        c.change();
        // Read straight after the change, with no Apply or OK in between:
        // chat-over-game-board-lines, for example, must be 7 in the file as soon as the spin event
        // has been handled.
        long after = -1;
        EXPECT_TRUE(Stored()->Read(c.key, &after));
        EXPECT_EQ(c.stored, after);
    }

    // Cancel undoes nothing, and the next dialog shows what was stored.
    Press(dialog, wxID_CANCEL);
    dialog = Open(true);
    EXPECT_FALSE(Control<wxCheckBox>(dialog, ID_SETUP_CHAT_OVERLAY)->GetValue());
    EXPECT_EQ(7, Control<wxSpinCtrl>(dialog, ID_SETUP_CHAT_LINES)->GetValue());
    EXPECT_FALSE(Control<wxCheckBox>(dialog, ID_SETUP_DICE_SOUNDS)->GetValue());
    EXPECT_TRUE(Control<wxCheckBox>(dialog, ID_SETUP_HIDE_HPS)->GetValue());
    EXPECT_EQ(1, Control<wxChoice>(dialog, ID_SETUP_MY_TOKEN_HPS)->GetSelection());
    EXPECT_TRUE(Control<wxCheckBox>(dialog, ID_SETUP_HIDE_NAME)->GetValue());
    EXPECT_TRUE(Control<wxCheckBox>(dialog, ID_SETUP_HIDE_CONDITIONS)->GetValue());
    EXPECT_EQ(0, Control<wxChoice>(dialog, ID_SETUP_GM_ATTACK_DICE)->GetSelection());
    EXPECT_EQ(2, Control<wxChoice>(dialog, ID_SETUP_GM_DAMAGE_DICE)->GetSelection());
    EXPECT_EQ("Show rolling; hide results",
              Control<wxChoice>(dialog, ID_SETUP_GM_DAMAGE_DICE)->GetStringSelection());
}

TEST_F(SetupDialogTest, LineCountOffersThreeToFifty)
{
    // Set in memory only, and beyond the control's maximum. The control shows 50, the nearest
    // value it allows, while the option must keep its 80 until the user makes a change.
    Config().Options().chatOverGameBoardLines = 80;
    DlgSetup* dialog = Open(false);
    wxSpinCtrl* lines = Control<wxSpinCtrl>(dialog, ID_SETUP_CHAT_LINES);
    ASSERT_NE(nullptr, lines);
    EXPECT_EQ(3, lines->GetMin());
    EXPECT_EQ(50, lines->GetMax());
    EXPECT_EQ(50, lines->GetValue());
    EXPECT_EQ(80, Config().Options().chatOverGameBoardLines) << "opening changes nothing";
}

TEST_F(SetupDialogTest, RefereesHitPointViewsAreGameVariables)
{
    Replica replica;
    NetMsg row;
    // The key is the owner's id directly followed by the variable's name: GameGameGameGameGame,
    // which stands for the game itself, and then gm_token_npc_hp_mode.
    row.addString("KEY", "GameGameGameGameGamegm_token_npc_hp_mode");
    row.addString("VALUE", "2");
    replica["GameGameGameGameGamegm_token_npc_hp_mode"] = row;
    AppGameLinks links;
    // The links only point to the replica, which has to stay alive while the frame may read from
    // it.
    links.dataDictionary = &replica;
    frame_->SetGameLinks(links);

    DlgSetup* dialog = Open(true);
    wxChoice* npc = Control<wxChoice>(dialog, ID_SETUP_NPC_HP_MODE);
    wxChoice* pc = Control<wxChoice>(dialog, ID_SETUP_PC_HP_MODE);
    // The stored value is the position in the list: 2 selects the third entry. The other variable
    // has no row, so its choice falls back to the last entry, position 3.
    EXPECT_EQ("Indicate wounded only", npc->GetStringSelection()) << "the game's value";
    EXPECT_EQ("Display HP bar", pc->GetStringSelection()) << "never set in the game";
    EXPECT_EQ((std::vector<wxString>{"Display nothing", "Blood drops at each third",
                                     "Indicate wounded only", "Display HP bar"}),
              Entries(pc));

    // Both changes are made before the batch is looked at, so they have to be gathered in one
    // pending message, as two fields in the order they were made.
    Choose(npc, 0);
    Choose(pc, 1);
    const NetMsg* batch = &Access::DataDictBatch(*frame_).Pending();
    ASSERT_NE(nullptr, batch);
    ASSERT_EQ(2u, batch->getFieldCount());
    const char* names[] = {"gm_token_npc_hp_mode", "gm_token_pc_hp_mode"};
    const char* values[] = {"0", "1"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        const NetMsg* set = nullptr;
        ASSERT_EQ(NETMSG_OK, batch->getMsg(i == 0 ? "UPDATE00000" : "UPDATE00001", set));
        EXPECT_EQ("GameGameGameGameGame", set->getValueText("PLAYER_ID", ""));
        EXPECT_EQ(names[i], set->getValueText("VARIABLE", ""));
        // The fallback text tells an empty field from a missing one: INDEX has to be there and be
        // empty, while a missing field would give "absent".
        EXPECT_EQ("", set->getValueText("INDEX", "absent"));
        EXPECT_EQ(values[i], set->getValueText("VALUE", ""));
        int32_t kind = 0;
        EXPECT_EQ(NETMSG_OK, set->getI32("TREAT_AS", kind));
        EXPECT_EQ(1, kind);
        EXPECT_FALSE(set->hasField("UPDATE_SOURCE_ID"));
    }
    EXPECT_TRUE(Access::DataDictTimer(*frame_)->IsRunning()) << "flushed 250 ms after the first";
    EXPECT_FALSE(Stored()->HasEntry("gm_token_npc_hp_mode")) << "nothing is stored locally";
    // The choice above was 0 and the fallback here is 1, so a 2 can only come from the row of the
    // replica, which the dialog has left alone.
    EXPECT_EQ(2, frame_->DataDictGetInt(TTID_GAME, "gm_token_npc_hp_mode", 1))
        << "the replica changes only through the list";
}

TEST_F(SetupDialogTest, DeviceListsComeFromTheVoiceChat)
{
    // Has to come before StartVoice, as only voice chats started after the file is written see the
    // null device.
    UseNullSoundDevice();
    voice::Engine& engine = StartVoice();
    ASSERT_EQ(voice::VoiceStatus::Ok, engine.refreshSoundDevices());
    const std::vector<voice::SoundDevice> devices = engine.soundDevices();
    // The first device of the voice chat's list is offered like every other.
    ASSERT_FALSE(devices.empty());
    EXPECT_EQ(0, devices[0].index);
    EXPECT_EQ(1, devices[0].inputChannels);
    EXPECT_EQ(1, devices[0].outputChannels);
    // Names and ids are built side by side, so one position means the same device in both.
    // Position 0 is the default entry, and a device enters the microphone lists, the speaker lists
    // or both depending on which channels it has.
    std::vector<wxString> microphones{"<Default Microphone>"};
    std::vector<wxString> speakers{"<Default Speaker>"};
    std::vector<int> captureIds{voice::kDefaultCaptureDevice};
    std::vector<int> playbackIds{voice::kDefaultPlaybackDevice};
    for (const voice::SoundDevice& d : devices) {
        if (d.inputChannels) {
            microphones.push_back(ttFromUtf8(d.name));
            captureIds.push_back(d.index);
        }
        if (d.outputChannels) {
            speakers.push_back(ttFromUtf8(d.name));
            playbackIds.push_back(d.index);
        }
    }

    DlgSetup* dialog = Open(false);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "as opened" : "after Refresh Media");
        EXPECT_EQ(microphones, Entries(dialog->GetMicrophoneChoice()));
        EXPECT_EQ(speakers, Entries(dialog->GetSpeakerChoice()));
        EXPECT_EQ(captureIds, dialog->GetCaptureDeviceIds());
        EXPECT_EQ(playbackIds, dialog->GetPlaybackDeviceIds());
        EXPECT_EQ(0, dialog->GetMicrophoneChoice()->GetSelection()) << "the defaults are in use";
        EXPECT_EQ(0, dialog->GetSpeakerChoice()->GetSelection());
        EXPECT_TRUE(dialog->GetMicrophoneChoice()->IsEnabled());
        EXPECT_TRUE(dialog->GetSpeakerChoice()->IsEnabled());
        // The press that ends the first round is what the second round checks: refreshing must
        // neither add entries twice nor lose the selection. The lists used further down are those
        // left by the last press.
        Press(dialog, ID_SETUP_REFRESH_MEDIA);
    }

    // The first device has both an input and an output channel, so it follows the default entry in
    // both lists, and its index is 0.
    EXPECT_EQ(0, captureIds[1]);
    EXPECT_EQ(0, playbackIds[1]);

    // Choosing the last device of each list and applying selects those
    // devices; the next dialog shows them, and the defaults come back.
    LogLines log;
    // The default entry counts in both the choice and the ids, so the last position is the size
    // less one: with two ids it is 1.
    Choose(dialog->GetMicrophoneChoice(), int(captureIds.size()) - 1);
    Choose(dialog->GetSpeakerChoice(), int(playbackIds.size()) - 1);
    Press(dialog, ID_SETUP_APPLY_MEDIA);
    EXPECT_EQ(captureIds.back(), engine.currentSoundDevices().capture);
    EXPECT_EQ(playbackIds.back(), engine.currentSoundDevices().playback);
    // The new dialog has no memory of the old one's choices, so the selections it shows must come
    // from the devices the engine now uses.
    dialog = Open(false);
    EXPECT_EQ(int(captureIds.size()) - 1, dialog->GetMicrophoneChoice()->GetSelection());
    EXPECT_EQ(int(playbackIds.size()) - 1, dialog->GetSpeakerChoice()->GetSelection());
    Choose(dialog->GetMicrophoneChoice(), 0);
    Choose(dialog->GetSpeakerChoice(), 0);
    Press(dialog, ID_SETUP_APPLY_MEDIA);
    EXPECT_EQ(voice::kDefaultCaptureDevice, engine.currentSoundDevices().capture);
    EXPECT_EQ(voice::kDefaultPlaybackDevice, engine.currentSoundDevices().playback);
    // The log was started before the first Apply, so this covers both switches, to the last
    // devices and back to the defaults.
    for (const auto& line : log.lines)
        EXPECT_FALSE(line.second.Contains("Cannot change sound settings")) << line.second;
}

TEST_F(SetupDialogTest, WithoutVoiceChatTheDevicesCannotBeChanged)
{
    DlgSetup* dialog = Open(false);
    // Without an engine the choices have no entries, not even the default one, while the id lists
    // still hold the default id. Here a position in the choice has no counterpart in the ids.
    EXPECT_EQ(0u, dialog->GetMicrophoneChoice()->GetCount());
    EXPECT_EQ(0u, dialog->GetSpeakerChoice()->GetCount());
    EXPECT_EQ(std::vector<int>{voice::kDefaultCaptureDevice}, dialog->GetCaptureDeviceIds());
    EXPECT_EQ(std::vector<int>{voice::kDefaultPlaybackDevice}, dialog->GetPlaybackDeviceIds());
    LogLines log;
    Press(dialog, ID_SETUP_APPLY_MEDIA);
    Toggle(Control<wxCheckBox>(dialog, ID_SETUP_MUTE_MICROPHONE), true);
    // One record for both actions together: applying reports the failure, and ticking the mute box
    // adds no second message.
    ASSERT_EQ(1u, log.lines.size());
    EXPECT_EQ(wxLOG_Message, log.lines[0].first);
    EXPECT_TRUE(log.lines[0].second.Contains("Cannot change sound settings!  Error 1"))
        << log.lines[0].second;
}

TEST_F(SetupDialogTest, MuteBoxesMuteTheVoiceChat)
{
    voice::Engine& engine = StartVoice();
    DlgSetup* dialog = Open(false);
    wxCheckBox* microphone = Control<wxCheckBox>(dialog, ID_SETUP_MUTE_MICROPHONE);
    wxCheckBox* speaker = Control<wxCheckBox>(dialog, ID_SETUP_MUTE_SPEAKER);
    // The boxes are used directly from here on, so the test stops if either is missing.
    ASSERT_TRUE(microphone && speaker);
    EXPECT_EQ("Mute Microphone", microphone->GetLabel());
    EXPECT_EQ("Mute Speaker", speaker->GetLabel());
    EXPECT_FALSE(microphone->GetValue());
    EXPECT_FALSE(speaker->GetValue());

    Toggle(microphone, true);
    EXPECT_TRUE(engine.microphoneMuted());
    // The two mutings are separate: each box may change only its own side of the engine, in both
    // directions.
    EXPECT_FALSE(engine.speakerMuted());
    Toggle(speaker, true);
    EXPECT_TRUE(engine.speakerMuted());

    // A new dialog shows the muting in force.
    dialog = Open(false);
    EXPECT_TRUE(Control<wxCheckBox>(dialog, ID_SETUP_MUTE_MICROPHONE)->GetValue());
    EXPECT_TRUE(Control<wxCheckBox>(dialog, ID_SETUP_MUTE_SPEAKER)->GetValue());
    Toggle(Control<wxCheckBox>(dialog, ID_SETUP_MUTE_MICROPHONE), false);
    EXPECT_FALSE(engine.microphoneMuted());
    EXPECT_TRUE(engine.speakerMuted());
    Toggle(Control<wxCheckBox>(dialog, ID_SETUP_MUTE_SPEAKER), false);
    EXPECT_FALSE(engine.speakerMuted());
}

// Pictures of the referee's dialog (with TT_SCREENSHOT_DIR set).
TEST_F(SetupDialogTest, Screenshots)
{
    UseNullSoundDevice();
    StartVoice();
    DlgSetup* dialog = Open(true);
    // One name for each page, in page order. The loop runs over the pages, so a page added to the
    // dialog needs a name here too.
    const char* names[] = {"setup-main", "setup-media", "setup-game-master"};
    for (size_t i = 0; i < dialog->GetNotebook()->GetPageCount(); ++i) {
        dialog->GetNotebook()->SetSelection(i);
        // The newly selected page needs time in the event loop to be laid out and painted before
        // its picture is taken.
        guitest::PumpFor(300);
        guitest::SaveScreenshot(dialog, names[i]);
    }
    EXPECT_GE(dialog->GetSize().GetWidth(), 600);
}

}  // namespace
