// Decodes fuzz input as a shared picture (a resource's bytes under the
// subtype the first byte picks) and as the picture of a lobby directory row.
// A picture that decodes lies within the bounds and has the size its header
// declares; whatever its header declares, no more than the bounds allow is
// ever allocated (the run's memory limit shows any breach).
#include <cstddef>
#include <cstdint>
#include <optional>

#include <wx/bitmap.h>
#include <wx/debug.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "DurodIve/app/SharedPicture.h"
#include "DurodIve/lobby/DlgLobbyJoinGame.h"
#include "DurodIve/lobby/LobbyGameInfo.h"
#include "FuzzSupport.h"
#include "NoTokens.h"
#include "ToolkitLeaks.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/ttBounds.h"

namespace {

using fuzz::check;

constexpr uint16_t kSubtypes[] = {wxBITMAP_TYPE_ANY, wxBITMAP_TYPE_PNG, wxBITMAP_TYPE_JPEG,
                                  wxBITMAP_TYPE_GIF, wxBITMAP_TYPE_BMP, wxBITMAP_TYPE_TIFF};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitToolkit();
    wxInitAllImageHandlers();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint16_t subtype = kSubtypes[data[0] % (sizeof kSubtypes / sizeof kSubtypes[0])];
    const uint8_t* bytes = data + 1;
    const size_t length = size - 1;
    wxString reason;
    const wxImage picture = DecodePicture(bytes, length, subtype, &reason);
    if (picture.IsOk()) {
        check(PictureSizeAllowed(picture.GetWidth(), picture.GetHeight()));
        const std::optional<wxSize> declared = PeekImageSize(bytes, length, subtype);
        check(declared && *declared == picture.GetSize());
        check(ImageTypeOf(bytes, length, subtype) != wxBITMAP_TYPE_INVALID);
    } else {
        check(!reason.empty());
    }

    NetMsg row;
    row.addString("GAME_ID", "GameGameGameGameGam1");
    row.addString("LABEL", "Game");
    row.addOpaque("IMAGE_DATA", bytes, static_cast<uint32_t>(length));
    fuzz::NoTokens tokens;
    LobbyGameInfo game;
    check(ReadDirectoryRow(row, tokens, game));
    return 0;
}
