// AppFrame: the lines typed into a chat field. Chat lines (escaped, to the
// current recipient or the referee), dice rolls with the roller's
// evaluator, the list dumps, the voice call details and the sheet
// evaluator's diagnostics.
#include <cmath>
#include <cstdio>

#include <wx/tokenzr.h>

#include "DurodIve/app/AppDurodIve.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/panels/AppPanelPlayers.h"
#include "DurodIve/panels/PlayerEntry.h"
#include "DurodIve/session/ChatCommand.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttRandom.h"
#include "TtGameLib/ttText.h"
#include "voice/VoiceEngine.h"

namespace {

wxString Utf8(const std::string& text)
{
    return ttFromUtf8(text);
}

}  // namespace

void AppFrame::ChatCommand(const wxString& text)
{
    const ::ChatCommand command = ParseChatCommand(text);
    switch (command.kind) {
        case ChatCommandKind::Nothing:
            return;
        case ChatCommandKind::ListDump: {
            if (!command.list)
                return;
            NetListEventReceive* list = m_network.GetGameList(*command.list);
            if (!list)
                return;
            std::lock_guard<NetList> held(*list);
            for (const auto& [key, row] : *list)
                ttLogger::LogNetMsg(1, row, 0, true);
            return;
        }
        case ChatCommandKind::VoiceDetails: {
            for (const auto& [member, call] : GetVoiceCalls().GetAll()) {
                wxString name = "Unknown";
                {
                    std::unique_lock<std::mutex> lock = LockPlayers();
                    if (const PlayerEntry* entry = FindPlayer(member))
                        name = entry->playerName;
                }
                AddLocalNotice(wxString::Format("Player: %s (%s)  Audio Details:", name,
                                                Utf8(member.ToText())));
                voice::Engine* engine = GetVoiceEngine();
                const std::optional<voice::CallInfo> info =
                    engine ? engine->callInfo(call) : std::nullopt;
                if (!info) {
                    AddLocalNotice("??? No details!");
                    continue;
                }
                AddLocalNotice(wxString::Format("Call %d %s, media %s", call,
                                                voice::CallStateText(info->state),
                                                voice::MediaStatusText(info->media)));
                AddLocalNotice(EscapeChatText(Utf8(info->remoteUri)));
            }
            return;
        }
        case ChatCommandKind::ListVariables:
        case ChatCommandKind::Evaluate:
            // The evaluator of the character sheet page that is shown; the
            // sheet pages come with the character sheets.
            AddLocalChat("!Select a character sheet before parsing.");
            return;
        case ChatCommandKind::Roll:
            ClearCharParser();
            ChatDiceRoll(command.text, TTID());
            return;
        case ChatCommandKind::Line: {
            const TTID addressee = command.toReferee ? GetRefereeId() : GetChatRecipient();
            SendPrivateChat(EscapeChatText(command.text), GetPlayerId(), addressee);
            return;
        }
    }
}

void AppFrame::ClearCharParser()
{
    if (CharParser* parser = GetCharParser(GetPlayerId()))
        parser->ClearRolls();
}

bool AppFrame::ChatDiceRoll(const wxString& expression, const TTID& playerId)
{
    CharParser* parser = GetCharParser(playerId);
    if (!parser)
        return false;
    const double result = parser->Parse(expression);
    if (!parser->GetState().error.empty()) {
        AddLocalChat(EscapeChatText(Utf8(parser->GetState().error)));
        return false;
    }
    const std::vector<DieRoll> dice = parser->GetState().rolls;
    const wxString textForm = EscapeChatText(parser->EvaluateText(expression));
    std::optional<wxString> name;
    {
        std::unique_lock<std::mutex> lock = LockPlayers();
        if (const PlayerEntry* own = FindPlayer(TTID_NONE))
            name = EscapeChatText(own->characterName);
    }
    const int total = static_cast<int>(std::trunc(result));
    if (!name) {
        // Without the own row nobody could be named: the roller alone sees it.
        AddLocalChat(wxString::Format("You have rolled <b>%d</b> (%s)", total, textForm));
        return true;
    }
    const wxString line = wxString::Format("%s has rolled <b>%d</b> (%s)", *name, total, textForm);
    const int visibility = IsReferee() ? m_config.Options().gmAttackDiceVisibility : 1;
    if (visibility != 0 && visibility != 2) {
        SendChatText(line, GetPlayerId(), dice, TTID(), TTID());
        return true;
    }
    if (visibility == 2)
        SendChatText(wxString::Format("%s has rolled %s", *name, textForm), GetPlayerId(), {},
                     TTID(), TTID());
    ChatSend hidden;
    hidden.addressee = GetPlayerId();
    hidden.message = line;
    hidden.content = CHAT_CONTENT_CHAT;
    hidden.rolls = dice;
    Send_Chat(hidden);
    return true;
}

int AppFrame::Roll1d(int sides)
{
    if (sides < 1) {
        AddLocalChat(wxString::Format("A die needs at least one side, not %d.", sides));
        return 0;
    }
    const int value = ttRand() % sides + 1;
    wxLogGeneric(wxLOG_Trace, "Roll d%d = %d", sides, value);
    return value;
}
