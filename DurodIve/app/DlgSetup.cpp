// DlgSetup: the settings dialog.
#include "DurodIve/app/DlgSetup.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/log.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "DurodIve/app/AppDurodIve.h"
#include "DurodIve/app/AppSetupHost.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"
#include "voice/VoiceEngine.h"

namespace {

// Builds the settings pages from the current values and writes each change back from the event
// handler of its control. Personal options go through Config() and SaveConfig(), the hit-point
// views of other tokens through the host's game variables, and sound through the host's voice
// engine, which may be absent. The device choices are the exception to writing at once: they take
// effect through the apply button, which translates list positions into device indexes by two id
// lists that RefreshMediaDevices() keeps in step with the choices.
constexpr uint32_t kSoundSettingsLogCode = 0xFE091033;
constexpr int kGroupBorder = 5;

// The position of a text is the value that is stored, both in the own-token option and in the two
// game variables, so reordering or inserting entries changes the meaning of values already saved.
// For example, 3 stands for "Display HP bar".
const wxString kHpModes[] = {"Display nothing", "Blood drops at each third",
                             "Indicate wounded only", "Display HP bar"};
// Stored by position as well: 0 hides all rolls, 1 shows them, 2 shows the rolling but hides the
// results.
const wxString kDiceModes[] = {"Hide all rolls", "Show all rolls", "Show rolling; hide results"};

// Hands out the application's own settings by reference, so what a handler writes through
// Options() is what SaveConfig() stores right after.
AppConfig& Config()
{
    return wxGetApp().GetConfig();
}

// Called after the option has been changed in memory. When saving fails, the user gets an error
// with the file and the reason, and the changed value stays in effect for the running program.
void SaveConfig()
{
    AppConfig& config = Config();
    if (!config.Save())
        wxLogError("Cannot save the settings to %s: %s", config.GetLocalFile(),
                   config.GetSaveError());
}

wxCheckBox* NewCheck(wxWindow* parent, int id, const wxString& label, bool value)
{
    auto* box = new wxCheckBox(parent, id, label, wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, "check");
    box->SetValue(value);
    return box;
}

// N is deduced from the array, so the range check follows the list when entries are added. A
// stored value outside it, such as 4 with the four hit-point modes, leaves the choice without a
// selection instead of reaching SetSelection() with a bad index.
template <size_t N>
wxChoice* NewChoice(wxWindow* parent, int id, const wxString (&items)[N], int selection)
{
    auto* choice = new wxChoice(parent, id, wxDefaultPosition, wxDefaultSize, N, items, 0,
                                wxDefaultValidator, "choice");
    if (selection >= 0 && selection < static_cast<int>(N))
        choice->SetSelection(selection);
    return choice;
}

// A text and the control it labels, side by side.
wxSizer* LabelledRow(wxWindow* parent, const wxString& text, wxWindow* control)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(
        new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, "staticText"),
        0, wxALIGN_CENTER_VERTICAL | wxLEFT, kGroupBorder);
    row->Add(control, 0, wxALIGN_CENTER_VERTICAL | wxALL, kGroupBorder);
    return row;
}

// Controls put into the group take its GetStaticBox() as their parent, not the page, which is why
// the page builders switch their box variable from group to group.
wxStaticBoxSizer* NewGroup(wxWindow* page, const wxString& label)
{
    return new wxStaticBoxSizer(wxVERTICAL, page, label);
}

// Null when the event came from another kind of control; the handlers test for that before they
// read a selection.
wxChoice* ChoiceOf(wxCommandEvent& event)
{
    return dynamic_cast<wxChoice*>(event.GetEventObject());
}

wxCheckBox* CheckOf(wxCommandEvent& event)
{
    return dynamic_cast<wxCheckBox*>(event.GetEventObject());
}

}  // namespace

// The notebook has to exist before the pages are built, since NewPage() adds to it. Whether there
// is a referee page is decided once, here; a later change of the host's referee flag does not add
// or remove it.
DlgSetup::DlgSetup(wxWindow* parent, const wxString& title, AppSetupHost& host)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "dialog"),
      m_host(host)
{
    m_notebook = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "notebook");
    BuildMainPage();
    BuildMediaPage();
    if (m_host.IsReferee())
        BuildGameMasterPage();

    // Both buttons just close the dialog. The handlers have already stored their changes, so
    // Cancel does not take them back; a device that was picked but not applied is dropped either
    // way.
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK), 0, wxALL, 10);
    buttons->Add(new wxButton(this, wxID_CANCEL), 0, wxALL, 10);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_notebook, 1, wxEXPAND);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
    SetSizerAndFit(top);
    CentreOnParent(wxBOTH);
}

// Nothing to delete: the controls behind the member pointers are child windows, which wxWidgets
// destroys together with the dialog.
DlgSetup::~DlgSetup() = default;

// The page is a child of the notebook, which owns it. It takes the dialog's background colour, as
// a notebook may otherwise draw its pages in another one.
wxWindow* DlgSetup::NewPage(const wxString& name)
{
    auto* page = new wxPanel(m_notebook, wxID_ANY, wxDefaultPosition, wxSize(600, 600),
                             wxTAB_TRAVERSAL, "panel");
    page->SetBackgroundColour(GetBackgroundColour());
    m_notebook->AddPage(page, name);
    return page;
}

// Fills the controls from the stored options. Setting a check box or a choice from code sends no
// command event, so building the page does not run the handlers or save anything.
void DlgSetup::BuildMainPage()
{
    const AppOptions& options = Config().Options();
    wxWindow* page = NewPage("Main");
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->AddSpacer(10);

    wxStaticBoxSizer* chat = NewGroup(page, "Chat Overlay on Map");
    wxWindow* box = chat->GetStaticBox();
    chat->Add(
        NewCheck(box, ID_SETUP_CHAT_OVERLAY, "Enable Chat Overlay?", options.chatOverGameBoard), 0,
        wxALL, kGroupBorder);
    auto* lines =
        new wxSpinCtrl(box, ID_SETUP_CHAT_LINES, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                       wxSP_ARROW_KEYS, 0, 100, options.chatOverGameBoardLines, "wxSpinCtrl");
    // Narrows the range given at creation (0 to 100), so the user can pick 3 to 50 lines.
    lines->SetRange(3, 50);
    chat->Add(LabelledRow(box, "Lines to Display: ", lines));
    column->Add(chat, 0, wxEXPAND | wxLEFT | wxRIGHT, kGroupBorder);

    column->Add(
        NewCheck(page, ID_SETUP_DICE_SOUNDS, "Play Dice Rolling Sounds?", options.makeDiceSounds),
        0, wxALL, 10);

    wxStaticBoxSizer* tokens = NewGroup(page, "Token Options");
    box = tokens->GetStaticBox();
    tokens->Add(NewCheck(box, ID_SETUP_HIDE_HPS, "Hide Hit Points?", options.tokenHideHps), 0,
                wxALL, kGroupBorder);
    tokens->Add(
        LabelledRow(box, "HPs on your Tokens: ",
                    NewChoice(box, ID_SETUP_MY_TOKEN_HPS, kHpModes, options.myTokenDisplayHps)));
    tokens->Add(NewCheck(box, ID_SETUP_HIDE_NAME, "Hide Name?", options.tokenHideName), 0, wxALL,
                kGroupBorder);
    tokens->Add(NewCheck(box, ID_SETUP_HIDE_CONDITIONS, "Hide Conditions/Modifiers?",
                         options.tokenHideConditions),
                0, wxALL, kGroupBorder);
    column->Add(tokens, 0, wxEXPAND | wxLEFT | wxRIGHT, kGroupBorder);
    page->SetSizer(column);
}

// Builds the page even without a voice engine; the mute boxes then start unchecked. The two device
// choices are created empty and get their entries from the refresh at the end.
void DlgSetup::BuildMediaPage()
{
    voice::Engine* engine = m_host.GetVoiceEngine();
    wxWindow* page = NewPage("Media");
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->AddSpacer(10);

    wxStaticBoxSizer* speakers = NewGroup(page, "Speakers");
    wxWindow* box = speakers->GetStaticBox();
    m_speaker = new wxChoice(box, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                             wxDefaultValidator, "choice");
    speakers->Add(m_speaker, 0, wxEXPAND | wxALL, kGroupBorder);
    m_muteSpeaker =
        NewCheck(box, ID_SETUP_MUTE_SPEAKER, "Mute Speaker", engine && engine->speakerMuted());
    speakers->Add(m_muteSpeaker, 0, wxALL, kGroupBorder);
    column->Add(speakers, 0, wxEXPAND | wxLEFT | wxRIGHT, kGroupBorder);
    column->AddSpacer(10);

    wxStaticBoxSizer* microphones = NewGroup(page, "Microphone");
    box = microphones->GetStaticBox();
    m_microphone = new wxChoice(box, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                                wxDefaultValidator, "choice");
    microphones->Add(m_microphone, 0, wxEXPAND | wxALL, kGroupBorder);
    m_muteMicrophone = NewCheck(box, ID_SETUP_MUTE_MICROPHONE, "Mute Microphone",
                                engine && engine->microphoneMuted());
    microphones->Add(m_muteMicrophone, 0, wxALL, kGroupBorder);
    column->Add(microphones, 0, wxEXPAND | wxLEFT | wxRIGHT, kGroupBorder);
    column->AddSpacer(10);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(page, ID_SETUP_REFRESH_MEDIA, "Refresh Media", wxDefaultPosition,
                              wxDefaultSize, 0, wxDefaultValidator, "button"),
                 0, wxALL, kGroupBorder);
    m_apply = new wxButton(page, ID_SETUP_APPLY_MEDIA, "Apply Changes", wxDefaultPosition,
                           wxDefaultSize, 0, wxDefaultValidator, "button");
    buttons->Add(m_apply, 0, wxALL, kGroupBorder);
    column->Add(buttons);
    page->SetSizer(column);

    // Position 0 stands for the default device in both lists. They must be set, and the choices,
    // mute boxes and apply button created, before the refresh: it uses those pointers unchecked
    // and enables the controls by whether the lists are empty.
    m_captureIds.assign(1, voice::kDefaultCaptureDevice);
    m_playbackIds.assign(1, voice::kDefaultPlaybackDevice);
    RefreshMediaDevices();
}

// Mixes two stores: the dice visibilities are this user's own options, while the two hit-point
// views are variables of the game, read through the host under TTID_GAME.
void DlgSetup::BuildGameMasterPage()
{
    const AppOptions& options = Config().Options();
    wxWindow* page = NewPage("Game Master");
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->AddSpacer(10);

    wxStaticBoxSizer* dice = NewGroup(page, "GM Dice Rolls on Chat");
    wxWindow* box = dice->GetStaticBox();
    dice->Add(LabelledRow(
        box, "Attack Rolls",
        NewChoice(box, ID_SETUP_GM_ATTACK_DICE, kDiceModes, options.gmAttackDiceVisibility)));
    dice->Add(LabelledRow(
        box, "Damage Rolls",
        NewChoice(box, ID_SETUP_GM_DAMAGE_DICE, kDiceModes, options.gmDamageDiceVisibility)));
    column->Add(dice, 0, wxEXPAND | wxLEFT | wxRIGHT, kGroupBorder);
    column->AddSpacer(10);

    wxStaticBoxSizer* hps = NewGroup(page, "Player View of Hit Points on Tokens");
    box = hps->GetStaticBox();
    hps->Add(LabelledRow(box, "NPCs and Monsters",
                         NewChoice(box, ID_SETUP_NPC_HP_MODE, kHpModes,
                                   m_host.DataDictGetInt(TTID_GAME, "gm_token_npc_hp_mode", 1))));
    hps->Add(LabelledRow(box, "Other Player Characters",
                         NewChoice(box, ID_SETUP_PC_HP_MODE, kHpModes,
                                   m_host.DataDictGetInt(TTID_GAME, "gm_token_pc_hp_mode", 3))));
    column->Add(hps, 0, wxEXPAND | wxLEFT | wxRIGHT, kGroupBorder);
    page->SetSizer(column);
}

// Collects names and device ids in local lists first and replaces the shown ones together, so that
// a position in a choice and the same position in its id list mean the same device. If there is no
// engine or its refresh fails, both stay as they were.
void DlgSetup::RefreshMediaDevices()
{
    voice::Engine* engine = m_host.GetVoiceEngine();
    if (engine && engine->refreshSoundDevices() == voice::VoiceStatus::Ok) {
        const std::vector<voice::SoundDevice> devices = engine->soundDevices();
        const voice::SoundDeviceSelection current = engine->currentSoundDevices();
        wxArrayString microphones;
        wxArrayString speakers;
        microphones.Add("<Default Microphone>");
        speakers.Add("<Default Speaker>");
        std::vector<int> captureIds{voice::kDefaultCaptureDevice};
        std::vector<int> playbackIds{voice::kDefaultPlaybackDevice};
        // Position 0, the default entry, stays selected when the device in use is not in the list.
        int microphone = 0;
        int speaker = 0;
        // Every device index is a real device, the first one included.
        for (const voice::SoundDevice& device : devices) {
            // A device with both inputs and outputs goes into both lists. Example: device 0 has
            // inputs only and device 1 has both. The capture ids become default, 0, 1 and the
            // playback ids default, 1, so device 1 is at position 2 among the microphones but at
            // position 1 among the speakers.
            if (device.inputChannels > 0) {
                // The size before the push is the position this device is about to take, so the
                // test has to come before push_back().
                if (device.index == current.capture)
                    microphone = static_cast<int>(captureIds.size());
                microphones.Add(ttFromUtf8(device.name));
                captureIds.push_back(device.index);
            }
            if (device.outputChannels > 0) {
                if (device.index == current.playback)
                    speaker = static_cast<int>(playbackIds.size());
                speakers.Add(ttFromUtf8(device.name));
                playbackIds.push_back(device.index);
            }
        }
        // Set() replaces all entries and loses the selection, so the selection is made afterwards.
        m_microphone->Set(microphones);
        m_microphone->SetSelection(microphone);
        m_speaker->Set(speakers);
        m_speaker->SetSelection(speaker);
        m_captureIds = std::move(captureIds);
        m_playbackIds = std::move(playbackIds);
    }
    // Goes by the id lists, not by whether the refresh succeeded: lists kept from before keep the
    // controls usable.
    m_microphone->Enable(!m_captureIds.empty());
    m_muteMicrophone->Enable(!m_captureIds.empty());
    m_speaker->Enable(!m_playbackIds.empty());
    m_muteSpeaker->Enable(!m_playbackIds.empty());
    m_apply->Enable(!m_captureIds.empty() || !m_playbackIds.empty());
}

void DlgSetup::OnChatOverlay(wxCommandEvent& event)
{
    if (wxCheckBox* box = CheckOf(event)) {
        Config().Options().chatOverGameBoard = box->GetValue();
        SaveConfig();
    }
}

// The event's position is the new number of lines, already within the range of the spin control.
void DlgSetup::OnChatLines(wxSpinEvent& event)
{
    if (!dynamic_cast<wxSpinCtrl*>(event.GetEventObject()))
        return;
    Config().Options().chatOverGameBoardLines = event.GetPosition();
    SaveConfig();
}

// Finds the box by its id among the dialog's descendants instead of through the event, so the id
// must stay unique within the dialog.
void DlgSetup::OnDiceSounds(wxCommandEvent&)
{
    if (auto* box = dynamic_cast<wxCheckBox*>(FindWindow(ID_SETUP_DICE_SOUNDS))) {
        Config().Options().makeDiceSounds = box->GetValue();
        SaveConfig();
    }
}

// Serves three check boxes, told apart by the event's id. A further one needs a case here as well
// as an entry in the event table; without the case its change would be saved nowhere.
void DlgSetup::OnTokenHideOption(wxCommandEvent& event)
{
    wxCheckBox* box = CheckOf(event);
    if (!box)
        return;
    AppOptions& options = Config().Options();
    switch (event.GetId()) {
        case ID_SETUP_HIDE_HPS:
            options.tokenHideHps = box->GetValue();
            break;
        case ID_SETUP_HIDE_NAME:
            options.tokenHideName = box->GetValue();
            break;
        case ID_SETUP_HIDE_CONDITIONS:
            options.tokenHideConditions = box->GetValue();
            break;
        default:
            break;
    }
    SaveConfig();
}

// Stores the position within kHpModes. With nothing selected it returns early, so wxNOT_FOUND (-1)
// does not end up in the settings.
void DlgSetup::OnMyTokenHps(wxCommandEvent& event)
{
    wxChoice* choice = ChoiceOf(event);
    if (!choice || choice->GetSelection() == wxNOT_FOUND)
        return;
    Config().Options().myTokenDisplayHps = choice->GetSelection();
    SaveConfig();
}

void DlgSetup::OnRefreshMedia(wxCommandEvent&)
{
    RefreshMediaDevices();
}

// Muting goes through the host, not straight to the engine, and this handler saves nothing to the
// settings.
void DlgSetup::OnMuteMicrophone(wxCommandEvent& event)
{
    if (wxCheckBox* box = CheckOf(event))
        m_host.MuteAudio(box->GetValue());
}

void DlgSetup::OnMuteSpeaker(wxCommandEvent& event)
{
    if (wxCheckBox* box = CheckOf(event))
        m_host.MuteSpeaker(box->GetValue());
}

// Applies both devices in one call, so changing just the microphone also sets the speaker shown in
// the other choice.
void DlgSetup::OnMediaApplyChanges(wxCommandEvent&)
{
    const int microphone = m_microphone->GetSelection();
    const int speaker = m_speaker->GetSelection();
    // Translates the position into a device index: with capture ids default, 0, 1, position 2
    // gives device 1. No selection (-1) or a position beyond the list falls back to the default
    // device.
    const int capture = microphone >= 0 && microphone < static_cast<int>(m_captureIds.size())
                            ? m_captureIds[microphone]
                            : voice::kDefaultCaptureDevice;
    const int playback = speaker >= 0 && speaker < static_cast<int>(m_playbackIds.size())
                             ? m_playbackIds[speaker]
                             : voice::kDefaultPlaybackDevice;
    voice::Engine* engine = m_host.GetVoiceEngine();
    // A missing engine is treated as the status NotRunning, so it is logged in the same way as a
    // refusal by the engine.
    const voice::VoiceStatus status =
        engine ? engine->setSoundDevices(capture, playback) : voice::VoiceStatus::NotRunning;
    if (status != voice::VoiceStatus::Ok)
        TT_LOG(wxLOG_Message, kSoundSettingsLogCode, "Cannot change sound settings!  Error %d",
               static_cast<int>(status));
}

// Looks the choice up by id; it exists when the referee page was built, and otherwise the null
// test ends the handler.
void DlgSetup::OnGmAttackDice(wxCommandEvent&)
{
    auto* choice = dynamic_cast<wxChoice*>(FindWindow(ID_SETUP_GM_ATTACK_DICE));
    if (!choice || choice->GetSelection() == wxNOT_FOUND)
        return;
    Config().Options().gmAttackDiceVisibility = choice->GetSelection();
    SaveConfig();
}

void DlgSetup::OnGmDamageDice(wxCommandEvent&)
{
    auto* choice = dynamic_cast<wxChoice*>(FindWindow(ID_SETUP_GM_DAMAGE_DICE));
    if (!choice || choice->GetSelection() == wxNOT_FOUND)
        return;
    Config().Options().gmDamageDiceVisibility = choice->GetSelection();
    SaveConfig();
}

// Writes the position within kHpModes to the game's variable through the host and does not call
// SaveConfig(), since this is not a personal option. The key must match the one
// BuildGameMasterPage() reads, or the dialog would open with another value than the one set here.
void DlgSetup::OnNpcHpMode(wxCommandEvent& event)
{
    wxChoice* choice = ChoiceOf(event);
    if (!choice || choice->GetSelection() == wxNOT_FOUND)
        return;
    m_host.DataDictSetInt(TTID_GAME, "gm_token_npc_hp_mode", choice->GetSelection(), TTID());
}

// Works like OnNpcHpMode(), with the separate key for the other players' characters, so the two
// views can differ.
void DlgSetup::OnPcHpMode(wxCommandEvent& event)
{
    wxChoice* choice = ChoiceOf(event);
    if (!choice || choice->GetSelection() == wxNOT_FOUND)
        return;
    m_host.DataDictSetInt(TTID_GAME, "gm_token_pc_hp_mode", choice->GetSelection(), TTID());
}

// clang-format off
wxBEGIN_EVENT_TABLE(DlgSetup, wxDialog)
    EVT_CHECKBOX(ID_SETUP_CHAT_OVERLAY, DlgSetup::OnChatOverlay)
    EVT_SPINCTRL(ID_SETUP_CHAT_LINES, DlgSetup::OnChatLines)
    EVT_CHECKBOX(ID_SETUP_DICE_SOUNDS, DlgSetup::OnDiceSounds)
    EVT_CHECKBOX(ID_SETUP_HIDE_NAME, DlgSetup::OnTokenHideOption)
    EVT_CHECKBOX(ID_SETUP_HIDE_HPS, DlgSetup::OnTokenHideOption)
    EVT_CHECKBOX(ID_SETUP_HIDE_CONDITIONS, DlgSetup::OnTokenHideOption)
    EVT_CHOICE(ID_SETUP_MY_TOKEN_HPS, DlgSetup::OnMyTokenHps)
    EVT_BUTTON(ID_SETUP_REFRESH_MEDIA, DlgSetup::OnRefreshMedia)
    EVT_CHECKBOX(ID_SETUP_MUTE_MICROPHONE, DlgSetup::OnMuteMicrophone)
    EVT_CHECKBOX(ID_SETUP_MUTE_SPEAKER, DlgSetup::OnMuteSpeaker)
    EVT_BUTTON(ID_SETUP_APPLY_MEDIA, DlgSetup::OnMediaApplyChanges)
    EVT_CHOICE(ID_SETUP_GM_ATTACK_DICE, DlgSetup::OnGmAttackDice)
    EVT_CHOICE(ID_SETUP_GM_DAMAGE_DICE, DlgSetup::OnGmDamageDice)
    EVT_CHOICE(ID_SETUP_NPC_HP_MODE, DlgSetup::OnNpcHpMode)
    EVT_CHOICE(ID_SETUP_PC_HP_MODE, DlgSetup::OnPcHpMode)
wxEND_EVENT_TABLE()
