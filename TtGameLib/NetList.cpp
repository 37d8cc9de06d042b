// Replicated lists: key texts, the receiving side and its GUI events.
#include "TtGameLib/NetList.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

#include <cms/cms.h>

#include "TtGameLib/Crc16Arc.h"
#include "TtGameLib/NetCommBase.h"
#include "TtGameLib/NetMsgTypes.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"

wxDEFINE_EVENT(EVT_NET_LIST_ITEM, NetListEvent);
wxDEFINE_EVENT(EVT_NET_LIST_BATCH, NetListEvent);

namespace {

const char* const kActionProperty = "__NetListAction";

// The log codes of items refused by a receiver's limits.
constexpr uint32_t NET_LOG_LIST_ITEM_TOO_LONG = 0xB0211;
constexpr uint32_t NET_LOG_LIST_FULL = 0xB0212;

// Whether name begins with the three letters of prefix ("ADD", "DEL"); the
// test of every entry of a batch, so spelt out.
bool HasPrefix(const std::string& name, const char (&prefix)[4])
{
    return name.size() >= 3 && name[0] == prefix[0] && name[1] == prefix[1] && name[2] == prefix[2];
}

std::string PadLeft(std::string text, size_t width)
{
    if (text.size() < width)
        text.insert(0, width - text.size(), ' ');
    return text;
}

// The seconds as local time in the 24-character form "Wed Jun  5 14:07:09 2024"
// and a line end, with English names whatever the locale.
std::string LocalTimeText(int64_t seconds)
{
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const time_t t = static_cast<time_t>(seconds);
    struct tm local = {};
    if (!localtime_r(&t, &local))
        return "<unknown>";
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n",
                  kDays[(local.tm_wday % 7 + 7) % 7], kMonths[(local.tm_mon % 12 + 12) % 12],
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, local.tm_year + 1900);
    return buffer;
}

// Whether the checksum of the addition named name matches its bytes; true
// when the batch holds no checksum of that number. The checksum entry's
// name is "CRC" and the first 8 characters of the number. crc walks the
// checksum entries up to end alongside the additions, which come in the same
// order, and is left at the first one not before this addition's.
bool ChecksumMatches(std::vector<cms::MapEntry>::const_iterator& crc,
                     std::vector<cms::MapEntry>::const_iterator end, const std::string& name,
                     const std::vector<unsigned char>& bytes)
{
    if (crc == end)
        return true;
    char crcName[3 + 8] = {'C', 'R', 'C'};
    const size_t numberLength = std::min<size_t>(name.size() - 3, 8);
    name.copy(crcName + 3, numberLength, 3);
    const std::string_view crcKey(crcName, 3 + numberLength);
    while (crc != end && std::string_view(crc->getName()) < crcKey)
        ++crc;
    if (crc == end || crc->getName() != crcKey)
        return true;
    try {
        return crc->getInt() == Crc16Arc(bytes.data(), bytes.size());
    } catch (const cms::CMSException&) {
        return false;  // a checksum that is no number matches nothing
    }
}

// Whether the new item says what held does: the same number of fields, and
// every field of held found in item (by its name and tag) with the same
// value. A row sent again mostly has its fields in the same places: a named,
// untagged field is taken from its own position in item when the name is
// there and no field before it has the name; any other is looked up.
bool Unchanged(const NetMsg& held, const NetMsg& item)
{
    constexpr uint32_t kPlacedFields = 32;  // beyond, the name check costs more than a lookup
    const uint32_t count = held.getFieldCount();
    if (count != item.getFieldCount())
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        const NetMsgField& old = held.fieldAt(i);
        const NetMsgField* now = &item.fieldAt(i);
        bool placed = count <= kPlacedFields && old.getTag() == 0 && old.hasName() &&
                      now->hasName() && std::strcmp(now->getName(), old.getName()) == 0;
        for (uint32_t j = 0; placed && j < i; ++j)
            placed = !item.fieldAt(j).hasName() ||
                     std::strcmp(item.fieldAt(j).getName(), old.getName()) != 0;
        if (!placed)
            now = item.findField(old.getName(), old.getTag());
        if (!now || now->differs(old))
            return false;
    }
    return true;
}

// Whether the item holds a nested message.
bool HasNested(const NetMsg& item)
{
    for (uint32_t i = 0; i < item.getFieldCount(); ++i)
        if (item.fieldAt(i).getType() == NETMSG_MSG)
            return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------

NetList::NetList(const char* keyField)
{
    SetKeyField(keyField);
}

NetList::~NetList()
{
    Clear();
}

void NetList::Clear()
{
    clear();
}

void NetList::SetKeyField(const char* keyField)
{
    if (keyField)
        m_keyField = keyField;
}

bool NetList::KeyText(const NetMsg& item, const std::string& keyField, std::string& key)
{
    // The first field of that name, looked for in place: an item is mostly
    // looked up once here, which would not repay building its index.
    const NetMsgField* field = nullptr;
    for (uint32_t i = 0; !field && i < item.getFieldCount(); ++i) {
        const NetMsgField& f = item.fieldAt(i);
        if (f.hasName() && keyField == f.getName())
            field = &f;
    }
    if (!field)
        return false;
    if (NetMsgScalar(field->getType()).integer) {
        key = NetMsgIntegerText(*field, 10);
        return true;
    }
    switch (field->getType()) {
        case NETMSG_F32:
            key = PadLeft(ttFormatFixed(field->floatValue(), 2), 10);
            break;
        case NETMSG_F64:
            key = PadLeft(ttFormatGeneral(field->doubleValue(), 2), 10);
            break;
        case NETMSG_DT:
            key = LocalTimeText(field->dtValue().seconds);
            break;
        case NETMSG_STRING:
            // The whole text: cutting long keys short would merge distinct items.
            key.assign(field->textValue(), field->getValueSize() - 1);
            break;
        case NETMSG_OPAQUE:
            key = "opaque";
            break;
        case NETMSG_BOOL:
            key = field->boolValue() ? "true" : "false";
            break;
        default:
            key = "<unknown>";
            break;
    }
    return true;
}

// ---------------------------------------------------------------------------

NetListReceive::NetListReceive(const char* keyField) : NetListEndpoint(keyField, Role::Receiver) {}

NetListReceive::~NetListReceive()
{
    Stop();
}

void NetListReceive::OnStarted()
{
    m_replyTopic = GetSession()->createTemporaryTopic();
    m_replyConsumer = GetSession()->createConsumer(m_replyTopic.get());
    m_replyConsumer->setMessageListener(this);
    std::unique_ptr<cms::MapMessage> request = GetSession()->createMapMessage();
    request->setIntProperty(kActionProperty, NetListActionRequestInitial);
    request->setCMSReplyTo(m_replyTopic.get());
    GetProducer()->send(request.get());
}

void NetListReceive::OnStopping()
{
    if (m_replyConsumer) {
        m_replyConsumer->close();  // waits for a snapshot being applied
        m_replyConsumer.reset();
    }
    if (m_replyTopic) {
        try {
            m_replyTopic->destroy();
        } catch (const cms::CMSException&) {
            // A lost connection took it already.
        }
        m_replyTopic.reset();
    }
}

void NetListReceive::onMessage(const cms::Message* message)
{
    std::lock_guard<NetList> lock(*this);
    if (message->getCMSType() == "Advisory")
        return;
    const auto* map = dynamic_cast<const cms::MapMessage*>(message);
    if (!map)
        return;
    const size_t maxItemBytes = m_maxItemBytes.load();
    const size_t maxItems = m_maxItems.load();
    int tooLong = 0;  // items refused by the limits in this batch
    int overCount = 0;
    m_changed = m_deleted = m_added = 0;
    // Messages parsed by readers since the last batch go; they were valid
    // only while the reader held the lock.
    ReleaseViews();
    OnBatchBegin();
    // The entries are read where the message holds them. The checksum
    // entries sort after every addition and in the order of the additions
    // they belong to, so one cursor walks them alongside.
    // The walk that lists them also counts the additions' bytes (only they
    // hold bytes), so that the list is sized without another one.
    size_t additions = 0;
    size_t additionBytes = 0;
    const std::vector<cms::MapEntry> entries = map->getEntries(additions, additionBytes);
    auto crc = std::lower_bound(entries.begin(), entries.end(), std::string_view("CRC"),
                                [](const cms::MapEntry& entry, std::string_view name) {
                                    return std::string_view(entry.getName()) < name;
                                });
    // Each item also stores its key, mostly an id of a few dozen bytes.
    constexpr size_t kKeyBytes = 24;
    Reserve(additions, additionBytes + additions * kKeyBytes);
    // Where an addition's key belongs, tried first where the key of the one
    // before would follow: a snapshot comes in key order, so most keys are
    // placed without a search.
    size_t next = 0;
    auto placeOf = [this](size_t hint, std::string_view key) {
        const bool fits =
            (hint == EntryCount() || key <= KeyAt(hint)) && (hint == 0 || KeyAt(hint - 1) < key);
        return fits ? hint : LowerIndex(key);
    };
    std::string key;  // reused, so that a key needs no allocation of its own
    // One message reads every addition in place, its room reused: an item
    // costs no allocation of its own. It is valid while the batch's bytes are.
    NetMsg item;
    for (const cms::MapEntry& entry : entries) {
        const std::string& name = entry.getName();
        // An entry that does not read as its kind is passed over.
        try {
            if (HasPrefix(name, "DEL")) {
                const size_t at = FindIndex(entry.getString());
                if (at != EntryCount()) {
                    ++m_deleted;
                    OnItemDeleted(ValueAt(at));
                    // Every deletion of the batch leaves the entries at once.
                    MarkDead(at);
                }
            } else if (HasPrefix(name, "ADD")) {
                const std::vector<unsigned char>& bytes = entry.getBytes();
                if (bytes.size() > maxItemBytes) {
                    ++tooLong;
                    continue;
                }
                // readView reports an item that does not read whole; nothing
                // of it is applied.
                uint32_t used = 0;
                const bool whole = item.readView(bytes.data(), static_cast<uint32_t>(bytes.size()),
                                                 &used) == NETMSG_OK;
                if (!ChecksumMatches(crc, entries.end(), name, bytes)) {
                    std::cout << "CRC Error!!" << std::flush;
                    continue;
                }
                if (!whole)
                    continue;
                if (!KeyText(item, key))
                    continue;
                // The item is kept as its bytes up to its terminator.
                const std::string_view row(reinterpret_cast<const char*>(bytes.data()), used);
                const size_t at = placeOf(next, key);
                if (at == EntryCount() || KeyAt(at) != key) {
                    if (size() >= maxItems) {
                        ++overCount;
                        continue;
                    }
                    ++m_added;
                    InsertBytes(at, key, row);
                    // The next key, if larger, goes after it.
                    next = at + 1;
                    OnItemAdded(item);
                    continue;
                }
                next = at + 1;
                // The same bytes hold the same fields, so the held item
                // need not be parsed: the item compares with itself as it
                // would with the held one, but for nested messages, which
                // always count as changed.
                if (BytesAt(at) == row && !HasNested(item) && Unchanged(item, item))
                    continue;
                const NetMsg& held = ValueAt(at);
                if (Unchanged(held, item))
                    continue;
                ++m_changed;
                OnItemChanged(item, held);
                ReplaceBytes(at, row);
            }
        } catch (const cms::CMSException&) {
        }
    }
    RemoveDead();
    OnBatchEnd(m_changed, m_added, m_deleted);
    if (tooLong)
        TT_LOG(wxLOG_Warning, NET_LOG_LIST_ITEM_TOO_LONG,
               "List %s: %d item(s) of more than %llu bytes refused", ttFromUtf8(GetName()),
               tooLong, static_cast<unsigned long long>(maxItemBytes));
    if (overCount)
        TT_LOG(wxLOG_Warning, NET_LOG_LIST_FULL,
               "List %s: %d new item(s) refused, the list holds its limit of %llu items",
               ttFromUtf8(GetName()), overCount, static_cast<unsigned long long>(maxItems));
}

// ---------------------------------------------------------------------------

NetListEvent::NetListEvent(int kind, wxEventType type, const NetMsg* newItem, const NetMsg* oldItem)
    : wxEvent(0, type),
      m_newItem(newItem ? std::make_unique<NetMsg>(*newItem) : nullptr),
      m_oldItem(oldItem ? std::make_unique<NetMsg>(*oldItem) : nullptr),
      m_kind(kind)
{
}

NetListEvent::NetListEvent(const NetListEvent& o)
    : wxEvent(o),
      m_newItem(o.m_newItem ? std::make_unique<NetMsg>(*o.m_newItem) : nullptr),
      m_oldItem(o.m_oldItem ? std::make_unique<NetMsg>(*o.m_oldItem) : nullptr),
      m_changed(o.m_changed),
      m_added(o.m_added),
      m_deleted(o.m_deleted),
      m_kind(o.m_kind)
{
}

NetListEvent::~NetListEvent() = default;

// ---------------------------------------------------------------------------

NetListEventReceive::NetListEventReceive(wxEvtHandler* sink, const char* keyField)
    : NetListReceive(keyField), m_sink(sink), m_eventId(NetNewEventId())
{
}

NetListEventReceive::~NetListEventReceive()
{
    // No batch may still be posting once the sink's side of the object is gone.
    Stop();
}

void NetListEventReceive::Post(NetListEvent* event)
{
    event->SetEventObject(m_sink);
    event->SetId(m_eventId);
    m_sink->QueueEvent(event);
}

void NetListEventReceive::OnItemChanged(const NetMsg& newItem, const NetMsg& oldItem)
{
    Post(new NetListEvent(NetListEventChanged, EVT_NET_LIST_ITEM, &newItem, &oldItem));
}

void NetListEventReceive::OnItemAdded(const NetMsg& item)
{
    Post(new NetListEvent(NetListEventAdded, EVT_NET_LIST_ITEM, &item, nullptr));
}

void NetListEventReceive::OnItemDeleted(const NetMsg& item)
{
    Post(new NetListEvent(NetListEventDeleted, EVT_NET_LIST_ITEM, nullptr, &item));
}

void NetListEventReceive::OnBatchEnd(int changed, int added, int deleted)
{
    auto* event = new NetListEvent(NetListEventBatchEnd, EVT_NET_LIST_BATCH, nullptr, nullptr);
    event->SetChanged(changed);
    event->SetAdded(added);
    event->SetDeleted(deleted);
    Post(event);
}

void NetListEventReceive::OnBatchBegin()
{
    Post(new NetListEvent(NetListEventBatchBegin, EVT_NET_LIST_BATCH, nullptr, nullptr));
}
