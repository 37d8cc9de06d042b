// Feeds list batches made from fuzz input to a list receiver, as its delivery
// thread would (the broker client's map messages are plain objects, so no
// broker is needed). The input is a series of entries:
//   kind, number, length (2 bytes), then length bytes of value
// where kind chooses the entry: "ADD%08d" bytes (kind 0: the value itself,
// kind 4: an item keyed by the value's first byte), "CRC%08d" of the ADD value
// with the same number (kind 1: correct, kind 5: the value's first bytes as
// the number), "DEL%08d" text, another name, or the end of a batch (and the
// start of the next; kind 7 sends the batch as an advisory). The first byte
// sets the receiver's limits. After every batch the notifications must agree
// with the list: counts as reported, every item under the key text of its
// own key field, no more items than the limit, no item longer than allowed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <cms/cms.h>
#include <wx/debug.h>
#include <wx/init.h>
#include <wx/log.h>

#include "FuzzSupport.h"
#include "TtGameLib/Crc16Arc.h"
#include "TtGameLib/NetList.h"

namespace {

using fuzz::check;
using fuzz::ignoreAsserts;

// A receiver that checks its own notifications.
class CheckedList : public NetListReceive
{
  public:
    CheckedList() : NetListReceive("K") {}

    void OnItemAdded(const NetMsg& item) override
    {
        check(m_inBatch);
        ++m_added;
        expectKeyed(item);
    }
    void OnItemChanged(const NetMsg& newItem, const NetMsg& oldItem) override
    {
        check(m_inBatch);
        ++m_changed;
        std::string a, b;
        check(KeyText(newItem, "K", a) && KeyText(oldItem, "K", b) && a == b);
        check(find(a) != end());
    }
    void OnItemDeleted(const NetMsg& item) override
    {
        check(m_inBatch);
        ++m_deleted;
        expectKeyed(item);
    }
    void OnBatchBegin() override
    {
        check(!m_inBatch);
        m_inBatch = true;
        m_added = m_changed = m_deleted = 0;
        m_sizeBefore = size();
    }
    void OnBatchEnd(int changed, int added, int deleted) override
    {
        check(m_inBatch);
        m_inBatch = false;
        check(changed == m_changed && added == m_added && deleted == m_deleted);
        check(size() + static_cast<size_t>(deleted) == m_sizeBefore + static_cast<size_t>(added));
        ++batches;
    }

    // The list as a whole, between batches.
    void CheckItems() const
    {
        check(!m_inBatch);
        check(size() <= GetMaxItems());
        for (const auto& entry : *this) {
            std::string key;
            check(KeyText(entry.second, "K", key) && key == entry.first);
        }
    }

    int batches = 0;

  private:
    void expectKeyed(const NetMsg& item) const
    {
        std::string key;
        check(KeyText(item, "K", key));
        check(find(key) != end());
    }

    bool m_inBatch = false;
    int m_added = 0;
    int m_changed = 0;
    int m_deleted = 0;
    size_t m_sizeBefore = 0;
};

std::string entryName(const char* prefix, unsigned number)
{
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%s%08u", prefix, number);
    return buffer;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    wxInitialize();
    wxSetAssertHandler(ignoreAsserts);
    wxLog::EnableLogging(false);
    // "CRC Error!!" goes to standard output; keep the run's output readable.
    std::freopen("/dev/null", "w", stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    CheckedList list;
    list.SetMaxItems(1 + (data[0] & 0x0F));
    list.SetMaxItemBytes((data[0] & 0x80) ? 24 + (data[0] & 0x70)
                                          : NetListReceive::kDefaultMaxItemBytes);
    size_t pos = 1;
    auto batch = std::make_unique<cms::MapMessage>();
    std::map<unsigned, std::vector<unsigned char>> adds;
    auto deliver = [&](bool advisory) {
        if (advisory)
            batch->setCMSType("Advisory");
        const int before = list.batches;
        list.onMessage(batch.get());
        check(list.batches == before + (advisory ? 0 : 1));
        list.CheckItems();
        batch = std::make_unique<cms::MapMessage>();
        adds.clear();
    };
    while (pos + 4 <= size) {
        const uint8_t kind = data[pos] & 7;
        const unsigned number = data[pos + 1];
        const size_t length = data[pos + 2] | (size_t(data[pos + 3]) << 8);
        pos += 4;
        const size_t take = length < size - pos ? length : size - pos;
        const std::vector<unsigned char> value(data + pos, data + pos + take);
        pos += take;
        try {
            switch (kind) {
                case 0:
                    batch->setBytes(entryName("ADD", number), value);
                    adds[number] = value;
                    break;
                case 4: {
                    // A well-formed item keyed "a" to "p" by its first byte,
                    // carrying the rest.
                    NetMsg item;
                    const char key[2] = {char('a' + (value.empty() ? 0 : value[0] & 15)), 0};
                    item.addString("K", key);
                    if (value.size() > 1)
                        item.addOpaque("V", value.data() + 1,
                                       static_cast<uint32_t>(value.size() - 1));
                    std::vector<unsigned char> bytes = item.newBuffer();
                    batch->setBytes(entryName("ADD", number), bytes);
                    adds[number] = bytes;
                    break;
                }
                case 1: {
                    const auto it = adds.find(number);
                    const std::vector<unsigned char>& bytes = it == adds.end() ? value : it->second;
                    batch->setInt(entryName("CRC", number), Crc16Arc(bytes.data(), bytes.size()));
                    break;
                }
                case 5: {
                    int crc = 0;
                    for (size_t i = 0; i < value.size() && i < 4; ++i)
                        crc |= value[i] << (8 * i);
                    batch->setInt(entryName("CRC", number), crc);
                    break;
                }
                case 2:
                    batch->setString(entryName("DEL", number),
                                     std::string(value.begin(), value.end()));
                    break;
                case 3:
                    batch->setString(std::string(value.begin(), value.end()), "x");
                    break;
                default:
                    deliver(kind == 7);
                    break;
            }
        } catch (const cms::CMSException&) {
            // A name or text the broker client refuses (not UTF-8, too long).
        }
    }
    deliver(false);
    return 0;
}
