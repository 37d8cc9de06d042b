// The combat commands of a game's client program in a test's child process
// (see GameClient.h, which serves them beside its own). Each goes through
// the frame's own keys, button and handlers.
//   combat-key KEY                the function key KEY (F5 to F9) pressed:
//                                 the frame's accelerator table gives its
//                                 command, which the frame handles; answers
//                                 the command id
//   combat-button                 a click on the status bar's "Finished <F9>"
//   combat                        "phase P marker M round R turn|- BUTTON"
//                                 with the game's values, whether it is the
//                                 user's turn, and "enabled|disabled" of the
//                                 status bar's button (then of End My Round
//                                 and Next Token in the "&Players" menu)
//   combat-rows                   a line per row of the players panel in
//                                 panel order: "PLAYER KEY turn|-"
//   combat-order                  the token order of the turn, a line per
//                                 token "TOKEN OWNER #RRGGBB", the current
//                                 token marked "*" at the end
//   member-token DURODIVE OBJECT  the own member row names the token as the
//                                 player's own, as a player's drop of the
//                                 own token onto the durodive does
//   combat-tab DURODIVE [shift]   Tab (Shift+Tab) pressed on the page's
//                                 durodive window; answers the current token
// GUI thread.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "DurodIve/app/tests/support/ClientProcess.h"

class AppFrame;

std::map<std::string, ClientChannel::Handler> CombatCommands(std::function<AppFrame*()> frame);
