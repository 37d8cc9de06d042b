// AppFrame: the game session's handlers that the constructor binds. Nothing
// starts these timers or posts these events before a game has started, which
// the game session, the file transfer and the character sheets bring; until
// then each handler has nothing to do.
#include "DurodIve/app/AppFrame.h"

void AppFrame::OnHeartBeatTimer(wxTimerEvent&) {}

void AppFrame::UploadPieceTimer(wxTimerEvent&) {}

void AppFrame::OnDownloadQueueTimer(wxTimerEvent&) {}

void AppFrame::OnDurodIveContextMenu(wxEvent&) {}

void AppFrame::OnCharSheetShowList(wxEvent&) {}

void AppFrame::OnCharSheetAction(wxEvent&) {}
