// Chat recipient choices: items that own their recipient's id.
#include "DurodIve/app/AppChatRecipients.h"

#include <wx/choice.h>
#include <wx/clntdata.h>
#include <wx/textctrl.h>

#include "TtGameLib/ttText.h"

namespace {

// Ties each entry of a choice control to a recipient id kept as client data on the item, so
// lookups never rest on its text. Appending stores the id; reading by index and selecting by id
// get it back through one checked cast, which gives null for an item without such data.
const wxStringClientData* ItemId(const wxChoice& choice, unsigned int index)
{
    return dynamic_cast<const wxStringClientData*>(choice.GetClientObject(index));
}

}  // namespace

int AppendChatRecipient(wxChoice& choice, const wxString& text, const TTID& recipient)
{
    return choice.Append(text, new wxStringClientData(ttFromUtf8(recipient.str())));
}

TTID ChatRecipientAt(const wxChoice& choice, int index)
{
    // A choice with nothing selected reports -1, which gives the empty id here.
    if (index < 0 || unsigned(index) >= choice.GetCount())
        return TTID();
    const wxStringClientData* id = ItemId(choice, unsigned(index));
    return id ? TTID(id->GetData().utf8_string()) : TTID();
}

bool SelectChatRecipient(wxChoice& choice, wxTextCtrl& entry, const TTID& recipient)
{
    for (unsigned int i = 0; i < choice.GetCount(); ++i) {
        const wxStringClientData* id = ItemId(choice, i);
        if (!id || TTID(id->GetData().utf8_string()) != recipient)
            continue;
        choice.SetSelection(int(i));
        entry.SetHint(wxString::Format("(to %s)", choice.GetString(i)));
        return true;
    }
    return false;
}
