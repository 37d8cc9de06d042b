// ResourceTransfer: announcing and uploading own resources, following the
// resources list and downloading missing resources in checked pieces.
#include "DurodIve/campaign/ResourceTransfer.h"

#include <cstring>
#include <vector>

#include <wx/file.h>
#include <wx/filename.h>

#include "DurodIve/campaign/AppAssetStore.h"
#include "DurodIve/campaign/AppResourceStore.h"
#include "DurodIve/campaign/AssetFilePath.h"
#include "DurodIve/campaign/ResourceCacheFile.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"

namespace {

// Shares this client's own files and fetches those of others, one checked piece at a time.
// UploadResource stores a file, records it and announces it; rows of the service's list reach
// OnListRow, which updates the record and decides whether to load from the cache, download or go
// on uploading. Each direction has a queue of ids and a pace: a timer sends one request, and its
// reply updates the record and starts the timer again. Complete checks a finished download and
// hands it to the store. A queued id without a record is dropped when its turn comes.
constexpr uint32_t kAssetErrorCode = 0xFE0C1000;
constexpr uint32_t kResourceInfoCode = 0xFE061001;
constexpr uint32_t kCacheCorruptCode = 0xFE0C1005;
constexpr uint32_t kWholeChecksumCode = 0xFE0C1009;
constexpr uint32_t kPieceErrorCode = 0xFE0C100A;
constexpr uint32_t kPieceInfoCode = 0xFE06100B;
constexpr uint32_t kCompleteCode = 0xFE08100D;

wxString Text(const TTID& id)
{
    return ttFromUtf8(id.ToText());
}

// A file read whole: its bytes, time, type and subtype.
struct FileBytes
{
    std::vector<uint8_t> data;
    int64_t time = -1;
    uint32_t type = 0;
    uint16_t subtype = 0;
};

// False when the file cannot be opened, is longer than maxSize or is read short; out may then be
// partly filled, so callers must go by the result. The limit is 32 bits wide, which makes the
// later casts of the length to uint32_t lossless.
bool ReadWholeFile(const wxString& path, uint32_t maxSize, FileBytes& out)
{
    out.time = ResourceFileTime(path);
    wxFile file;
    if (!file.Open(path, wxFile::read))
        return false;
    const wxFileOffset length = file.Length();
    if (length < 0 || uint64_t(length) > maxSize)
        return false;
    out.data.resize(size_t(length));
    // An empty file succeeds without a read, leaving data empty.
    if (length > 0 && file.Read(out.data.data(), out.data.size()) != ssize_t(out.data.size()))
        return false;
    GetResourceTypeFromFile(path, out.type, out.subtype);
    return true;
}

uint32_t Crc(const std::vector<uint8_t>& bytes)
{
    return ttCrc32(bytes.data(), bytes.size(), 0);
}

// No reply at all is a failure. A reply without a CODE counts as success, as does CODE 0; any
// other code fails.
bool ReplySucceeded(const NetMsg* reply)
{
    int32_t code = 0;
    return reply && (reply->getI32("CODE", code) != NETMSG_OK || code == 0);
}

}  // namespace

ResourceTransfer::ResourceTransfer(AppResourceStore& store, AppAssetStore& assets,
                                   ResourceTransferLink& link, ResourceTransferHost& host)
    : m_store(store), m_assets(assets), m_link(link), m_host(host)
{
}

FileShareItem* ResourceTransfer::Find(const TTID& id)
{
    auto it = m_records.find(id);
    return it == m_records.end() ? nullptr : it->second.get();
}

const FileShareItem* ResourceTransfer::GetRecord(const TTID& id) const
{
    auto it = m_records.find(id);
    return it == m_records.end() ? nullptr : it->second.get();
}

// Forgets records, both queues and the set of announced ids, and resets both paces. After this, a
// row for an own resource no longer resumes its upload until UploadResource has run for it again.
void ResourceTransfer::Clear()
{
    m_records.clear();
    m_downloads.clear();
    m_uploads.clear();
    m_announced.clear();
    m_uploadPace.Reset();
    m_downloadPace.Reset();
}

// For callers that have just queued something: the timer is started only when the pace agrees, so
// that repeated calls need not restart it. StartUploads, in contrast, starts it unconditionally
// and is used to carry on after a step.
void ResourceTransfer::WakeUploads()
{
    if (m_uploadPace.Wake())
        m_host.StartUploadTimer(false);
}

void ResourceTransfer::WakeDownloads()
{
    if (m_downloadPace.Wake())
        m_host.StartDownloadTimer(false);
}

void ResourceTransfer::StartUploads(bool retry)
{
    m_uploadPace.Started();
    m_host.StartUploadTimer(retry);
}

void ResourceTransfer::StartDownloads(bool retry)
{
    m_downloadPace.Started();
    m_host.StartDownloadTimer(retry);
}

// Fills message with the description of an asset's file. It fails only for an unknown asset; a
// file that cannot be read is still described, with size, time, block size and checksum 0.
bool ResourceTransfer::BuildResourceMsg(NetMsg& message, const TTID& id) const
{
    const AppAssetPtr asset = m_assets.GetAsset(id);
    if (!asset)
        return false;
    const AttributeMap& a = asset->attributes;
    FileBytes file;
    const auto path =
        ResolveAssetFile(a.GetString("directory"), a.GetString("file"), AssetFileRule::NameOnly);
    const bool read = path && ReadWholeFile(*path, m_maxFileSize, file);
    // Repeated here because ReadWholeFile sets the type only after a complete read, while the
    // message is to carry it for an unreadable file too.
    if (path)
        GetResourceTypeFromFile(*path, file.type, file.subtype);
    // Goes by read and not by the buffer, which already has its full size when a read comes up
    // short.
    const uint32_t size = read ? uint32_t(file.data.size()) : 0;
    message.addString("RESOURCE_ID", asset->id.str());
    message.addString("LABEL", ttToUtf8(a.GetString("name")));
    message.addI64("MODIFIED_TIME", read ? file.time : 0);
    message.addU16("TYPE", uint16_t(file.type));
    message.addU16("SUBTYPE", file.subtype);
    message.addString("SOURCE_ID", m_ownPlayer.str());
    message.addI64("FILE_SIZE", size);
    message.addU32("BLOCK_SIZE", read ? ResourceBlockSize(size) : 0);
    message.addString("HAVE_MASK", "0");
    message.addU32("CRC32_CHECKSUM", read ? Crc(file.data) : 0);
    return true;
}

// Without refresh, a resource already in the list is left alone. An unknown asset, an empty file
// name, a path outside its directory or an unreadable file also end the call before anything is
// stored, recorded or announced.
bool ResourceTransfer::UploadResource(const TTID& id, bool refresh)
{
    if (!refresh && m_link.ListHasRow(id))
        return false;
    const AppAssetPtr asset = m_assets.GetAsset(id);
    if (!asset) {
        TT_LOG(wxLOG_Error, kAssetErrorCode, "Cannot load asset %s", Text(id));
        return false;
    }
    const AttributeMap& a = asset->attributes;
    const wxString file = a.GetString("file");
    const wxString name = a.GetString("name");
    if (file.empty()) {
        TT_LOG(wxLOG_Error, kAssetErrorCode,
               "Cannot load %s (id %s).  Filename must not be empty.  (Use <file> tag)", name,
               Text(id));
        return false;
    }
    const auto path = ResolveAssetFile(a.GetString("directory"), file, AssetFileRule::NameOnly);
    if (!path) {
        TT_LOG(wxLOG_Error, kAssetErrorCode, "Cannot share %s (id %s): %s is outside %s", name,
               Text(id), file, a.GetString("directory"));
        return false;
    }
    FileBytes bytes;
    if (!ReadWholeFile(*path, m_maxFileSize, bytes)) {
        wxLogGeneric(wxLOG_Trace, "Cannot Open Resource %s %s", Text(id), name);
        return false;
    }
    const uint32_t length = uint32_t(bytes.data.size());
    const uint32_t crc = Crc(bytes.data);
    // The store must have the bytes before the upload runs, since UploadPiece cuts its pieces from
    // the store's copy and not from the file.
    const bool stored = m_store.StoreResource(id, bytes.time, bytes.type, bytes.subtype, name,
                                              bytes.data.data(), bytes.data.size());
    TT_LOG(wxLOG_Info, kPieceInfoCode, "Resource %s (%s) has CRC %08x", Text(id), name, crc);

    std::shared_ptr<FileShareItem>& slot = m_records[id];
    if (!slot || refresh) {
        // A refresh replaces the record, so that the pieces sent are those
        // of the content it announces.
        slot = std::make_shared<FileShareItem>();
        slot->resourceId = id;
        slot->label = *path;
        slot->size = length;
        slot->type = bytes.type;
        slot->subtype = bytes.subtype;
        slot->sourceId = m_ownPlayer;
        slot->checksum = crc;
        slot->modifiedTime = bytes.time;
    }
    // OnListRow resumes an upload only for ids in this set, so the id goes in before the
    // announcement can come back as a row.
    m_announced.insert(id);

    NetMsg announcement;
    announcement.addString("RESOURCE_ID", id.str());
    announcement.addString("LABEL", ttToUtf8(name));
    announcement.addI64("MODIFIED_TIME", bytes.time);
    announcement.addU16("TYPE", uint16_t(bytes.type));
    announcement.addU16("SUBTYPE", bytes.subtype);
    announcement.addString("SOURCE_ID", m_ownPlayer.str());
    announcement.addI64("FILE_SIZE", length);
    announcement.addU32("BLOCK_SIZE", ResourceBlockSize(length));
    announcement.addI64("CRC32_CHECKSUM", crc);
    m_link.SendAnnouncement(announcement, refresh);

    // An id already queued is not added to the gauge again, unless a refresh means that the whole
    // content has to be sent anew.
    if (m_uploads.count(id) == 0 || refresh) {
        m_host.AddGaugeRange(length);
        m_uploads.insert(id);
        WakeUploads();
    }
    // Tells only whether the store kept the bytes; by now the announcement has gone out whatever
    // the result.
    return stored;
}

void ResourceTransfer::OnUploadTimer()
{
    m_uploadPace.Fired();
    if (!m_uploads.empty())
        UploadPiece(*m_uploads.begin());
}

// Sends one missing block of the resource, or takes the id off the queue when the service has them
// all. Called from the timer, id refers to the queue's own element, so it must not be used after
// the erase.
void ResourceTransfer::UploadPiece(const TTID& id)
{
    FileShareItem* record = Find(id);
    if (!record) {
        m_uploads.erase(id);
        return;
    }
    // Completion is noticed here and not in the reply. With 3 blocks, the third reply starts the
    // timer once more and that firing finds 3 of 3. An empty resource has 0 of 0 and finishes
    // without sending a piece.
    if (record->CountBlocksOnServer() >= record->GetNumBlocks()) {
        TT_LOG(wxLOG_Status, kCompleteCode, "File transfer complete for %s (%s)", Text(id),
               record->label);
        m_uploads.erase(id);
        if (!m_uploads.empty())
            StartUploads(false);
        return;
    }
    const AppResourcePtr held = m_store.GetResource(id);
    // The offset and length below are worked out from the record's size, so a stored copy of
    // another length would be read at the wrong place or past its end.
    if (!held || held->size() != record->size)
        return;
    // Never -1 here: the count above has shown that at least one block is missing on the service.
    const int block = record->PickMissing(record->serverBlocks, m_link.Random());
    const uint32_t offset = uint32_t(block) * ResourceBlockSize(record->size);
    const uint32_t length = ResourceBlockLength(record->size, uint32_t(block));
    const uint8_t* piece = held->data.data() + offset;
    NetMsg message;
    message.addString("RESOURCE_ID", id.str());
    message.addOpaque("DATA", piece, length);
    message.addU32("BLOCK_IDX", uint32_t(block));
    message.addI64("CRC32_CHECKSUM", ttCrc32(piece, length, 0));
    m_uploadPace.Sent();
    m_link.SendUploadPiece(message);
}

// Marks the block as held by the service and starts the timer for the next one. After a failure no
// block is marked, so PickMissing can draw the same one again.
void ResourceTransfer::OnUploadReply(const NetMsg* reply, bool timedOut, const wxString& reason)
{
    m_uploadPace.Answered();
    if (!ReplySucceeded(reply)) {
        TT_LOG(wxLOG_Error, kPieceErrorCode, "Could not upload file piece: %s %s",
               timedOut ? "timeout" : "", reason);
        StartUploads(true);
        return;
    }
    const char* text = nullptr;
    uint32_t block = 0;
    uint32_t dataSize = 0;
    if (reply->getString("RESOURCE_ID", text) == NETMSG_OK &&
        reply->getU32("BLOCK_IDX", block) == NETMSG_OK) {
        (void)reply->getU32("DATA_SIZE", dataSize);
        const TTID id(text);
        if (FileShareItem* record = Find(id)) {
            TT_LOG(wxLOG_Info, kPieceInfoCode, "Uploaded Piece %d of %d of %s", int(block),
                   record->GetNumBlocks(), record->label);
            // Only the index matters to the counts and to PickMissing, so the value is 0. A block
            // reported twice is still held once.
            record->serverBlocks.emplace(int(block), 0);
            m_host.PieceSent(id);
            m_host.AddGaugeValue(dataSize);
        }
    }
    StartUploads(false);
}

// Takes in one row of the service's resource list. The record is brought up to date first, then
// the host is told, then an own upload is resumed if blocks are missing, and last the store's
// state decides between download, cache and nothing to do.
void ResourceTransfer::OnListRow(ResourceRowKind kind, const NetMsg& row)
{
    const char* text = nullptr;
    if (row.getString("RESOURCE_ID", text) != NETMSG_OK)
        return;
    const TTID id(text);
    // The raw text is measured too, because the id built from it need not show that the text was
    // longer.
    if (!IsPlainResourceId(id) || std::strlen(text) != 20) {
        TT_LOG(wxLOG_Error, kPieceErrorCode,
               "Resource row dropped: id %s is not 20 letters and digits", ttFromUtf8(text));
        return;
    }
    if (kind == ResourceRowKind::Deleted) {
        // The queue entries go with the record, so neither timer goes on working on a deleted
        // resource.
        if (m_records.erase(id)) {
            m_downloads.erase(id);
            m_uploads.erase(id);
            wxLogGeneric(wxLOG_Trace, "Resource deleted %s", Text(id));
        }
        return;
    }
    int64_t fileSize = 0;
    (void)row.getI64("FILE_SIZE", fileSize);
    // Checked as 64 bits before the casts to uint32_t below; a negative or huge size would
    // otherwise wrap into a plausible one.
    if (fileSize < 0 || uint64_t(fileSize) > m_maxFileSize) {
        TT_LOG(wxLOG_Error, kPieceErrorCode, "Resource row dropped: %s has size %lld", Text(id),
               static_cast<long long>(fileSize));
        return;
    }
    std::shared_ptr<FileShareItem>& slot = m_records[id];
    if (!slot) {
        if (kind == ResourceRowKind::Changed)
            TT_LOG(wxLOG_Error, kPieceErrorCode,
                   "Resource type is update, but there is no FileShareItem!");
        slot = std::make_shared<FileShareItem>();
        slot->resourceId = id;
        slot->size = uint32_t(fileSize);
    }
    FileShareItem& record = *slot;

    const char* label = nullptr;
    if (row.getString("LABEL", label) == NETMSG_OK)
        record.label = ttFromUtf8(label);
    int32_t number = 0;
    if (row.getI32("SUBTYPE", number) == NETMSG_OK)
        record.subtype = uint16_t(number);
    if (row.getI32("TYPE", number) == NETMSG_OK)
        record.type = uint32_t(number);
    const char* source = nullptr;
    if (row.getString("SOURCE_ID", source) == NETMSG_OK)
        record.sourceId = TTID(source);
    int64_t checksum = 0;
    // Read as 64 bits because a CRC with its top bit set does not fit a signed 32-bit number.
    const bool hasChecksum = row.getI64("CRC32_CHECKSUM", checksum) == NETMSG_OK;
    NetMsgDt modified;
    const int64_t remoteTime =
        row.getDt("MODIFIED_TIME", modified) == NETMSG_OK ? modified.seconds : 0;

    // Another content under the same id (a refresh): the record starts over.
    const bool changed = record.size != uint32_t(fileSize) ||
                         (hasChecksum && record.checksum != uint32_t(checksum)) ||
                         (remoteTime != 0 && record.modifiedTime != remoteTime);
    // The comparison has to come before checksum and time are assigned below, or the record would
    // be compared with itself. A new record may also pass through here, which costs nothing as it
    // holds no blocks yet.
    if (changed) {
        record.size = uint32_t(fileSize);
        record.data.clear();
        record.data.shrink_to_fit();
        // Blocks of the old content must not be mixed with new ones. The failure count starts
        // again too, so the new content gets its full number of attempts.
        record.receivedBlocks.clear();
        record.wholeChecksumFailures = 0;
    }
    // A row without a checksum or time leaves the known value in place and, above, does not count
    // as a change.
    if (hasChecksum)
        record.checksum = uint32_t(checksum);
    if (remoteTime != 0)
        record.modifiedTime = remoteTime;
    // The row's list replaces the whole map, including the blocks marked by OnUploadReply.
    record.serverBlocks = ReadDataIndex(row);

    const AppResourceStore::t_ResourceLoaded state = m_store.CheckResource(id, remoteTime);
    wxLogGeneric(wxLOG_Trace, "Resource state %s:%d", Text(id), int(state));
    m_host.ResourceUpdated(id);

    // The own id must not be empty, or it would match a row whose source is empty as well.
    if (record.sourceId == m_ownPlayer && !m_ownPlayer.IsEmpty() &&
        record.CountBlocksOnServer() < record.GetNumBlocks()) {
        // Being named as the source is not enough: the id must have gone through UploadResource
        // since the last Clear.
        if (m_announced.count(id)) {
            m_uploads.insert(id);
            TT_LOG(wxLOG_Info, kResourceInfoCode, "Uploading resource: %s/%s/%d", Text(id),
                   record.label, int(record.type));
            m_host.AddGaugeRange(record.size);
            WakeUploads();
        } else {
            TT_LOG(wxLOG_Error, kResourceInfoCode,
                   "Not uploading %s/%s: it was not shared from here", Text(id), record.label);
        }
    }

    switch (state) {
        case AppResourceStore::ResourceAbsent:
        case AppResourceStore::ResourceRefresh:
            TT_LOG(wxLOG_Info, kResourceInfoCode, "Resource %sneeded: %s/%s/%d",
                   state == AppResourceStore::ResourceRefresh ? "refresh " : "", Text(id),
                   record.label, int(record.type));
            EnterDownload(record);
            return;
        case AppResourceStore::ResourceInCache: {
            bool loaded = m_store.LoadFromCache(id);
            // A cached file can load and still hold other bytes than the row describes, so its CRC
            // is compared when the row gives one. A mismatch drops the copy from the store before
            // the download is queued.
            if (loaded && hasChecksum) {
                const AppResourcePtr held = m_store.GetResource(id);
                loaded = held && Crc(held->data) == record.checksum;
                if (!loaded)
                    m_store.DropResource(id);
            }
            if (!loaded) {
                TT_LOG(wxLOG_Error, kCacheCorruptCode, "Resource in cache is corrupt! %s/%s/%d",
                       Text(id), record.label, int(record.type));
                EnterDownload(record);
                return;
            }
            wxLogGeneric(wxLOG_Trace, "Resource Located in Cache: %s/%s/%d", Text(id), record.label,
                         int(record.type));
            m_host.ResourceLoaded(id);
            break;
        }
        case AppResourceStore::ResourceLoaded:
            wxLogGeneric(wxLOG_Trace, "Resource Already Loaded: %s/%s/%d", Text(id), record.label,
                         int(record.type));
            break;
    }
    // Reached when the store already has the content. The download paths return earlier, so a row
    // arriving halfway through a download does not overwrite the record of pieces received.
    record.receivedBlocks = record.serverBlocks;
}

// Rows for one resource can arrive many times during its download, and only the insertion that
// really adds the id extends the gauge: three rows for 5000 bytes add 5000 once. The wake is
// repeated each time, because the download may be waiting for the blocks this row lists.
void ResourceTransfer::EnterDownload(FileShareItem& record)
{
    if (m_downloads.insert(record.resourceId).second)
        m_host.AddGaugeRange(record.size);
    WakeDownloads();
}

// Queues a download on request, whatever the store holds; false when no row or upload has made a
// record for the id.
bool ResourceTransfer::QueueDownload(const TTID& id)
{
    FileShareItem* record = Find(id);
    if (!record)
        return false;
    m_host.AddGaugeRange(record->size);
    m_downloads.insert(id);
    WakeDownloads();
    return true;
}

// Requests one missing block of the first queued resource. While a request is in flight nothing is
// sent, and its reply starts the timer again.
void ResourceTransfer::OnDownloadTimer()
{
    m_downloadPace.Fired();
    if (m_downloads.empty() || m_downloadPace.InFlight())
        return;
    // A copy, because the queue element it comes from may be erased below.
    const TTID id = *m_downloads.begin();
    FileShareItem* record = Find(id);
    if (!record) {
        m_downloads.erase(id);
        StartDownloads(false);
        return;
    }
    // Without this test an empty resource would meet the next one, 0 of 0 blocks received, and be
    // dropped without reaching the store.
    if (record->GetNumBlocks() == 0) {  // an empty resource is complete at once
        Complete(*record);
        return;
    }
    if (record->CountBlocksReceived() >= record->GetNumBlocks()) {
        TT_LOG(wxLOG_Error, kPieceErrorCode, "Cannot download this file, ignored (this is bad): %s",
               record->label);
        m_downloads.erase(id);
        return;
    }
    // Only a piece the service holds can be had; while it holds none of the
    // missing ones (the upload is still under way), the row that lists more
    // wakes the download.
    const int block =
        record->PickMissing(record->receivedBlocks, m_link.Random(), &record->serverBlocks);
    if (block < 0) {
        wxLogGeneric(wxLOG_Trace, "Waiting for the service to hold more of %s", Text(id));
        return;
    }
    // The buffer is made for the first piece, or again after a row with new content has emptied
    // it. Pieces come in random order, so it needs its full size from the start.
    if (record->data.size() != record->size)
        record->data.assign(record->size, 0);
    NetMsg message;
    message.addString("RESOURCE_ID", id.str());
    message.addU32("BLOCK_IDX", uint32_t(block));
    m_downloadPace.Sent();
    m_link.SendDownloadPiece(message);
}

// Checks a received piece, copies it into the record's buffer and finishes the resource once no
// block is missing. A refused piece leaves its block missing, so a later request can draw it
// again.
void ResourceTransfer::OnDownloadReply(const NetMsg* reply)
{
    m_downloadPace.Answered();
    if (!ReplySucceeded(reply)) {
        TT_LOG(wxLOG_Info, kPieceInfoCode, "Trying to download resources again...");
        StartDownloads(true);
        return;
    }
    const char* text = nullptr;
    uint32_t block = 0;
    const uint8_t* piece = nullptr;
    uint32_t length = 0;
    int64_t sentCrc = 0;
    if (reply->getString("RESOURCE_ID", text) != NETMSG_OK ||
        reply->getU32("BLOCK_IDX", block) != NETMSG_OK ||
        reply->getOpaque("DATA", piece, length) != NETMSG_OK ||
        reply->getI64("CRC32_CHECKSUM", sentCrc) != NETMSG_OK) {
        TT_LOG(wxLOG_Error, kPieceErrorCode, "Download reply without its fields");
        StartDownloads(false);
        return;
    }
    const TTID id(text);
    wxLogGeneric(wxLOG_Trace, "Recd Piece %d of %s size %d", int(block), Text(id), int(length));
    // A reply may arrive after its resource was deleted or taken off the queue. It is then
    // ignored, but the timer is still started for the others.
    FileShareItem* record = m_downloads.count(id) ? Find(id) : nullptr;
    if (record) {
        TT_LOG(wxLOG_Info, kPieceInfoCode, "Recd Piece %d of %d of %s", int(block),
               record->GetNumBlocks(), record->label);
        const uint32_t crc = ttCrc32(piece, length, 0);
        // The length must be exactly that of the block, or the copy would overrun its place. The
        // buffer has another size when a row with new content emptied it during the request; the
        // late piece then belongs to the old content.
        if (length != ResourceBlockLength(record->size, block) || length == 0 ||
            record->data.size() != record->size) {
            TT_LOG(wxLOG_Error, kPieceErrorCode,
                   "There is something terribly wrong with file %s or the transmitted piece",
                   record->label);
        } else if (crc != uint32_t(sentCrc)) {
            TT_LOG(wxLOG_Error, kPieceErrorCode, "CRC mismatch for %s/%d: should be %x, recd %x",
                   record->label, int(block), unsigned(uint32_t(sentCrc)), unsigned(crc));
        } else if (!record->HasBlock(int(block))) {
            // Blocks lie at multiples of the block size: if that were 1000, block 3 would start at
            // byte 3000. A block already held is neither copied nor added to the gauge again.
            std::memcpy(record->data.data() + size_t(block) * ResourceBlockSize(record->size),
                        piece, length);
            record->receivedBlocks.emplace(int(block), crc);
            m_host.AddGaugeValue(length);
        }
        if (record->CountBlocksReceived() >= record->GetNumBlocks())
            Complete(*record);
        m_host.PieceReceived(id);
    }
    StartDownloads(false);
}

// Checks the assembled bytes against the list's checksum, then stores and reports them. The pieces
// were compared only with the CRCs sent alongside them, so this is what ties the whole to the
// content the row announced.
void ResourceTransfer::Complete(FileShareItem& record)
{
    const TTID id = record.resourceId;
    const uint32_t crc = Crc(record.data);
    if (crc != record.checksum) {
        TT_LOG(wxLOG_Error, kWholeChecksumCode, "CRC DOES NOT MATCH!! %s Remote %08x Local %08x",
               Text(id), unsigned(record.checksum), unsigned(crc));
        // The CRC does not show which piece is bad, so all are fetched again. The id stays queued
        // until the failures reach the limit; the record itself remains.
        record.receivedBlocks.clear();
        if (++record.wholeChecksumFailures >= kMaxWholeChecksumFailures) {
            TT_LOG(wxLOG_Error, kWholeChecksumCode, "Giving up on %s (%s) after %d downloads",
                   Text(id), record.label, record.wholeChecksumFailures);
            m_downloads.erase(id);
        }
        StartDownloads(false);
        return;
    }
    TT_LOG(wxLOG_Status, kCompleteCode, "File transfer complete for %s (%s)", Text(id),
           record.label);
    const bool saved = m_store.StoreResource(id, record.modifiedTime, record.type, record.subtype,
                                             record.label, record.data.data(), record.data.size());
    TT_LOG(wxLOG_Status, kCompleteCode, "Saved to cache %s:%s", Text(id),
           saved ? "success" : "failure");
    if (!saved)
        TT_LOG(wxLOG_Error, kWholeChecksumCode, "%s is used from memory only", record.label);
    // The store holds the bytes now.
    record.data.clear();
    // Clearing alone keeps the capacity, so the shrink is what asks for the memory back.
    record.data.shrink_to_fit();
    m_downloads.erase(id);
    // Told last, when the store has the bytes and the id is off the queue, so the host can fetch
    // the resource at once.
    m_host.ResourceLoaded(id);
    StartDownloads(false);
}
