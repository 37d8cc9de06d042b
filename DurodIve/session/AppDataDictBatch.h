// AppDataDictBatch: the data-dictionary sets waiting to go to the game's
// ".SERVICE.DATA_DICTIONARY.SET" queue together, as one message that holds
// one sub-message per set. The main frame adds the sets and sends the batch
// when its flush timer fires. Not thread-safe (GUI thread).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <wx/string.h>

#include "TtGameLib/NetMsg.h"
#include "TtGameLib/TTID.h"

class AppDataDictBatch
{
  public:
    // Appends one set as the sub-message "UPDATE%05u", numbered from 0 by the
    // sets already in the batch, with the fields "PLAYER_ID" (owner),
    // "VARIABLE" (name), "INDEX", "VALUE" (texts as UTF-8) and "TREAT_AS"
    // (32-bit), then "UPDATE_SOURCE_ID" when source is not empty and
    // "TOKEN_ID" when a token is given (the owner's member row names one).
    void Add(const TTID& owner, const wxString& name, const wxString& index, const wxString& value,
             int32_t treatAs, const TTID& source, const std::optional<std::string>& token);
    // The batch as it stands; the batch is empty afterwards and numbers its
    // next set from 0 again.
    NetMsg Take();
    // The number of sets in the batch.
    uint32_t Count() const { return m_pending.getFieldCount(); }
    // The batch as it stands, left in place.
    const NetMsg& Pending() const { return m_pending; }

  private:
    NetMsg m_pending;
};
