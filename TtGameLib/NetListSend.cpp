// The publishing side of a replicated list: batches, snapshots and requests.
#include "TtGameLib/NetListSend.h"

#include <algorithm>
#include <future>
#include <system_error>
#include <vector>

#include <cms/cms.h>

#include "TtGameLib/Crc16Arc.h"

namespace {

const char* const kActionProperty = "__NetListAction";

// prefix and n in at least eight digits ("ADD00000012"), into name, whose
// room is reused.
void EntryName(const char* prefix, uint32_t n, std::string& name)
{
    char digits[10];
    int k = 0;
    do {
        digits[k++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    name.assign(prefix);
    if (k < 8)
        name.append(static_cast<size_t>(8 - k), '0');
    while (k > 0)
        name.push_back(digits[--k]);
}

std::string EntryName(const char* prefix, uint32_t n)
{
    std::string name;
    EntryName(prefix, n, name);
    return name;
}

// The item's bytes from its count through its terminator.
std::vector<unsigned char> ItemBytes(const NetMsg& item)
{
    std::vector<unsigned char> bytes(std::max<uint32_t>(item.length(), 4));
    uint32_t written = 0;
    if (item.writeMsg(bytes.data(), static_cast<uint32_t>(bytes.size()), &written) != NETMSG_OK)
        written = 0;
    bytes.resize(written);
    return bytes;
}

}  // namespace

NetListSend::NetListSend(const char* keyField) : NetListEndpoint(keyField, Role::Publisher) {}

NetListSend::~NetListSend()
{
    Stop();
}

void NetListSend::OnStarted()
{
    m_replies = GetSession()->createProducer();
    m_replies->setDeliveryMode(cms::DeliveryMode::NON_PERSISTENT);
    std::lock_guard<NetList> lock(*this);
    SendSnapshot();
}

void NetListSend::OnStopping()
{
    m_batch.reset();
    if (m_replies) {
        m_replies->close();
        m_replies.reset();
    }
}

void NetListSend::Forget(const_iterator it)
{
    m_heldBytes -= std::min<uint64_t>(m_heldBytes, it->second.length() + it->first.size());
}

void NetListSend::BeginBatch()
{
    m_batch.reset();
    m_counter = 0;
    if (!GetSession())
        return;
    try {
        m_batch = GetSession()->createMapMessage();
    } catch (const cms::CMSException&) {
        m_batch.reset();
    }
}

void NetListSend::AddItem(const NetMsg& item)
{
    NetMsg copy(item);
    std::string key;
    if (!KeyText(copy, key))
        return;
    std::lock_guard<NetList> lock(*this);
    auto held = find(key);
    if (held != end())
        Forget(held);
    const uint32_t n = m_counter++;
    if (m_batch) {
        try {
            const std::vector<unsigned char> bytes = ItemBytes(copy);
            m_batch->setBytes(EntryName("ADD", n), bytes);
            m_batch->setInt(EntryName("CRC", n), Crc16Arc(bytes.data(), bytes.size()));
        } catch (const cms::CMSException&) {
            // The list is updated all the same.
        }
    }
    m_heldBytes += copy.length() + key.size();
    // A held key keeps its place; only a new one moves the items after it.
    (*this)[key] = std::move(copy);
}

void NetListSend::DeleteItem(const NetMsg& item)
{
    std::string key;
    if (!KeyText(item, key))
        return;
    DeleteKey(key);
}

void NetListSend::DeleteKey(const std::string& key)
{
    std::lock_guard<NetList> lock(*this);
    auto it = find(key);
    if (it == end())
        return;
    Forget(it);
    erase(it);
    const uint32_t n = m_counter++;
    if (m_batch) {
        try {
            m_batch->setString(EntryName("DEL", n), key);
        } catch (const cms::CMSException&) {
        }
    }
}

bool NetListSend::CommitBatch()
{
    std::unique_ptr<cms::MapMessage> batch = std::move(m_batch);
    if (!batch || !GetProducer())
        return true;
    try {
        batch->setIntProperty(kActionProperty, NetListActionUpdate);
        GetProducer()->send(batch.get());
    } catch (const cms::CMSException&) {
        // Dropped all the same.
        return false;
    }
    return true;
}

bool NetListSend::SendSnapshot(const cms::Destination* to)
{
    if (!GetSession() || !GetProducer() || (to && !m_replies))
        return false;
    try {
        // Two messages take turns: one is filled with the next piece while
        // the other goes out, and the room its body took is reused.
        constexpr size_t kEntryBytes = 32;  // an entry's name, type and length around its bytes
        const uint64_t whole = m_heldBytes + uint64_t{kEntryBytes} * size();
        const size_t room = static_cast<size_t>(
            m_snapshotBytes ? std::min<uint64_t>(whole, m_snapshotBytes) : whole);
        auto newPiece = [this, room] {
            std::unique_ptr<cms::MapMessage> piece = GetSession()->createMapMessage();
            piece->setIntProperty(kActionProperty, NetListActionSnapshot);
            piece->reserveBody(room);
            return piece;
        };
        std::unique_ptr<cms::MapMessage> filling = newPiece();
        std::unique_ptr<cms::MapMessage> going;
        auto sendNow = [this, to](cms::MapMessage* piece) {
            if (to)
                m_replies->send(to, piece);
            else
                GetProducer()->send(piece);
        };
        // The piece before on its way, declared after the messages: leaving
        // early waits for it before they go.
        std::future<void> sent;
        uint32_t n = 0;
        size_t bytes = 0;
        // A full piece goes out beside the filling of the next; the list's
        // lock, held by the caller, keeps every other sender of it waiting.
        auto sendFull = [&] {
            if (sent.valid())
                sent.get();
            if (!going)
                going = newPiece();
            std::swap(filling, going);
            filling->clearBody();
            try {
                sent = std::async(std::launch::async, sendNow, going.get());
            } catch (const std::system_error&) {
                sendNow(going.get());  // no thread to spare: one after the other
            }
            n = 0;
            bytes = 0;
        };
        std::string name;
        std::vector<unsigned char> item;  // an item that may not fit, written first
        for (const auto& entry : *this) {
            const NetMsg& row = entry.second;
            // What the item takes at most: length() bounds what it writes.
            const uint32_t bound = row.length();
            uint32_t written = 0;
            if (!m_snapshotBytes || n == 0 || bytes + bound + kEntryBytes <= m_snapshotBytes) {
                // It fits whatever it writes: straight into the message's body.
                EntryName("ADD", n++, name);
                filling->setBytes(
                    name, std::max<uint32_t>(bound, 4),
                    [&row, &written](unsigned char* into, size_t most) -> size_t {
                        if (row.writeMsg(into, static_cast<uint32_t>(most), &written) != NETMSG_OK)
                            written = 0;
                        return written;
                    });
            } else {
                item = ItemBytes(row);
                written = static_cast<uint32_t>(item.size());
                if (bytes + written + kEntryBytes > m_snapshotBytes)
                    sendFull();
                EntryName("ADD", n++, name);
                filling->setBytes(name, item.data(), item.size());
            }
            bytes += written + kEntryBytes;
        }
        if (sent.valid())
            sent.get();
        // The last piece, the only one of most snapshots, goes out from here.
        sendNow(filling.get());
    } catch (const cms::CMSException&) {
        return false;
    }
    return true;
}

void NetListSend::onMessage(const cms::Message* message)
{
    std::lock_guard<NetList> lock(*this);
    if (message->getCMSType() != "Advisory")
        SendSnapshot(message->getCMSReplyTo());
}
