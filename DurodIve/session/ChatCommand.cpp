// ChatCommand: the grammar of typed chat lines.
#include "DurodIve/session/ChatCommand.h"

namespace {

// Only the first three characters count, so "res" and "resources" name the same list, while "re"
// or "RES" name none.
std::optional<GameList> ListOfWord(const wxString& word)
{
    const wxString head = word.Left(3);
    if (head == "res")
        return GAME_LIST_RESOURCES;
    if (head == "log")
        return GAME_LIST_MEMBERS;
    if (head == "tab")
        return GAME_LIST_DURODIVES;
    if (head == "dat")
        return GAME_LIST_DATA_DICTIONARY;
    if (head == "cha")
        return GAME_LIST_CHAT;
    if (head == "han")
        return GAME_LIST_HANDOUTS;
    return std::nullopt;
}

}  // namespace

ChatCommand ParseChatCommand(const wxString& typed)
{
    wxString line = typed;
    // Trimming comes before the tests, so a bare "/r " has lost its blank by then and ends up as a
    // chat line.
    line.Trim(true).Trim(false);
    ChatCommand command;
    if (line.empty())
        return command;
    // Must come before the general backslash test, which would otherwise take this line as an
    // expression.
    if (line.Left(7) == "\\\\xlist") {
        command.kind = ChatCommandKind::ListDump;
        // Skips the seven characters and the separator after them; a line that ends there gives an
        // empty word and no list.
        wxString word = line.Mid(8);
        const int space = word.Find(' ');
        if (space != wxNOT_FOUND)
            word = word.Left(static_cast<size_t>(space));
        command.text = word;
        command.list = ListOfWord(word);
        return command;
    }
    if (line == "\\\\sip") {
        command.kind = ChatCommandKind::VoiceDetails;
        return command;
    }
    if (line.Left(2) == "\\\\") {
        // Compares the whole line, so "var" followed by more text is evaluated instead.
        if (line == "\\\\var") {
            command.kind = ChatCommandKind::ListVariables;
            return command;
        }
        command.kind = ChatCommandKind::Evaluate;
        command.text = line.Mid(2);
        return command;
    }
    if (line.Left(3) == "/r ") {
        command.kind = ChatCommandKind::Roll;
        command.text = line.Mid(3);
        return command;
    }
    if (line.Left(6) == "/roll ") {
        command.kind = ChatCommandKind::Roll;
        command.text = line.Mid(6);
        return command;
    }
    command.kind = ChatCommandKind::Line;
    const wxString head = line.Left(3);
    // Only the prefix is tested and cut: "/gm hi" goes to the referee as " hi", with its blank
    // kept.
    if (head == "/gm" || head == "/dm") {
        command.toReferee = true;
        line = line.Mid(3);
    }
    command.text = line;
    return command;
}
