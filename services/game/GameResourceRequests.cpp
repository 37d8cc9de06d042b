// The shared resources of a hosted game: announcements, refreshes, and the
// pieces uploaded by a resource's source and downloaded by every member,
// and deletions by the source or the referee.
// The source is the token's player; pieces are stored only when their index,
// length and CRC-32 are those of the announced resource.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "TtGameLib/ResourceBlocks.h"
#include "TtGameLib/ttLogger.h"
#include "services/game/GameHost.h"
#include "services/game/GameRows.h"
#include "services/lobby/LobbyRequest.h"

namespace {

constexpr int64_t kMaxResourceBytes = int64_t(256) << 20;
// The most resources of one game, and the most bytes of them all.
constexpr size_t kMaxGameResources = 1000;
// Four files of the largest size, 256 MiB each, fill this bound exactly.
constexpr int64_t kMaxGameResourceBytes = int64_t(1) << 30;
constexpr size_t kLabelBytes = 1024;

// The row with its DATA_INDEX replaced by blocks.
NetMsg WithBlocks(const NetMsg& row, const ResourceBlockMap& blocks)
{
    // Copies field by field and drops the old index, so that the result has a single DATA_INDEX,
    // placed last. The other fields keep their order.
    NetMsg out;
    for (uint32_t i = 0; i < row.getFieldCount(); ++i) {
        const NetMsgField& f = row.fieldAt(i);
        if (!f.hasName() || std::string(f.getName()) != "DATA_INDEX")
            out.addField(f);
    }
    out.addMsg("DATA_INDEX", MakeDataIndex(blocks));
    return out;
}

}  // namespace

// Checks an announced description and builds a new row from the checked values, so other fields of
// the message are not carried over. The source is the caller's id and the index starts empty.
// Announce and NestedResource call this under m_lock, so the totals summed here still hold when
// they apply the row. On false the request is refused and row is untouched.
bool GameHost::DescriptionRow(LobbyRequest& r, const NetMsg& a, const Caller& caller, NetMsg& row)
{
    const std::string id = RowText(a, "RESOURCE_ID");
    if (!IsPlainResourceIdText(id)) {
        r.Refuse(kLobbyBadRequest, "The resource id is not 20 letters and digits.");
        return false;
    }
    const std::string source = RowText(a, "SOURCE_ID");
    // A missing SOURCE_ID is accepted, since the row takes the caller's id in any case; one that
    // is present must match it.
    if (a.hasField("SOURCE_ID") && source != caller.playerId) {
        r.Refuse(kLobbyNotAllowed, "A resource is shared by its own source only.");
        return false;
    }
    const std::string label = RowText(a, "LABEL");
    const auto type = RowInteger(a, "TYPE");
    const auto subtype = RowInteger(a, "SUBTYPE");
    const auto size = RowInteger(a, "FILE_SIZE");
    const auto blockSize = RowInteger(a, "BLOCK_SIZE");
    const auto crc = RowInteger(a, "CRC32_CHECKSUM");
    const auto time = RowInteger(a, "MODIFIED_TIME");
    // An absent number compares unequal to any value, so the type and the block size need no
    // presence test of their own. The block size comes last because it is worked out from a size
    // that must first be present and in range.
    if (label.size() > kLabelBytes || type != 1 || !subtype || *subtype < 0 || *subtype > 0xFFFF ||
        !size || *size < 0 || *size > kMaxResourceBytes || !crc || *crc < 0 ||
        *crc > int64_t(UINT32_MAX) || !time ||
        blockSize != int64_t(ResourceBlockSize(uint32_t(*size)))) {
        r.Refuse(kLobbyBadRequest, "The resource's description is not valid.");
        return false;
    }
    // The game's resources stay within their count and bytes.
    int64_t bytes = *size;
    // Counting starts with the new resource, and a row of the same id is passed over because this
    // one replaces it. A 100 MiB file refreshed as 120 MiB counts as 120, not 220. With 1000
    // others the count is 1001 and the request is refused.
    size_t count = 1;
    {
        NetListSend& list = *ListOf(GameTable::Resources).sender;
        // This lock ends with the block, before the caller applies the row to the same list.
        std::lock_guard<NetList> held(list);
        for (const auto& [key, other] : list) {
            if (RowText(other, "RESOURCE_ID") == id)
                continue;
            ++count;
            bytes += RowInteger(other, "FILE_SIZE").value_or(0);
        }
    }
    if (count > kMaxGameResources || bytes > kMaxGameResourceBytes) {
        r.Refuse(kLobbyTooLarge, "The game shares as many files as it can (at most " +
                                     std::to_string(kMaxGameResources) + ", " +
                                     std::to_string(kMaxGameResourceBytes >> 20) +
                                     " MiB in all); remove some first.");
        return false;
    }
    row = NetMsg();
    row.addString("RESOURCE_ID", id);
    row.addI64("FILE_SIZE", *size);
    row.addString("LABEL", label);
    row.addI32("SUBTYPE", int32_t(*subtype));
    row.addI32("TYPE", int32_t(*type));
    row.addString("SOURCE_ID", caller.playerId);
    row.addI64("CRC32_CHECKSUM", *crc);
    row.addDt("MODIFIED_TIME", NetMsgDt(*time, 0));
    row = WithBlocks(row, {});
    return true;
}

bool GameHost::ResourceRow(LobbyRequest& r, const std::string& id, NetMsg& row)
{
    bool found = false;
    // An id of the wrong form is not looked up and gets the same refusal as an unknown one.
    if (IsPlainResourceIdText(id))
        row = RowOf(GameTable::Resources, id, found);
    if (!found)
        r.Refuse(kLobbyNotFound, "There is no such resource.");
    return found;
}

void GameHost::ResourceAdd(LobbyRequest& r, const Caller& caller)
{
    Announce(r, caller, false);
}

void GameHost::ResourceUpdate(LobbyRequest& r, const Caller& caller)
{
    Announce(r, caller, true);
}

// An add needs an unused id, though a repeat by the same source is answered Ok and leaves row and
// pieces alone. A refresh needs an existing row of the caller's own and replaces it with one whose
// index is empty.
void GameHost::Announce(LobbyRequest& r, const Caller& caller, bool refresh)
{
    cms::MutexLock lock(m_lock);
    NetMsg row;
    if (!DescriptionRow(r, r.Message(), caller, row))
        return;
    const std::string id = RowText(row, "RESOURCE_ID");
    bool found = false;
    const NetMsg old = RowOf(GameTable::Resources, id, found);
    const bool ours = found && RowText(old, "SOURCE_ID") == caller.playerId;
    if (!refresh && found) {
        // Announced twice before the row arrived: nothing changes.
        if (ours)
            r.Ok();
        else
            r.Refuse(kLobbyExists, "Another participant shares a resource of this id.");
        return;
    }
    if (refresh && !found) {
        r.Refuse(kLobbyNotFound, "There is no such resource.");
        return;
    }
    if (refresh && !ours) {
        r.Refuse(kLobbyNotAllowed, "A resource is refreshed by its own source only.");
        return;
    }
    const Change change{{row}, {}};
    if (!Fits(r, GameTable::Resources, change))
        return;
    // A refreshed content starts without pieces.
    if (refresh)
        m_store.RemovePieces(m_game.gameId, id);
    // The old pieces are removed before the new row is published, all under m_lock, so that
    // uploads for the new content do not mix with them.
    Apply(r, GameTable::Resources, change);
    r.Ok();
}

// Shares a resource that comes inside a member update. True lets the update go on, also when
// nothing is nested. An id that already has a row keeps that row and its pieces; a refresh goes
// through ResourceUpdate. MemberUpdate holds m_lock around this.
bool GameHost::NestedResource(LobbyRequest& r, const Caller& caller)
{
    const NetMsg* nested = nullptr;
    if (r.Message().getMsg("RESOURCE", nested) != NETMSG_OK || !nested)
        return true;
    NetMsg row;
    if (!DescriptionRow(r, *nested, caller, row))
        return false;
    bool found = false;
    RowOf(GameTable::Resources, RowText(row, "RESOURCE_ID"), found);
    if (!found)
        Apply(r, GameTable::Resources, {{row}, {}});
    return true;
}

void GameHost::ResourceUploadPiece(LobbyRequest& r, const Caller& caller)
{
    const std::string id = RowText(r.Message(), "RESOURCE_ID");
    const auto block = RowInteger(r.Message(), "BLOCK_IDX");
    const auto crc = RowInteger(r.Message(), "CRC32_CHECKSUM");
    std::optional<std::vector<uint8_t>> data;
    if (!r.Blob("DATA", 131072, "The piece", data))
        return;
    cms::MutexLock lock(m_lock);
    NetMsg old;
    if (!ResourceRow(r, id, old))
        return;
    if (RowText(old, "SOURCE_ID") != caller.playerId) {
        r.Refuse(kLobbyNotAllowed, "Pieces come from the resource's source only.");
        return;
    }
    const uint32_t size = uint32_t(RowInteger(old, "FILE_SIZE").value_or(0));
    // The block index is tested against the count before it is narrowed to 32 bits for the
    // expected length. The CRC-32 is worked out again from the bytes received and compared with
    // the one sent for this piece.
    if (!block || *block < 0 || *block >= int64_t(ResourceBlockCount(size)) || !data ||
        data->size() != ResourceBlockLength(size, uint32_t(*block)) || !crc ||
        uint32_t(*crc) != ttCrc32(data->data(), data->size(), 0) || *crc > int64_t(UINT32_MAX)) {
        r.Refuse(kLobbyBadRequest, "The piece does not fit the resource.");
        return;
    }
    // The piece is stored before the row's index names it, so members are not told of a block that
    // the store failed to take. On failure the row stays as it was.
    if (!m_store.PutPiece(m_game.gameId, id, uint32_t(*block), *data)) {
        r.Refuse(kLobbyServiceFailed, "The piece could not be stored.");
        return;
    }
    ResourceBlockMap blocks = ReadDataIndex(old);
    // A piece sent again replaces its entry, as the map is keyed by block.
    blocks[int(*block)] = uint32_t(*crc);
    Apply(r, GameTable::Resources, {{WithBlocks(old, blocks)}, {}});
    NetMsg reply;
    reply.addString("RESOURCE_ID", id);
    reply.addU32("BLOCK_IDX", uint32_t(*block));
    reply.addU32("DATA_SIZE", uint32_t(data->size()));
    r.Ok(&reply);
}

void GameHost::ResourceDownloadPiece(LobbyRequest& r, const Caller&)
{
    const std::string id = RowText(r.Message(), "RESOURCE_ID");
    const auto block = RowInteger(r.Message(), "BLOCK_IDX");
    if (!IsPlainResourceIdText(id) || !block || *block < 0 || *block > int64_t(UINT32_MAX)) {
        r.Refuse(kLobbyBadRequest, "The request names no block.");
        return;
    }
    // The piece goes out with the CRC-32 it came with, so that a piece
    // damaged since is found by whoever takes it.
    ResourceBlockMap blocks;
    {
        // The lock covers only the copying of the index; the piece is read from the store without
        // it, so a download does not hold up other requests meanwhile. The iterator used below
        // points into the local copy and stays valid after the unlock.
        cms::MutexLock lock(m_lock);
        bool found = false;
        blocks = ReadDataIndex(RowOf(GameTable::Resources, id, found));
    }
    const auto held = blocks.find(int(*block));
    const auto piece =
        held == blocks.end() ? std::nullopt : m_store.Piece(m_game.gameId, id, uint32_t(*block));
    if (!piece) {
        r.Refuse(kLobbyNotFound, "The block is not available.");
        return;
    }
    NetMsg reply;
    reply.addString("RESOURCE_ID", id);
    reply.addU32("BLOCK_IDX", uint32_t(*block));
    reply.addOpaque("DATA", piece->data(), uint32_t(piece->size()));
    reply.addI64("CRC32_CHECKSUM", held->second);
    r.Ok(&reply);
}

void GameHost::ResourceDelete(LobbyRequest& r, const Caller& caller)
{
    const std::string id = RowText(r.Message(), "RESOURCE_ID");
    cms::MutexLock lock(m_lock);
    NetMsg old;
    if (!ResourceRow(r, id, old))
        return;
    if (!caller.referee && RowText(old, "SOURCE_ID") != caller.playerId) {
        r.Refuse(kLobbyNotAllowed, "A resource is deleted by its source or the referee only.");
        return;
    }
    RemoveResource(r, id);
    r.Ok();
}

// Row and pieces are kept apart, so both must go; otherwise old pieces would stay stored under an
// id that can be announced again. ResourceDelete holds m_lock around this.
void GameHost::RemoveResource(LobbyRequest& r, const std::string& id)
{
    Apply(r, GameTable::Resources, {{}, {id}});
    m_store.RemovePieces(m_game.gameId, id);
}
