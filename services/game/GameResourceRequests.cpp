// The shared resources of a hosted game: announcements, refreshes, and the
// pieces uploaded by a resource's source and downloaded by every member.
// The source is the token's player; pieces are stored only when their index,
// length and CRC-32 are those of the announced resource.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "TtGameLib/ttLogger.h"
#include "services/game/GameHost.h"
#include "services/lobby/LobbyRequest.h"

namespace {

constexpr int64_t kMaxResourceBytes = int64_t(256) << 20;
constexpr size_t kLabelBytes = 1024;
constexpr uint32_t kLargeResource = 0x200000;

uint32_t BlockSize(uint32_t size)
{
    return size < kLargeResource ? 32768u : 131072u;
}

uint32_t BlockCount(uint32_t size)
{
    return size == 0 ? 0 : ((size - 1) >> (size < kLargeResource ? 15 : 17)) + 1;
}

uint32_t BlockLength(uint32_t size, uint32_t block)
{
    const uint32_t count = BlockCount(size);
    if (block >= count)
        return 0;
    return block + 1 < count ? BlockSize(size) : size - block * BlockSize(size);
}

bool IsPlainId(const std::string& id)
{
    if (id.size() != 20)
        return false;
    for (char c : id)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

std::string TextOf(const NetMsg& m, const char* field)
{
    const char* text = nullptr;
    return m.getString(field, text) == NETMSG_OK ? std::string(text) : std::string();
}

std::optional<int64_t> IntegerOf(const NetMsg& m, const char* field)
{
    const NetMsgField* f = m.findField(field);
    if (!f || f->getType() < NETMSG_I8 || f->getType() > NETMSG_U64)
        return std::nullopt;
    if (f->getType() == NETMSG_U64 && f->unsignedValue() > uint64_t(INT64_MAX))
        return std::nullopt;
    return f->signedValue();
}

// The blocks a row lists, by index, with their CRC-32.
std::map<int32_t, int64_t> BlocksOf(const NetMsg& row)
{
    std::map<int32_t, int64_t> blocks;
    const NetMsg* index = nullptr;
    if (row.getMsg("DATA_INDEX", index) != NETMSG_OK || !index)
        return blocks;
    for (uint32_t i = 0; i < index->getFieldCount(); ++i) {
        const NetMsg* entry = index->fieldAt(i).msgValue();
        int32_t block = 0;
        int64_t crc = 0;
        if (entry && entry->getI32("BLOCK_IDX", block) == NETMSG_OK) {
            entry->getI64("CRC32_CHECKSUM", crc);
            blocks[block] = crc;
        }
    }
    return blocks;
}

// The row with its DATA_INDEX replaced by blocks.
NetMsg WithBlocks(const NetMsg& row, const std::map<int32_t, int64_t>& blocks)
{
    NetMsg out;
    for (uint32_t i = 0; i < row.getFieldCount(); ++i) {
        const NetMsgField& f = row.fieldAt(i);
        if (!f.hasName() || std::string(f.getName()) != "DATA_INDEX")
            out.addField(f);
    }
    NetMsg index;
    for (const auto& [block, crc] : blocks) {
        NetMsg entry;
        entry.addI32("BLOCK_IDX", block);
        entry.addI64("CRC32_CHECKSUM", crc);
        index.addMsg("BLOCK", entry);
    }
    out.addMsg("DATA_INDEX", index);
    return out;
}

}  // namespace

bool GameHost::DescriptionRow(LobbyRequest& r, const NetMsg& a, const Caller& caller, NetMsg& row)
{
    const std::string id = TextOf(a, "RESOURCE_ID");
    if (!IsPlainId(id)) {
        r.Refuse(kLobbyBadRequest, "The resource id is not 20 letters and digits.");
        return false;
    }
    const std::string source = TextOf(a, "SOURCE_ID");
    if (a.hasField("SOURCE_ID") && source != caller.playerId) {
        r.Refuse(kLobbyNotAllowed, "A resource is shared by its own source only.");
        return false;
    }
    const std::string label = TextOf(a, "LABEL");
    const auto type = IntegerOf(a, "TYPE");
    const auto subtype = IntegerOf(a, "SUBTYPE");
    const auto size = IntegerOf(a, "FILE_SIZE");
    const auto blockSize = IntegerOf(a, "BLOCK_SIZE");
    const auto crc = IntegerOf(a, "CRC32_CHECKSUM");
    const auto time = IntegerOf(a, "MODIFIED_TIME");
    if (label.size() > kLabelBytes || type != 1 || !subtype || *subtype < 0 || *subtype > 0xFFFF ||
        !size || *size < 0 || *size > kMaxResourceBytes || !crc || *crc < 0 ||
        *crc > int64_t(UINT32_MAX) || !time || blockSize != int64_t(BlockSize(uint32_t(*size)))) {
        r.Refuse(kLobbyBadRequest, "The resource's description is not valid.");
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

void GameHost::ResourceAdd(LobbyRequest& r, const Caller& caller)
{
    std::lock_guard<std::mutex> lock(m_lock);
    NetMsg row;
    if (!DescriptionRow(r, r.Message(), caller, row))
        return;
    const std::string id = TextOf(row, "RESOURCE_ID");
    bool found = false;
    const NetMsg old = RowOf(GameTable::Resources, id, found);
    if (found) {
        // Announced twice before the row arrived: nothing changes.
        if (TextOf(old, "SOURCE_ID") == caller.playerId)
            r.Ok();
        else
            r.Refuse(kLobbyExists, "Another participant shares a resource of this id.");
        return;
    }
    const Change change{{row}, {}};
    if (!Fits(r, GameTable::Resources, change))
        return;
    Apply(GameTable::Resources, change);
    r.Ok();
}

void GameHost::ResourceUpdate(LobbyRequest& r, const Caller& caller)
{
    std::lock_guard<std::mutex> lock(m_lock);
    NetMsg row;
    if (!DescriptionRow(r, r.Message(), caller, row))
        return;
    const std::string id = TextOf(row, "RESOURCE_ID");
    bool found = false;
    const NetMsg old = RowOf(GameTable::Resources, id, found);
    if (!found) {
        r.Refuse(kLobbyNotFound, "There is no such resource.");
        return;
    }
    if (TextOf(old, "SOURCE_ID") != caller.playerId) {
        r.Refuse(kLobbyNotAllowed, "A resource is refreshed by its own source only.");
        return;
    }
    // The new content starts without pieces.
    m_store.RemovePieces(m_game.gameId, id);
    Apply(GameTable::Resources, {{row}, {}});
    r.Ok();
}

bool GameHost::NestedResource(LobbyRequest& r, const Caller& caller)
{
    const NetMsg* nested = nullptr;
    if (r.Message().getMsg("RESOURCE", nested) != NETMSG_OK || !nested)
        return true;
    NetMsg row;
    if (!DescriptionRow(r, *nested, caller, row))
        return false;
    bool found = false;
    RowOf(GameTable::Resources, TextOf(row, "RESOURCE_ID"), found);
    if (!found)
        Apply(GameTable::Resources, {{row}, {}});
    return true;
}

void GameHost::ResourceUploadPiece(LobbyRequest& r, const Caller& caller)
{
    const std::string id = TextOf(r.Message(), "RESOURCE_ID");
    const auto block = IntegerOf(r.Message(), "BLOCK_IDX");
    const auto crc = IntegerOf(r.Message(), "CRC32_CHECKSUM");
    std::optional<std::vector<uint8_t>> data;
    if (!r.Blob("DATA", 131072, "The piece", data))
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    bool found = false;
    const NetMsg old = IsPlainId(id) ? RowOf(GameTable::Resources, id, found) : NetMsg();
    if (!found) {
        r.Refuse(kLobbyNotFound, "There is no such resource.");
        return;
    }
    if (TextOf(old, "SOURCE_ID") != caller.playerId) {
        r.Refuse(kLobbyNotAllowed, "Pieces come from the resource's source only.");
        return;
    }
    const uint32_t size = uint32_t(IntegerOf(old, "FILE_SIZE").value_or(0));
    if (!block || *block < 0 || *block >= int64_t(BlockCount(size)) || !data ||
        data->size() != BlockLength(size, uint32_t(*block)) || !crc ||
        uint32_t(*crc) != ttCrc32(data->data(), data->size(), 0) || *crc > int64_t(UINT32_MAX)) {
        r.Refuse(kLobbyBadRequest, "The piece does not fit the resource.");
        return;
    }
    if (!m_store.PutPiece(m_game.gameId, id, uint32_t(*block), *data)) {
        r.Refuse(kLobbyServiceFailed, "The piece could not be stored.");
        return;
    }
    std::map<int32_t, int64_t> blocks = BlocksOf(old);
    blocks[int32_t(*block)] = *crc;
    Apply(GameTable::Resources, {{WithBlocks(old, blocks)}, {}});
    NetMsg reply;
    reply.addString("RESOURCE_ID", id);
    reply.addU32("BLOCK_IDX", uint32_t(*block));
    reply.addU32("DATA_SIZE", uint32_t(data->size()));
    r.Ok(&reply);
}

void GameHost::ResourceDownloadPiece(LobbyRequest& r, const Caller&)
{
    const std::string id = TextOf(r.Message(), "RESOURCE_ID");
    const auto block = IntegerOf(r.Message(), "BLOCK_IDX");
    if (!IsPlainId(id) || !block || *block < 0 || *block > int64_t(UINT32_MAX)) {
        r.Refuse(kLobbyBadRequest, "The request names no block.");
        return;
    }
    // The piece goes out with the CRC-32 it came with, so that a piece
    // damaged since is found by whoever takes it.
    std::map<int32_t, int64_t> blocks;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        bool found = false;
        blocks = BlocksOf(RowOf(GameTable::Resources, id, found));
    }
    const auto held = blocks.find(int32_t(*block));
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
