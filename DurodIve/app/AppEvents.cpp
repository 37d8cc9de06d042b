// Event types posted to the main frame.
#include "DurodIve/app/AppEvents.h"

wxDEFINE_EVENT(EVT_WORK_QUEUE_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(EVT_SIP_REGISTERED, wxCommandEvent);
