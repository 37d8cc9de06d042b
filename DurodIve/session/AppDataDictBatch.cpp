// AppDataDictBatch: the batch of data-dictionary sets.
#include "DurodIve/session/AppDataDictBatch.h"

#include <cstdio>
#include <utility>

#include "TtGameLib/ttText.h"

void AppDataDictBatch::Add(const TTID& owner, const wxString& name, const wxString& index,
                           const wxString& value, int32_t treatAs, const TTID& source,
                           const std::optional<std::string>& token)
{
    NetMsg update;
    update.addString("PLAYER_ID", owner.str());
    update.addString("VARIABLE", ttToUtf8(name));
    update.addString("INDEX", ttToUtf8(index));
    update.addString("VALUE", ttToUtf8(value));
    update.addI32("TREAT_AS", treatAs);
    // An empty source or missing token leaves its field out altogether, so a reader must test for
    // presence.
    if (!source.IsEmpty())
        update.addString("UPDATE_SOURCE_ID", source.str());
    if (token)
        update.addString("TOKEN_ID", *token);
    char field[32];
    // Count() is read before the set is added, so the third set becomes "UPDATE00002". Even a
    // ten-digit count fits the 32 bytes.
    std::snprintf(field, sizeof field, "UPDATE%05u", static_cast<unsigned>(Count()));
    m_pending.addMsg(field, update);
}

NetMsg AppDataDictBatch::Take()
{
    NetMsg batch = std::move(m_pending);
    // A moved-from message has no promised content; the fresh one makes numbering restart at 0.
    m_pending = NetMsg();
    return batch;
}
