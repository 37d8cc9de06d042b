// ChatCommands: typed lines, dice rolls and the diagnostic commands.
#include "DurodIve/session/ChatCommands.h"

#include <cmath>
#include <mutex>

#include <wx/log.h>

#include "DurodIve/session/ChatCommand.h"
#include "DurodIve/session/ChatLog.h"
#include "DurodIve/session/GameIdentity.h"
#include "DurodIve/session/GameMembers.h"
#include "DurodIve/session/GameNetworkLink.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttRandom.h"
#include "TtGameLib/ttText.h"

// Only references are kept, so each command reads the identity's player, referee and recipient as
// they are at that moment.
ChatCommands::ChatCommands(ChatLog& chat, GameMembers& members, const GameIdentity& identity,
                           MembersView& rows, GameNetworkLink& network, ChatCommandsView& view)
    : m_chat(chat),
      m_members(members),
      m_identity(identity),
      m_rows(rows),
      m_network(network),
      m_view(view)
{
}

void ChatCommands::Run(const wxString& typed, int refereeDice)
{
    const ChatCommand command = ParseChatCommand(typed);
    switch (command.kind) {
        case ChatCommandKind::Nothing:
            return;
        case ChatCommandKind::ListDump:
            // A dump command without a list is swallowed here; it does not go out as a chat line.
            if (command.list)
                DumpList(*command.list);
            return;
        case ChatCommandKind::VoiceDetails:
            ShowCallDetails();
            return;
        case ChatCommandKind::ListVariables:
        case ChatCommandKind::Evaluate:
            // The evaluator of the character sheet page that is shown; the
            // sheet pages come with the character sheets.
            AddLocal("!Select a character sheet before parsing.");
            return;
        case ChatCommandKind::Roll:
            // Roll posts whatever dice the evaluator lists after parsing and does not empty that
            // list itself, so a typed roll starts by clearing it.
            ClearRolls();
            Roll(command.text, TTID(), refereeDice);
            return;
        case ChatCommandKind::Line: {
            const TTID addressee =
                command.toReferee ? m_identity.referee : m_identity.chatRecipient;
            // FormatChatLine puts the message into its HTML unescaped, so typed text has to be
            // escaped before it is sent. An empty or TTID_EVERYONE addressee leaves "TO_ID" out of
            // the row, and the line goes to everyone.
            m_chat.SendPrivate(EscapeChatText(command.text), m_identity.player, addressee);
            return;
        }
    }
}

void ChatCommands::DumpList(GameList which)
{
    NetListEventReceive* list = m_network.GetGameList(which);
    if (!list)
        return;
    // The list serves as its own mutex and stays locked during the whole walk, the logging
    // included.
    std::lock_guard<NetList> held(*list);
    for (const auto& [key, row] : *list)
        ttLogger::LogNetMsg(1, row, 0, true);
}

void ChatCommands::ShowCallDetails()
{
    for (const auto& [member, call] : m_members.Calls().GetAll()) {
        const std::optional<PlayerEntry> row = m_rows.FindPlayerRow(member);
        AddNotice(wxString::Format(
            "Player: %s (%s)  Audio Details:", row ? row->playerName : wxString("Unknown"),
            ttFromUtf8(member.ToText())));
        // No value and an empty vector differ: the first gives the "No details" notice, the second
        // leaves the heading standing alone.
        const std::optional<std::vector<wxString>> details = m_view.CallDetails(call);
        if (!details) {
            AddNotice("??? No details!");
            continue;
        }
        for (const wxString& line : *details)
            AddNotice(line);
    }
}

void ChatCommands::ClearRolls()
{
    if (CharParser* parser = m_members.GetCharParser(m_identity.player))
        parser->ClearRolls();
}

bool ChatCommands::Roll(const wxString& expression, const TTID& playerId, int refereeDice)
{
    // A player without an evaluator fails silently, while a failed expression also leaves a local
    // line with the error.
    CharParser* parser = m_members.GetCharParser(playerId);
    if (!parser)
        return false;
    const double result = parser->Parse(expression);
    if (!parser->GetState().error.empty()) {
        AddLocal(EscapeChatText(ttFromUtf8(parser->GetState().error)));
        return false;
    }
    // The dice are copied before EvaluateText uses the same evaluator, so nothing that call does
    // to its state can change the dice that are posted.
    const std::vector<DieRoll> dice = parser->GetState().rolls;
    const wxString textForm = EscapeChatText(parser->EvaluateText(expression));
    // Fractions are cut towards zero: 7.9 is posted as 7 and -2.5 as -2.
    const int total = static_cast<int>(std::trunc(result));
    const std::optional<PlayerEntry> own = m_rows.FindPlayerRow(m_identity.player);
    if (!own) {
        // Without the own row nobody could be named: the roller alone sees it.
        AddLocal(wxString::Format("You have rolled <b>%d</b> (%s)", total, textForm));
        return true;
    }
    // FormatChatLine compares the start of the message with the escaped sender name, so the name
    // has to be escaped here in the same way to be recognised and cut off there.
    const wxString name = EscapeChatText(own->characterName);
    const wxString line = wxString::Format("%s has rolled <b>%d</b> (%s)", name, total, textForm);
    // The setting counts only for the referee; a player's roll is shown whatever refereeDice
    // holds. An unknown value such as 7 passes the test below and is shown too.
    const int visibility = m_identity.IsReferee() ? refereeDice : REFEREE_DICE_SHOWN;
    if (visibility != REFEREE_DICE_HIDDEN && visibility != REFEREE_DICE_RESULT_HIDDEN) {
        m_chat.SendText(line, m_identity.player, dice, TTID(), TTID());
        return true;
    }
    // With the result hidden, two lines go out: everyone gets the text form without total or dice,
    // then the full line below follows for the roller. With the roll hidden, only the second is
    // sent.
    if (visibility == REFEREE_DICE_RESULT_HIDDEN)
        m_chat.SendText(wxString::Format("%s has rolled %s", name, textForm), m_identity.player, {},
                        TTID(), TTID());
    ChatSend hidden;
    // The addressee alone makes the own client keep this line, as no sender is set.
    hidden.addressee = m_identity.player;
    hidden.message = line;
    hidden.content = CHAT_CONTENT_CHAT;
    hidden.rolls = dice;
    m_chat.Send(hidden);
    return true;
}

int ChatCommands::Roll1d(int sides)
{
    // This check must come before the remainder below, which would divide by zero for a die of no
    // sides.
    if (sides < 1) {
        AddLocal(wxString::Format("A die needs at least one side, not %d.", sides));
        return 0;
    }
    // Adding 1 moves the remainder into the die's range: with six sides, a remainder of 4 is a
    // roll of 5.
    const int value = ttRand() % sides + 1;
    wxLogGeneric(wxLOG_Trace, "Roll d%d = %d", sides, value);
    return value;
}

void ChatCommands::AddLocal(const wxString& message)
{
    if (m_chat.AddLocal(message))
        m_view.LocalLineKept();
}

void ChatCommands::AddNotice(const wxString& message)
{
    if (m_chat.AddLocalNotice(message))
        m_view.LocalLineKept();
}
