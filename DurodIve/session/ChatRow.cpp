// ChatRow: chat rows, kept entries and their HTML.
#include "DurodIve/session/ChatRow.h"

#include <cstdio>
#include <regex>

#include "TtGameLib/ttText.h"

namespace {

void AddId(NetMsg& row, const char* name, const TTID& id)
{
    // Leaving the field out loses nothing: ReadId turns an absent field back into an empty id.
    if (!id.IsEmpty())
        row.addString(name, id.str());
}

void AddText(NetMsg& row, const char* name, const wxString& text)
{
    if (!text.empty())
        row.addString(name, ttToUtf8(text));
}

TTID ReadId(const NetMsg& row, const char* name)
{
    const char* text = nullptr;
    if (row.getString(name, text) == NETMSG_OK && text)
        return TTID(text);
    return TTID();
}

wxString ReadText(const NetMsg& row, const char* name, const char* absent)
{
    const char* text = nullptr;
    if (row.getString(name, text) == NETMSG_OK && text)
        return ttFromUtf8(text);
    return absent;
}

int32_t ReadNumber(const NetMsg& row, const char* name)
{
    // The call's result is ignored because the starting 0 is also what an absent number has to
    // read as.
    int32_t value = 0;
    (void)row.getI32(name, value);
    return value;
}

}  // namespace

std::string FormatDiceRolls(const std::vector<DieRoll>& rolls)
{
    std::string text;
    for (const DieRoll& die : rolls) {
        // Two 32-bit numbers take at most 11 characters each with their signs; with the comma, the
        // semicolon and the closing null that makes 25, so no die is cut short.
        char one[32];
        std::snprintf(one, sizeof one, "%d,%d;", static_cast<int>(die.sides),
                      static_cast<int>(die.value));
        text += one;
    }
    return text;
}

NetMsg BuildChatRow(const ChatSend& line)
{
    NetMsg row;
    AddId(row, "FROM_ID", line.sender);
    // Readers recognise a line to everyone by its empty addressee. If TTID_EVERYONE were written
    // out, KeepsChatEntry would compare it with the own id and drop the line for everybody but its
    // sender.
    if (line.addressee != TTID_EVERYONE)
        AddId(row, "TO_ID", line.addressee);
    AddId(row, "PLAYER_ID", line.playerId);
    AddId(row, "SOURCE_TOKEN_ID", line.sourceToken);
    AddId(row, "DEST_TOKEN_ID", line.destToken);
    if (!line.rolls.empty())
        row.addString("DICE_ROLLS", FormatDiceRolls(line.rolls));
    // Zero and absent mean the same to ReadChatRow, so a zero total can stay out; the same holds
    // for the attack.
    if (line.damage != 0)
        row.addI32("DAMAGE", line.damage);
    if (line.attack != 0)
        row.addI32("ATTACK", line.attack);
    AddText(row, "TOOLTIP", line.tooltip);
    AddText(row, "EXTRA", line.extra);
    // This bypasses AddText on purpose: an empty message must still be in the row, since
    // ReadChatRow turns an absent one into "Unknown".
    row.addString("MESSAGE", ttToUtf8(line.message));
    row.addI32("CONTENT_CODE", line.content);
    return row;
}

ChatEntry ReadChatRow(const NetMsg& row)
{
    ChatEntry entry;
    entry.timestamp = NetMsgDt();
    entry.fromId = ReadId(row, "FROM_ID");
    entry.playerId = ReadId(row, "PLAYER_ID");
    entry.sourceTokenId = ReadId(row, "SOURCE_TOKEN_ID");
    entry.toId = ReadId(row, "TO_ID");
    entry.destTokenId = ReadId(row, "DEST_TOKEN_ID");
    entry.message = ReadText(row, "MESSAGE", "Unknown");
    entry.extra = ReadText(row, "EXTRA", "");
    entry.tooltip = ReadText(row, "TOOLTIP", "");
    entry.diceRolls = ReadText(row, "DICE_ROLLS", "");
    entry.attack = ReadNumber(row, "ATTACK");
    entry.damage = ReadNumber(row, "DAMAGE");
    entry.content = ReadNumber(row, "CONTENT_CODE");
    return entry;
}

bool KeepsChatEntry(const ChatEntry& entry, const TTID& ownId)
{
    // A line from A to B is kept by A through the sender test and by B through the addressee test,
    // while C drops it.
    return entry.toId.IsEmpty() || entry.toId == ownId || entry.fromId == ownId;
}

wxString EscapeChatText(const wxString& text)
{
    wxString escaped;
    escaped.reserve(text.length());
    // A single pass over the source never meets the ampersands it inserts itself. Text that is
    // already escaped would be escaped again and show its references literally, so each text must
    // pass through here once.
    for (const wxUniChar c : text) {
        if (c == '&')
            escaped += "&amp;";
        else if (c == '<')
            escaped += "&lt;";
        else if (c == '>')
            escaped += "&gt;";
        else
            escaped += c;
    }
    return escaped;
}

wxString FormatChatLine(const ChatEntry& entry, bool stripLinks, const ChatNameLookup& nameOf)
{
    wxString result = entry.message;
    if (stripLinks) {
        // The expression is static so that it is built once, not for every line. It matches
        // opening tags only; closing ones stay in the text.
        static const std::wregex openingLink(L"<a[^>]*>", std::regex::ECMAScript);
        result = wxString(std::regex_replace(result.ToStdWstring(), openingLink, L""));
    }
    wxString prefix;
    if (!entry.fromId.IsEmpty()) {
        if (const std::optional<wxString> name = nameOf(entry.fromId)) {
            const wxString shown = EscapeChatText(*name);
            prefix = "<b>" + shown + "</b>";
            // Without this cut, a roll line would show the name twice, as the message itself
            // begins with it. The message is already HTML, hence the comparison with the escaped
            // name.
            if (!shown.empty() && result.StartsWith(shown))
                result = result.Mid(shown.length());
        } else {
            // This is for a sender id that the lookup does not know; a line without any sender
            // gets no name at all.
            prefix = "<b>System</b>";
        }
    }
    bool isPrivate = false;
    if (!entry.toId.IsEmpty()) {
        // An addressee the lookup does not know leaves the line looking public, with neither the
        // addition nor the italics.
        if (const std::optional<wxString> name = nameOf(entry.toId)) {
            prefix += " (to <b>" + EscapeChatText(*name) + "</b>)";
            isPrivate = true;
        }
    }
    if (!prefix.empty())
        prefix += ": ";
    result = prefix + result;
    if (isPrivate)
        result = "<i>" + result + "</i>";
    return result;
}
