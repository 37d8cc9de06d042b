// The character sheets' commands of a game's client program in a test's
// child process (see GameClient.h, which serves them beside its own). PLAYER
// is a member's 20-character id. Each goes through the frame's menus and the
// sheet's own controls, as the user's clicks and keys do.
//   sheet-open PLAYER             the member's "&Players" entry chosen;
//                                 answers the current page's text
//   sheet-pages                   a line per sheet page: "PLAYER TEXT"
//   sheet-shown PLAYER VAR        what the member's sheet page shows for
//                                 the variable: the text of the first item
//                                 of VAR that has a text control, else the
//                                 sheet's value of it
//   sheet-type PLAYER VAR TEXT... TEXT typed into that control
//   sheet-shot PLAYER FILE        the page selected, the frame moved to (40,
//                                 40) and grown to 1200 by 860, raised and
//                                 captured into FILE (PNG)
//   dd-value PLAYER VAR           the replica's row of the variable: "KIND
//                                 VALUE", or "absent"
//   dd-set PLAYER KIND VAR=VALUE  a value sent for the member as a changed
//                                 client could (VAR may hold blanks up to
//                                 the "=")
//   export-label                  the "&File" menu opened: the label of
//                                 "Export Character"
//   export FILE                   "Export Character" chosen with FILE as
//                                 the answer of the file question
//   bench-sheet-type AT PLAYER VAR TEXT...  at AT (CLOCK_MONOTONIC ns) TEXT
//                                 typed into VAR's control: "START"
//   bench-sheet-shown PLAYER VAR TEXT...    the event loop run until VAR's
//                                 control shows TEXT: "ENTERED SHOWN"
//   bench-sheet-fill PLAYER A E S A attacks, E pieces of equipment and S
//                                 spells sent for the member; answers once
//                                 the replica holds them
//   bench-sheet-open PLAYER       the member's page (closed first when
//                                 open) opened until shown: "NS"
//   bench-sheet-local PLAYER FILE the member's sheet built from the
//                                 character file FILE in a page until
//                                 shown, then closed: "NS"
// GUI thread.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "DurodIve/app/tests/support/ClientProcess.h"

class AppFrame;

std::map<std::string, ClientChannel::Handler> SheetCommands(std::function<AppFrame*()> frame);
