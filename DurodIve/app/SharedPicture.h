// SharedPicture: the one way pictures from other participants and from files
// are decoded (maps, handouts, tokens, lobby pictures, token assets). Only
// PNG, JPEG, GIF and BMP bytes are decoded, and only when every size their
// headers declare (for a GIF each of its frames too) lies within
// PictureSizeAllowed (TtGameLib/ttBounds.h); the check reads the headers
// alone, before anything is allocated for the picture. Any thread that may
// use the toolkit's images.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/string.h>

// The type to decode a picture with. subtype is the toolkit's bitmap type
// number (the resource subtypes use the same numbers): PNG, JPEG, GIF and BMP
// stand as they are, "any" (wxBITMAP_TYPE_ANY) is found from the bytes; every
// other type, and bytes of none of the four formats, give invalid.
wxBitmapType ImageTypeOf(const uint8_t* data, size_t length, uint16_t subtype);

// The picture's size from its header, for the allowed formats; nothing for
// other formats or a damaged header.
std::optional<wxSize> PeekImageSize(const uint8_t* data, size_t length, uint16_t subtype);

// Decodes the bytes. An invalid image, and why in reason (when given), for a
// format that is not allowed, a declared size beyond the bounds, bytes that
// do not decode, or a decoded size other than the declared one.
wxImage DecodePicture(const uint8_t* data, size_t length, uint16_t subtype,
                      wxString* reason = nullptr);

// Reads the file (at most kMaxPictureFileBytes) and decodes it as a picture
// of any allowed format, as DecodePicture does.
inline constexpr size_t kMaxPictureFileBytes = size_t(64) << 20;
wxImage LoadPictureFile(const wxString& path, wxString* reason = nullptr);
