// LobbyPageCreateGame: the page of a new or edited game.
#include "DurodIve/lobby/DlgLobbyCreateGame.h"

#include <algorithm>

#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/mstream.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "DurodIve/app/AppConfig.h"
#include "DurodIve/lobby/DlgLobby.h"
#include "DurodIve/lobby/DlgLobbyProgress.h"
#include "DurodIve/lobby/DurodIveBkgd.h"
#include "DurodIve/lobby/LobbyCampaignFolder.h"
#include "DurodIve/lobby/LobbyHost.h"
#include "DurodIve/lobby/LobbyPageMain.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/TTIDGenerator.h"
#include "TtGameLib/ttConstants.h"
#include "TtGameLib/ttFolders.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttPath.h"
#include "TtGameLib/ttText.h"

namespace {

// Queues the page's four senders post to. The constructor pairs each with the handler that
// receives its reply, and the destructor undoes the same pairs.
const char kNewQueue[] = "LOBBY.SERVICE.GAME.NEW";
const char kUpdateQueue[] = "LOBBY.SERVICE.GAME.UPDATE";
const char kDeleteQueue[] = "LOBBY.SERVICE.GAME.DELETE";
const char kRulesQueue[] = "LOBBY.SERVICE.GAME.FETCH_RULE_SYSTEMS";
const char kCannotCreate[] = "Cannot Create Game!";
constexpr uint32_t kRefereeColour = 192;  // red 192, green 0, blue 0
// Side in pixels of the box a new game's picture is fitted into before sending. An update sends
// the picture at the size it already has.
constexpr int kSentPicture = 256;

std::string Text(const wxString& text)
{
    return ttToUtf8(text);
}

// The picture fitted into a box of side, keeping its proportions.
wxImage ScaledToFit(const wxImage& image, int side)
{
    const int w = image.GetWidth();
    const int h = image.GetHeight();
    // An empty picture goes back unchanged, because its longer side of 0 would be the divisor
    // below.
    if (w <= 0 || h <= 0)
        return image;
    // The longer side sets the scale, so 1024 by 512 with a side of 256 gives 0.25 and 256 by 128.
    // Smaller pictures grow: 64 by 32 gives 4 and also ends at 256 by 128.
    const double scale = static_cast<double>(side) / std::max(w, h);
    // Adding 0.5 rounds to the nearest pixel, and the lower bound of 1 keeps a thin strip valid:
    // 2000 by 2 scales by 0.128, and its height of 0.256 would otherwise become 0.
    return image.Scale(std::max(1, static_cast<int>(w * scale + 0.5)),
                       std::max(1, static_cast<int>(h * scale + 0.5)), wxIMAGE_QUALITY_HIGH);
}

// The picture encoded in its own type (PNG when it has none); false when it
// does not encode.
bool Encode(const wxImage& image, wxMemoryOutputStream& out)
{
    wxBitmapType type = image.GetType();
    if (type == wxBITMAP_TYPE_INVALID || type == wxBITMAP_TYPE_ANY)
        type = wxBITMAP_TYPE_PNG;
    // Silences the toolkit's own log messages while encoding; the caller learns of a failure from
    // the result alone.
    wxLogNull quiet;
    return image.SaveFile(out, type) && out.GetLength() > 0;
}

// Adds the encoded picture as "IMAGE_DATA". A picture that does not encode leaves the request
// without that field, and the caller is not told.
void AddEncoded(NetMsg& request, const wxImage& image)
{
    wxMemoryOutputStream out;
    if (!Encode(image, out))
        return;
    // The stream's content is copied into one contiguous block, since the field is passed as a
    // pointer and a length.
    std::vector<uint8_t> bytes(out.GetLength());
    out.CopyTo(bytes.data(), bytes.size());
    request.addOpaque("IMAGE_DATA", bytes.data(), static_cast<uint32_t>(bytes.size()));
    TT_LOG(wxLOG_Info, 0xFE06103D, "Campaign icon image size is %d",
           static_cast<int>(bytes.size()));
}

}  // namespace

// Builds the controls from top to bottom, each placed relative to the one above, then binds the
// events, creates the senders and asks for the rule systems. Sizes that depend on the page's
// height are left to OnSize.
LobbyPageCreateGame::LobbyPageCreateGame(wxWindow* parent, const wxImage* picture, DlgLobby* dialog,
                                         const wxPoint& pos, const wxSize& size, long style,
                                         const wxString& name)
    : LobbyPage(parent, picture, dialog, pos, size, style, name)
{
    const int W = GetClientSize().x;
    // K is the width of one of the two columns. With W at 800 it is 380, so the right column
    // starts at W - K = 420 and the gap between them is 40.
    const int K = W / 2 - 20;
    const int H = GetStandardSize().y;
    // Stores the column width as the standard width; OnSize reads it back from there to size the
    // description.
    SetStandardSize(wxSize(K, H));
    const auto title = [&](const char* label, int x, int y) {
        auto* made =
            new StaticTextBkgd(this, wxID_ANY, label, picture, dialog, wxPoint(x, y), wxSize(K, H));
        made->SetFont(GetTitleFont());
        return made;
    };
    // Gives the y that lies a number of line heights under the top of another control, not under
    // its bottom edge. With a height of 24, 1.25 lines is 30 pixels.
    const auto below = [](wxWindow* above, double lines, int height) {
        return above->GetPosition().y + static_cast<int>(lines * height);
    };
    StaticTextBkgd* nameTitle = title("Campaign Name", 0, 0);
    // The validator ties the field to m_nameText. Text moves between them only on
    // TransferDataToWindow and TransferDataFromWindow, so the member can lag behind what is typed.
    // The description field works the same way.
    m_nameField =
        new wxTextCtrl(this, ID_LOBBY_GAME_NAME, wxString(), wxPoint(0, below(nameTitle, 1.25, H)),
                       wxSize(W, H), 0, wxTextValidator(wxFILTER_NONE, &m_nameText));
    m_nameField->SetFont(GetEntryFont());
    StaticTextBkgd* descriptionTitle = title("Description", 0, below(m_nameField, 2, H));
    m_descriptionField = new wxTextCtrl(
        this, ID_LOBBY_DESCRIPTION, wxString(), wxPoint(0, below(descriptionTitle, 1.25, H)),
        wxSize(K, 3 * H), wxTE_MULTILINE, wxTextValidator(wxFILTER_NONE, &m_descriptionText));
    m_descriptionField->SetFont(GetMediumFont());
    StaticTextBkgd* ruleTitle = title("Rule System", W - K, descriptionTitle->GetPosition().y);
    m_choice = new wxChoice(this, ID_LOBBY_RULE_SYSTEM, wxPoint(W - K, below(ruleTitle, 1.25, H)),
                            wxSize(K, H));
    m_choice->SetFont(GetMediumFont());
    StaticTextBkgd* pictureTitle = title("Campaign Image", W - K, below(m_choice, 2, H));
    m_picture = new StaticTokenImageBkgd(this, wxID_ANY, picture, dialog,
                                         wxPoint(W - K, below(pictureTitle, 1.25, H)),
                                         wxSize(64, 64), wxBORDER_STATIC);
    // GetBottom is the last row inside the rectangle, so 1 more is the first row below it; 7 is
    // the gap. OnSize repeats this sum.
    const int buttonsAt = m_picture->GetRect().GetBottom() + 1 + 7;
    m_upload = new ButtonBkgd(this, ID_LOBBY_UPLOAD_IMAGE, "Upload Image", picture, dialog,
                              wxPoint(W - K, buttonsAt), wxSize(K / 3, H));
    m_upload->SetFont(GetSystemFont());
    m_choose = new ButtonBkgd(this, ID_LOBBY_CHOOSE_ICON, "Choose Icon", picture, dialog,
                              wxPoint(W - K + K / 3 + 10, buttonsAt), wxSize(K / 3, H));
    m_choose->SetFont(GetSystemFont());
    // The three bottom buttons get no position here, because OnSize places them against the lower
    // edge.
    m_createOrSave = new ButtonBkgd(this, ID_LOBBY_CREATE_OR_SAVE, "Create or Save", picture,
                                    dialog, wxDefaultPosition, GetLargeButtonSize());
    m_createOrSave->SetFont(GetTitleFont());
    m_cancel = new ButtonBkgd(this, ID_LOBBY_CANCEL_CREATE, "Cancel", picture, dialog,
                              wxDefaultPosition, GetLargeButtonSize());
    m_cancel->SetFont(GetTitleFont());
    m_delete = new ButtonBkgd(this, ID_LOBBY_DELETE_GAME, "Delete Campaign", picture, dialog,
                              wxDefaultPosition, wxSize(K / 2, H * 3 / 4));
    m_delete->SetFont(GetTextFont());
    m_delete->Hide();
    // Runs after the fonts are set, since the best size of a control depends on its font. The
    // content height below is computed from the resulting sizes.
    for (wxWindow* control : GetChildren())
        GrowToBestSize(control);
    // The smallest picture with its buttons, then the bottom row.
    SetContentHeight(
        m_picture->GetPosition().y + 64 + 7 +
        std::max(m_upload->GetSize().y, m_choose->GetSize().y) + 4 +
        std::max({m_createOrSave->GetSize().y, m_cancel->GetSize().y, m_delete->GetSize().y}));

    Bind(wxEVT_BUTTON, &LobbyPageCreateGame::OnMenuCreateOrSave, this, ID_LOBBY_CREATE_OR_SAVE);
    Bind(wxEVT_BUTTON, &LobbyPageCreateGame::OnMenuCancel, this, ID_LOBBY_CANCEL_CREATE);
    Bind(wxEVT_BUTTON, &LobbyPageCreateGame::OnMenuDeleteGame, this, ID_LOBBY_DELETE_GAME);
    Bind(wxEVT_BUTTON, &LobbyPageCreateGame::OnMenuChooseIcon, this, ID_LOBBY_CHOOSE_ICON);
    Bind(wxEVT_BUTTON, &LobbyPageCreateGame::OnMenuUploadImage, this, ID_LOBBY_UPLOAD_IMAGE);
    Bind(wxEVT_CHOICE, &LobbyPageCreateGame::OnRuleSystemChoice, this, ID_LOBBY_RULE_SYSTEM);

    NetServer& server = dialog->GetHost().GetLobbyServer();
    m_newSender = MakeLobbySender(server, this, kNewQueue, &LobbyPageCreateGame::OnNetGameNew);
    m_updateSender =
        MakeLobbySender(server, this, kUpdateQueue, &LobbyPageCreateGame::OnNetGameUpdate);
    m_deleteSender =
        MakeLobbySender(server, this, kDeleteQueue, &LobbyPageCreateGame::OnNetGameDelete);
    // The reply to this one fills the rule system choice and the dialog's table; until then the
    // choice is empty and a game cannot be created.
    m_rulesSender =
        MakeLobbySender(server, this, kRulesQueue, &LobbyPageCreateGame::OnNetFetchRuleSystems);
    // The query has no arguments, so it carries just a placeholder field.
    NetMsg request;
    request.addI16("DUMMY", 0);
    SendLobbyRequestLater(m_rulesSender, request);
}

// Detaches the reply handlers, which are bound to this object, so that a late reply cannot call
// into a destroyed page.
LobbyPageCreateGame::~LobbyPageCreateGame()
{
    UnbindLobbySender(m_newSender, this, &LobbyPageCreateGame::OnNetGameNew);
    UnbindLobbySender(m_updateSender, this, &LobbyPageCreateGame::OnNetGameUpdate);
    UnbindLobbySender(m_deleteSender, this, &LobbyPageCreateGame::OnNetGameDelete);
    UnbindLobbySender(m_rulesSender, this, &LobbyPageCreateGame::OnNetFetchRuleSystems);
}

// Fits the page to its mode: 4 creates a game, anything else edits one. The mode must therefore be
// set before the page is shown.
void LobbyPageCreateGame::OnShow(wxShowEvent& event)
{
    m_createOrSave->SetLabel(m_mode == 4 ? "CREATE!" : "Save Changes");
    m_createOrSave->Refresh();
    m_delete->Show(m_mode != 4);
    event.Skip();
}

void LobbyPageCreateGame::OnSize(wxSizeEvent& event)
{
    const int W = event.GetSize().x;
    const int H = event.GetSize().y;
    const int K = GetStandardSize().x;
    const wxPoint at = m_descriptionField->GetPosition();
    // The description takes the height left above an 80 pixel strip at the bottom, and at least 1
    // pixel when the page is very low.
    m_descriptionField->SetSize(at.x, at.y, K, std::max(H - at.y - 80, 1));
    m_createOrSave->Move(0, H - m_createOrSave->GetSize().y);
    m_cancel->Move(W / 2 - m_cancel->GetSize().x / 2, H - m_cancel->GetSize().y);
    m_delete->Move(W - m_delete->GetSize().x, H - m_delete->GetSize().y);
    const int top = m_picture->GetPosition().y;
    // The picture and the two buttons under it end above the bottom row.
    const int bottomRow = std::min(
        {m_createOrSave->GetPosition().y, m_cancel->GetPosition().y, m_delete->GetPosition().y});
    const int buttonsHeight = std::max(m_upload->GetSize().y, m_choose->GetSize().y);
    // The picture may reach down to the end of the description, or to where the buttons under it
    // still fit with 7 pixels above and 4 below them, whichever is higher on the page.
    const int room =
        std::min(m_descriptionField->GetRect().GetBottom() + 1, bottomRow - 4 - buttonsHeight - 7) -
        top - 1;
    // Picks the largest step strictly below the room: 200 gives 192, while exactly 192 gives 128.
    // The floor is 64 even with less room, which is the size the constructor counted in the
    // content height.
    const int side = room > 256 ? 256 : room > 192 ? 192 : room > 128 ? 128 : 64;
    // Centres the picture on three quarters of the width: with W at 800 and a side of 192 it
    // starts at 600 - 96 = 504. The two buttons below sit 10 pixels to either side of that line.
    m_picture->SetSize(3 * W / 4 - side / 2, top, side, side);
    const int buttonsAt = m_picture->GetRect().GetBottom() + 1 + 7;
    m_upload->Move(3 * W / 4 - m_upload->GetSize().x - 10, buttonsAt);
    m_choose->Move(3 * W / 4 + 10, buttonsAt);
    for (wxWindow* moved :
         {static_cast<wxWindow*>(m_createOrSave), static_cast<wxWindow*>(m_cancel),
          static_cast<wxWindow*>(m_delete), static_cast<wxWindow*>(m_upload),
          static_cast<wxWindow*>(m_choose), static_cast<wxWindow*>(m_picture)})
        moved->Refresh();
    event.Skip();
}

// Loads a game for editing. The texts go into the members first and reach the fields with the
// transfer at the end. The id is kept because the update and delete requests name the game by it.
void LobbyPageCreateGame::SetGame(const LobbyGameInfo& game)
{
    m_gameId = game.gameId;
    m_nameText = game.label;
    m_descriptionText = game.description;
    const RuleSystemTable& systems = GetDialog()->GetRuleSystems();
    // The id is resolved through the dialog's table and the entry is then found by its label,
    // ignoring case. An id missing from the table leaves the selection as it was.
    const auto known = systems.find(game.ruleSystemId);
    if (known != systems.end()) {
        for (unsigned n = 0; n < m_choice->GetCount(); ++n)
            if (m_choice->GetString(n).IsSameAs(known->second.label, false)) {
                m_choice->SetSelection(static_cast<int>(n));
                break;
            }
    }
    // A token id takes precedence over an embedded icon. The choice matters later, as AddPicture
    // sends a token by its id and any other picture as data.
    if (!game.imageId.IsEmpty())
        m_picture->SetTokenImage(game.imageId);
    else if (game.icon.IsOk())
        m_picture->SetImage(game.icon);
    TransferDataToWindow();
}

// The result points into the dialog's rule system table, not to a copy, so it is valid as long as
// that entry is. Null means nothing is selected.
const RuleSystemInfo* LobbyPageCreateGame::SelectedRuleSystem() const
{
    const int n = m_choice->GetSelection();
    if (n == wxNOT_FOUND)
        return nullptr;
    return static_cast<const RuleSystemInfo*>(m_choice->GetClientData(static_cast<unsigned>(n)));
}

void LobbyPageCreateGame::OnMenuCreateOrSave(wxCommandEvent&)
{
    // Besides checking the fields, this copies them into m_nameText and m_descriptionText, which
    // both paths below read.
    if (!Validate() || !TransferDataFromWindow())
        return;
    if (m_mode == 4)
        DoCreateGame();
    else if (m_mode == 5)
        DoUpdateGame();
}

void LobbyPageCreateGame::OnMenuCancel(wxCommandEvent&)
{
    GetDialog()->ShowPage(LobbyPageId::JoinGame);
}

// Describes the picture in one of two ways: a token as "IMAGE_ID", any other picture as
// "IMAGE_DATA". When creating, the field not used is left out; when updating, it is sent empty, so
// the request names both.
void LobbyPageCreateGame::AddPicture(NetMsg& request, bool creating) const
{
    if (m_picture->IsShowingToken()) {
        if (!creating)
            request.addOpaque("IMAGE_DATA", nullptr, 0);
        request.addString("IMAGE_ID", m_picture->GetTokenId().str());
        return;
    }
    if (!creating)
        request.addString("IMAGE_ID", "");
    const wxImage& image = m_picture->GetImage();
    // Without a usable picture a new game is sent with neither field.
    if (!image.IsOk())
        return;
    if (!creating) {
        AddEncoded(request, image);
        return;
    }
    wxImage scaled = ScaledToFit(image, kSentPicture);
    // Encode picks the format from the image's type, so the source's type is put on the scaled
    // copy; without one it would be encoded as PNG.
    scaled.SetType(image.GetType());
    AddEncoded(request, scaled);
}

// Does the local work first and sends last: the folder and campaign file must exist before the
// service hears of the game, so a failure there returns with nothing sent.
void LobbyPageCreateGame::DoCreateGame()
{
    const RuleSystemInfo* system = SelectedRuleSystem();
    if (!system) {
        LobbyMessageBox("You must choose a rule system.", kCannotCreate);
        return;
    }
    // The id is made here, not by the service, because the request, the settings, the campaign
    // file and the progress queue's name all need it. Each attempt gets a new one.
    GenerateTTID(m_gameId);
    LobbyHost& host = GetDialog()->GetHost();
    const PlayerIdentity player = host.GetPlayer();
    NetMsg request;
    request.addString("GAME_ID", m_gameId.str());
    request.addString("REFEREE_ID", player.playerId.str());
    request.addString("LABEL", Text(m_nameText));
    request.addString("GAME_DESCRIPTION", Text(m_descriptionText));
    request.addString("RULE_SYSTEM_ID", Text(system->ruleSystemId));
    request.addU32("COLOUR", kRefereeColour);
    request.addString("CHARACTER_NAME", "Dungeon Master");
    request.addString("PLAYER_ID", player.playerId.str());
    request.addString("LOCATION", Text(player.location));
    request.addString("PLAYER_NAME", Text(player.name));
    AddPicture(request, true);
    TT_LOG(wxLOG_Info, 0xFE06103C, "Creating Game %s", m_nameText);

    AppConfig& config = host.GetConfig();
    const wxString campaignDirectory = config.Directories().campaign;
    // An empty result means no folder could be chosen; the message then shows the path built from
    // the game's name.
    const wxString folder = ChooseCampaignFolder(campaignDirectory, m_nameText);
    if (folder.empty()) {
        LobbyMessageBox(
            ttJoinPath(campaignDirectory, CampaignFolderName(m_nameText)),
            "Could not create campaign file!  Check permissions on " + campaignDirectory);
        return;
    }
    config.WriteGameSettings(m_gameId, folder);
    // Stays empty unless a step fails, and so doubles as the failure flag tested below. A folder
    // that already exists is used as it is.
    wxString why;
    if (!wxFileName::DirExists(folder)) {
        if (ttMakeFolder(folder, why, 0777))
            TT_LOG(wxLOG_Info, 0xFE06103D, "Created Campaign folder %s", folder);
        else
            TT_LOG(wxLOG_Info, 0xFE0C1000, "Could not create Campaign folder %s: %s", folder, why);
    }
    const wxString file = ttJoinPath(folder, kCampaignFileName);
    // If the folder could not be made, the file is not attempted and the message keeps the
    // folder's reason; otherwise WriteCampaignFile supplies its own.
    if (!why.empty() || !WriteCampaignFile(folder, m_gameId, why)) {
        LobbyMessageBox(ttFailedSaveText(file, why),
                        "Could not create campaign file!  Check permissions on " + folder);
        return;
    }
    // Listening starts before the request goes out, so that progress posted right after its
    // arrival is not missed. The queue's name ends with the new game's id.
    GetDialog()->GetPageMain()->GetProgressPage()->ListenForProgress(
        wxString::Format("LOBBY.SERVICE.GAME.NEW.PROGRESS.%s", ttFromUtf8(m_gameId.str())));
    m_awaitedNew = SendLobbyRequest(m_newSender, request);
    GetDialog()->ShowPage(LobbyPageId::Progress);
}

void LobbyPageCreateGame::OnNetGameNew(NetServerSenderEvent& event)
{
    // Success needs nothing here, since the progress page is already following the game's own
    // queue. A reply other than the awaited one is ignored before its outcome is examined.
    if (!TakeAwaitedReply(m_awaitedNew, event) || !LobbyReplyFailed(event))
        return;
    // The progress page would wait for a queue nobody posts to.
    GetDialog()->ShowPage(LobbyPageId::CreateGame);
    LobbyMessageBox(LobbyErrorText(event), kCannotCreate);
}

void LobbyPageCreateGame::DoUpdateGame()
{
    const PlayerIdentity player = GetDialog()->GetHost().GetPlayer();
    NetMsg request;
    // Unlike creating, saving without a selected rule system is allowed: the field is simply left
    // out.
    if (const RuleSystemInfo* system = SelectedRuleSystem())
        request.addString("RULE_SYSTEM_ID", Text(system->ruleSystemId));
    request.addString("GAME_ID", m_gameId.str());
    request.addString("REFEREE_ID", player.playerId.str());
    request.addString("LABEL", Text(m_nameText));
    request.addString("GAME_DESCRIPTION", Text(m_descriptionText));
    AddPicture(request, false);
    TT_LOG(wxLOG_Info, 0xFE06103C, "Updating Game %s", m_nameText);
    m_awaitedUpdate = SendLobbyRequest(m_updateSender, request);
    // No task page shows until the reply arrives, so the form cannot be submitted twice;
    // ShowFailure then brings a page back.
    GetDialog()->ShowPage(LobbyPageId::None);
}

// Finishes both update and delete, and handles success too, by returning to the games list. Each
// caller passes its own awaited number, so a reply to one request is not taken for the other.
void LobbyPageCreateGame::ShowFailure(NetServerSenderEvent& event, uint64_t& awaited,
                                      const char* title)
{
    if (!TakeAwaitedReply(awaited, event))
        return;
    if (!LobbyReplyFailed(event)) {
        GetDialog()->ShowPage(LobbyPageId::JoinGame);
        return;
    }
    // Still the edited game: create mode would make a duplicate of it.
    GetDialog()->ShowPage(LobbyPageId::EditGame);
    LobbyMessageBox(LobbyErrorText(event), title);
}

void LobbyPageCreateGame::OnNetGameUpdate(NetServerSenderEvent& event)
{
    ShowFailure(event, m_awaitedUpdate, "Cannot Update Game!");
}

void LobbyPageCreateGame::OnMenuDeleteGame(wxCommandEvent&)
{
    // Cancel is the default button, so pressing Enter does not delete; anything but an explicit
    // Yes ends here.
    const int answer = wxMessageBox(
        "This action cannot be reversed.\r\n\r\nDo you wish to delete this campaign "
        "from the server?",
        "DELETE CAMPAIGN?!", wxYES_NO | wxCANCEL | wxCANCEL_DEFAULT, this);
    if (answer != wxYES)
        return;
    NetMsg request;
    request.addString("GAME_ID", m_gameId.str());
    // This is the name as last loaded or last taken from the fields, not what may have been typed
    // since. The id identifies the game.
    request.addString("LABEL", Text(m_nameText));
    TT_LOG(wxLOG_Info, 0xFE06103F, "Deleting Game %s", m_nameText);
    m_awaitedDelete = SendLobbyRequest(m_deleteSender, request);
    GetDialog()->ShowPage(LobbyPageId::None);
}

void LobbyPageCreateGame::OnNetGameDelete(NetServerSenderEvent& event)
{
    ShowFailure(event, m_awaitedDelete, "Cannot Delete Game!");
}

void LobbyPageCreateGame::OnMenuChooseIcon(wxCommandEvent&)
{
    TTID chosen;
    // The picture changes only when the host reports a choice; otherwise the current one stays.
    if (GetDialog()->GetHost().ChooseRulesetIcon(this, chosen))
        m_picture->SetTokenImage(chosen);
    m_choose->Refresh();
}

void LobbyPageCreateGame::OnMenuUploadImage(wxCommandEvent&)
{
    wxFileDialog dialog(this, "Choose Image", wxString(), wxString(),
                        "Image files (*.bmp;*.gif;*.png;*.jpg)|*.bmp;*.gif;*.png;*.jpg|Bitmap "
                        "files (*.bmp)|*.bmp|GIF files (*.gif)|*.gif|PNG files (*.png)|*.png|JPEG "
                        "files (*.jpg)|*.jpg|All files (*.*)|*.*",
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() == wxID_OK) {
        // The file filter admits any file, so one that is not a picture can be picked; the
        // toolkit's log messages about it are held back during the load.
        wxLogNull quiet;
        m_picture->LoadImage(dialog.GetPath());
    }
    m_upload->Refresh();
}

// Shows the chosen system's default picture, replacing the one shown before. Only a choice by the
// user gets here: SetSelection in SetGame sends no event, so loading a game keeps its own picture.
void LobbyPageCreateGame::OnRuleSystemChoice(wxCommandEvent& event)
{
    int n = event.GetSelection();
    if (n == wxNOT_FOUND || n < 0)
        n = m_choice->GetSelection();
    if (n == wxNOT_FOUND)
        return;
    if (const auto* system =
            static_cast<const RuleSystemInfo*>(m_choice->GetClientData(static_cast<unsigned>(n))))
        m_picture->SetTokenImage(system->defaultImageId);
}

void LobbyPageCreateGame::OnNetFetchRuleSystems(NetServerSenderEvent& event)
{
    if (LobbyReplyFailed(event) || !event.GetReply())
        return;
    RuleSystemTable& table = GetDialog()->GetRuleSystems();
    // Taken by value because the index is written into it before it is stored.
    for (RuleSystemInfo system : ReadRuleSystems(*event.GetReply())) {
        // The choice is created without sorting, so entries go to the end and earlier indices stay
        // correct.
        system.choiceIndex = m_choice->Append(system.label);
        // An id already in the table keeps its existing entry, and placed refers to that one. The
        // client data must point into the table, because the loop's copy is gone after each pass;
        // entries must not be removed while the choice refers to them.
        const auto placed = table.emplace(system.ruleSystemId, system).first;
        m_choice->SetClientData(static_cast<unsigned>(system.choiceIndex), &placed->second);
    }
}
