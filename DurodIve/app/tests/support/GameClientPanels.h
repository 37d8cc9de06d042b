// The table panels' commands of a game's client program in a test's child
// process (see GameClient.h, which serves them beside its own). PLAYER,
// TOKEN and RESOURCE are 20-character ids. Each goes through the panel's own
// controls and handlers, as the user's keys and clicks do.
//   players-panel                 a line per row of the players panel:
//                                 "CHARACTER|PLAYER|#RRGGBB|active|inactive|
//                                 TOKEN-IMAGE|-|LEVEL|turn|-"
//   player-colour PLAYER R G B    a double click on the member's swatch,
//                                 the colour dialog answered with (R, G, B)
//   voice-levels                  the highest voice level of each row since
//                                 the last ask: "PLAYER LEVEL" (the panel's
//                                 tick reads them)
//   has-audio                     the own member row says the member has
//                                 audio, as a game started with voice says
//   chat-type TEXT...             TEXT typed into the chat panel's entry box
//                                 and Enter pressed
//   chat-to PLAYER                the member picked in the chat panel's
//                                 recipient choice ("everyone": Everyone)
//   chat-rows                     the HTML of the rows the chat list shows
//   dice-button N                 the dice roller's button N (0 the coin, 6
//                                 the d20) pressed
//   dice-type TEXT...             TEXT typed into the dice roller's box and
//                                 Enter pressed; answers the box's items
//   send-damage TOKEN DAMAGE      a damage result for the token posted to
//                                 the chat, as a sheet's damage roll posts it
//   sheet-attack NAME BONUS DAMAGE CRITICAL TYPE
//                                 an attack (a new id; "-" an empty
//                                 formula) kept in the own sheet's attack
//                                 list once the list has it, then rolled as
//                                 the sheet's attack list rolls it; answers
//                                 its id
//   sheet-roll FORMULA...         a sheet item's roll of FORMULA for the
//                                 own character
//   send-raw TEXT...              a chat line of TEXT sent as it stands,
//                                 markup included, as a changed client could
//   chat-click TEXT LINK CHOICE   a click on the link LINK (its href's
//                                 beginning, such as "damage:") of the last
//                                 row whose HTML holds TEXT; a menu that
//                                 opens is answered with its item whose label
//                                 holds CHOICE ("-": none). Answers the
//                                 menu's title, "no menu", or "no link"
//                                 when the row holds no such link
//   fileshare-rows                a line per row of the file-share panel:
//                                 "RESOURCE RECEIVED SERVER BLOCKS LABEL"
//   fileshare-seen RESOURCE       the received block counts the panel was
//                                 told of, in order, each once
//   fileshare-updates RESOURCE    how often the resource's record was
//                                 announced changed
//   fileshare-reload RESOURCE     the row selected and "Reload This Item"
//   panel-shot NAME FILE          the pane NAME ("Players", "Chat",
//                                 "DiceRolls", "FileShare") docked at 460
//                                 by 320 or more in the frame, moved to (40,
//                                 40) and grown to 1200 by 820, raised and
//                                 captured into FILE (PNG)
//   bench-chat-watch TEXT         from now on, notes when a paint of the
//                                 chat list ends with TEXT in its last row
//   bench-chat-drawn              runs the event loop until that paint:
//                                 "ENTERED DRAWN" (CLOCK_MONOTONIC ns)
//   bench-chat-type AT TEXT...    at AT (CLOCK_MONOTONIC ns) TEXT typed into
//                                 the chat entry and Enter pressed: "START
//                                 BYTES"
//   bench-attack-roll AT NAME     at AT (CLOCK_MONOTONIC ns) an attack
//                                 NAME rolled for the own character as a
//                                 sheet's attack list rolls it: "START
//                                 BYTES"
// GUI thread.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "DurodIve/app/tests/support/ClientProcess.h"

class AppFrame;

std::map<std::string, ClientChannel::Handler> PanelCommands(std::function<AppFrame*()> frame);
