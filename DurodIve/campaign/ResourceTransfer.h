// ResourceTransfer: sharing resources with the game and taking them from it.
// It keeps a transfer record per row of the game's resources list, uploads
// this client's own announced resources piece by piece, and downloads what
// the store lacks, asking only for pieces the service holds (the row's
// DATA_INDEX), one request in flight: a piece counts only when its
// length is its block's and its CRC-32 matches, and a resource is stored and
// used only when the CRC-32 of the whole matches (otherwise it is fetched
// again, a bounded number of times). Sending and the list go through the
// link, timers, panel notices and the progress gauge through the host, so
// that the logic runs without a window or a broker. GUI thread only; no lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include <wx/string.h>

#include "DurodIve/campaign/FileShareItem.h"
#include "TtGameLib/TTID.h"

class AppAssetStore;
class AppResourceStore;
class NetMsg;

// What the transfer asks of the game: its resource requests, its list of
// resources and a random draw.
class ResourceTransferLink
{
  public:
    virtual ~ResourceTransferLink() = default;
    // The announcement (".SERVICE.RESOURCE.ADD", or ".UPDATE" on refresh).
    virtual void SendAnnouncement(const NetMsg& message, bool refresh) = 0;
    virtual void SendUploadPiece(const NetMsg& message) = 0;
    virtual void SendDownloadPiece(const NetMsg& message) = 0;
    // The list row of the id is held by the local replica.
    virtual bool ListHasRow(const TTID& id) = 0;
    // Any random number (the plain generator seeded when the game is ready).
    virtual uint32_t Random() = 0;
};

// What the transfer asks of the frame: its pacing timers, the notices to the
// panels and the progress gauge.
class ResourceTransferHost
{
  public:
    virtual ~ResourceTransferHost() = default;
    // A 50 ms one-shot start, or, after a failed reply, every 5000 ms until
    // the next start.
    virtual void StartUploadTimer(bool retry) = 0;
    virtual void StartDownloadTimer(bool retry) = 0;
    // Notices: a row's record changed; a piece came in; a piece went out;
    // the resource's bytes are in the store and may be shown.
    virtual void ResourceUpdated(const TTID& id) = 0;
    virtual void PieceReceived(const TTID& id) = 0;
    virtual void PieceSent(const TTID& id) = 0;
    virtual void ResourceLoaded(const TTID& id) = 0;
    // The progress gauge; both only grow.
    virtual void AddGaugeRange(uint64_t bytes) = 0;
    virtual void AddGaugeValue(uint64_t bytes) = 0;
};

// The pacing of one direction of transfer: one request in flight, and the
// timer started once per step, by the reply of the request in flight, or by
// a list row or a queued transfer that finds the direction idle (no request
// in flight, no start pending). So a stream of row changes never holds a
// step back by restarting its timer, nor sends a second request beside the
// one in flight.
class TransferPace
{
  public:
    // Whether the timer is to be started now: only when idle, and then the
    // start counts as pending.
    bool Wake()
    {
        if (m_inFlight || m_due)
            return false;
        m_due = true;
        return true;
    }
    // The timer is started now whatever the state (the next step of a
    // transfer after a reply or a finished resource).
    void Started() { m_due = true; }
    void Fired() { m_due = false; }
    void Sent() { m_inFlight = true; }
    // The request in flight has ended (its reply, failure or time-out).
    void Answered() { m_inFlight = false; }
    bool InFlight() const { return m_inFlight; }
    void Reset() { m_inFlight = m_due = false; }

  private:
    bool m_inFlight = false;
    bool m_due = false;
};

// The list change kinds, as the list delivers them.
enum class ResourceRowKind
{
    Added,
    Changed,
    Deleted,
};

class ResourceTransfer
{
  public:
    static constexpr uint32_t kDefaultMaxFileSize = 256u << 20;
    // Downloads of a resource whose whole CRC-32 fails before it is given up.
    static constexpr int kMaxWholeChecksumFailures = 3;

    // None owned; all outlive this.
    ResourceTransfer(AppResourceStore& store, AppAssetStore& assets, ResourceTransferLink& link,
                     ResourceTransferHost& host);

    void SetOwnPlayer(const TTID& player) { m_ownPlayer = player; }
    // The largest FILE_SIZE a row may give; larger rows are dropped.
    void SetMaxFileSize(uint32_t bytes) { m_maxFileSize = bytes; }

    // Shares the file of an asset: stores it, announces it and queues its
    // upload. Without refresh nothing happens for an id the list holds.
    // Returns the store's result; false when the asset or its file is
    // unusable (logged).
    bool UploadResource(const TTID& id, bool refresh);
    void OnUploadTimer();
    // reply: null for a time-out or failed send, else the reply (its CODE is
    // checked here); reason: the text reported for a failure.
    void OnUploadReply(const NetMsg* reply, bool timedOut, const wxString& reason);

    // One change of the resources list.
    void OnListRow(ResourceRowKind kind, const NetMsg& row);
    // Queues a known resource for download again; false when unknown.
    bool QueueDownload(const TTID& id);
    void OnDownloadTimer();
    void OnDownloadReply(const NetMsg* reply);

    // Writes the ten fields of the asset's resource description; false (and
    // nothing written) when the asset is not catalogued.
    bool BuildResourceMsg(NetMsg& message, const TTID& id) const;

    const FileShareItem* GetRecord(const TTID& id) const;
    const std::map<TTID, std::shared_ptr<FileShareItem>>& GetRecords() const { return m_records; }
    bool IsDownloadQueued(const TTID& id) const { return m_downloads.count(id) != 0; }
    bool IsUploadQueued(const TTID& id) const { return m_uploads.count(id) != 0; }
    // Forgets every record and queue (the game's shutdown).
    void Clear();

  private:
    FileShareItem* Find(const TTID& id);
    void UploadPiece(const TTID& id);
    void Complete(FileShareItem& record);
    void EnterDownload(FileShareItem& record);
    // The timers, through their pacing.
    void WakeUploads();
    void WakeDownloads();
    void StartUploads(bool retry);
    void StartDownloads(bool retry);

    AppResourceStore& m_store;
    AppAssetStore& m_assets;
    ResourceTransferLink& m_link;
    ResourceTransferHost& m_host;
    TTID m_ownPlayer;
    uint32_t m_maxFileSize = kDefaultMaxFileSize;
    std::map<TTID, std::shared_ptr<FileShareItem>> m_records;
    // Queues hold ids and are served from the smallest; a record leaves
    // both when its row is deleted.
    std::set<TTID> m_downloads;
    std::set<TTID> m_uploads;
    // Ids this client announced in this run: the only ones it uploads.
    std::set<TTID> m_announced;
    TransferPace m_uploadPace;
    TransferPace m_downloadPace;
};
