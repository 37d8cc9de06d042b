// The commands of a game's client program (see GameClient.h) that put a map
// on the table as its user would, with the real pointer and keys on the
// frame's dialogs. DURODIVE and OBJECT are 20-character ids.
//   instant-play FOGGED SHOT NAME...
//                            "Load Instant Durodive!" (6005) chosen; in
//                            "Choose Battle Map" the map titled NAME is
//                            clicked once its preview shows, "Start
//                            Fogged" clicked when FOGGED is "fogged", the
//                            dialog captured into SHOT (PNG) and OK
//                            clicked. Answers the played durodive's id
//   area-open DURODIVE LABEL...
//                            the layout area dialog opened on the area of
//                            that label (as the map layout panel's double
//                            click does)
//   area-type TEXT...        the area name field clicked, its text
//                            selected and TEXT typed over it by keys
//   area-click next|previous|ok
//                            that button of the dialog clicked
//   area-state               the name field's text, then the record's area
//                            labels in order
//   area-shot FILE           the dialog captured into FILE (PNG)
//   view DURODIVE X Y ZOOM   the page's view centred on map pixel (X, Y) at
//                            that zoom, as panning and the wheel leave it
//   place-owned DURODIVE OBJECT X Y OWNER LABEL...
//                            a token of one cell owned by OWNER, placed at
//                            map pixel (X, Y) through the page's queue
// GUI thread.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "DurodIve/app/tests/support/ClientProcess.h"

class AppFrame;

std::map<std::string, ClientChannel::Handler> MapSetupCommands(std::function<AppFrame*()> frame);
