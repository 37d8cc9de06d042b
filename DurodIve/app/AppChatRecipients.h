// Chat recipient choices (the chat panel's and every durodive page's): each
// item carries its recipient's id as its own client data, a
// wxStringClientData of the id's 20 characters (TTID_EVERYONE for
// "Everyone"), which the choice frees with the item. GUI thread.
#pragma once

#include <wx/string.h>

#include "TtGameLib/TTID.h"

class wxChoice;
class wxTextCtrl;

// Appends an item of that text carrying the recipient's id; its index.
int AppendChatRecipient(wxChoice& choice, const wxString& text, const TTID& recipient);

// The recipient of item index; the empty id for an index out of range or
// an item without one.
TTID ChatRecipientAt(const wxChoice& choice, int index);

// Selects the first item carrying the recipient (compared over its 20
// characters) and sets the entry's hint to "(to <item text>)". An id that
// no item carries changes nothing and gives false.
bool SelectChatRecipient(wxChoice& choice, wxTextCtrl& entry, const TTID& recipient);
