// FileShareEvent: the event types of the resource transfer.
#include "DurodIve/campaign/FileShareEvent.h"

wxDEFINE_EVENT(EVT_FILESHARE_UPDATED, FileShareEvent);
wxDEFINE_EVENT(EVT_FILESHARE_PIECE_RECEIVED, FileShareEvent);
wxDEFINE_EVENT(EVT_FILESHARE_PIECE_SENT, FileShareEvent);
wxDEFINE_EVENT(EVT_RESOURCE_LOADED, wxCommandEvent);
