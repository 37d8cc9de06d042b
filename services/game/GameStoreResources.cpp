// The pieces of the hosted games' shared resources, as files named from
// validated ids.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "TtGameLib/ResourceBlocks.h"
#include "services/game/GameStore.h"

// Keeps the pieces of shared resources as files, in one folder for each game. Both ids become
// parts of a path, so each method checks them before it builds one, and then holds m_lock while it
// works on the files. PutPiece writes under a temporary name and renames at the end, so a write
// that fails before that leaves an earlier piece in place.
bool GameStore::PutPiece(const std::string& gameId, const std::string& resourceId, uint32_t block,
                         const std::vector<uint8_t>& bytes)
{
    if (!IsPlainResourceIdText(gameId) || !IsPlainResourceIdText(resourceId))
        return false;
    cms::MutexLock lock(m_lock);
    ::mkdir(m_piecesFolder.c_str(), 0700);
    // The mkdir results are not read: the folder usually exists already, and a real failure shows
    // when the file cannot be opened.
    const std::string folder = m_piecesFolder + "/" + gameId;
    ::mkdir(folder.c_str(), 0700);
    const std::string path = folder + "/" + resourceId + "." + std::to_string(block);
    const std::string temporary = path + ".tmp";
    {
        // The inner block closes the stream, which hands its buffered bytes over before the
        // rename.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out.good())
            return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

std::optional<std::vector<uint8_t>> GameStore::Piece(const std::string& gameId,
                                                     const std::string& resourceId, uint32_t block)
{
    if (!IsPlainResourceIdText(gameId) || !IsPlainResourceIdText(resourceId))
        return std::nullopt;
    cms::MutexLock lock(m_lock);
    std::ifstream in(m_piecesFolder + "/" + gameId + "/" + resourceId + "." + std::to_string(block),
                     std::ios::binary);
    if (!in)
        return std::nullopt;
    // Reads raw bytes without skipping whitespace. An empty file gives an empty vector, not none.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

void GameStore::RemovePieces(const std::string& gameId, const std::string& resourceId)
{
    if (!IsPlainResourceIdText(gameId) || !IsPlainResourceIdText(resourceId))
        return;
    cms::MutexLock lock(m_lock);
    // With an error code, a game folder that does not exist gives an empty loop instead of an
    // exception.
    std::error_code error;
    // The dot keeps a longer id with the same beginning from matching; leftover ".tmp" files of
    // the resource do match and are removed too.
    const std::string stem = resourceId + ".";
    for (const auto& entry :
         std::filesystem::directory_iterator(m_piecesFolder + "/" + gameId, error)) {
        if (entry.path().filename().string().compare(0, stem.size(), stem) == 0)
            std::filesystem::remove(entry.path(), error);
    }
}
