// The durodive commands of a game's client program in a test's child process
// (see GameClient.h, which serves them beside its own). DURODIVE and OBJECT
// are 20-character ids; a page is the frame's open page of that id. Edits go
// through the page's live work queue, as the window's own gestures do, and
// reach the other programs only through the services.
//   durodive-add FILE              the referee adds the durodive file FILE
//                                  (its image is shared, its add request
//                                  sent, as the instant-durodive command does)
//   page ID                        "none", or "shown|hidden durodive|handout
//                                  ready|loading TITLE" of the page of ID
//   page-shot ID FILE              the page selected, drawn and captured into
//                                  FILE (PNG)
//   place DURODIVE OBJECT X Y LABEL...
//                                  a token of one cell, owned by the own
//                                  player, placed at map pixel (X, Y)
//   move DURODIVE OBJECT X Y       the token selected (as the press that
//                                  begins a drag does) and moved to (X, Y) by
//                                  the queue's move item, as the drag's
//                                  release adds it; no check of control
//   drop DURODIVE IMAGE X Y NAME...
//                                  a token asset NAME with the catalogued
//                                  picture IMAGE added to the catalogue,
//                                  which files it into the token browser;
//                                  dragged from the browser's tree and let
//                                  go on the page's window over map pixel
//                                  (X, Y). Answers the dropped token's id
//                                  (it shows once the list brings it)
//   token DURODIVE OBJECT          "X Y HP/MAX selected|- CONDITIONS|- LABEL"
//                                  of the window's object (conditions: ids
//                                  joined by ","), or "none"
//   hover DURODIVE OBJECT          the pointer moved over the token with
//                                  nothing selected; answers the hovered id
//   reveal|hide DURODIVE X Y W H   a fog rectangle in map pixels
//   undo DURODIVE                  the queue's last item undone
//   fog DURODIVE                   the window's fog grid: a line per row of
//                                  half cells, "1" revealed, "0" hidden
//   doodle DURODIVE X Y X Y...     a stroke through the points, handed to the
//                                  game as the doodle tool's timer does
//   doodles DURODIVE               the received doodle points the window
//                                  holds after drawing itself once more, "X
//                                  Y" (a pen lift "lift"); none once they
//                                  have faded
//   ping DURODIVE X Y              a ping at (X, Y), as a double click on the
//                                  map sends it
//   pings DURODIVE                 "X Y #RRGGBB" of the pings the page has
//                                  held since it was first asked about, each
//                                  place and colour once (pings live a few
//                                  frames only)
//   condition-add DURODIVE OBJECT CONDITION
//                                  the condition put on the object
//   popup DURODIVE OBJECT FIELD VALUE...
//                                  a double click on the selected token; its
//                                  quick-properties popup gets VALUE in each
//                                  FIELD (hp, max, move, ac, spell, init,
//                                  label) and is closed with OK
//   handout-share HANDOUT IMAGE FILE NAME...
//                                  the referee shares the picture FILE (a
//                                  PNG) as resource IMAGE and adds the
//                                  handout, shown
//   handout-withdraw HANDOUT       the referee withdraws it (ACTIVE false)
//   status                         the status bar's text
//   await COMMAND REST == LINES    runs the command until its answer's lines,
//   await COMMAND REST ~= TEXT     joined by "|", equal LINES (or contain
//                                  TEXT); its last answer, or an error after
//                                  20 s
// GUI thread.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "DurodIve/app/tests/support/ClientProcess.h"

class AppFrame;

// The commands over the frame that frame gives (null before the game is
// joined); they keep their own state while the map lives.
std::map<std::string, ClientChannel::Handler> DurodIveCommands(std::function<AppFrame*()> frame);
