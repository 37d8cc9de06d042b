// DlgSetup: the modal settings dialog "Game Settings". Every change is applied
// at once: personal options go to the stored settings (saved after each
// change), the referee's hit-point views to the game's data dictionary, the
// sound devices and the two mute boxes to the running voice chat. Pages:
// "Main", "Media" and, for the referee only, "Game Master". GUI thread.
#pragma once

#include <vector>

#include <wx/dialog.h>

class AppSetupHost;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxNotebook;
class wxSpinEvent;

// Control ids of the dialog.
enum DlgSetupId : int
{
    ID_SETUP_CHAT_OVERLAY = 6437,
    ID_SETUP_CHAT_LINES = 6438,
    ID_SETUP_DICE_SOUNDS = 6439,
    ID_SETUP_HIDE_HPS = 6440,
    ID_SETUP_MY_TOKEN_HPS = 6441,
    ID_SETUP_HIDE_NAME = 6442,
    ID_SETUP_HIDE_CONDITIONS = 6443,
    ID_SETUP_REFRESH_MEDIA = 6444,
    ID_SETUP_MUTE_MICROPHONE = 6445,
    ID_SETUP_MUTE_SPEAKER = 6446,
    ID_SETUP_APPLY_MEDIA = 6447,
    ID_SETUP_GM_ATTACK_DICE = 6448,
    ID_SETUP_GM_DAMAGE_DICE = 6449,
    ID_SETUP_NPC_HP_MODE = 6450,
    ID_SETUP_PC_HP_MODE = 6451,
};

class DlgSetup : public wxDialog
{
  public:
    // parent: the main frame's window; host: the main frame, whose referee
    // flag decides the pages, whose voice chat gives the sound devices and
    // which holds the game variables. host must outlive the dialog.
    DlgSetup(wxWindow* parent, const wxString& title, AppSetupHost& host);
    ~DlgSetup() override;

    void OnChatOverlay(wxCommandEvent& event);
    void OnChatLines(wxSpinEvent& event);
    void OnDiceSounds(wxCommandEvent& event);
    void OnTokenHideOption(wxCommandEvent& event);
    void OnMyTokenHps(wxCommandEvent& event);
    void OnRefreshMedia(wxCommandEvent& event);
    void OnMuteMicrophone(wxCommandEvent& event);
    void OnMuteSpeaker(wxCommandEvent& event);
    void OnMediaApplyChanges(wxCommandEvent& event);
    void OnGmAttackDice(wxCommandEvent& event);
    void OnGmDamageDice(wxCommandEvent& event);
    void OnNpcHpMode(wxCommandEvent& event);
    void OnPcHpMode(wxCommandEvent& event);

    // Lists the voice chat's sound devices in the two device choices, each
    // after its default entry, and selects the devices in use. When the
    // devices cannot be listed (no voice chat), the choices keep what they
    // hold.
    void RefreshMediaDevices();

    wxNotebook* GetNotebook() const { return m_notebook; }
    wxChoice* GetMicrophoneChoice() const { return m_microphone; }
    wxChoice* GetSpeakerChoice() const { return m_speaker; }
    // The device index behind each entry of the two choices, by position.
    const std::vector<int>& GetCaptureDeviceIds() const { return m_captureIds; }
    const std::vector<int>& GetPlaybackDeviceIds() const { return m_playbackIds; }

  private:
    void BuildMainPage();
    void BuildMediaPage();
    void BuildGameMasterPage();
    wxWindow* NewPage(const wxString& name);

    AppSetupHost& m_host;
    std::vector<int> m_playbackIds;
    std::vector<int> m_captureIds;
    wxNotebook* m_notebook = nullptr;
    wxChoice* m_microphone = nullptr;
    wxChoice* m_speaker = nullptr;
    wxCheckBox* m_muteSpeaker = nullptr;
    wxCheckBox* m_muteMicrophone = nullptr;
    wxButton* m_apply = nullptr;

    wxDECLARE_EVENT_TABLE();
};
