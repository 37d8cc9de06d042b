// ChatCommand: what a line typed into a chat field asks for. The line is
// trimmed of white space at both ends; the tests run in this order, each
// case-sensitive, and the first that matches decides:
//   "\\xlist" (its first 7 characters)  dump the replicated list that the
//                                        word after it names;
//   "\\sip" (the whole line)            voice call details;
//   "\\var" (the whole line)            the sheet evaluator's variables;
//   "\\" (its first 2 characters)       evaluate the rest with the sheet's
//                                        evaluator;
//   "/r " and "/roll "                  roll the rest;
//   anything else                       a chat line, to the referee when it
//                                        begins with "/gm" or "/dm" (those 3
//                                        characters cut off).
// Plain functions; any thread.
#pragma once

#include <optional>

#include <wx/string.h>

#include "DurodIve/session/GameNetwork.h"

enum class ChatCommandKind
{
    Nothing,        // an empty line
    ListDump,       // "\\xlist <word>"
    VoiceDetails,   // "\\sip"
    ListVariables,  // "\\var"
    Evaluate,       // any other line beginning with two backslashes
    Roll,           // "/r " or "/roll "
    Line,           // a chat line
};

struct ChatCommand
{
    ChatCommandKind kind = ChatCommandKind::Nothing;
    // ListDump: the word; Evaluate: the text after the backslashes; Roll:
    // the rest after the command (further blanks kept); Line: the line
    // (without "/gm" or "/dm"); otherwise empty.
    wxString text;
    bool toReferee = false;  // Line: "/gm" or "/dm"
    // ListDump: the list the word's first three characters name ("res",
    // "log", "tab", "dat", "cha", "han"); none for any other word.
    std::optional<GameList> list;
};

ChatCommand ParseChatCommand(const wxString& typed);
