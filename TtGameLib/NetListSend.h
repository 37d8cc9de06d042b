// NetListSend: the owner side of a replicated list (see NetList.h for the
// batch format). It holds the authoritative items, publishes every committed
// change as a batch on the list topic, and answers every request on
// "<list>.INITIAL" with a full snapshot: to the request's reply-to alone
// when it names one (the asking receiver's own topic), else on the list
// topic to all receivers.
//
//   NetListSend members("PLAYER_ID");
//   members.Start(connection, NetDestination(gameId, ".LIST.MEMBERS"));  // a first snapshot
//   members.BeginBatch();
//   members.AddItem(player);        // new key or replacement
//   members.DeleteKey(otherId);
//   members.CommitBatch();          // receivers see both changes now
//   ...
//   members.Stop();
//
// Item operations take effect in the list at once; receivers see them when
// the batch is committed.
//
// Thread rules: BeginBatch, the item operations and CommitBatch run on the
// owner's thread, the only one that touches the pending batch. Snapshot
// requests arrive on the broker's delivery thread; items, snapshots and
// requests serialise on the list's lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "TtGameLib/NetList.h"

namespace cms {
class Destination;
class MapMessage;
class MessageProducer;
}  // namespace cms

// Start sets up the session, the list topic with its producer and the
// request consumer, then publishes a snapshot: it is true once the endpoints
// exist (whether or not the snapshot went out), false when the broker raised
// an exception while making them. Stop also drops the pending batch.
class NetListSend : public NetListEndpoint
{
  public:
    // keyField may be null (then Start must name it).
    explicit NetListSend(const char* keyField = nullptr);
    // Stop.
    ~NetListSend() override;

    // Starts a new pending batch (a batch begun and not committed is
    // dropped) numbered from 0.
    void BeginBatch();
    // Adds item, or replaces the item of its key, and records it in the
    // pending batch. An item without the key field is ignored.
    void AddItem(const NetMsg& item);
    // Deletes the item of the key text of item / of key; a key the list does
    // not hold records nothing.
    void DeleteItem(const NetMsg& item);
    void DeleteKey(const std::string& key);
    // Publishes the pending batch and drops it (also when sending fails).
    // False when the broker raised an exception on the send.
    bool CommitBatch();
    // Publishes the whole list as one snapshot, on the list topic or (to
    // not null) to that destination alone. The caller holds the list's
    // lock. False when the broker raised an exception.
    bool SendSnapshot(const cms::Destination* to = nullptr);
    // The most item bytes one snapshot message carries: a list holding more
    // goes out as several snapshot messages in key order (a receiver applies
    // each as it comes, as it merges any snapshot). 0, the default: one
    // message. Set before Start.
    void SetSnapshotBytes(size_t bytes) { m_snapshotBytes = bytes; }
    // The bytes of the held items and their keys, kept as the items change.
    // The caller holds the list's lock.
    uint64_t HeldBytes() const { return m_heldBytes; }

    // Snapshot requests (delivery thread).
    void onMessage(const cms::Message* message) override;

  protected:
    // Makes the producer of directed snapshots and publishes the first
    // snapshot.
    void OnStarted() override;
    // Drops the pending batch and the producer of directed snapshots.
    void OnStopping() override;

  private:
    // Takes the item of the held key out of the held bytes.
    void Forget(const_iterator it);

    std::unique_ptr<cms::MapMessage> m_batch;  // the pending batch, owner's thread
    uint32_t m_counter = 0;
    std::unique_ptr<cms::MessageProducer> m_replies;  // to any destination
    uint64_t m_heldBytes = 0;                         // under the list's lock
    size_t m_snapshotBytes = 0;
};
