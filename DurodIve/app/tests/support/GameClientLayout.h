// The commands of a game's client program (see GameClient.h) on the map
// layout panel, with the real pointer on its list and the map. DURODIVE is
// a 20-character id; TOOL one of new, delete, dimensions, reveal, hide,
// narrate.
//   layout-tool TOOL         the panel's tool clicked, as its button does;
//                            an error when it is disabled
//   layout-rows              "DURODIVE ROWS SELECTED" of the panel (the
//                            selected row or -1), then per row "LABEL|INFO"
//                            of the area it stands for
//   layout-click ROW [double]
//                            the row clicked (twice: double-clicked) with
//                            the pointer
//   layout-drag DURODIVE X Y X2 Y2
//                            the left button pressed over map pixel (X, Y)
//                            of the page's window and let go over (X2, Y2)
//   layout-areas DURODIVE    per area of the record "LABEL x,y,w,h ..." and
//                            "fogged" when its fog flag is set
// GUI thread.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "DurodIve/app/tests/support/ClientProcess.h"

class AppFrame;

std::map<std::string, ClientChannel::Handler> LayoutCommands(std::function<AppFrame*()> frame);
