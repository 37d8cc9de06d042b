// Replicated lists: the keyed item map and the broker end shared by both sides
// (NetList, NetListEndpoint), the receiving side (NetListReceive,
// NetListEventReceive) and the list events of the GUI thread.
//
// A list is a set of NetMsg items keyed by the text of one field. Its owner
// publishes every change as a batch (a map message) on the topic named after
// the list, and answers a request on "<list>.INITIAL" with a full snapshot.
// The batch entries:
//   "ADD%08d"  bytes   one item in the NetMsg byte layout
//   "CRC%08d"  int     CRC-16/ARC of the ADD value with the same number
//                      (incremental batches only)
//   "DEL%08d"  string  the key text of an item to delete
// numbered from 0 in every message; entries are applied in ascending name
// order, so every addition comes before every deletion.
//
// A receiver is started with the list's name and its key field:
//
//   auto* members = new NetListEventReceive(frame, "PLAYER_ID");
//   frame->Bind(EVT_NET_LIST_ITEM, &AppFrame::OnListMemberUpdate, frame, members->GetEventId());
//   frame->Bind(EVT_NET_LIST_BATCH, &AppFrame::OnListMemberBatch, frame, members->GetEventId());
//   members->Start(connection, NetDestination(gameId, ".LIST.MEMBERS"), nullptr);
//
// List names made of an id come from NetDestination (NetDestination.h), which
// refuses ids that would make a broker wildcard or a list of destinations.
//
// Thread rules: batches are applied on the broker's delivery thread under the
// list's lock, which is held while every notification runs (notifications
// must not block or take the lock). Any other thread that reads the items
// takes the lock (Lock/Unlock, or std::lock_guard on the list). Start and
// Stop run on the owner's thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <cms/Listeners.h>
#include <wx/event.h>

#include "TtGameLib/NetListItems.h"
#include "TtGameLib/NetMsg.h"
#include "cms/ThreadAnnotations.h"

class wxEvtHandler;

namespace cms {
class Connection;
class MessageConsumer;
class MessageProducer;
class Session;
class TemporaryTopic;
class Topic;
}  // namespace cms

// The int property "__NetListAction" of list messages.
enum : int
{
    NetListActionUpdate = 1,            // an incremental batch
    NetListActionSnapshot = 100,        // a full snapshot
    NetListActionRequestInitial = 200,  // a receiver asks for the snapshot
};

// The kinds of NetListEvent.
enum NetListEventKind : int
{
    NetListEventAdded = 0,
    NetListEventChanged = 1,
    NetListEventDeleted = 2,
    NetListEventBatchBegin = 8,
    NetListEventBatchEnd = 9,
};

// The items (NetListItems): key text to an item, keys compared as byte
// strings; an item received is kept as the bytes it came in.
class NetList : public NetListItems
{
  public:
    explicit NetList(const char* keyField = nullptr);
    NetList(const NetList&) = delete;
    NetList& operator=(const NetList&) = delete;
    // Clear.
    virtual ~NetList();

    // Notifications; the items belong to the list (copy what you keep).
    virtual void OnItemChanged(const NetMsg& newItem, const NetMsg& oldItem) {}
    virtual void OnItemAdded(const NetMsg& item) {}
    virtual void OnItemDeleted(const NetMsg& item) {}
    virtual void OnBatchEnd(int changed, int added, int deleted) {}
    virtual void OnBatchBegin() {}
    virtual std::string GetName() const = 0;

    // Deletes every item. The caller holds the lock when others may read.
    void Clear();
    void Lock() ACQUIRE(m_lock) { m_lock.lock(); }
    void Unlock() RELEASE(m_lock) { m_lock.unlock(); }
    // BasicLockable, for std::lock_guard<NetList>.
    void lock() ACQUIRE(m_lock) { m_lock.lock(); }
    void unlock() RELEASE(m_lock) { m_lock.unlock(); }

    const std::string& GetKeyField() const { return m_keyField; }

    // The key text of item: its field keyField (by name) formatted by type
    // ("%010d" for signed integers up to 32 bits, the text of a string, ...).
    // False, with key untouched, when the item has no such field.
    static bool KeyText(const NetMsg& item, const std::string& keyField, std::string& key);

  protected:
    void SetKeyField(const char* keyField);
    bool KeyText(const NetMsg& item, std::string& key) const
    {
        return KeyText(item, m_keyField, key);
    }

  private:
    cms::Mutex m_lock;
    std::string m_keyField;
};

// One end of a replicated list on the broker: a session, the list topic, and
// a producer and a consumer, one on the list topic and the other on its
// request topic "<list>.INITIAL". The receiving end consumes the list topic
// and produces on the request topic; the publishing end produces on the list
// topic and consumes the request topic. The consumer's messages reach
// onMessage on the delivery thread.
class NetListEndpoint : public NetList, public cms::ExceptionListener, public cms::MessageListener
{
  public:
    // Stop.
    ~NetListEndpoint() override;

    // Stops, then makes the session, the topic listName with the endpoint of
    // this end on it, the request topic with the other endpoint, and runs
    // OnStarted. A key field given here replaces the constructor's. False
    // when the broker raised an exception (nothing is logged; what was made
    // is released).
    bool Start(cms::Connection* connection, const std::string& listName,
               const char* keyField = nullptr);
    // The same on a session of the caller's, which many endpoints may share
    // (their messages then reach onMessage on its one delivery thread). The
    // session must outlive the start; Stop leaves it open.
    bool Start(cms::Session& session, const std::string& listName, const char* keyField = nullptr);
    // Closes and releases the endpoint on the request topic, then the one on
    // the list topic (closing a consumer waits for the message it is
    // handling), the topic and the session; the items stay. Returns true.
    bool Stop();

    std::string GetName() const override { return m_name; }

    void onException(const cms::CMSException& ex) override {}

  protected:
    enum class Role
    {
        Receiver,   // consumes the list topic
        Publisher,  // publishes on the list topic
    };

    // keyField may be null (then Start must name it).
    NetListEndpoint(const char* keyField, Role role);

    // The last step of Start, once the broker objects exist; a broker
    // exception thrown here fails the start.
    virtual void OnStarted() {}
    // A step of Stop before the session closes: releases what was made from it.
    virtual void OnStopping() {}

    // Null while stopped.
    cms::Session* GetSession() const { return m_session ? m_session.get() : m_shared; }
    cms::MessageProducer* GetProducer() const { return m_producer.get(); }

  private:
    // The steps of Start once the session is there.
    bool StartOn(const std::string& listName, const char* keyField);
    // Makes the consumer (listening to this) or the producer on topic.
    void OpenOn(const cms::Topic& topic, bool consume);
    // Closes and releases the consumer or the producer.
    void CloseEnd(bool consumer);

    const Role m_role;
    std::unique_ptr<cms::Session> m_session;  // made by Start(connection)
    cms::Session* m_shared = nullptr;         // the caller's, from Start(session)
    std::unique_ptr<cms::Topic> m_topic;
    std::unique_ptr<cms::MessageConsumer> m_consumer;
    std::unique_ptr<cms::MessageProducer> m_producer;
    std::string m_name;
};

// The receiving end: Start subscribes to the topic listName and asks for the
// snapshot on listName + ".INITIAL" (a failed request fails the start), with
// a temporary topic of its own as the reply-to, so that the snapshot comes to
// this receiver alone; Stop keeps the items.
//
// What a batch entry may hold is bounded: an ADD entry whose bytes are not one
// whole item (reported as badly composed), or that is longer than the item
// limit, is passed over; so is an item of a new key while the list holds as
// many items as its limit (a held key may still change). Refused items are
// logged at warning level, one line a batch for each limit.
class NetListReceive : public NetListEndpoint
{
  public:
    static constexpr size_t kDefaultMaxItemBytes = 1u << 20;
    static constexpr size_t kDefaultMaxItems = 1000000;

    // keyField may be null (then Start must name it).
    explicit NetListReceive(const char* keyField = nullptr);
    // Stop.
    ~NetListReceive() override;

    // Applies one batch (delivery thread).
    void onMessage(const cms::Message* message) override;

    // The limits; any thread, in effect from the next batch on.
    void SetMaxItemBytes(size_t bytes) { m_maxItemBytes.store(bytes); }
    size_t GetMaxItemBytes() const { return m_maxItemBytes.load(); }
    void SetMaxItems(size_t items) { m_maxItems.store(items); }
    size_t GetMaxItems() const { return m_maxItems.load(); }

  protected:
    // Makes the reply topic and sends the snapshot request.
    void OnStarted() override;
    // Closes and deletes the reply topic.
    void OnStopping() override;

  private:
    std::unique_ptr<cms::TemporaryTopic> m_replyTopic;
    std::unique_ptr<cms::MessageConsumer> m_replyConsumer;
    int32_t m_changed = 0;  // counts of the batch being applied
    int32_t m_deleted = 0;
    int32_t m_added = 0;
    std::atomic<size_t> m_maxItemBytes{kDefaultMaxItemBytes};
    std::atomic<size_t> m_maxItems{kDefaultMaxItems};
};

// A change of a list, on the GUI thread. The event owns copies of its items.
class NetListEvent : public wxEvent
{
  public:
    // Deep-copies the items that are given.
    NetListEvent(int kind, wxEventType type, const NetMsg* newItem, const NetMsg* oldItem);
    NetListEvent(const NetListEvent& o);
    ~NetListEvent() override;
    wxEvent* Clone() const override { return new NetListEvent(*this); }

    // The new item (added, changed), or null.
    const NetMsg* GetNewItem() const { return m_newItem.get(); }
    // The held item (changed) or the deleted one (deleted), or null.
    const NetMsg* GetOldItem() const { return m_oldItem.get(); }
    int GetChanged() const { return m_changed; }
    int GetAdded() const { return m_added; }
    int GetDeleted() const { return m_deleted; }
    int GetKind() const { return m_kind; }
    void SetChanged(int n) { m_changed = n; }
    void SetAdded(int n) { m_added = n; }
    void SetDeleted(int n) { m_deleted = n; }

  private:
    std::unique_ptr<NetMsg> m_newItem;
    std::unique_ptr<NetMsg> m_oldItem;
    int m_changed = 0;
    int m_added = 0;
    int m_deleted = 0;
    int m_kind;
};

wxDECLARE_EVENT(EVT_NET_LIST_ITEM, NetListEvent);
wxDECLARE_EVENT(EVT_NET_LIST_BATCH, NetListEvent);

// A receiver that queues every change to an event handler: per applied
// message one batch-begins event, the item events in order, one batch-ends
// event with the counts. Events carry the receiver's own id (GetEventId),
// positive and never shared with another receiver or endpoint (NetNewEventId).
class NetListEventReceive : public NetListReceive
{
  public:
    // sink: not owned; it must outlive the receiver's traffic (Stop first).
    NetListEventReceive(wxEvtHandler* sink, const char* keyField = nullptr);
    ~NetListEventReceive() override;

    int GetEventId() const { return m_eventId; }
    wxEvtHandler* GetSink() const { return m_sink; }

    void OnItemChanged(const NetMsg& newItem, const NetMsg& oldItem) override;
    void OnItemAdded(const NetMsg& item) override;
    void OnItemDeleted(const NetMsg& item) override;
    void OnBatchEnd(int changed, int added, int deleted) override;
    void OnBatchBegin() override;

  private:
    void Post(NetListEvent* event);

    wxEvtHandler* m_sink;
    int m_eventId;
};
