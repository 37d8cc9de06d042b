// GameClient: a game's client program driven by a test's commands.
#include "DurodIve/app/tests/support/GameClient.h"

#include <cstdio>
#include <optional>
#include <stdexcept>

#include <cms/cms.h>
#include <wx/image.h>
#include <wx/menu.h>

#include "DurodIve/app/AppDurodIve.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/AppFrameTypes.h"
#include "DurodIve/app/AppVoice.h"
#include "DurodIve/app/tests/AppFrameTestAccess.h"
#include "DurodIve/app/tests/GuiTestSupport.h"
#include "DurodIve/app/tests/support/GameClientCombat.h"
#include "DurodIve/app/tests/support/GameClientDurodIve.h"
#include "DurodIve/app/tests/support/GameClientLayout.h"
#include "DurodIve/app/tests/support/GameClientMapSetup.h"
#include "DurodIve/app/tests/support/GameClientPanels.h"
#include "DurodIve/app/tests/support/GameClientSheets.h"
#include "DurodIve/app/tests/support/LobbyCaller.h"
#include "DurodIve/session/ChatRow.h"
#include "DurodIve/session/GameNetwork.h"
#include "TtGameLib/NetEvents.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/NetSender.h"
#include "TtGameLib/NetTimeouts.h"
#include "TtGameLib/ttText.h"

namespace {

// Turns a child test process into a player's client that a parent test steers by text commands.
// ServeGameClient makes one GameClient and serves the table built by Commands. The handlers share
// the client's state, so order counts: "logon" opens the broker connection and the lobby caller,
// "invite-code" sets what "join" passes on, and "join" makes the frame that the voice, chat and
// player commands then work on. A step that cannot be done throws through Require or Words, and
// the channel answers with that text.
constexpr int kWaitMs = 20000;
// Both ends belong to the range of menu ids by which "players" tells members' entries from the
// menu's own commands.
constexpr int kFirstMemberEntry = 6565;
constexpr int kLastMemberEntry = 6665;

using Lines = std::vector<std::string>;

std::vector<std::string> Words(const std::string& rest, size_t count)
{
    std::vector<std::string> words = SplitWords(rest);
    if (words.size() < count)
        throw std::runtime_error("expected " + std::to_string(count) + " words: " + rest);
    return words;
}

// The text after the first count words.
std::string After(const std::string& rest, size_t count)
{
    // Each round skips the spaces before a word and finds the one after it. With count 2, "P1 5
    // hi  all" gives "hi  all": spacing inside the text is kept. It is empty when the words run
    // out.
    size_t at = 0;
    for (size_t i = 0; i < count && at != std::string::npos; ++i) {
        at = rest.find_first_not_of(' ', at);
        at = at == std::string::npos ? at : rest.find(' ', at);
    }
    return at == std::string::npos ? std::string() : rest.substr(rest.find_first_not_of(' ', at));
}

int Number(const std::string& word)
{
    // Text that does not start with a number throws, and the channel answers the command with an
    // error.
    return std::stoi(word);
}

void Require(bool condition, const std::string& what)
{
    if (!condition)
        throw std::runtime_error(what);
}

}  // namespace

// SetActiveTarget returns the target it replaces, which is kept so that messages can be passed on
// to it and it can be put back.
KeptLog::KeptLog() : m_previous(wxLog::SetActiveTarget(this)) {}

KeptLog::~KeptLog()
{
    // The log must not go on pointing at this object once it is gone.
    wxLog::SetActiveTarget(m_previous);
}

std::vector<std::string> KeptLog::Containing(const std::string& text)
{
    // Flushed before the lock is taken: a flush can put out held-back text through
    // DoLogTextAtLevel, which takes the same mutex and would block for good.
    wxLog::FlushActive();
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<std::string> found;
    for (const std::string& line : m_lines)
        if (line.find(text) != std::string::npos)
            found.push_back(line);
    return found;
}

void KeptLog::DoLogTextAtLevel(wxLogLevel level, const wxString& text)
{
    {
        // The lock covers only the storing. The previous target is called outside it, so one that
        // logs again does not meet a held mutex.
        std::lock_guard<std::mutex> lock(m_lock);
        m_lines.push_back(text.utf8_string());
    }
    if (m_previous)
        m_previous->LogTextAtLevel(level, text);
}

bool ServeGameClient()
{
    std::optional<ClientChannel> channel = ClientChannel::FromEnvironment();
    if (!channel)
        return false;
    // The handlers hold a pointer to this client, so it has to live until Serve returns.
    GameClient client;
    channel->Serve(client.Commands());
    return true;
}

GameClient::GameClient() = default;

GameClient::~GameClient()
{
    // The AppVoice that "voice" makes refers to the frame, so it is taken away before the frame is
    // destroyed.
    if (m_frame) {
        m_frame->SetVoice(nullptr);
        m_frame->Destroy();
    }
    // The lobby caller works on the connection through a plain pointer and so goes before the
    // connection is closed.
    m_lobby.reset();
    if (m_connection)
        m_connection->close();
}

AppFrame& GameClient::Frame()
{
    Require(m_frame, "no frame: join first");
    return *m_frame;
}

std::map<std::string, ClientChannel::Handler> GameClient::Commands()
{
    std::map<std::string, ClientChannel::Handler> commands;

    // The first word is the broker's address, kept for "join"; the other two go to the lobby's
    // Logon. The answer is the player id the lobby gave.
    commands["logon"] = [this](const std::string& rest) {
        const std::vector<std::string> w = Words(rest, 3);
        m_broker = w[0];
        cms::ConnectionFactory factory(m_broker);
        m_connection = factory.createConnection();
        // A connection delivers no messages until it is started, so without this the lobby's reply
        // would not arrive.
        m_connection->start();
        m_lobby = std::make_unique<LobbyCaller>(m_connection.get());
        const LobbyReply logon = m_lobby->Logon(w[1], w[2]);
        Require(logon.code == 0, "log-on refused: " + logon.reason);
        return Lines{m_lobby->playerId};
    };

    // The invite code the lobby hands the referee's game (before "join").
    commands["invite-code"] = [this](const std::string& rest) {
        m_inviteCode = rest;
        return Lines{};
    };

    commands["join"] = [this](const std::string& rest) {
        // Two ids for StartGame, the frame's x and y, then the player's name. "G1 P1 10 20 Red
        // Fox" puts the frame at 10, 20 and names the player "Red Fox".
        const std::vector<std::string> w = Words(rest, 5);
        Require(m_lobby && !m_lobby->playerId.empty(), "log on first");
        // Everything the game keeps goes under this process's own folder.
        wxGetApp().GetConfig().Directories().user = guitest::ScratchDir();
        // The program's own folder, as its start-up settles it: the game's
        // ruleset (and its ready-made maps) are found under it.
        wxGetApp().GetConfig().Directories().install = guitest::RuntimeDir();
        // Voice as the program has it without a voice domain: none until
        // the "voice" command starts it.
        wxGetApp().GetConfig().SetNoAudio(false);
        // What the program's lobby does with a joined game's delayed sends.
        wxTheApp->Bind(EVT_NET_DELAYED_SEND, [](NetListEventDelayedSend& e) { e.Send(); });
        m_frame = new AppFrame(nullptr, wxID_ANY, "Tavrinel", wxPoint(Number(w[2]), Number(w[3])),
                               wxSize(620, 480), wxDEFAULT_FRAME_STYLE);
        PlayerIdentity me;
        me.playerId = TTID(m_lobby->playerId);
        me.name = ttFromUtf8(After(rest, 4));
        me.voicePassword = m_lobby->voicePassword;
        // Set before StartGame, so that the game starts with the id, name and voice password of
        // this log-on in place.
        m_frame->SetPlayerIdentity(me);
        Require(m_frame->StartGame(TTID(w[0]), TTID(w[1]), "Sample", "Table", m_broker,
                                   ttFromUtf8(m_inviteCode), m_lobby->token),
                "the game did not start");
        // StartGame returning true is not yet a ready game. The frame is tested again on each
        // turn, as it may go during the wait.
        Require(guitest::WaitUntil([&] { return m_frame && m_frame->IsReady(); }, kWaitMs),
                "the game did not become ready");
        m_frame->Show();
        m_frame->Raise();
        // Show only asks for the window; the command answers once it is really on screen, so the
        // parent can go on to use it.
        Require(guitest::WaitUntil([&] { return m_frame->IsShownOnScreen(); }, kWaitMs),
                "the frame is not shown");
        return Lines{};
    };

    commands["voice"] = [this](const std::string& rest) {
        // The words are the registrar, the voice domain and the number MakeTone gets for the tone.
        const std::vector<std::string> w = Words(rest, 3);
        AppFrame& frame = Frame();
        voice::EngineConfig config;
        config.bindAddress = "127.0.0.1";
        // Files take the place of microphone and speaker, which lets "recording" measure what this
        // client heard.
        config.playFile = m_audio.file("microphone.wav");
        config.recordFile = m_audio.file("speaker.wav");
        // The tone is written before the voice chat is made with the config that names its file.
        voice::test::MakeTone(config.playFile, Number(w[2]), 8.0);
        frame.SetVoice(std::make_unique<AppVoice>(frame, config));
        voice::Engine& engine = *frame.GetVoiceEngine();
        Require(engine.addUdpTransport(0) == voice::VoiceStatus::Ok, "no voice transport");
        voice::AccountConfig account;
        account.uri = "sip:" + m_lobby->playerId + "@" + w[1];
        account.registrar = w[0];
        account.authUser = m_lobby->playerId;
        account.password = frame.GetVoicePassword();
        account.expiresSeconds = 120;
        Require(engine.setAccount(account) == voice::VoiceStatus::Ok, "no voice account");
        frame.SetVoiceDomain(w[1]);
        // An accepted account is not yet a registered one, so the state is polled. The info may be
        // empty and is tested before its state is read.
        Require(guitest::WaitUntil(
                    [&] {
                        auto info = engine.accountInfo(0);
                        return info && info->state == voice::RegistrationState::Registered;
                    },
                    kWaitMs),
                "not registered");
        return Lines{account.uri};
    };

    commands["voice-password"] = [this](const std::string&) {
        return Lines{Frame().GetVoicePassword()};
    };

    commands["players"] = [this](const std::string&) {
        // The members' entries, after the menu's own commands.
        Lines labels;
        // GetItemLabelText leaves out mnemonic marks and shortcuts, so the parent can compare
        // plain labels.
        for (const wxMenuItem* item : AppFrameTestAccess::PlayersMenu(Frame())->GetMenuItems())
            if (item->GetId() >= kFirstMemberEntry && item->GetId() <= kLastMemberEntry)
                labels.push_back(item->GetItemLabelText().utf8_string());
        return labels;
    };

    commands["players-shot"] = [this](const std::string& rest) {
        AppFrame& frame = Frame();
        // The menu bar's menu cannot be opened by a program; a pop-up copy
        // of its items shows the same labels over the frame.
        frame.Raise();
        // Gives the raised frame time to come up and paint before the picture is taken.
        guitest::PumpFor(200);
        const wxImage shot = guitest::CaptureMenuCopy(
            &frame, *AppFrameTestAccess::PlayersMenu(frame), wxPoint(20, 60));
        Require(shot.IsOk(), "no capture");
        Require(shot.SaveFile(ttFromUtf8(rest), wxBITMAP_TYPE_PNG), "cannot save " + rest);
        return Lines{};
    };

    commands["chat"] = [this](const std::string& rest) {
        Frame().ChatCommand(ttFromUtf8(rest));
        return Lines{};
    };

    commands["whisper"] = [this](const std::string& rest) {
        // Words only checks that a recipient and a text are there; After takes the text, so its
        // inner spacing is kept.
        const std::vector<std::string> w = Words(rest, 2);
        AppFrame& frame = Frame();
        frame.SendPrivateChat(EscapeChatText(ttFromUtf8(After(rest, 1))), TTID(m_lobby->playerId),
                              TTID(w[0]));
        return Lines{};
    };

    commands["dice-visibility"] = [](const std::string& rest) {
        wxGetApp().GetConfig().Options().gmAttackDiceVisibility = Number(Words(rest, 1)[0]);
        return Lines{};
    };

    commands["chat-lines"] = [this](const std::string&) {
        AppFrame& frame = Frame();
        Lines lines;
        for (size_t i = 0; i < frame.GetChatEntryCount(); ++i)
            lines.push_back(frame.FormatChatMessage(i, false).utf8_string());
        return lines;
    };

    commands["calls"] = [this](const std::string&) {
        Lines lines;
        voice::Engine* engine = Frame().GetVoiceEngine();
        // Without a voice engine there are no calls, and the answer is an empty list, not an
        // error.
        if (!engine)
            return lines;
        for (int id : engine->callIds()) {
            const std::optional<voice::CallInfo> info = engine->callInfo(id);
            // A call may have ended since callIds listed it; it is then left out.
            if (!info)
                continue;
            // Direction, state, media status and remote address, parted by single spaces.
            lines.push_back(
                std::string(info->direction == voice::CallDirection::Incoming ? "in " : "out ") +
                voice::CallStateText(info->state) + " " + voice::MediaStatusText(info->media) +
                " " + info->remoteUri);
        }
        return lines;
    };

    commands["recording"] = [this](const std::string&) {
        // The answer is the file's size and its loudness to three decimals, such as "64044 0.250";
        // a silent recording shows 0.000.
        const std::string file = m_audio.file("speaker.wav");
        char rms[32];
        std::snprintf(rms, sizeof rms, "%.3f", voice::test::RmsAmplitude(file));
        return Lines{std::to_string(voice::test::FileBytes(file)) + " " + rms};
    };

    commands["member-rows"] = [](const std::string&) {
        Lines lines;
        NetListEventReceive* list = wxGetApp().GetGameList(GAME_LIST_MEMBERS);
        Require(list, "no game");
        // The list serves as its own lock, held over the whole walk so that a holder of it
        // elsewhere cannot change rows under the loop.
        std::lock_guard<NetList> held(*list);
        for (const auto& [key, row] : *list) {
            // Starts as false, so a row that gives no value is listed as inactive.
            bool active = false;
            (void)row.getBool("ACTIVE", active);
            lines.push_back(std::string(key) + (active ? " active " : " inactive ") +
                            row.getValueText("SIP_ADDRESS", ""));
        }
        return lines;
    };

    commands["log"] = [this](const std::string& rest) { return m_log.Containing(rest); };

    commands["inactive"] = [this](const std::string&) {
        // Only the member's ACTIVE flag is sent as false; the frame, the connection and this
        // process stay up.
        NetSenderEvt* activate = wxGetApp().GetGameSender(GAME_MEMBER_ACTIVATE);
        Require(activate, "no game");
        NetMsg message;
        message.addString("PLAYER_ID", m_lobby->playerId);
        message.addBool("ACTIVE", false);
        activate->Send(message, kRequestTimeoutMs);
        return Lines{};
    };

    // The other command sets get a function and not the frame, since none exists when the table is
    // made. merge keeps an entry that is already there, so a verb defined earlier wins over a
    // later one of the same name.
    commands.merge(DurodIveCommands([this] { return m_frame.get(); }));
    commands.merge(PanelCommands([this] { return m_frame.get(); }));
    commands.merge(CombatCommands([this] { return m_frame.get(); }));
    commands.merge(SheetCommands([this] { return m_frame.get(); }));
    commands.merge(MapSetupCommands([this] { return m_frame.get(); }));
    commands.merge(LayoutCommands([this] { return m_frame.get(); }));
    AddBenchCommands(commands);
    return commands;
}
