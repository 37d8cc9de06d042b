// Helpers for the rows of a hosted game's lists.
#include "services/game/GameRows.h"

#include <mutex>

#include "TtGameLib/NetListSend.h"

// Merges and filters row messages, reads single fields out of them, and publishes a list change
// together with its database write. The row helpers build new messages and leave their inputs as
// they are. PublishThenStore first notes from the held rows how to reverse the change, then sends
// the change as one batch, and only then runs the store callback, so that a throw there can be
// answered with the reverse batch.
NetMsg MergedRow(const NetMsg& old, const NetMsg& changes, const std::set<std::string>& skipped)
{
    NetMsg row;
    // Old {A=1, B=2} with changes {B=3, C=4} and C skipped gives {A=1, B=3}. Unnamed old fields
    // are kept; unnamed ones of changes are dropped.
    for (uint32_t i = 0; i < old.getFieldCount(); ++i) {
        const NetMsgField& f = old.fieldAt(i);
        const NetMsgField* changed = f.hasName() ? changes.findField(f.getName()) : nullptr;
        row.addField(changed && !skipped.count(f.getName()) ? *changed : f);
    }
    for (uint32_t i = 0; i < changes.getFieldCount(); ++i) {
        const NetMsgField& f = changes.fieldAt(i);
        if (f.hasName() && !skipped.count(f.getName()) && !old.hasField(f.getName()))
            row.addField(f);
    }
    return row;
}

NetMsg WithoutFields(const NetMsg& row, const std::set<std::string>& names)
{
    NetMsg out;
    for (uint32_t i = 0; i < row.getFieldCount(); ++i) {
        const NetMsgField& f = row.fieldAt(i);
        if (!f.hasName() || !names.count(f.getName()))
            out.addField(f);
    }
    return out;
}

std::string RowText(const NetMsg& m, const char* field)
{
    std::string_view text;
    return m.getString(field, text) == NETMSG_OK ? std::string(text) : std::string();
}

std::optional<int64_t> RowInteger(const NetMsg& m, const char* field)
{
    const NetMsgField* f = m.findField(field);
    // The range test relies on the integer types lying together in the enumeration, from NETMSG_I8
    // to NETMSG_U64.
    if (!f || f->getType() < NETMSG_I8 || f->getType() > NETMSG_U64)
        return std::nullopt;
    // Of the integer types only U64 can exceed int64_t: 2^63 - 1 passes, 2^63 gives none.
    if (f->getType() == NETMSG_U64 && f->unsignedValue() > uint64_t(INT64_MAX))
        return std::nullopt;
    return f->signedValue();
}

bool PublishThenStore(NetListSend& list, const std::vector<NetMsg>& put,
                      const std::vector<std::string>& removed, const std::function<void()>& store)
{
    // What undoes the change: the rows it replaces or removes put back, the
    // keys it adds removed; a key appears once.
    std::vector<NetMsg> undoPut;
    std::vector<std::string> undoRemoved;
    {
        std::set<std::string> touched;
        std::lock_guard<NetList> held(list);
        // With A held, put {A, B} and removed {A} leave the held A in undoPut and B in
        // undoRemoved. It must run before publish, while the list still has the old rows.
        auto note = [&](const std::string& key) {
            if (!touched.insert(key).second)
                return;
            auto it = list.find(key);
            if (it != list.end())
                undoPut.push_back(it->second);
            else
                undoRemoved.push_back(key);
        };
        for (const NetMsg& row : put) {
            std::string key;
            if (NetList::KeyText(row, list.GetKeyField(), key))
                note(key);
        }
        for (const std::string& key : removed)
            note(key);
    }
    auto publish = [&list](const std::vector<NetMsg>& rows, const std::vector<std::string>& keys) {
        list.BeginBatch();
        for (const NetMsg& row : rows)
            list.AddItem(row);
        for (const std::string& key : keys)
            list.DeleteKey(key);
        return list.CommitBatch();
    };
    // A false result does not keep store from running; the caller learns of it from the return
    // value.
    const bool published = publish(put, removed);
    try {
        store();
    } catch (...) {
        publish(undoPut, undoRemoved);
        throw;
    }
    return published;
}
