// The campaign commands of a game's client program in a test's child process
// (served beside the durodive commands, see GameClientDurodIve.h). The
// referee's campaign page, as its buttons and the frame's commands drive it:
//   campaign-folder GAME FOLDER    (before joining) the game's campaign folder
//   campaign-tree                  the tree: "LABEL(CHILD; CHILD(...))"
//   campaign-select LABEL...       the first item of that label selected;
//                                  "share on|off unshare on|off"
//   campaign-id LABEL...           the id of the first item of that label
//   campaign-import-handout FILE TITLE...
//                                  "Import Handout" on the picture FILE
//   campaign-import-durodive FILE  "Create Table Top from &File" on FILE
//   campaign-new-npc NAME...       the Characters group's "Create New"
//   campaign-share | campaign-unshare
//                                  the Deploy group's buttons
//   campaign-told                  the last message the page showed
//   campaign-invite                the Invite Code button's label
//   campaign-reveal-area INDEX     the selected durodive's offline window
//                                  reveals layout area INDEX
//   campaign-draw-area X Y W H     ... gives the current area that rectangle
//   campaign-areas DURODIVE        the record's areas: "LABEL fog|clear N"
//   campaign-save                  the campaign file written now
//   campaign-shot FILE             the page selected and captured (PNG)
// GUI thread.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "DurodIve/app/tests/support/ClientProcess.h"

class AppFrame;

void AddCampaignCommands(std::map<std::string, ClientChannel::Handler>& commands,
                         std::function<AppFrame*()> frame);
