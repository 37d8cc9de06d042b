// Event types that windows of several parts post to the main frame.
// Allocated at program start; queued from any thread with wxQueueEvent.
#pragma once

#include <wx/event.h>

// The undo queue of a durodive (after add, undo and redo) or the campaign panel
// changed what Undo and Redo can do. A plain command event, id 0.
wxDECLARE_EVENT(EVT_WORK_QUEUE_CHANGED, wxCommandEvent);
// A voice account was registered; the event's string is the account's URI.
// Queued by the voice library's registration callback, id 0.
wxDECLARE_EVENT(EVT_SIP_REGISTERED, wxCommandEvent);
