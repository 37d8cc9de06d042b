// The token menu and token sheet commands of a game's client program in a
// test's child process (served beside the durodive commands, see
// GameClientDurodIve.h). DURODIVE and OBJECT are 20-character ids of an open
// page and a token on it; the gestures are the window's own events:
//   attack-add OWNER NAME BONUS DAMAGE TYPE
//                                  an attack appended to OWNER's
//                                  "#attack_item", as a sheet's list adds it
//   attacks OWNER                  the names of OWNER's attacks, in order
//   current DURODIVE OBJECT        an Alt+click on the token: the current
//                                  token
//   attack-menu DURODIVE OBJECT    "ID LABEL" of each entry of the context
//                                  menu over the token (built, not shown)
//   attack DURODIVE OBJECT ENTRY FILE
//                                  a right press on the token; its context
//                                  menu, popped up, is captured into FILE
//                                  (PNG) and its entry ENTRY (0 the first)
//                                  chosen with the keys; "KIND SOURCE TARGET
//                                  PLAYER NAME" of the attack action it
//                                  queued (KIND attack, advantage,
//                                  disadvantage or damage)
//   sheet-condition DURODIVE OBJECT FILE NAME...
//                                  a Shift+double click on the token: its
//                                  token sheet, shown, has the condition NAME
//                                  toggled, is captured into FILE and closed
//                                  with OK; "checked|unchecked NAME"
// GUI thread.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "DurodIve/app/tests/support/ClientProcess.h"

class AppFrame;

void AddTokenMenuCommands(std::map<std::string, ClientChannel::Handler>& commands,
                          std::function<AppFrame*()> frame);
